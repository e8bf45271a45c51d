// Synthetic keyboard and mouse input for the launcher's paste and click:
// XTest on X11; nothing under Wayland, where it reports failure.
#pragma once

#include "platform/DesktopError.h"
#include "result/Result.h"

#include <QPoint>

class InputSynth {
public:
    enum class Shortcut { ControlV, ControlShiftV, ShiftInsert };

    virtual ~InputSynth() = default;

    // Whether synthetic input can reach other applications at all (an X11
    // session with XTest; never under Wayland).
    virtual bool isAvailable() const = 0;

    // Presses and releases the shortcut in the focused window.
    virtual Result<void, DesktopError> sendShortcut(Shortcut shortcut) = 0;
    // A left click at a point of the root window, in pixels.
    virtual Result<void, DesktopError> click(QPoint position) = 0;
};
