#include "delivery/FocusReturn.h"

#include "platform/DesktopApps.h"

#include <QCoreApplication>
#include <QTimer>

FocusReturn::FocusReturn(DesktopApps& desktop, QObject* parent) : QObject(parent), desktop_(desktop)
{
}

void FocusReturn::enter()
{
    ++entries_;
    ++panels_;
    const std::optional<AppWindow> active = desktop_.activeWindow();
    if (active && active->pid != QCoreApplication::applicationPid())
        window_ = active->id;
}

void FocusReturn::leave(bool giveBack)
{
    if (panels_ > 0)
        --panels_;
    if (!giveBack || !window_)
        return;
    QTimer::singleShot(0, this, [this, entries = entries_, window = *window_] {
        if (panels_ == 0 && entries == entries_)
            desktop_.activate(window);
    });
}
