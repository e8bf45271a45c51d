// The desktop seams of the running program on a Linux desktop, made once by
// main and handed to the composition root: one X connection that every X11
// seam shares, the settings file, the system clipboard, clock and timers,
// sounds, applications and terminal windows, the palette's colour scheme, the
// loopback ports, and the global shortcuts the session allows.
#pragma once

#include "platform/GlobalHotkey.h"
#include "platform/Platform.h"
#include "platform/linux/LoopbackPortProbe.h"
#include "platform/linux/PackageManagerUpdater.h"
#include "platform/linux/PaletteAppearance.h"
#include "platform/linux/ProcessSoundPlayer.h"
#include "platform/linux/SettingsPreferences.h"
#include "platform/linux/SystemClipboard.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/SystemDesktopApps.h"
#include "platform/linux/SystemTerminalLauncher.h"
#include "platform/linux/SystemTimers.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputSynth.h"

#include <memory>

class LinuxPlatform {
public:
    // Made after the QApplication, whose platform it asks about the screen.
    LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    const Platform& seams() const { return seams_; }
    X11Connection& x11() { return x11_; }

    // Whether the program runs on a screen a user sees and types on (not
    // offscreen or minimal); asked before the seams are made, too.
    static bool hasScreen();

private:
    X11Connection x11_;
    SettingsPreferences preferences_;
    SystemClipboard clipboard_;
    SystemClock clock_;
    SystemTimers timers_;
    ProcessSoundPlayer sound_;
    SystemDesktopApps desktopApps_;
    X11InputSynth input_;
    SystemTerminalLauncher terminal_;
    PackageManagerUpdater updater_;
    PaletteAppearance appearance_;
    LoopbackPortProbe portProbe_;
    std::unique_ptr<GlobalHotkey> hotkey_;
    Platform seams_;
};
