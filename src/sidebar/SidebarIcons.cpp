// Symbol names to icons.
#include "sidebar/SidebarIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStyle>

namespace {

QPixmap canvas()
{
    // All the shapes below use coordinates on this 32 by 32 grid, with its centre at (16, 16).
    QPixmap pixmap(32, 32);
    // A new pixmap's contents are undefined until filled; without this, stray pixels could show
    // around the shape.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPen pen()
{
    // The colour is read when the icon is drawn and stays fixed in its pixels, which is why icon()
    // makes it part of its key.
    return QPen(QApplication::palette().color(QPalette::WindowText), 2.5, Qt::SolidLine,
                Qt::RoundCap, Qt::RoundJoin);
}

QIcon drawn(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen());
    // The pen and antialiasing are set before this call, so a shape needs to give only its
    // geometry and may transform the painter freely.
    draw(painter);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

QIcon plusIcon()
{
    return drawn([](QPainter& p) {
        p.drawLine(16, 6, 16, 26);
        p.drawLine(6, 16, 26, 16);
    });
}

QIcon listIcon()
{
    return drawn([](QPainter& p) {
        for (int y : {8, 16, 24}) {
            // With a round-capped pen, a single point comes out as a dot as wide as the pen, which
            // serves as the bullet.
            p.drawPoint(6, y);
            p.drawLine(11, y, 27, y);
        }
    });
}

QIcon trashIcon()
{
    return drawn([](QPainter& p) {
        p.drawLine(5, 8, 27, 8);
        p.drawLine(12, 8, 13, 4);
        p.drawLine(13, 4, 19, 4);
        p.drawLine(19, 4, 20, 8);
        // The body spans x 8 to 24, so the lid line at the top, from 5 to 27, overhangs it by 3 on
        // both sides.
        p.drawRect(QRectF(8, 8, 16, 20));
    });
}

QIcon folderIcon()
{
    return drawn([](QPainter& p) {
        QPainterPath path;
        path.moveTo(4, 9);
        path.lineTo(12, 9);
        path.lineTo(14, 12);
        path.lineTo(28, 12);
        path.lineTo(28, 26);
        path.lineTo(4, 26);
        path.closeSubpath();
        p.drawPath(path);
    });
}

QIcon restoreIcon()
{
    return drawn([](QPainter& p) {
        // Qt counts arc angles in sixteenths of a degree, negative meaning clockwise. This one
        // runs from the top (17, 8) round the right side to the bottom (17, 24); the next line
        // continues from its top end to the arrow's tip at (8, 8).
        p.drawArc(QRectF(8, 8, 18, 16), 90 * 16, -180 * 16);
        p.drawLine(17, 8, 8, 8);
        p.drawLine(8, 8, 12, 4);
        p.drawLine(8, 8, 12, 12);
    });
}

QIcon documentIcon()
{
    return drawn([](QPainter& p) {
        p.drawRect(QRectF(8, 4, 16, 24));
        for (int y : {11, 16, 21})
            p.drawLine(12, y, 20, y);
    });
}

QIcon pencilIcon()
{
    return drawn([](QPainter& p) {
        p.drawLine(8, 24, 24, 8);
        p.drawLine(8, 24, 7, 27);
    });
}

QIcon checkmarkIcon()
{
    return drawn([](QPainter& p) {
        p.drawLine(7, 17, 13, 23);
        p.drawLine(13, 23, 25, 9);
    });
}

QIcon chevronIcon(bool down)
{
    return drawn([down](QPainter& p) {
        // The two chevrons are the same shape with x and y exchanged: the tip (16, 20) becomes
        // (20, 16).
        if (down) {
            p.drawLine(9, 12, 16, 20);
            p.drawLine(16, 20, 23, 12);
        } else {
            p.drawLine(12, 9, 20, 16);
            p.drawLine(20, 16, 12, 23);
        }
    });
}

QIcon themed(const QString& themeName, const QIcon& fallback)
{
    // The fallback has already been drawn by the time the theme is asked, even if the theme has
    // the icon. icon() spares that work on repeated requests.
    return QIcon::fromTheme(themeName, fallback);
}

QIcon makeIcon(const QString& symbol)
{
    if (symbol == u"folder")
        return themed(QStringLiteral("folder"), folderIcon());
    if (symbol == u"folder.badge.plus")
        return themed(QStringLiteral("folder-new"), folderIcon());
    if (symbol == u"list.bullet")
        return themed(QStringLiteral("view-list-text"), listIcon());
    if (symbol == u"plus")
        return themed(QStringLiteral("list-add"), plusIcon());
    if (symbol == u"trash")
        return themed(QStringLiteral("user-trash"), trashIcon());
    if (symbol == u"trash.slash")
        return themed(QStringLiteral("edit-delete"), trashIcon());
    if (symbol == u"arrow.uturn.backward")
        return themed(QStringLiteral("edit-undo"), restoreIcon());
    if (symbol == u"doc.text")
        return themed(QStringLiteral("text-x-generic"), documentIcon());
    if (symbol == u"pencil")
        return themed(QStringLiteral("edit-rename"), pencilIcon());
    // The checkmark and the chevrons skip the theme, so they take the palette's text colour
    // whatever theme is installed.
    if (symbol == u"checkmark")
        return checkmarkIcon();
    if (symbol == u"chevron.down")
        return chevronIcon(true);
    if (symbol == u"chevron.right")
        return chevronIcon(false);
    // An unknown symbol gives a null icon, which icon() stores like any other.
    return {};
}

} // namespace

QIcon SidebarIcons::make(const QString& symbol)
{
    return makeIcon(symbol);
}

QIcon SidebarIcons::icon(const QString& symbol)
{
    // For "trash" in opaque black the key is "trash/ff000000". After a palette change the key
    // differs and a new icon is made; entries for earlier colours stay in the hash.
    const QString key =
        symbol + QLatin1Char('/') +
        QString::number(QApplication::palette().color(QPalette::WindowText).rgba(), 16);
    if (const auto found = made_.constFind(key); found != made_.constEnd())
        return *found;
    const QIcon icon = makeIcon(symbol);
    made_.insert(key, icon);
    return icon;
}

QIcon SidebarIcons::sortIcon(bool descending)
{
    return drawn([descending](QPainter& p) {
        if (descending) {
            // These three steps turn the drawing by 180 degrees about its centre, so (5, 9) lands
            // on (27, 23) and the longest bar moves to the bottom. They must come before the
            // lines, since a transform affects only later drawing.
            p.translate(16, 16);
            p.rotate(180);
            p.translate(-16, -16);
        }
        p.drawLine(5, 9, 27, 9);
        p.drawLine(9, 16, 23, 16);
        p.drawLine(13, 23, 19, 23);
    });
}
