/*
 * Paints icons in code from a symbol name and a colour. symbol compares the name with a fixed set
 * and passes the matching drawing function to drawn, which prepares a transparent pixmap, the
 * scale and the outline pen, runs the function and wraps the result. The drawing functions start
 * from that pen and an empty brush and set only what differs. menuBarIcon takes a path of its own,
 * with fixed colours and one pixmap per size.
 */
#include "panels/PanelIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Symbols are drawn on a 32 × 32 grid.
QIcon drawn(const QColor& color, const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Two pixels for each grid unit: the centre (16, 16) lands on pixel (32, 32), and the 2.2 pen
    // draws 4.4 pixels wide.
    painter.scale(2, 2);
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    // Painting is ended before the pixmap is shared with the icon.
    painter.end();
    return QIcon(pixmap);
}

void gear(QPainter& p)
{
    for (int i = 0; i < 8; ++i) {
        // Each tooth is the same upright line turned about the centre by 45 degrees more; without
        // save and restore the shifts and turns would add up. The teeth start at 9.5, inside the
        // ring's stroke, which reaches 9 + 1.1 = 10.1, so they join it.
        p.save();
        p.translate(16, 16);
        p.rotate(i * 45);
        p.drawLine(QPointF(0, -9.5), QPointF(0, -13));
        p.restore();
    }
    p.drawEllipse(QPointF(16, 16), 9, 9);
    p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
}

void palette(QPainter& p, const QColor& color)
{
    QPainterPath shape;
    shape.moveTo(16, 4);
    shape.cubicTo(26, 4, 29, 11, 28, 16);
    shape.cubicTo(27, 21, 21, 19, 20, 23);
    shape.cubicTo(19, 27, 20, 28, 16, 28);
    shape.cubicTo(8, 28, 4, 22, 4, 16);
    shape.cubicTo(4, 9, 9, 4, 16, 4);
    p.drawPath(shape);
    // The brush is set after the outline is drawn, so the shape stays hollow and only the four
    // spots are filled.
    p.setBrush(color);
    for (const QPointF& spot : {QPointF(10, 13), QPointF(15, 9), QPointF(21, 11), QPointF(10, 20)})
        p.drawEllipse(spot, 1.4, 1.4);
}

void drive(QPainter& p, const QColor& color)
{
    p.drawRoundedRect(QRectF(4, 10, 24, 13), 3, 3);
    p.drawLine(QPointF(4, 17), QPointF(28, 17));
    p.setBrush(color);
    p.drawEllipse(QPointF(23, 20), 1, 1);
}

void puzzle(QPainter& p)
{
    QPainterPath piece;
    piece.moveTo(6, 10);
    piece.lineTo(12, 10);
    // A negative sweep runs clockwise: from the left end at 180 degrees over the top to the right
    // end, which makes a knob standing out of the upper edge. arcTo first joins the current point
    // to the arc's start with a line.
    piece.arcTo(QRectF(12, 5, 7, 7), 180, -180);
    piece.lineTo(26, 10);
    piece.lineTo(26, 16);
    // From the top at 90 degrees clockwise to the bottom, so this knob stands out to the right, as
    // far as x = 30.
    piece.arcTo(QRectF(23, 16, 7, 7), 90, -180);
    piece.lineTo(26, 27);
    piece.lineTo(6, 27);
    piece.closeSubpath();
    p.drawPath(piece);
}

void magnifier(QPainter& p)
{
    p.drawEllipse(QPointF(13.5, 13.5), 8, 8);
    p.drawLine(QPointF(19.5, 19.5), QPointF(27, 27));
}

void triangle(QPainter& p, const QColor& color)
{
    QPainterPath shape;
    shape.moveTo(16, 4);
    shape.lineTo(29, 27);
    shape.lineTo(3, 27);
    shape.closeSubpath();
    // fillPath ignores the pen, so the triangle gets no outline; the mark is then drawn over it in
    // white, whatever the colour asked for.
    p.fillPath(shape, color);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 12), QPointF(16, 19));
    // The round cap turns a single point into a dot as wide as the pen.
    p.drawPoint(QPointF(16, 23.5));
}

void checkmark(QPainter& p, const QColor& color)
{
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    // The pen was off for the disc and has to be set again, or the tick would not show.
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QList<QPointF>{{10, 16.5}, {14.5, 21}, {22, 11.5}});
}

void pencilSlash(QPainter& p)
{
    p.drawPolygon(QList<QPointF>{{8, 24}, {9, 19}, {20, 8}, {24, 12}, {13, 23}});
    p.drawLine(QPointF(5, 5), QPointF(27, 27));
}

void terminal(QPainter& p)
{
    p.drawRoundedRect(QRectF(4, 6, 24, 20), 3, 3);
    p.drawPolyline(QList<QPointF>{{9, 12}, {13, 16}, {9, 20}});
    p.drawLine(QPointF(15, 20), QPointF(21, 20));
}

void cursorRays(QPainter& p)
{
    p.drawPolygon(QList<QPointF>{{12, 12}, {27, 18}, {20, 20}, {18, 27}});
    p.drawLine(QPointF(9, 4), QPointF(9, 8));
    p.drawLine(QPointF(4, 9), QPointF(8, 9));
    p.drawLine(QPointF(5, 5), QPointF(7, 7));
}

void codeBrackets(QPainter& p)
{
    p.drawPolyline(QList<QPointF>{{10, 9}, {4, 16}, {10, 23}});
    p.drawPolyline(QList<QPointF>{{22, 9}, {28, 16}, {22, 23}});
    p.drawLine(QPointF(18, 7), QPointF(14, 25));
}

void windowWithBar(QPainter& p)
{
    p.drawRoundedRect(QRectF(4, 6, 24, 20), 3, 3);
    p.drawLine(QPointF(4, 11), QPointF(28, 11));
    p.drawLine(QPointF(10, 22), QPointF(22, 22));
}

} // namespace

QIcon PanelIcons::symbol(const QString& name, const QColor& color)
{
    // Functions that only draw outlines are passed as they are; those that also fill need the
    // colour and get it through a lambda. Capturing by reference works because drawn runs the
    // lambda before it returns.
    if (name == u"gearshape")
        return drawn(color, gear);
    if (name == u"paintpalette")
        return drawn(color, [&](QPainter& p) { palette(p, color); });
    if (name == u"externaldrive")
        return drawn(color, [&](QPainter& p) { drive(p, color); });
    if (name == u"puzzlepiece.extension")
        return drawn(color, puzzle);
    if (name == u"magnifyingglass")
        return drawn(color, magnifier);
    if (name == u"circle.fill")
        return drawn(color, [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(16, 16), 8, 8);
        });
    if (name == u"exclamationmark.triangle.fill")
        return drawn(color, [&](QPainter& p) { triangle(p, color); });
    if (name == u"checkmark.circle.fill")
        return drawn(color, [&](QPainter& p) { checkmark(p, color); });
    if (name == u"pencil.slash")
        return drawn(color, pencilSlash);
    if (name == u"terminal")
        return drawn(color, terminal);
    if (name == u"cursorarrow.rays")
        return drawn(color, cursorRays);
    if (name == u"chevron.left.forwardslash.chevron.right")
        return drawn(color, codeBrackets);
    if (name == u"menubar.dock.rectangle")
        return drawn(color, windowWithBar);
    // An unknown name gives a null icon, which paints nothing.
    return {};
}

QIcon PanelIcons::menuBarIcon()
{
    QIcon icon;
    // A pixmap for each size lets the icon choose a close match instead of scaling one picture to
    // all of them.
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The divisor is a floating-point number on purpose: 16 / 32.0 is 0.5, while whole-number
        // division would give 0 for sizes below 32.
        p.scale(size / 32.0, size / 32.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3d, 0x6f, 0xd8));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
        QPainterPath quill;
        quill.moveTo(25, 5);
        quill.cubicTo(15, 7, 10, 14, 9, 23);
        quill.lineTo(12, 20);
        quill.cubicTo(20, 19, 24, 12, 25, 5);
        // The pen is still off, so the quill is a plain white fill; the line below continues it
        // from (9, 23), where its first curve ends.
        p.setBrush(Qt::white);
        p.drawPath(quill);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 23), QPointF(6, 27));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
