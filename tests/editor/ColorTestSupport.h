// Comparisons of colours and styled runs used across the editor tests.
#pragma once

#include "editor/DisplayColor.h"
#include "editor/StyledText.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <optional>
#include <ostream>

// Compares colours for the editor tests and looks up the colour that a piece of styled text
// carries, so that a failed check prints readable values. The tolerance bounds the sum of the four
// channel differences, not each one: with 0.01, red and green both off by 0.006 fail, as 0.012 is
// too far.
inline ::testing::AssertionResult colorNear(const std::optional<DisplayColor>& actual,
                                            const DisplayColor& expected, double tolerance = 1e-6)
{
    if (!actual)
        return ::testing::AssertionFailure() << "no colour";
    const double d =
        std::abs(actual->red - expected.red) + std::abs(actual->green - expected.green) +
        std::abs(actual->blue - expected.blue) + std::abs(actual->alpha - expected.alpha);
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual->red << ", " << actual->green << ", " << actual->blue << ", "
           << actual->alpha << ") expected (" << expected.red << ", " << expected.green << ", "
           << expected.blue << ", " << expected.alpha << ")";
}

// The foreground of the first run that holds `needle` in `text`.
inline std::optional<DisplayColor> colorOf(const StyledText& text, const QString& needle,
                                           qsizetype from = 0)
{
    const qsizetype at = text.text().indexOf(needle, from);
    // Text that isn't found gives no colour, as does a run without a foreground; colorNear reports
    // both as "no colour".
    if (at < 0)
        return std::nullopt;
    return text.styleAt(at).foreground;
}

// Readable QString values in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
