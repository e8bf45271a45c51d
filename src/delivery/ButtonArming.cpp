#include "delivery/ButtonArming.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

ButtonArming::ButtonArming(QWidget* window, const QList<QAbstractButton*>& buttons, Raised raised)
    : QObject(window), window_(window), raised_(raised)
{
    window->installEventFilter(this);
    setButtons(buttons);
    setRaised(raised);
}

void ButtonArming::setRaised(Raised raised)
{
    raised_ = raised;
    window_->setAttribute(Qt::WA_ShowWithoutActivating, raised == Raised::onItsOwn);
    if (raised == Raised::byTheUser && !armed_)
        arm();
}

void ButtonArming::setButtons(const QList<QAbstractButton*>& buttons)
{
    buttons_.clear();
    for (QAbstractButton* button : buttons)
        buttons_.append(button);
    enableButtons(armed_);
}

void ButtonArming::show()
{
    if (raised_ == Raised::byTheUser) {
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    // Shown already, it comes up anew all the same.
    if (window_->isVisible()) {
        setInert();
        QApplication::alert(window_);
    }
    window_->show();
    window_->raise();
}

bool ButtonArming::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == window_) {
        if (type == QEvent::Show && raised_ == Raised::onItsOwn) {
            // Sent before the window maps.
            setInert();
            attentionPending_ = true;
            if (QWindow* handle = window_->windowHandle())
                handle->installEventFilter(this);
        } else if (type == QEvent::WindowDeactivate && raised_ == Raised::onItsOwn && armed_) {
            // Whatever gives it the keyboard next may not be the user.
            setInert();
        } else if (type == QEvent::Hide && !armed_) {
            qApp->removeEventFilter(this);
        }
    }
    if (type == QEvent::Expose && attentionPending_ && watched == window_->windowHandle() &&
        window_->windowHandle()->isExposed()) {
        attentionPending_ = false;
        QApplication::alert(window_);
    }
    if (armed_ || !isInWindow(watched))
        return QObject::eventFilter(watched, event);
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The user has come to the window; the press that shows it is not
        // also an answer.
        const bool onButton =
            std::any_of(buttons_.begin(), buttons_.end(),
                        [watched](const QPointer<QAbstractButton>& b) { return b == watched; });
        arm();
        return onButton;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return false;
        // An override taken here keeps a shortcut from going off on the key.
        event->accept();
        return true;
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

void ButtonArming::takeFocus(bool takes)
{
    // A window that says it takes no input is given none by any window
    // manager that keeps to the window protocols, whatever its own rules for
    // new windows; nor does this program hand it the activation.
    if (QWindow* handle = window_->windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !takes);
}

bool ButtonArming::isInWindow(QObject* object) const
{
    return object->isWidgetType() && static_cast<QWidget*>(object)->window() == window_;
}

void ButtonArming::setInert()
{
    armed_ = false;
    enableButtons(false);
    takeFocus(false);
    qApp->installEventFilter(this);
}

void ButtonArming::arm()
{
    armed_ = true;
    enableButtons(true);
    takeFocus(true);
    qApp->removeEventFilter(this);
    // Told while the window the user comes from still has the keyboard.
    emit armed();
    // The window manager refused the keyboard to the click, which came while
    // the window took none. A modal window counts as active here while
    // another window of the program has the keyboard.
    if (raised_ == Raised::onItsOwn && window_->isVisible())
        window_->activateWindow();
}

void ButtonArming::enableButtons(bool enabled)
{
    // A disabled button takes no click, no Space and no shortcut, and a
    // dialog's Return and Enter pass a disabled default button by.
    for (const QPointer<QAbstractButton>& button : std::as_const(buttons_)) {
        if (button)
            button->setEnabled(enabled);
    }
}
