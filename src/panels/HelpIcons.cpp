/*
 * Each known symbol asks the desktop theme for an icon and passes along a polyline drawn on a 32
 * by 32 transparent pixmap as the fallback. That fallback is an ordinary argument, so it is
 * painted on each matching call, even when the theme has the icon.
 */
#include "panels/HelpIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace {

QIcon drawnPolyline(const QColor& color, const QPolygonF& line)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon HelpIcons::icon(const QString& symbol, const QColor& color)
{
    if (symbol == u"chevron.left")
        return QIcon::fromTheme(QStringLiteral("go-previous"),
                                drawnPolyline(color, QList<QPointF>{{20, 8}, {12, 16}, {20, 24}}));
    if (symbol == u"chevron.right")
        return QIcon::fromTheme(QStringLiteral("go-next"),
                                drawnPolyline(color, QList<QPointF>{{12, 8}, {20, 16}, {12, 24}}));
    if (symbol == u"house")
        return QIcon::fromTheme(
            QStringLiteral("go-home"),
            drawnPolyline(
                color,
                QList<QPointF>{{4, 16}, {16, 5}, {28, 16}, {24, 13}, {24, 27}, {8, 27}, {8, 13}}));
    // An unknown symbol gives a null icon, which callers can detect with isNull().
    return {};
}
