// Sidebar icons: rows share them, and a new palette gets icons in its colour.
#include "sidebar/SidebarIcons.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Whether some pixel of the icon is drawn in `colour`.
bool drawnIn(const QIcon& icon, const QColor& colour)
{
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(SidebarIconsTest, RowsShareAnIconAndANewPaletteGetsItsColour)
{
    const QPalette original = QApplication::palette();
    SidebarIcons icons;
    const QIcon first = icons.icon(QStringLiteral("checkmark"));
    EXPECT_EQ(icons.icon(QStringLiteral("checkmark")).cacheKey(), first.cacheKey());

    QPalette red = original;
    red.setColor(QPalette::WindowText, Qt::red);
    QApplication::setPalette(red);
    const QIcon redIcon = icons.icon(QStringLiteral("checkmark"));
    QApplication::setPalette(original);
    EXPECT_NE(redIcon.cacheKey(), first.cacheKey());
    EXPECT_TRUE(drawnIn(redIcon, Qt::red));
    EXPECT_FALSE(drawnIn(first, Qt::red));
}
