// The user's colour strengths and the remap that applies them: every known
// colour of the highlighter's Atom One themes and of the program's own token
// and shell colours moves towards a brighter target by `intensity`, the
// theme's plain code-text colour becomes a grey of `defaultTextIntensity`
// contrast, and prose takes the grey ramp at `proseIntensity`.
// Pure functions; the two remap tables are built once, thread-safely.
#pragma once

#include "editor/DisplayColor.h"
#include "editor/StyledText.h"
#include "platform/ColorScheme.h"

#include <array>
#include <utility>
#include <vector>

struct SyntaxPalette {
    double intensity = 0;
    double defaultTextIntensity = 0;
    double proseIntensity = 0;

    bool operator==(const SyntaxPalette&) const = default;

    struct RemapEntry {
        DisplayColor source;
        DisplayColor target;
        bool isDefaultText = false;
        // `source` in sRGB, worked out once: the lookup compares in sRGB.
        std::array<double, 3> sourceSrgb{};
    };

    static const std::vector<RemapEntry>& darkRemapTable();
    static const std::vector<RemapEntry>& lightRemapTable();
    static const std::vector<RemapEntry>& remapTable(ColorScheme scheme);

    // from at t <= 0, to at t >= 1, else a component-wise blend in Display P3.
    static DisplayColor blend(const DisplayColor& from, const DisplayColor& to, double t);
    static DisplayColor greyBlend(double t, double fromGrey, double toGrey);
    static DisplayColor blackToWhite(double t);
    static DisplayColor whiteToBlack(double t);
    // The prose grey of a scheme: white-to-black in light, black-to-white in dark.
    static DisplayColor proseColor(ColorScheme scheme, double proseIntensity);
    // Light: (white, black); dark: (black, white).
    static std::pair<DisplayColor, DisplayColor> basePair(ColorScheme scheme);

    // The earliest entry whose source is nearest in sRGB (squared distance at
    // most 0.1), or null.
    static const RemapEntry* nearestEntry(const DisplayColor& color,
                                          const std::vector<RemapEntry>& table);
    // Re-colours the style of one run in place (prose runs and colourless runs stay).
    static void recolor(TextStyle& style, const std::vector<RemapEntry>& table,
                        double defaultTextIntensity, double intensity, ColorScheme scheme);

    // The whole-text pass: a no-op for empty text or when both code strengths are 0.
    void apply(StyledText& text, ColorScheme scheme) const;
};
