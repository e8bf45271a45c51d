/*
 * Picks the global shortcut backend that suits the session and gathers the members into one
 * Platform, whose last pair holds facts read once, at construction.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/portal/PortalGlobalHotkey.h"
#include "platform/x11/X11GlobalHotkey.h"
#include "platform/x11/X11Windows.h"

#include <QGuiApplication>

namespace {

// A key grab on an X server, else the Wayland portal; none without a screen.
std::unique_ptr<GlobalHotkey> desktopGlobalHotkey(X11Connection& x11, Preferences& preferences)
{
    if (!LinuxPlatform::hasScreen())
        return std::make_unique<NoGlobalHotkey>();
    if (DesktopApps::isX11Session())
        return std::make_unique<X11GlobalHotkey>(x11, preferences);
    return std::make_unique<PortalGlobalHotkey>(preferences);
}

} // namespace

// Members are built in the order the class declares them: x11_ and preferences_ come before
// hotkey_, which is made from both, and seams_ comes last because it dereferences hotkey_. The
// final flag is true outside X11 without asking about compositing.
LinuxPlatform::LinuxPlatform()
    : desktopApps_(x11_), input_(x11_), hotkey_(desktopGlobalHotkey(x11_, preferences_)),
      seams_{preferences_,
             clipboard_,
             clock_,
             timers_,
             sound_,
             desktopApps_,
             input_,
             terminal_,
             updater_,
             *hotkey_,
             appearance_,
             portProbe_,
             {hasScreen(), !DesktopApps::isX11Session() || X11Windows::compositingActive(x11_)}}
{
}

bool LinuxPlatform::hasScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
