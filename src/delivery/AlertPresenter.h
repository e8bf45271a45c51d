// Alerts behind a small seam, so that the logic that shows them can be
// tested without a screen.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class WaitingWindows;

class AlertPresenter {
public:
    struct Alert {
        QString message;
        QString informativeText;
        // In the order shown; empty means the platform's single OK button.
        QStringList buttons;
        bool operator==(const Alert&) const = default;
    };
    // A notice said until the user has seen it: `toldKey`, when not empty,
    // is the preference that records that they have.
    struct Notice {
        Alert alert;
        QString toldKey;
    };

    virtual ~AlertPresenter() = default;
    // Shows an alert that tells the user of something they must know, and
    // returns at once: nothing waits for its answer, and it blocks no
    // window.
    virtual void tell(const Alert& alert) = 0;
};

class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    // A failure may be told long after the user's action, while they type
    // elsewhere: the alert comes up on its own (ButtonArming), so that a key
    // meant for another window does not close it unread, as a dialog of the
    // main window (`waiting`, once set).
    void tell(const Alert& alert) override;
    void setWaitingWindows(WaitingWindows& waiting) { waiting_ = &waiting; }
    // Shows a notice that needs no answer and returns at once. It blocks no
    // other window: a form that comes up meanwhile keeps its keyboard. Over
    // `over` when given: a dialog of that window, which the window manager
    // keeps above it. `seen` runs once the notice has reached the screen.
    void notify(const Alert& alert, QWidget* over = nullptr, std::function<void()> seen = {});

private:
    WaitingWindows* waiting_ = nullptr;
};
