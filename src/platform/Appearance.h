// Light or dark: the colour scheme the program draws in. Qt 6.4 has no
// colour-scheme API, so the scheme is read from the application palette (a
// dark window background means dark). Tests and screenshots can force one,
// and the colour settings draw the application in the scheme they preview.
#pragma once

#include "platform/ColorScheme.h"

#include <optional>

class QPalette;

namespace Appearance {

// The scheme of the running application: the forced one when set, else the
// one the application palette shows.
ColorScheme current();
// Dark when the palette's window colour is darker than its window text.
ColorScheme fromPalette(const QPalette& palette);
// Forces `current()` to answer `scheme`; nullopt goes back to the palette.
void setOverride(std::optional<ColorScheme> scheme);

// Draws the whole application in `scheme` (the style's light palette or
// darkPalette()) and makes `current()` answer it, until called with nullopt,
// which brings back the palette the application had before.
void setApplicationOverride(std::optional<ColorScheme> scheme);
// The dark palette the program draws in when the desktop gives it none.
QPalette darkPalette();

// The program's text sizes are given in layout points, one point to a
// logical pixel. Qt's point is 1/72 inch at 96 dots per inch, a third
// larger, so a size is scaled before it becomes a Qt point size.
constexpr double qtPointSize(double layoutPoints)
{
    return layoutPoints * 72.0 / 96.0;
}

} // namespace Appearance
