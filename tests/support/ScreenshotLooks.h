// The looks the screenshot tools draw in: the light palette of the style,
// and a dark one that stands in for a dark desktop theme, each with the
// program's own light or dark colours.
#pragma once

#include "platform/ColorScheme.h"
#include "platform/linux/PaletteAppearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace screenshots {

// The application palette of `scheme`; the views ask the scheme of the
// appearance seam their tool hands them.
inline void applyScheme(ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::Dark;
    QApplication::setPalette(dark ? PaletteAppearance::darkPalette()
                                  : QApplication::style()->standardPalette());
}

// "-light.png" or "-dark.png".
inline QString fileSuffix(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
}

} // namespace screenshots
