// The questions and notices of the card actions, behind an interface so that
// the actions run without a screen in tests. None of them waits: the library
// may change while one is shown, so answers come back through a callback.
#pragma once

#include "delivery/LaunchApproval.h"

#include <QString>

#include <functional>

struct Snippet;
class QWidget;

class CardDialogs {
public:
    using Answer = std::function<void(LaunchApproval::Decision)>;

    virtual ~CardDialogs() = default;

    // The launch approval dialog; `answer` gets the user's decision.
    virtual void confirmLaunch(const Snippet& snippet, const QString& preview,
                               LaunchApproval::Asking asking, Answer answer) = 0;
    // "This app isn’t set up yet" with how to set it up.
    virtual void showAppNotSetUp() = 0;
};

// The dialogs as modal windows over `parent`, opened without a nested event loop.
class WidgetCardDialogs final : public CardDialogs {
public:
    explicit WidgetCardDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    void confirmLaunch(const Snippet& snippet, const QString& preview,
                       LaunchApproval::Asking asking, Answer answer) override;
    void showAppNotSetUp() override;

    static inline const QString notSetUpTitle = QStringLiteral("This app isn\u2019t set up yet");
    static inline const QString notSetUpText = QStringLiteral(
        "Open Launch in the editor and add the project folder. Then give it a port: in the "
        "command (--port 5173), as {{port}} with a preferred port, or in the Port field. A stop "
        "command works too.");

private:
    QWidget* parent_ = nullptr;
};
