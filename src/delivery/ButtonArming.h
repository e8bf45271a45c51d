// The answering buttons of a window that may come up on its own, while the
// user types in another window: they stay inert for a moment each time the
// window is shown or becomes active, so that a Return, Space or click meant
// for the other window answers nothing. Buttons left out (a Cancel) work
// at once.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractButton;
class QWidget;

class ButtonArming : public QObject {
    Q_OBJECT
public:
    struct Timing {
        // How long the buttons stay inert after the window is shown or
        // becomes active, in milliseconds; 0 or less: never inert.
        int armDelay = 600;
    };

    // The buttons are inert from now until the first arming after `window`
    // is shown (with a delay).
    ButtonArming(QWidget* window, const QList<QAbstractButton*>& buttons, Timing timing);

    bool isArmed() const { return armed_; }

signals:
    // The buttons answer from now on.
    void armed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setInert();
    void arm();

    QList<QPointer<QAbstractButton>> buttons_;
    QTimer timer_;
    bool armed_ = true;
};
