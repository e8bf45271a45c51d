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
    QColor colour = palette.color(QPalette::Inactive, QPalette::Highlight);
    colour.setAlphaF(0.35f);
    return colour;
}

} // namespace SelectionShape
