// Top-level windows on the X server: the window manager's list of them (or
// the root's children when no EWMH window manager runs), the active one, and
// raising one. A window that vanishes while it is being read is left out.
#pragma once

#include "platform/DesktopApps.h"

#include <QList>

#include <optional>

class X11Connection;

namespace X11Windows {

// Application windows, bottom to top; empty without an X server.
QList<AppWindow> list(X11Connection& x11);
std::optional<AppWindow> active(X11Connection& x11);
// Asks the window manager to raise and focus the window (without one: maps,
// raises and focuses it). `refused` when the window is gone, `unavailable`
// without a server.
Result<void, DesktopError> activate(X11Connection& x11, quint64 windowId);
// Puts the window above every other window without giving it the keyboard:
// asked of the window manager as a pager asks it (where it takes such
// requests), else restacked directly. `refused` when the window is gone,
// `unavailable` without a server.
Result<void, DesktopError> raise(X11Connection& x11, quint64 windowId);
// Tells the window manager the window takes the keyboard only as its input
// hint says: it is never handed the focus to take itself (ICCCM's
// WM_TAKE_FOCUS). `refused` when the window is gone, `unavailable` without a
// server.
Result<void, DesktopError> takeFocusOnlyAsHinted(X11Connection& x11, quint64 windowId);
// Puts the window on every workspace: before it is mapped through its
// _NET_WM_DESKTOP, afterwards by asking the window manager. `refused` when
// the window is gone, `unavailable` without a server.
Result<void, DesktopError> showOnEveryWorkspace(X11Connection& x11, quint64 windowId);
// Whether a compositing manager runs, so that windows with see-through parts
// show what lies below them; false without an X server.
bool compositingActive(X11Connection& x11);

} // namespace X11Windows
