// Gives the keyboard back to the window the user was typing in before one of
// this program's floating panels took it: the search panel, the fill form
// that a copy from it may open right after, and an agent's fill form. The
// panels take turns, so a window is given back only once the last of them has
// gone, and only when the user closed the panel while it had the keyboard:
// not when the user left it by clicking into another window, nor when the
// program closed it. A panel that comes up on its own takes the keyboard only
// when the user goes to it, maybe from another window than the one they were
// in as it came: the window they come from is the one they left at that
// moment.
#pragma once

#include <QObject>

#include <optional>

class DesktopApps;

class FocusReturn : public QObject {
    Q_OBJECT
public:
    explicit FocusReturn(DesktopApps& desktop, QObject* parent = nullptr);

    // A panel is about to come up. One the user brings up takes the keyboard
    // now: the window that has it is remembered unless it is one of this
    // program's own, which is left to the window manager to give back to.
    // One that comes up `onItsOwn` takes it only once the user goes to it
    // (arrived).
    void enter(bool onItsOwn = false);
    // The user goes to a panel that came up on its own, from the window that
    // has the keyboard now, which is remembered as enter remembers it.
    void arrived();
    // A panel has gone. With `giveBack`, the remembered window is activated
    // again on the next turn of the event loop, unless another panel
    // entered meanwhile.
    void leave(bool giveBack);
    // The user went from a panel that stays open to another window: the
    // window remembered is no longer the one they came from, and none is
    // given back until a panel enters again.
    void forget() { window_.reset(); }

    std::optional<quint64> rememberedWindow() const { return window_; }

private:
    // Remembers the window that has the keyboard now unless it is one of
    // this program's own: then the one remembered is kept with `keepOwn`
    // (the user comes from another panel that came from there), else none.
    void rememberActive(bool keepOwn);

    DesktopApps& desktop_;
    std::optional<quint64> window_;
    int panels_ = 0;
    // Counts entries and arrivals, so that a give-back scheduled before one
    // is dropped.
    quint64 entries_ = 0;
    // Give-backs scheduled and not yet run.
    int givingBack_ = 0;
};
