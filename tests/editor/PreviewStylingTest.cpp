/*
 * Checks the steps that turn styled text into preview text: rewriting Markdown, colouring variable
 * tokens and putting filled values in place of tokens. Small helpers build prose and code runs,
 * and the prose flag and the monospaced font on those runs decide which rewriting applies.
 * Expected positions count characters of the rewritten text, after markers are gone. The last test
 * repeats small pieces of text to check that the time for Markdown and for filled values grows
 * linearly.
 */
#include "ColorTestSupport.h"

#include "editor/PreviewStyling.h"
#include "support/LinearGrowth.h"

using namespace SnippetHighlightedPreview;

namespace {

// The isProse flag opens a run to the full Markdown rewriting; the code style below leaves it
// unset.
TextStyle prose(double size = 15)
{
    TextStyle s;
    s.font.pointSize = size;
    s.foreground = DisplayColor::srgb(0.2, 0.2, 0.2);
    s.isProse = true;
    return s;
}

TextStyle code()
{
    TextStyle s;
    s.font = {true, 14, false, false};
    s.foreground = DisplayColor::hex(0xABB2BF);
    return s;
}

// Passes the whole input as a single prose run, so nothing in it is held back as code.
StyledText markdown(const QString& text, double size = 15)
{
    return styledPreviewText(StyledText(text, prose(size)));
}

} // namespace

TEST(PreviewMarkdownTest, RewritesMarkersOfProse)
{
    struct Case {
        const char* input;
        const char* shown;
    };
    // Some results are easy to mistake for errors. Double backticks stay as they are, "- - -"
    // counts as a bullet and not as a rule, two quote marks give one bar, and the underscores
    // inside my_var_name are taken as emphasis and vanish.
    const Case cases[] = {
        {"run `ls -la` now", "run ls -la now"},
        {"a ``not code`` b", "a ``not code`` b"},
        {"![](pic.png) and ![Logo](l.png)", "🖼 and Logo"},
        {"see [docs](https://x.y/z) or <https://a.b/c>", "see docs or https://a.b/c"},
        {"# Title\n### Small", "Title\nSmall"},
        {"  - [x] done\n- [ ] todo", "  ☑ done\n☐ todo"},
        {"* one\n+ two\n- three", "• one\n• two\n• three"},
        {"> > nested quote", "▎ nested quote"},
        {"---\n  ***  \n- - -", "\uFFFC\n\uFFFC\n• - -"},
        {"**bold** *it* ~~gone~~ my_var_name", "bold it gone myvarname"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markdown(QString::fromUtf8(c.input)).text(), QString::fromUtf8(c.shown))
            << c.input;
}

TEST(PreviewMarkdownTest, FontsOfRewrittenRuns)
{
    const StyledText inlineCode = markdown(QStringLiteral("run `ls` now"));
    // The backtick is gone, so "ls" starts at 4, right after "run ".
    const TextStyle ls = inlineCode.styleAt(4);
    EXPECT_TRUE(ls.font.monospaced);
    EXPECT_DOUBLE_EQ(ls.font.pointSize, 14);
    EXPECT_TRUE(colorNear(ls.background, DisplayColor::p3(0.5, 0.5, 0.5, 0.12)));

    const StyledText headings = markdown(QStringLiteral("# One\n### Three"));
    EXPECT_EQ(headings.styleAt(0).font, (FontStyle{false, 24, true, false}));
    // "One" and its newline take positions 0 to 3, so the second heading starts at 4.
    EXPECT_EQ(headings.styleAt(4).font, (FontStyle{false, 19, false, false}));
    // Heading size is not a fixed step over the prose: 15 points give 24, nine more, but 22 give
    // 30, only eight more.
    EXPECT_DOUBLE_EQ(markdown(QStringLiteral("# Big"), 22).styleAt(0).font.pointSize, 30);

    const StyledText emphasis = markdown(QStringLiteral("**b** *i* ~~s~~"));
    // The shown text is "b i s", which puts the bold, italic and struck letters at 0, 2 and 4.
    EXPECT_EQ(emphasis.styleAt(0).font, (FontStyle{false, 15.5, true, false}));
    EXPECT_TRUE(emphasis.styleAt(2).font.italic);
    EXPECT_NEAR(emphasis.styleAt(2).foreground->alpha, 0.82, 1e-9);
    EXPECT_TRUE(emphasis.styleAt(4).strikethrough);

    const StyledText quote = markdown(QStringLiteral("> text"));
    // Position 0 is the quote bar and position 1 a space, so the quoted text starts at 2; only the
    // bar is italic.
    EXPECT_TRUE(quote.styleAt(0).font.italic);
    EXPECT_FALSE(quote.styleAt(2).font.italic);

    EXPECT_TRUE(markdown(QStringLiteral("[a](b)")).styleAt(0).underline);
    // The three asterisks shrink to one placeholder character, and this flag on its style is what
    // marks it as a rule.
    EXPECT_TRUE(markdown(QStringLiteral("***")).styleAt(0).horizontalRule);
    EXPECT_EQ(markdown(QStringLiteral("x")).lineSpacing, 7.0);
}

TEST(PreviewMarkdownTest, MonospacedCodeKeepsItsSyntaxButNotInlineCode)
{
    StyledText text(QStringLiteral("intro\n"), prose());
    // The appended run is monospaced and not prose: its heading mark, asterisks and dash survive,
    // but the backticks around y are still removed.
    text.append(QStringLiteral("# not a heading\n**x** `y`\n- item"), code());
    const StyledText shown = styledPreviewText(text);
    EXPECT_EQ(shown.text(), QStringLiteral("intro\n# not a heading\n**x** y\n- item"));
}

TEST(PreviewTokenStylingTest, BracesAndModifiersTakeTokenColours)
{
    StyledText text(QStringLiteral("{{}} {{name | upper}}"), code());
    // Intensity 0 keeps the starting colours unblended, so the expected values can be written down
    // directly.
    styleVariableTokens(text, ColorScheme::Dark, SyntaxPalette{0, 0.65, 0.85});
    const DisplayColor brace = DisplayColor::srgb(0.95, 0.55, 0.75);
    const DisplayColor modifier = DisplayColor::srgb(0.6, 0.76, 0.47);
    // These are the braces of both tokens: 0 to 3 for the empty one, then 5 and 6, and 19 and 20
    // around "name | upper".
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 19, 20})
        EXPECT_TRUE(colorNear(text.styleAt(i).foreground, brace)) << i;
    EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral("name")), DisplayColor::hex(0xABB2BF)));
    EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral("|")), modifier));
    EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral("upper")), modifier));
    // The searched text starts with the space after the bar, which must keep the code colour: the
    // bar and the modifier's name are coloured, not the gap between them.
    EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral(" upper")), DisplayColor::hex(0xABB2BF)));

    StyledText vivid(QStringLiteral("{{x}}"), code());
    // Intensity 1 is the other end of the blend and gives the target colour itself.
    styleVariableTokens(vivid, ColorScheme::Light, SyntaxPalette{1, 0, 0});
    EXPECT_TRUE(colorNear(vivid.styleAt(0).foreground, DisplayColor::p3(0.95, 0.35, 0.88)));
}

TEST(PreviewFilledValuesTest, ValuesAndTypingBack)
{
    const QString card = QStringLiteral("Hi {{name}}!");
    // Built run by run so that its text equals the card exactly; otherwise the filled values would
    // not be applied at all.
    StyledText base(QStringLiteral("Hi "), prose());
    TextStyle braces = code();
    braces.foreground = DisplayColor::srgb(0.95, 0.55, 0.75);
    TextStyle name = code();
    name.foreground = DisplayColor::srgb(0.38, 0.68, 0.93);
    base.append(QStringLiteral("{{"), braces);
    base.append(QStringLiteral("name"), name);
    base.append(QStringLiteral("}}"), braces);
    base.append(QStringLiteral("!"), prose());
    const SyntaxPalette palette{0, 0.65, 0.85};
    const QString filled = QStringLiteral("Hi {{Ana}}!");

    struct Case {
        const char* name;
        // Without states the value stays inside its braces. With them, the number says how many
        // characters of the original token are typed back: of the 8 in "{{name}}", 0 shows the
        // bare value, 3 shows "{{n" and 8 the whole token.
        std::optional<QList<FillState>> states;
        const char* shown;
    };
    const Case cases[] = {
        {"plain value", std::nullopt, "Hi {{Ana}}!"},
        {"nothing typed back", QList<FillState>{{QStringLiteral("name"), QStringLiteral("Ana"), 0}},
         "Hi Ana!"},
        {"three typed back", QList<FillState>{{QStringLiteral("name"), QStringLiteral("Ana"), 3}},
         "Hi {{n!"},
        {"fully back", QList<FillState>{{QStringLiteral("name"), QStringLiteral("Ana"), 8}},
         "Hi {{name}}!"},
    };
    for (const Case& c : cases) {
        const StyledText out =
            applyFilledValuesToCardText(base, card, filled, ColorScheme::Dark, palette, c.states);
        EXPECT_EQ(out.text(), QString::fromUtf8(c.shown)) << c.name;
    }
    const StyledText typing = applyFilledValuesToCardText(
        base, card, filled, ColorScheme::Dark, palette,
        QList<FillState>{{QStringLiteral("name"), QStringLiteral("Ana"), 3}});
    // In "Hi {{n!" the n is at position 5, and it takes the colour the name has in the base.
    EXPECT_TRUE(colorNear(typing.styleAt(5).foreground, *name.foreground)); // the typed-back "n"

    const StyledText plain =
        applyFilledValuesToCardText(base, card, filled, ColorScheme::Dark, palette, std::nullopt);
    EXPECT_TRUE(colorNear(colorOf(plain, QStringLiteral("{{")), *braces.foreground));

    // Token counts that differ, or a base that is not the card text: nothing changes.
    EXPECT_EQ(applyFilledValuesToCardText(base, card, QStringLiteral("{{a}}{{b}}"),
                                          ColorScheme::Dark, palette, std::nullopt),
              base);
    // Here the token counts agree, one each, so it is the mismatch between base and card that
    // leaves the base unchanged.
    EXPECT_EQ(applyFilledValuesToCardText(base, QStringLiteral("other {{name}}"), filled,
                                          ColorScheme::Dark, palette, std::nullopt),
              base);
}

TEST(PreviewStylingGrowthTest, TimeGrowsLinearlyWithTheText)
{
    struct Case {
        const char* name;
        QString piece; // repeated n times
    };
    // Each piece repeats one construct, so a scan that starts over or runs to the end of the text
    // at every marker would show. Unclosed links are the sharpest case, as no closing parenthesis
    // ever ends the search.
    const Case markdownCases[] = {
        {"empty lines", "\n"},
        {"bullet lines", "- item\n"},
        {"task lines", "  - [x] done\n"},
        {"links on one line", "[a](b) "},
        {"unclosed links", "[a]("},
        {"emphasis", "**b** _i_ "},
        {"inline code", "`c` "},
        {"headings", "# h\n"},
        {"rules and quotes", "---\n> q\n"},
    };
    for (const Case& c : markdownCases) {
        // The outer function builds the text for n, and the one it returns only does the styling,
        // which keeps the two kinds of work apart.
        EXPECT_TRUE(growth::growsLinearly([&](int n) {
            return
                [styled = StyledText(c.piece.repeated(n), prose())] { styledPreviewText(styled); };
        })) << c.name;
    }

    const SyntaxPalette palette;
    // Base and card are the same text, and card and filled both hold n tokens. If either failed to
    // match, the base would come back unchanged and the replacing would go unmeasured.
    EXPECT_TRUE(growth::growsLinearly([&](int n) {
        const QString card = QStringLiteral("{{name | upper}} ").repeated(n);
        return [base = StyledText(card, prose()), card,
                filled = QStringLiteral("{{Ana}} ").repeated(n), &palette] {
            applyFilledValuesToCardText(base, card, filled, ColorScheme::Dark, palette,
                                        std::nullopt);
        };
    })) << "filled values";
}
