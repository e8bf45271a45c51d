// The approval dialog of a launch, app start or app stop: title, the reason
// it asks, a read-only monospace preview of what goes out and the three
// answers "Always for This Snippet" (or App), "Just This Once" and "Cancel".
// The dialog may come up while the user types in another window (an agent's
// launch, a launch that waited for something), so its two approving buttons
// are inert for a moment each time it is shown or becomes active; Cancel
// and Escape answer at once.
#pragma once

#include "delivery/ButtonArming.h"
#include "delivery/LaunchApproval.h"
#include "library/Snippet.h"

#include <QDialog>

class LaunchApprovalRequest;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class LaunchApprovalDialog : public QDialog {
    Q_OBJECT
public:
    using Timing = ButtonArming::Timing;

    LaunchApprovalDialog(const Snippet& snippet, const QString& preview,
                         LaunchApproval::Asking asking, Timing timing, QWidget* parent = nullptr);

    // Shows the question in front of every window of the program, modal to
    // all of them, and answers it when the dialog finishes; a question
    // answered elsewhere closes its dialog.
    static LaunchApprovalDialog* present(LaunchApprovalRequest& request, Timing timing);

    // The answer once the dialog has finished: its first button, its second,
    // or a cancel for every other ending.
    LaunchApproval::Decision decision() const { return decision_; }

    QLabel* titleLabel() const { return title_; }
    QPlainTextEdit* commandView() const { return command_; }
    QPushButton* alwaysButton() const { return always_; }
    QPushButton* onceButton() const { return once_; }
    QPushButton* cancelButton() const { return cancel_; }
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
    ButtonArming* arming_ = nullptr;
};
