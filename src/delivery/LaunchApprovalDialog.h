// The approval dialog of a launch, app start or app stop: title, the reason
// it asks, a read-only monospace preview of what goes out and the three
// answers "Always for This Snippet" (or App), "Just This Once" and "Cancel".
// An agent's approval comes up while the user may type in another window:
// it takes no key meant for there, and its two approving buttons answer
// only once the user has gone to it (ButtonArming); Cancel and Escape answer
// at once.
#pragma once

#include "delivery/ButtonArming.h"
#include "delivery/LaunchApproval.h"
#include "library/Snippet.h"

#include <QDialog>

class LaunchApprovalRequest;
class QLabel;
class WaitingWindows;
class QPlainTextEdit;
class QPushButton;

class LaunchApprovalDialog : public QDialog {
    Q_OBJECT
public:
    LaunchApprovalDialog(const Snippet& snippet, const QString& preview,
                         LaunchApproval::Asking asking, ButtonArming::Raised raised,
                         QWidget* parent = nullptr);

    // Shows the question on its own in front of every window of the
    // program, blocking all of them (`waiting`), and answers it when the
    // dialog finishes; a question answered elsewhere closes its dialog.
    static LaunchApprovalDialog* present(LaunchApprovalRequest& request, WaitingWindows& waiting);

    // The answer once the dialog has finished: its first button, its second,
    // or a cancel for every other ending.
    LaunchApproval::Decision decision() const { return decision_; }

    QLabel* titleLabel() const { return title_; }
    QPlainTextEdit* commandView() const { return command_; }
    QPushButton* alwaysButton() const { return always_; }
    QPushButton* onceButton() const { return once_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The line that names the keyboard's way in while it waits.
    QLabel* wayInLine() const { return wayIn_; }
    // When the approving buttons answer.
    ButtonArming& arming() const { return *arming_; }

private:
    LaunchApproval::Decision decision_ = LaunchApproval::Decision::cancel;
    QLabel* title_ = nullptr;
    QLabel* informative_ = nullptr;
    QPlainTextEdit* command_ = nullptr;
    QPushButton* always_ = nullptr;
    QPushButton* once_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* wayIn_ = nullptr;
    ButtonArming* arming_ = nullptr;
};
