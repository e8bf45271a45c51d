/*
 * Checks the colour arithmetic beneath the syntax palette, from single colours up to a whole
 * styled text. Colours are held as Display P3 components and converted to and from sRGB; blending
 * works between two of them. Recolouring looks up the nearest source in a scheme's remap table and
 * blends towards that row's target, with special treatment for plain text and prose. The final
 * test applies a complete palette to a text of two runs.
 */
#include "ColorTestSupport.h"

#include "editor/SyntaxPalette.h"

TEST(DisplayColorTest, SrgbRoundTripsThroughDisplayP3)
{
    const DisplayColor c = DisplayColor::srgb(0.95, 0.55, 0.75);
    // Without this, a conversion that did nothing in either direction would pass the round trip.
    EXPECT_GT(std::abs(c.red - 0.95), 1e-3); // really converted
    const auto back = c.toSrgb();
    EXPECT_NEAR(back[0], 0.95, 1e-6);
    EXPECT_NEAR(back[1], 0.55, 1e-6);
    EXPECT_NEAR(back[2], 0.75, 1e-6);
    EXPECT_EQ(DisplayColor::hex(0x808080),
              DisplayColor::srgb(128 / 255.0, 128 / 255.0, 128 / 255.0));
}

TEST(SyntaxPaletteTest, BlendEnds)
{
    const DisplayColor a = DisplayColor::hex(0xC678DD);
    const DisplayColor b = DisplayColor::p3(0.85, 0.45, 1.0);
    // Strengths outside 0 to 1 are held at the ends, and the end colours have to come back
    // exactly, not merely close.
    for (double t : {0.0, -0.5, -100.0})
        EXPECT_EQ(SyntaxPalette::blend(a, b, t), a) << t;
    for (double t : {1.0, 1.5})
        EXPECT_EQ(SyntaxPalette::blend(a, b, t), b) << t;
    EXPECT_TRUE(colorNear(SyntaxPalette::blackToWhite(0.5), DisplayColor::p3(0.5, 0.5, 0.5)));
    // This grey is counted down from white, so 0.25 gives 1 - 0.25 = 0.75.
    EXPECT_TRUE(colorNear(SyntaxPalette::whiteToBlack(0.25), DisplayColor::p3(0.75, 0.75, 0.75)));
}

namespace {

struct RecolorCase {
    const char* name;
    ColorScheme scheme;
    TextStyle style;
    double defaultTextIntensity;
    double intensity;
    // Empty when the style had no colour and must still have none afterwards.
    std::optional<DisplayColor> expected;
};

TextStyle colored(DisplayColor c, bool prose = false)
{
    TextStyle s;
    s.foreground = c;
    s.isProse = prose;
    return s;
}

} // namespace

TEST(SyntaxPaletteTest, RecolorRules)
{
    const DisplayColor purple = DisplayColor::hex(0xC678DD);
    const DisplayColor plain = DisplayColor::hex(0xABB2BF);
    const DisplayColor red = DisplayColor::srgb(1, 0, 0);
    // Plain text follows the default text strength, not the syntax one: 0.65 gives a grey of 0.65
    // in dark, and 1 - 0.65 = 0.35 in light. At strength 0 it keeps its own colour. Red is too far
    // from the table's sources to be remapped, and the prose flag protects even a colour that
    // matches a source.
    const RecolorCase cases[] = {
        {"syntax colour moves 80% to its target", ColorScheme::Dark, colored(purple), 0.65, 0.8,
         SyntaxPalette::blend(purple, DisplayColor::p3(0.85, 0.45, 1.0), 0.8)},
        {"dark plain text becomes a grey", ColorScheme::Dark, colored(plain), 0.65, 0.8,
         SyntaxPalette::blackToWhite(0.65)},
        {"plain text with strength 0 stays", ColorScheme::Dark, colored(plain), 0, 0.8, plain},
        {"far colour stays", ColorScheme::Dark, colored(red), 0.65, 0.8, red},
        {"prose never recoloured", ColorScheme::Dark, colored(purple, true), 0.65, 0.8, purple},
        {"light plain text", ColorScheme::Light, colored(DisplayColor::hex(0x74757A)), 0.65, 0.4,
         SyntaxPalette::whiteToBlack(0.65)},
        {"no colour", ColorScheme::Dark, TextStyle{}, 0.65, 0.8, std::nullopt},
    };
    for (const RecolorCase& c : cases) {
        // Recolouring changes the style in place, so each case works on a copy.
        TextStyle style = c.style;
        SyntaxPalette::recolor(style, SyntaxPalette::remapTable(c.scheme), c.defaultTextIntensity,
                               c.intensity, c.scheme);
        if (c.expected)
            EXPECT_TRUE(colorNear(style.foreground, *c.expected)) << c.name;
        else
            EXPECT_FALSE(style.foreground) << c.name;
    }
}

TEST(SyntaxPaletteTest, NearestEntryPrefersEarlierRowOnTies)
{
    const auto& dark = SyntaxPalette::darkRemapTable();
    // The rows are indexed below, so a wrong size has to stop the test here.
    ASSERT_EQ(dark.size(), 16u);
    ASSERT_EQ(SyntaxPalette::lightRemapTable().size(), 16u);
    // Rows 12 and 15 share a source: the lookup takes 12.
    EXPECT_EQ(SyntaxPalette::nearestEntry(DisplayColor::srgb(0.6, 0.76, 0.47), dark), &dark[12]);
    // A colour halfway between two sources in sRGB picks the earlier row.
    const auto a = dark[3].source.toSrgb();
    const auto b = dark[12].source.toSrgb();
    // The midpoint passes through Display P3, so its two distances agree only up to rounding; row
    // 3 must win all the same.
    const DisplayColor mid =
        DisplayColor::srgb((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
    EXPECT_EQ(SyntaxPalette::nearestEntry(mid, dark), &dark[3]);
}

TEST(SyntaxPaletteTest, WholeTextPassSkipsWhenBothCodeStrengthsAreZero)
{
    // Both runs have the same colour and differ in the prose flag, so any difference after the
    // pass comes from that flag.
    StyledText text(QStringLiteral("def"), colored(DisplayColor::hex(0xC678DD)));
    text.append(QStringLiteral(" prose"), colored(DisplayColor::hex(0xC678DD), true));
    StyledText untouched = text;
    // The prose strength of 0.5 does not keep the pass from being skipped.
    SyntaxPalette{0, 0, 0.5}.apply(untouched, ColorScheme::Dark);
    EXPECT_EQ(untouched, text);
    // Full syntax strength lands exactly on the target colour, with no share of the source left.
    SyntaxPalette{1, 0, 0.5}.apply(text, ColorScheme::Dark);
    EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral("def")), DisplayColor::p3(0.85, 0.45, 1)));
    EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral("prose")), DisplayColor::hex(0xC678DD)));
}
