// The looks the screenshot tools draw in: the light palette of the style,
// and a dark one that stands in for a dark desktop theme, each with the
// program's own light or dark colours.
#pragma once

#include "platform/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace screenshots {

inline QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x16, 0x16, 0x16), text(0xe8, 0xe8, 0xe8);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8a));
    palette.setColor(QPalette::Button, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8b, 0xf7));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x4c, 0x9a, 0xff));
    palette.setColor(QPalette::Light, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Dark, QColor(0x48, 0x48, 0x48));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

inline void applyScheme(ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::Dark;
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    Appearance::setOverride(scheme);
}

// "-light.png" or "-dark.png".
inline QString fileSuffix(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
}

} // namespace screenshots
