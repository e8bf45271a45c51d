// Turns highlight.js's HTML (spans with "hljs-..." classes) into colour runs
// with the Atom One light or dark theme: a small CSS cascade over the theme's
// rules, including its compound (".hljs-title.class_") and descendant
// (".hljs-meta .hljs-string") selectors; text outside any coloured span takes
// the theme's base colour. Only colours are taken from the theme.
#pragma once

#include "editor/DisplayColor.h"
#include "platform/ColorScheme.h"

#include <QString>

#include <optional>
#include <vector>

namespace HighlightTheme {

struct ColorRun {
    qsizetype start = 0;
    qsizetype length = 0;
    DisplayColor color;
};

struct Result {
    QString text; // the HTML's text, entities decoded
    std::vector<ColorRun> runs;
};

// The theme's plain-text colour: #abb2bf dark, #383a42 light.
DisplayColor baseColor(ColorScheme scheme);
// Colour runs covering the whole text, or nothing when the HTML is not the
// span-and-text form highlight.js writes.
std::optional<Result> colorRuns(const QString& html, ColorScheme scheme);

} // namespace HighlightTheme
