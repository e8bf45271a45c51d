// The selection background the tree and the Bin both draw: a rectangle whose
// top and bottom corners are rounded separately, so a run of selected rows
// reads as one shape, and the platform's colour for a selection that does not
// have the keyboard focus.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>

namespace SelectionShape {

// `top` and `bottom` are the corner radii; 0 gives square corners.
QPainterPath roundedRect(const QRectF& r, qreal top, qreal bottom);

// The fill of selected rows that don't have the keyboard, over `palette`'s
// background.
QColor unemphasizedSelection(const QPalette& palette);

} // namespace SelectionShape
