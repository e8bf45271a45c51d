// Synthetic keyboard and mouse input for the launcher's paste and click:
// XTest on X11; nothing under Wayland, where it reports failure. The text of
// a synthetic paste is served by the program itself, not left on a shared
// clipboard that another program may take over before the paste reads it.
#pragma once

#include "platform/DesktopError.h"
#include "result/Result.h"

#include <QPoint>
#include <QString>

#include <memory>

class InputSynth {
public:
    enum class Shortcut { ControlV, ControlShiftV };

    // One text offered on one X selection (CLIPBOARD or PRIMARY) from a
    // connection of its own, for as long as this object lives: every reader
    // gets exactly this text, and it knows whether a window read it.
    class HeldText {
    public:
        enum class Read {
            byWindow, // the window's program read this text
            // Another program owned the selection at some moment after the
            // keys, and the window did not read this text: it may have read
            // that program's instead.
            takenOver,
            notRead, // neither, within the wait
        };
        virtual ~HeldText() = default;
        // Presses and releases the shortcut in `window` with the selection
        // this text's at that moment: one another program took since it was
        // held is taken back first, with no other program's request between
        // the two. The keys go out only while the keyboard's focus is in
        // `window` (the window or one inside it); else nothing is pressed and
        // it fails. From then on, a selection another program takes is taken
        // back at once, so that a window that asks after that reads this text.
        virtual Result<void, DesktopError> pressKeys(Shortcut keys, quint32 window) = 0;
        // Waits until a read by `window` or another window of the program
        // that made it, or the end of `waitMs`, whichever comes first.
        virtual Read waitForRead(quint32 window, int waitMs) = 0;
    };

    virtual ~InputSynth() = default;

    // Whether synthetic input can reach other applications at all (an X11
    // session with XTest; never under Wayland).
    virtual bool isAvailable() const = 0;

    // Presses and releases the shortcut in the focused window.
    virtual Result<void, DesktopError> sendShortcut(Shortcut shortcut) = 0;
    // A left click at a point of the root window, in pixels.
    virtual Result<void, DesktopError> click(QPoint position) = 0;
    // Owns `selection` with `text`; none when no X server takes it.
    virtual std::unique_ptr<HeldText> holdText(const QString& text, const QString& selection) = 0;
};
