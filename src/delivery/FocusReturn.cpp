#include "delivery/FocusReturn.h"

#include "platform/DesktopApps.h"

#include <QCoreApplication>
#include <QTimer>

FocusReturn::FocusReturn(DesktopApps& desktop, QObject* parent) : QObject(parent), desktop_(desktop)
{
}

void FocusReturn::enter(bool onItsOwn)
{
    // A panel that comes while another is up, or right after one went (the
    // copy's form after the search panel), comes from where that one did.
    const bool takesOver = panels_ > 0 || givingBack_ > 0;
    ++entries_;
    ++panels_;
    if (!onItsOwn)
        rememberActive(takesOver);
    else if (!takesOver)
        window_.reset();
}

void FocusReturn::arrived()
{
    ++entries_;
    rememberActive(panels_ > 1);
}

void FocusReturn::rememberActive(bool keepOwn)
{
    const std::optional<AppWindow> active = desktop_.activeWindow();
    if (active && active->pid != QCoreApplication::applicationPid())
        window_ = active->id;
    else if (!keepOwn)
        window_.reset();
}

void FocusReturn::leave(bool giveBack)
{
    if (panels_ > 0)
        --panels_;
    if (!giveBack || !window_)
        return;
    ++givingBack_;
    QTimer::singleShot(0, this, [this, entries = entries_, window = *window_] {
        --givingBack_;
        if (panels_ == 0 && entries == entries_)
            desktop_.activate(window);
    });
}
