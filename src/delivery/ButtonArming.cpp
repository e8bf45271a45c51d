#include "delivery/ButtonArming.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleHints>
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
    showWayIn();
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
        } else if (type == QEvent::Hide) {
            qApp->removeEventFilter(this);
        }
    }
    if (type == QEvent::Expose && attentionPending_ && watched == window_->windowHandle() &&
        window_->windowHandle()->isExposed()) {
        attentionPending_ = false;
        QApplication::alert(window_);
    }
    if (armed_)
        return isSecondPressOfArming(watched, event);
    if (!isInWindow(watched))
        return QObject::eventFilter(watched, event);
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The user has come to the window; the press that shows it is not
        // also an answer.
        const bool onButton =
            std::any_of(buttons_.begin(), buttons_.end(),
                        [watched](const QPointer<QAbstractButton>& b) { return b == watched; });
        armingPress_ = static_cast<QMouseEvent*>(event)->timestamp();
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

bool ButtonArming::isSecondPressOfArming(QObject* watched, QEvent* event) const
{
    const QEvent::Type type = event->type();
    if (!armingPress_ || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick))
        return false;
    if (std::none_of(buttons_.begin(), buttons_.end(),
                     [watched](const QPointer<QAbstractButton>& b) { return b == watched; }))
        return false;
    const quint64 since = static_cast<QMouseEvent*>(event)->timestamp() - *armingPress_;
    return type == QEvent::MouseButtonDblClick ||
           since < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void ButtonArming::setWayIn(QLabel* line)
{
    wayIn_ = line;
    if (line)
        line->setTextFormat(Qt::PlainText);
    showWayIn();
}

void ButtonArming::setWayInKeys(const QString& keys)
{
    wayInKeys_ = keys;
    showWayIn();
}

void ButtonArming::showWayIn()
{
    if (!wayIn_)
        return;
    const bool told = raised_ == Raised::onItsOwn && !wayInKeys_.isEmpty();
    wayIn_->setVisible(told);
    if (!told)
        return;
    const QString waiting =
        QStringLiteral("To answer from the keyboard, press %1.").arg(wayInKeys_);
    const QString answering = QStringLiteral("Your keys answer this window now.");
    // As wide in both, so that the window keeps its size and its buttons
    // stay under the pointer as it arms.
    const QFontMetrics metrics(wayIn_->font());
    wayIn_->setMinimumWidth(
        std::max(metrics.horizontalAdvance(waiting), metrics.horizontalAdvance(answering)));
    wayIn_->setText(armed_ ? answering : waiting);
}

bool ButtonArming::isWaiting() const
{
    return !armed_ && raised_ == Raised::onItsOwn && window_->isVisible();
}

void ButtonArming::armFromKeyboard()
{
    if (!armed_)
        arm();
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
    armingPress_.reset();
    enableButtons(false);
    takeFocus(false);
    qApp->installEventFilter(this);
    showWayIn();
}

void ButtonArming::arm()
{
    armed_ = true;
    enableButtons(true);
    takeFocus(true);
    showWayIn();
    // Armed by a press, it still watches its buttons for the second press of
    // a double click.
    if (!armingPress_)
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
