// Where the program puts a window it opens itself: within the available area
// of a screen (the screen less its panels and docks), frame included, so
// that no part of it, the title bar least of all, starts off the screen.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace WindowPlacement {

// The geometry (without the frame) of a window that would take `wanted` and
// whose frame adds `frame` around it: shrunk to fit `available` with its
// frame, though never below `minimum`, and moved in. What still does not
// fit keeps the top left, where the title bar is, on the screen.
QRect within(const QRect& available, const QMargins& frame, const QRect& wanted,
             const QSize& minimum);

// Centres `window`, not shown yet, at its size within the available area of
// the screen under the pointer, with the frame the program's other windows
// have; once the window manager has framed it, places it once more with its
// own frame.
void placeOnScreen(QWidget& window);
// Moves and shrinks `window`, not shown yet, into the available area of the
// screen that holds its middle (the primary one where none does), frame
// included, as placeOnScreen does, but for where it stands.
void keepOnScreen(QWidget& window);

} // namespace WindowPlacement
