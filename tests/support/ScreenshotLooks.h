// The looks the screenshot tools draw in: the light palette of the style,
// and a dark one that stands in for a dark desktop theme, each with the
// program's own light or dark colours.
#pragma once

#include "platform/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace screenshots {

inline void applyScheme(ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::Dark;
    QApplication::setPalette(dark ? Appearance::darkPalette()
                                  : QApplication::style()->standardPalette());
    Appearance::setOverride(scheme);
}

// "-light.png" or "-dark.png".
inline QString fileSuffix(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
}

} // namespace screenshots
