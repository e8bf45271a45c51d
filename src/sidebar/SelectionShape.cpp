// Drawing the shared selection background.
#include "sidebar/SelectionShape.h"

namespace SelectionShape {

QPainterPath roundedRect(const QRectF& r, qreal top, qreal bottom)
{
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + top);
    path.lineTo(r.right(), r.bottom() - bottom);
    path.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
    path.lineTo(r.left() + bottom, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
    path.lineTo(r.left(), r.top() + top);
    path.quadTo(r.left(), r.top(), r.left() + top, r.top());
    path.closeSubpath();
    return path;
}

QColor unemphasizedSelection(const QPalette& palette)
{
    // A veil of the text colour: darker than the column in a light palette,
    // lighter in a dark one. The highlight colour would not do: the tree
    // clears it so that the view's own selection doesn't cover the rows'.
    QColor colour = palette.color(QPalette::Text);
    colour.setAlphaF(0.2f);
    return colour;
}

} // namespace SelectionShape
