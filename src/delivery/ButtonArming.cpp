#include "delivery/ButtonArming.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

ButtonArming::ButtonArming(QWidget* window, const QList<QAbstractButton*>& buttons, Timing timing)
    : QObject(window)
{
    if (timing.armDelay <= 0)
        return;
    for (QAbstractButton* button : buttons)
        buttons_.append(button);
    timer_.setSingleShot(true);
    timer_.setInterval(timing.armDelay);
    connect(&timer_, &QTimer::timeout, this, &ButtonArming::arm);
    window->installEventFilter(this);
    setInert();
}

bool ButtonArming::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) {
        setInert();
        timer_.start();
    }
    return QObject::eventFilter(watched, event);
}

void ButtonArming::setInert()
{
    // A disabled button takes no click, no Space and no shortcut, and a
    // dialog's Return and Enter pass a disabled default button by.
    armed_ = false;
    for (QAbstractButton* button : std::as_const(buttons_)) {
        if (button)
            button->setEnabled(false);
    }
}

void ButtonArming::arm()
{
    for (QAbstractButton* button : std::as_const(buttons_)) {
        if (button)
            button->setEnabled(true);
    }
    armed_ = true;
    emit armed();
}
