// Where the program puts a window it opens itself: within the available area
// of a screen (the screen less its panels and docks), frame included, so
// that no part of it, the title bar least of all, starts off the screen.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace WindowPlacement {

// The geometry (without the frame) of a window that would take `wanted` and
// whose frame adds `frame` around it: shrunk to fit `available` with its
// frame, though never below `minimum`, and moved in. What still does not
// fit keeps the top left, where the title bar is, on the screen.
QRect within(const QRect& available, const QMargins& frame, const QRect& wanted,
             const QSize& minimum);

// Where a window was left, as QWidget::saveGeometry wrote it: its geometry
// before it was maximized or made full screen (without the frame), and
// whether it was either.
struct SavedGeometry {
    QRect normal;
    bool maximized = false;
    bool fullScreen = false;

    bool operator==(const SavedGeometry&) const = default;
};
// What `saved` holds, whatever screen it was saved on; none for bytes that
// are no saved geometry.
std::optional<SavedGeometry> savedGeometry(const QByteArray& saved);

// Puts `window`, not shown yet, back as `saved` left it: where it was and as
// large, within the available area of the screen that holds its middle as
// keepOnScreen places it, then maximized or full screen as it was. False,
// with the window untouched, when `saved` holds no geometry.
bool restore(QWidget& window, const QByteArray& saved);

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
