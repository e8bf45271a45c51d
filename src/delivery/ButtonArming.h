// The answering buttons of a window that may come up on its own (an agent's
// approval or fill window, a launch failure told late) while the user types
// in another window. Such a window is shown in front, marked for the window
// manager to draw attention to it, and takes no keyboard: it tells the window
// manager it takes no input until the user has gone to it, by pressing a
// mouse button in it. Until then its answering buttons are inert, and a key
// that reaches it all the same (a window manager that hands it over anyway)
// is dropped, but for Escape. A key alone never arms it: a typist's keys are
// keys like any other. The press that arms it does not also press an
// answering button, nor does a second press of a double click whose first
// press armed it. Leaving the window makes it inert again. Buttons left out
// (a Cancel) and Escape answer at once. The program's own deliberate way in
// by keyboard (a global shortcut, WaitingWindows) arms it too, and a line in
// the window names that way while it waits. A window the user raised by
// their own action takes the keyboard and answers at once.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;
class QWidget;

class ButtonArming : public QObject {
    Q_OBJECT
public:
    enum class Raised { byTheUser, onItsOwn };

    // Watches `window`, which comes up as `raised` says each time it is shown.
    ButtonArming(QWidget* window, const QList<QAbstractButton*>& buttons, Raised raised);

    // How the window comes up from its next showing on; a window on screen
    // raised anew on its own is inert from now on.
    void setRaised(Raised raised);
    // The answering buttons, in place of the earlier ones, in the state the
    // window is in (a form built again).
    void setButtons(const QList<QAbstractButton*>& buttons);
    // Shows the window in front: on its own without taking the keyboard,
    // else activated.
    void show();

    // The line of the window that names the keyboard's way in while it
    // waits, `keys` being that way ("Ctrl+Super+Space"); none when empty.
    void setWayIn(QLabel* line);
    void setWayInKeys(const QString& keys);
    // The user has come to the window by the program's way in: it answers
    // from now on.
    void armFromKeyboard();

    bool isArmed() const { return armed_; }
    // Whether it came up on its own and waits for the user to come to it.
    bool isWaiting() const;

signals:
    // The user has gone to the window: the buttons answer from now on. Told
    // before the window takes the keyboard.
    void armed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setInert();
    void arm();
    void showWayIn();
    // Whether `event` is the second press of a double click on an answering
    // button whose first press armed the window.
    bool isSecondPressOfArming(QObject* watched, QEvent* event) const;
    void enableButtons(bool enabled);
    void takeFocus(bool takes);
    bool isInWindow(QObject* object) const;

    QWidget* window_ = nullptr;
    QList<QPointer<QAbstractButton>> buttons_;
    Raised raised_;
    bool armed_ = true;
    // Asked of the window manager once the window is on screen.
    bool attentionPending_ = false;
    QPointer<QLabel> wayIn_;
    QString wayInKeys_;
    // When the press that armed the window came (the window system's
    // clock), while the window stays armed by it.
    std::optional<quint64> armingPress_;
};
