/*
 * Turns a symbol name into a small line drawing, using QPainter strokes instead of image files.
 * The lookup is a chain of exact, case-sensitive name comparisons; the first match hands a shape
 * callback to a shared helper that prepares the pixmap, pen and brush. The shapes are written in
 * the coordinates of a 32 by 32 canvas with y growing downwards. A name that matches nothing here
 * is passed on to the sidebar's icons.
 */
#include "app/DetailIcons.h"

#include "sidebar/SidebarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// `draw` runs before this returns and finds the pen and brush already set, so a shape gives only
// its geometry. With `filled` false, closed shapes stay hollow.
QIcon drawn(const QColor& color, bool filled, const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The round pen reaches 1.25 past each point, so shapes keep their points between 3 and 29 to
    // avoid clipped edges.
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    draw(painter);
    // Painting has to finish before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

// Lets shapes list points in nested braces. drawPolygon joins the last point to the first,
// drawPolyline leaves the shape open.
QPolygonF polygon(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

} // namespace

QIcon DetailIcons::icon(const QString& symbol, const QColor& color)
{
    if (symbol == u"paperplane" || symbol == u"paperplane.fill") {
        const bool fill = symbol.endsWith(QLatin1String(".fill"));
        return drawn(color, fill, [](QPainter& p) {
            p.drawPolygon(polygon({{4, 15}, {28, 5}, {20, 28}, {15, 18}}));
            // The fold from notch to nose; in the filled form it has the fill's own colour.
            p.drawLine(QPointF(15, 18), QPointF(28, 5));
        });
    }
    if (symbol == u"play.fill")
        return drawn(color, true, [](QPainter& p) {
            p.drawPolygon(polygon({{9, 5}, {26, 16}, {9, 27}}));
        });
    if (symbol == u"stop.fill")
        return drawn(color, true,
                     [](QPainter& p) { p.drawRoundedRect(QRectF(7, 7, 18, 18), 3, 3); });
    if (symbol == u"arrow.up.right")
        return drawn(color, false, [](QPainter& p) {
            p.drawLine(8, 24, 24, 8);
            p.drawPolyline(polygon({{11, 8}, {24, 8}, {24, 21}}));
        });
    if (symbol == u"arrow.counterclockwise")
        return drawn(color, false, [](QPainter& p) {
            // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock:
            // from 100° over 290° to 30°, leaving a gap at the upper right. The arrowhead sits at
            // the 100° end.
            p.drawArc(QRectF(6, 6, 20, 20), 100 * 16, 290 * 16);
            p.drawPolyline(polygon({{9, 3}, {13, 7}, {8, 10}}));
        });
    if (symbol == u"chevron.up")
        return drawn(color, false, [](QPainter& p) {
            p.drawPolyline(polygon({{8, 20}, {16, 12}, {24, 20}}));
        });
    if (symbol == u"curlybraces")
        return drawn(color, false, [](QPainter& p) {
            QPainterPath left;
            left.moveTo(13, 5);
            left.cubicTo(8, 5, 11, 14, 6, 16);
            left.cubicTo(11, 18, 8, 27, 13, 27);
            p.drawPath(left);
            QPainterPath right;
            // The left brace mirrored, each x becoming 32 - x.
            right.moveTo(19, 5);
            right.cubicTo(24, 5, 21, 14, 26, 16);
            right.cubicTo(21, 18, 24, 27, 19, 27);
            p.drawPath(right);
        });
    if (symbol == u"chevron.left.forwardslash.chevron.right")
        return drawn(color, false, [](QPainter& p) {
            p.drawPolyline(polygon({{10, 9}, {3, 16}, {10, 23}}));
            p.drawPolyline(polygon({{22, 9}, {29, 16}, {22, 23}}));
            p.drawLine(18, 7, 14, 25);
        });
    if (symbol == u"textformat")
        return drawn(color, false, [](QPainter& p) {
            p.drawPolyline(polygon({{3, 26}, {10, 6}, {17, 26}}));
            p.drawLine(6, 19, 14, 19);
            p.drawEllipse(QRectF(19, 16, 8, 10));
            p.drawLine(27, 15, 27, 26);
        });
    if (symbol == u"arrow.uturn.backward" || symbol == u"arrow.uturn.forward") {
        const bool forward = symbol.endsWith(QLatin1String("forward"));
        return drawn(color, false, [forward](QPainter& p) {
            if (forward) {
                // Mirrors the backward arrow: x becomes 32 - x, so the tip at 8 lands at 24.
                // Scaling before translating would put it outside the pixmap.
                p.translate(32, 0);
                p.scale(-1, 1);
            }
            QPainterPath path;
            path.moveTo(8, 12);
            path.lineTo(20, 12);
            path.cubicTo(30, 12, 30, 26, 20, 26);
            path.lineTo(12, 26);
            p.drawPath(path);
            p.drawPolyline(polygon({{13, 7}, {8, 12}, {13, 17}}));
        });
    }
    if (symbol == u"eye")
        return drawn(color, false, [](QPainter& p) {
            QPainterPath path;
            path.moveTo(3, 16);
            // The curve goes only halfway to its control point: the lid peaks at y = 9, not 2.
            path.quadTo(16, 2, 29, 16);
            path.quadTo(16, 30, 3, 16);
            p.drawPath(path);
            p.drawEllipse(QPointF(16, 16), 4, 4);
        });
    if (symbol == u"checkmark")
        return drawn(color, false, [](QPainter& p) {
            p.drawPolyline(polygon({{6, 17}, {13, 24}, {26, 8}}));
        });
    if (symbol == u"plus")
        return drawn(color, false, [](QPainter& p) {
            p.drawLine(16, 6, 16, 26);
            p.drawLine(6, 16, 26, 16);
        });
    if (symbol == u"chevron.down")
        return drawn(color, false, [](QPainter& p) {
            p.drawPolyline(polygon({{8, 12}, {16, 20}, {24, 12}}));
        });
    if (symbol == u"chevron.right")
        return drawn(color, false, [](QPainter& p) {
            p.drawPolyline(polygon({{12, 8}, {20, 16}, {12, 24}}));
        });
    if (symbol == u"sidebar.leading")
        return drawn(color, false, [](QPainter& p) {
            p.drawRoundedRect(QRectF(3, 6, 26, 20), 4, 4);
            p.drawLine(QPointF(12, 6), QPointF(12, 26));
            p.drawLine(QPointF(6.5, 11), QPointF(8.5, 11));
            p.drawLine(QPointF(6.5, 15), QPointF(8.5, 15));
        });
    if (symbol == u"pencil")
        return drawn(color, false, [](QPainter& p) {
            p.drawPolygon(polygon({{6, 26}, {8, 19}, {21, 6}, {26, 11}, {13, 24}}));
            // Runs parallel to the pencil's blunt end, with both ends on its long sides.
            p.drawLine(18, 9, 23, 14);
        });
    // `color` has no effect on these icons, since only the name is passed.
    return SidebarIcons::make(symbol);
}
