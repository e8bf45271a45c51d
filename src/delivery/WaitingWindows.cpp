#include "delivery/WaitingWindows.h"

#include "delivery/ButtonArming.h"
#include "platform/DesktopApps.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// What the user does to a window with the mouse, the keyboard or the window
// manager's close.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

WaitingWindows::WaitingWindows(DesktopApps& desktop, std::function<QWidget*()> mainWindow,
                               std::function<QString()> wayInKeys, QObject* parent)
    : QObject(parent), desktop_(desktop), mainWindow_(std::move(mainWindow)),
      wayInKeys_(std::move(wayInKeys))
{
    qApp->installEventFilter(this);
}

void WaitingWindows::comeUp(QWidget* window, ButtonArming& arming, Stance stance)
{
    shown_.removeIf([window](const Shown& s) { return !s.window || s.window == window; });
    shown_.append({window, &arming, stance});
    arming.setWayInKeys(wayInKeys_());
    // A window manager that may hand it the focus to take would stop there
    // when the user cycles through the windows (Alt+Tab): it takes none
    // until the user comes to it.
    desktop_.takeFocusOnlyAsHinted(window->winId());
    if (stance == Stance::ofItsOwn)
        return;
    // Told to the window manager as the window maps.
    QWidget* main = mainWindow_();
    window->windowHandle()->setTransientParent(main && main != window ? main->windowHandle()
                                                                      : nullptr);
}

QWidget* WaitingWindows::blocker() const
{
    for (auto it = shown_.crbegin(); it != shown_.crend(); ++it) {
        if (it->stance == Stance::blocksTheProgram && it->window && it->window->isVisible())
            return it->window;
    }
    return nullptr;
}

bool WaitingWindows::bringForward()
{
    QWidget* window = blocker();
    ButtonArming* arming = nullptr;
    for (auto it = shown_.crbegin(); it != shown_.crend(); ++it) {
        if (window ? it->window == window : it->arming && it->arming->isWaiting()) {
            window = it->window;
            arming = it->arming;
            break;
        }
    }
    if (!window || !arming)
        return false;
    arming->armFromKeyboard();
    bringAbove(window);
    // Asked as a pager asks: the user's own key is why, whichever window
    // has the keyboard now.
    if (!desktop_.activate(window->winId()))
        window->activateWindow();
    return true;
}

void WaitingWindows::bringAbove(QWidget* window)
{
    // The window manager may refuse a program's own restacking.
    if (!desktop_.raise(window->winId()))
        window->raise();
}

bool WaitingWindows::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::WindowActivate && !isUserInput(type)) || !watched->isWidgetType())
        return false;
    QWidget* block = blocker();
    if (!block)
        return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    // What stays open to the user while it blocks (the header says which).
    if (window == block || window->windowType() == Qt::Popup ||
        window->windowType() == Qt::ToolTip || window->windowModality() != Qt::NonModal ||
        (window->windowHandle() && block->windowHandle() &&
         block->windowHandle()->isAncestorOf(window->windowHandle(), QWindow::IncludeTransients)))
        return false;
    const auto since = std::find_if(shown_.cbegin(), shown_.cend(),
                                    [block](const Shown& s) { return s.window == block; });
    if (std::any_of(since, shown_.cend(), [window](const Shown& s) { return s.window == window; }))
        return false;
    if (type == QEvent::WindowActivate) {
        bringAbove(block);
        return false;
    }
    if (type == QEvent::Close) {
        // The program's own closes (on the way out) go through.
        if (!event->spontaneous())
            return false;
        event->ignore();
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::Close)
        bringAbove(block);
    // An override taken here keeps a shortcut from going off on the key.
    if (type == QEvent::ShortcutOverride)
        event->accept();
    return true;
}
