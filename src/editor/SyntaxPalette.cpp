// Remap tables and blends of the syntax palette.
#include "editor/SyntaxPalette.h"

#include <limits>

namespace {

using Entry = SyntaxPalette::RemapEntry;

// Converts the source to sRGB once, while the table is built, so nearestEntry need not convert
// every row again for every run of a text.
Entry entry(DisplayColor source, DisplayColor target, bool isDefault = false)
{
    return {source, target, isDefault, source.toSrgb()};
}

Entry hexEntry(unsigned source, double r, double g, double b)
{
    return entry(DisplayColor::hex(source), DisplayColor::p3(r, g, b));
}

Entry srgbEntry(double sr, double sg, double sb, double r, double g, double b)
{
    return entry(DisplayColor::srgb(sr, sg, sb), DisplayColor::p3(r, g, b));
}

} // namespace

const std::vector<Entry>& SyntaxPalette::darkRemapTable()
{
    // Built on the first call and kept until the program ends, so the row pointers nearestEntry
    // returns stay valid. The flagged row serves only to recognise plain code text: recolor takes
    // that text's end colours from basePair, not from this row's target.
    static const std::vector<Entry> table{
        entry(DisplayColor::hex(0xABB2BF), DisplayColor::srgb(1, 1, 1), true),
        hexEntry(0x5C6370, 0.72, 0.75, 0.82),
        hexEntry(0xC678DD, 0.85, 0.45, 1.0),
        hexEntry(0x98C379, 0.4, 0.95, 0.55),
        hexEntry(0xD19A66, 1.0, 0.65, 0.35),
        hexEntry(0x56B6C2, 0.3, 0.85, 0.95),
        hexEntry(0xE06C75, 1.0, 0.4, 0.45),
        hexEntry(0xE6C07B, 0.95, 0.8, 0.5),
        hexEntry(0x61AEEE, 0.4, 0.7, 1.0),
        srgbEntry(0.95, 0.55, 0.75, 1.0, 0.52, 0.92),
        srgbEntry(0.38, 0.68, 0.93, 0.4, 0.7, 1.0),
        srgbEntry(0.4, 0.7, 1.0, 0.4, 0.7, 1.0),
        srgbEntry(0.6, 0.76, 0.47, 0.4, 0.95, 0.55),
        srgbEntry(0.62, 0.66, 0.72, 0.72, 0.75, 0.82),
        srgbEntry(0.56, 0.76, 0.82, 0.3, 0.85, 0.95),
        srgbEntry(0.6, 0.76, 0.47, 0.4, 0.95, 0.55),
    };
    return table;
}

const std::vector<Entry>& SyntaxPalette::lightRemapTable()
{
    static const std::vector<Entry> table{
        entry(DisplayColor::hex(0x74757A), DisplayColor::srgb(0, 0, 0), true),
        hexEntry(0xA0A1A7, 0.58, 0.59, 0.66),
        hexEntry(0xA626A4, 0.85, 0.45, 1.0),
        hexEntry(0xE45649, 1.0, 0.4, 0.45),
        hexEntry(0x0184BB, 0.3, 0.85, 0.95),
        hexEntry(0x50A14F, 0.4, 0.95, 0.55),
        hexEntry(0x986801, 1.0, 0.65, 0.35),
        hexEntry(0x4078F2, 0.4, 0.7, 1.0),
        hexEntry(0xC18401, 0.95, 0.8, 0.5),
        srgbEntry(0.72, 0.25, 0.52, 0.95, 0.35, 0.88),
        srgbEntry(0.15, 0.42, 0.8, 0.4, 0.7, 1.0),
        srgbEntry(0.1, 0.35, 0.85, 0.4, 0.7, 1.0),
        srgbEntry(0.35, 0.55, 0.25, 0.4, 0.95, 0.55),
        srgbEntry(0.35, 0.37, 0.42, 0.58, 0.59, 0.66),
        srgbEntry(0.01, 0.52, 0.73, 0.3, 0.85, 0.95),
        srgbEntry(0.31, 0.63, 0.31, 0.4, 0.95, 0.55),
    };
    return table;
}

const std::vector<Entry>& SyntaxPalette::remapTable(ColorScheme scheme)
{
    return scheme == ColorScheme::Light ? lightRemapTable() : darkRemapTable();
}

DisplayColor SyntaxPalette::blend(const DisplayColor& from, const DisplayColor& to, double t)
{
    // Written as a negation so that a NaN strength also returns `from` instead of spreading NaN
    // into every channel.
    if (!(t > 0))
        return from;
    if (t >= 1)
        return to;
    auto mix = [t](double a, double b) { return a * (1 - t) + b * t; };
    return DisplayColor::p3(mix(from.red, to.red), mix(from.green, to.green),
                            mix(from.blue, to.blue), mix(from.alpha, to.alpha));
}

DisplayColor SyntaxPalette::greyBlend(double t, double fromGrey, double toGrey)
{
    return blend(DisplayColor::srgb(fromGrey, fromGrey, fromGrey),
                 DisplayColor::srgb(toGrey, toGrey, toGrey), t);
}

DisplayColor SyntaxPalette::blackToWhite(double t)
{
    return greyBlend(t, 0, 1);
}

DisplayColor SyntaxPalette::whiteToBlack(double t)
{
    return greyBlend(t, 1, 0);
}

DisplayColor SyntaxPalette::proseColor(ColorScheme scheme, double proseIntensity)
{
    // The strength is contrast against the background in both schemes: 0.95 in light runs from 1
    // to 0 and gives a grey of 0.05, while 0.85 in dark gives 0.85.
    return scheme == ColorScheme::Light ? whiteToBlack(proseIntensity)
                                        : blackToWhite(proseIntensity);
}

std::pair<DisplayColor, DisplayColor> SyntaxPalette::basePair(ColorScheme scheme)
{
    const DisplayColor white = DisplayColor::srgb(1, 1, 1);
    const DisplayColor black = DisplayColor::srgb(0, 0, 0);
    // The first colour is the background end and the second is full contrast, so the order matters
    // to recolor: a strength of 0.65 gives grey 0.35 in light and 0.65 in dark.
    return scheme == ColorScheme::Light ? std::pair{white, black} : std::pair{black, white};
}

const Entry* SyntaxPalette::nearestEntry(const DisplayColor& color, const std::vector<Entry>& table)
{
    const auto c = color.toSrgb();
    const Entry* best = nullptr;
    // Starting from infinity makes an empty table, or a colour with a NaN channel, fail the final
    // limit and return null.
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const Entry& e : table) {
        double d = 0;
        for (int i = 0; i < 3; ++i)
            d += (c[i] - e.sourceSrgb[i]) * (c[i] - e.sourceSrgb[i]);
        // Strictly less, so of two rows at the same distance the earlier one wins. Alpha takes no
        // part in the distance.
        if (d < bestDistance) {
            bestDistance = d;
            best = &e;
        }
    }
    // The limit applies to the squared distance: a colour 0.2 off in two channels scores 0.08 and
    // matches, one 0.2 off in all three scores 0.12 and keeps its own colour.
    return bestDistance <= 0.1 ? best : nullptr;
}

void SyntaxPalette::recolor(TextStyle& style, const std::vector<Entry>& table,
                            double defaultTextIntensity, double intensity, ColorScheme scheme)
{
    if (style.isProse || !style.foreground)
        return;
    const Entry* entry = nearestEntry(*style.foreground, table);
    if (!entry)
        return;
    const double t = entry->isDefaultText ? defaultTextIntensity : intensity;
    // One strength can be 0 while the other is not. Stopping here keeps the run's exact colour;
    // blending at 0 would turn plain text into the background colour and snap other colours to
    // their row's source.
    if (!(t > 0))
        return;
    if (entry->isDefaultText) {
        const auto [from, to] = basePair(scheme);
        style.foreground = blend(from, to, defaultTextIntensity);
    } else {
        // Blends from the row's source, not from the run's own colour, so all near matches of one
        // row end up identical.
        style.foreground = blend(entry->source, entry->target, intensity);
    }
}

// Meant for freshly coloured text, once. In dark, plain text at 0.65 becomes grey 0.65, which a
// second pass would find nearest to the 0.62, 0.66, 0.72 row and tint as if it were an ordinary
// colour. `proseIntensity` plays no part here, since recolor skips prose.
void SyntaxPalette::apply(StyledText& text, ColorScheme scheme) const
{
    if (text.isEmpty() || !(intensity > 0 || defaultTextIntensity > 0))
        return;
    const auto& table = remapTable(scheme);
    text.modify({0, text.length()}, [&](TextStyle& style) {
        recolor(style, table, defaultTextIntensity, intensity, scheme);
    });
}
