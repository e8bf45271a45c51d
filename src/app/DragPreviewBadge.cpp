/*
 * Paints a drag badge into a transparent pixmap, sized from the title's width, and builds the text
 * key that tells one badge's picture from another's.
 */
#include "app/DragPreviewBadge.h"

#include "app/DetailIcons.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace DragPreviewBadge {

QString cacheKey(const QString& icon, const QString& title, ColorScheme scheme)
{
    // The separator keeps the two texts apart: without it, icon "a" with title "bc" and icon "ab"
    // with title "c" would give the same key.
    const QChar separator(0x1E);
    return icon + separator + title + separator +
           (scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

QPixmap render(const QString& icon, const QString& title, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::Dark;
    const QColor fill =
        dark ? QColor::fromRgbF(0.22f, 0.22f, 0.24f) : QColor::fromRgbF(0.97f, 0.97f, 0.98f);
    const QColor border =
        dark ? QColor::fromRgbF(1, 1, 1, 0.14f) : QColor::fromRgbF(0, 0, 0, 0.09f);
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);

    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    const double iconSize = 13;
    // Padding 8, icon 13, gap 6, title, padding 8: a title 60 wide gives 95. The height is the
    // taller of icon and text, plus 4 above and below.
    const QSizeF size(8 + iconSize + 6 + metrics.horizontalAdvance(title) + 8,
                      4 + std::max(iconSize, metrics.height()) + 4);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 2.0;
    QPixmap pixmap((size * scale).toSize());
    // With the ratio set before the painter starts, all drawing below is in logical units: a badge
    // of 95 by 23 at scale 2 fills 190 by 46 pixels.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(QPointF(0, 0), size);
    QPainterPath path;
    path.addRoundedRect(shape, 6, 6);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 0.5));
    // Moved in by half the pen's width of 0.5, so the whole stroke stays inside the pixmap instead
    // of being cut at its edge.
    painter.drawRoundedRect(shape.adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
    const QRectF iconRect(8, (size.height() - iconSize) / 2, iconSize, iconSize);
    DetailIcons::icon(icon, text).paint(&painter, iconRect.toRect());
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRectF(8 + iconSize + 6, 0, size.width(), size.height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
    painter.end();
    return pixmap;
}

} // namespace DragPreviewBadge
