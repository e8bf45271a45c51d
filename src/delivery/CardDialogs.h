// The modal questions and notices of the card actions, behind an interface
// so that the actions run without a screen in tests.
#pragma once

#include "delivery/LaunchApproval.h"

#include <QString>

struct Snippet;
class QWidget;

class CardDialogs {
public:
    virtual ~CardDialogs() = default;

    // The launch approval dialog; blocks until the user answers.
    virtual LaunchApproval::Decision confirmLaunch(const Snippet& snippet, const QString& preview,
                                                   bool byAgent) = 0;
    // "This app isn’t set up yet" with how to set it up.
    virtual void showAppNotSetUp() = 0;
};

// The dialogs as application-modal windows over `parent`.
class WidgetCardDialogs final : public CardDialogs {
public:
    explicit WidgetCardDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    LaunchApproval::Decision confirmLaunch(const Snippet& snippet, const QString& preview,
                                           bool byAgent) override;
    void showAppNotSetUp() override;

    static inline const QString notSetUpTitle = QStringLiteral("This app isn\u2019t set up yet");
    static inline const QString notSetUpText = QStringLiteral(
        "Open Launch in the editor and add the project folder. Then give it a port: in the "
        "command (--port 5173), as {{port}} with a preferred port, or in the Port field. A stop "
        "command works too.");

private:
    QWidget* parent_;
};
