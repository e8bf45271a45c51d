// Light or dark: the colour scheme the program draws in, a seam of its own
// because Qt 6.4 has no colour-scheme API (the running program's decides from
// the palette, tests fix it). The colour settings draw the whole program in
// the scheme they preview.
#pragma once

#include "platform/ColorScheme.h"

#include <optional>

class Appearance {
public:
    virtual ~Appearance() = default;

    // The scheme the program draws in now: the previewed one while set.
    virtual ColorScheme current() const = 0;
    // Draws the whole program in `scheme`; nullopt brings back the desktop's
    // look.
    virtual void setPreview(std::optional<ColorScheme> scheme) = 0;

    // The program's text sizes are given in layout points, one point to a
    // logical pixel. Qt's point is 1/72 inch at 96 dots per inch, a third
    // larger, so a size is scaled before it becomes a Qt point size.
    static constexpr double qtPointSize(double layoutPoints)
    {
        return layoutPoints * 72.0 / 96.0;
    }
};
