/*
 * Runs the colouring of prompt text from source string to styled result: prose, {{tokens}}, shell
 * fences and code fences coloured by a highlighter. Some tests go through the shared test
 * highlighter, others call the steps themselves: parse the fences into segments, colour these with
 * highlightSegments, then call finish for the scheme. A colourer passed in as a function lets
 * tests fix the code's colour or record what was asked. The last test relies on that record to
 * show which blocks the memo saves from being coloured again.
 */
#include "ColorTestSupport.h"

#include "editor/SharedHighlighter.h"
#include "editor/SyntaxColoring.h"
#include "support/LinearGrowth.h"
#include "support/TestHighlighter.h"
#include "template/TripleQuoteSegment.h"

using namespace SyntaxColoring;

namespace {

// Fixes the font size at 15 and the prose strength at 0.85, which the expected fonts and greys
// below depend on.
std::optional<StyledText> highlighted(const QString& text, ColorScheme scheme)
{
    return testHighlighter().highlightedText(text, scheme, 15, 0.85).result();
}

// A highlighter stand-in that paints the whole code in one colour.
CodeColorer paintAll(DisplayColor color)
{
    // The single run covers the code from 0 to its full length; language and scheme are ignored,
    // so the colour a test sees can be traced to its own argument.
    return [color](const QString& code, const QString&, ColorScheme) {
        return std::optional<HighlightTheme::Result>({code, {{0, code.size(), color}}});
    };
}

} // namespace

TEST(SyntaxColoringTest, EmptyAndProseOnly)
{
    EXPECT_FALSE(highlighted(QString(), ColorScheme::Dark));
    const auto text = highlighted(QStringLiteral("Hello {{name}} there"), ColorScheme::Dark);
    ASSERT_TRUE(text);
    const TextStyle hello = text->styleAt(0);
    EXPECT_EQ(hello.font, (FontStyle{false, 15, false, false}));
    EXPECT_TRUE(hello.isProse);
    EXPECT_TRUE(colorNear(hello.foreground, SyntaxPalette::blackToWhite(0.85)));
    // Offset 8 is the n of name: "Hello " takes 0 to 5 and the opening braces 6 and 7. Tokens keep
    // the size of the prose but switch to the monospaced font.
    const TextStyle token = text->styleAt(8);
    EXPECT_FALSE(token.isProse);
    EXPECT_EQ(token.font, (FontStyle{true, 15, false, false}));
}

TEST(SyntaxColoringTest, PythonFenceLosesFenceLinesAndTakesAtomOneColours)
{
    const QString snippet = QStringLiteral("```python\ndef f(): return 1\n```\n");
    for (ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        const auto text = highlighted(snippet, scheme);
        ASSERT_TRUE(text);
        // The newline before the closing fence belongs to the code and stays. Offsets in the
        // result therefore differ from those in the snippet.
        EXPECT_EQ(text->text(), QStringLiteral("def f(): return 1\n"));
        // Fenced code is one size smaller than the 15 asked for, unlike a token within prose.
        EXPECT_EQ(text->styleAt(0).font, (FontStyle{true, 14, false, false}));
        EXPECT_FALSE(text->styleAt(0).isProse);
        const bool dark = scheme == ColorScheme::Dark;
        EXPECT_TRUE(colorNear(colorOf(*text, QStringLiteral("def")),
                              DisplayColor::hex(dark ? 0xC678DD : 0xA626A4)));
        EXPECT_TRUE(colorNear(colorOf(*text, QStringLiteral("1")),
                              DisplayColor::hex(dark ? 0xD19A66 : 0x986801)));
        // The theme's plain text: kept in dark, turned into the palette's source in light.
        EXPECT_TRUE(colorNear(colorOf(*text, QStringLiteral("(")),
                              DisplayColor::hex(dark ? 0xABB2BF : 0x74757A)));
    }
}

TEST(SyntaxColoringTest, ShellAndPlainFences)
{
    // The upper-case tag checks that the language is matched without regard to case. The txt fence
    // and the fence without a language should both end up in the prose colour.
    const QString snippet = QStringLiteral(
        "```BASH\nls -la && cd /tmp\n  # note\n```\n```txt\nplain words\n```\n```\nbare\n```");
    const auto text = highlighted(snippet, ColorScheme::Dark);
    ASSERT_TRUE(text);
    const ShellColors shell = shellColors(ColorScheme::Dark);
    struct Case {
        const char* needle;
        std::optional<DisplayColor> color;
    };
    const DisplayColor prose = SyntaxPalette::blackToWhite(0.85);
    // A command word is expected at the start of a line and again after &&, while the operator
    // itself takes the argument colour, as do the spaces around the arguments.
    const Case cases[] = {
        {"ls", shell.command},     {" -la &&", shell.argument},
        {"&&", shell.argument},    {"cd", shell.command},
        {" /tmp", shell.argument}, {"# note", shell.comment},
        {"plain words", prose},    {"bare", prose},
    };
    for (const Case& c : cases) {
        const QString needle = QString::fromUtf8(c.needle);
        const qsizetype at = text->text().indexOf(needle);
        // Stops before a missing needle's -1 is used as an offset below.
        ASSERT_GE(at, 0) << c.needle;
        for (qsizetype i = at; i < at + needle.size(); ++i)
            EXPECT_TRUE(colorNear(text->styleAt(i).foreground, *c.color)) << c.needle << " @" << i;
    }
    // The indent before a shell comment is not part of the comment and keeps the prose colour.
    EXPECT_EQ(text->styleAt(text->text().indexOf(QStringLiteral("  # note"))).foreground, prose);
    EXPECT_TRUE(text->styleAt(text->text().indexOf(QStringLiteral("bare"))).font.monospaced);
}

TEST(SyntaxColoringTest, TokenRuns)
{
    const TokenColors dark = tokenColors(ColorScheme::Dark);
    struct Case {
        const char* text;
        std::vector<TokenColorRun> runs;
    };
    // Runs are start, length and colour, and their order is part of the result: braces first, then
    // the contents. They may overlap, as in the second case, where the type run 9 to 18 lies
    // inside the name run 2 to 18. A [[nope]] that is not a known type gets no run of its own, and
    // the pipe inside <<x|y>> does not start the modifiers. An unclosed token ends at its line's
    // end: name is 6, 4.
    const Case cases[] = {
        {"{{date(iso) | upper}}",
         {{0, 2, dark.braces},
          {19, 2, dark.braces},
          {2, 10, dark.systemName},
          {12, 7, dark.modifiers}}},
        {"{{client [[select]]}}",
         {{0, 2, dark.braces}, {19, 2, dark.braces}, {2, 17, dark.otherName}, {9, 10, dark.type}}},
        {"{{x [[nope]]}}", {{0, 2, dark.braces}, {12, 2, dark.braces}, {2, 10, dark.otherName}}},
        {"{{a <<x|y>> | b}}",
         {{0, 2, dark.braces},
          {15, 2, dark.braces},
          {2, 10, dark.otherName},
          {12, 3, dark.modifiers}}},
        {"{{}}", {{0, 2, dark.braces}, {2, 2, dark.braces}}},
        {"say {{name\nmore", {{4, 2, dark.braces}, {6, 4, dark.otherName}}},
        // Closing braces on a later line make it one complete token instead.
        {"say {{name\nmore }}",
         {{4, 2, dark.braces}, {16, 2, dark.braces}, {6, 10, dark.otherName}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(variableTokenRuns(QString::fromUtf8(c.text), ColorScheme::Dark), c.runs)
            << c.text;
    // The key drops the arguments as well as the surrounding whitespace.
    EXPECT_EQ(tokenNameKey(QStringLiteral("  date ( iso )\n")), QStringLiteral("date"));
}

TEST(SyntaxColoringTest, LightSchemeGreysBrightCodeBeforeThePalette)
{
    TripleQuoteSegment code{QStringLiteral("x"), QStringLiteral("go"), TextRange{0, 1}, true};
    StyledText text =
        highlightSegments({code}, ColorScheme::Light, 15, -1, true,
                          SyntaxPalette::whiteToBlack(0.95), paintAll(DisplayColor::srgb(1, 1, 1)));
    finish(text, ColorScheme::Light);
    EXPECT_TRUE(colorNear(text.styleAt(0).foreground, DisplayColor::srgb(0.35, 0.35, 0.35)));
}

TEST(SyntaxColoringTest, HighlightedCodeOfBlankLanguageIsPlainButStyled)
{
    // The strengths are, in order, for syntax colours, default text and prose. The expectations
    // below use the first two, 0.8 and 0.65.
    const SyntaxPalette palette{0.8, 0.65, 0.85};
    const auto text = testHighlighter()
                          .highlightedCode(QStringLiteral("echo {{date}}"), QStringLiteral("  "),
                                           ColorScheme::Dark, 13, palette)
                          .result();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->lineHeight, 18.0);
    // No highlight.js colour. The prose grey lies near the theme's plain text, so the
    // palette makes it the default-text grey; the token is styled and remapped too.
    EXPECT_TRUE(
        colorNear(colorOf(*text, QStringLiteral("echo")), SyntaxPalette::blackToWhite(0.65)));
    EXPECT_TRUE(colorNear(colorOf(*text, QStringLiteral("date")),
                          SyntaxPalette::blend(DisplayColor::srgb(0.38, 0.68, 0.93),
                                               DisplayColor::p3(0.4, 0.7, 1.0), 0.8)));
}

TEST(SyntaxColoringTest, MarkProseRangesOfAStoredRendering)
{
    const QString snippet = QStringLiteral("Intro {{x}}\n```sh\nls\n```\nOutro");
    auto text = highlighted(snippet, ColorScheme::Dark);
    ASSERT_TRUE(text);
    StyledText stored = *text;
    // Clears the flag throughout, so that the prose marks can come back from the snippet alone.
    stored.modify({0, stored.length()}, [](TextStyle& s) { s.isProse = false; });
    markProseRanges(stored, snippet);
    // Full equality also covers run boundaries. The fence lines are in the snippet but not in the
    // stored text, so marking has to allow for the shifted offsets after them.
    EXPECT_EQ(stored, *text);
}

TEST(SyntaxColoringTest, TimeGrowsLinearlyWithTheText)
{
    // The repeated pieces cover closed tokens, tokens left open at a line end, a long row of bare
    // braces and many shell fences. Unclosed openers are where a search for the closing braces
    // could rescan the rest of the text each time.
    const QString pieces[] = {"{{name | upper}} ", "{{x\n", "{{", "```sh\nls -l | wc\n```\n"};
    for (const QString& piece : pieces) {
        EXPECT_TRUE(growth::growsLinearly([&](int n) {
            // Parsing happens in the capture, when the function is built, so the returned function
            // does the colouring and finishing alone.
            return [segments = finishCodeFenceSegments(parseCodeFenceSegments(piece.repeated(n)))] {
                StyledText text = highlightSegments(segments, ColorScheme::Dark, 15, 0, true,
                                                    DisplayColor::srgb(0.5, 0.5, 0.5), {});
                finish(text, ColorScheme::Dark);
            };
        })) << piece.toStdString();
    }
}

TEST(SyntaxColoringTest, TheMemoColoursOnlyTheCodeBlocksAPassHasNotSeen)
{
    // Each code block's text says what it is; the colourer notes what it was asked.
    QStringList asked;
    const CodeColorer colorer = [&](const QString& code, const QString& language,
                                    ColorScheme scheme) {
        // The code is trimmed because the entry should not depend on the line breaks around it.
        asked << language + QLatin1Char(':') + code.trimmed();
        return paintAll(DisplayColor::srgb(0.1, 0.2, 0.3))(code, language, scheme);
    };
    // The third argument sets the language of the second fence; the first one stays go.
    const auto text = [](const QString& a, const QString& b, const QString& language = "go") {
        return QStringLiteral("intro\n```go\n%1\n```\nmiddle\n```%3\n%2\n```\nend")
            .arg(a, b, language);
    };
    struct Pass {
        QString text;
        ColorScheme scheme;
        QStringList colored; // what the colourer is asked in this pass
    };
    // Code, language and scheme all count towards a match: changing any one of them makes the
    // colourer run again. In the fourth pass b2 is asked for as rust, so go:b2 goes unused and is
    // dropped when that pass ends, while go:a is in use throughout the dark passes and stays.
    const std::vector<Pass> passes{
        {text("a", "b"), ColorScheme::Dark, {"go:a", "go:b"}},
        {text("a", "b"), ColorScheme::Dark, {}},
        {text("a", "b2"), ColorScheme::Dark, {"go:b2"}},
        {text("a", "b2", "rust"), ColorScheme::Dark, {"rust:b2"}},
        // Forgotten: only the pass before last had it.
        {text("a", "b2"), ColorScheme::Dark, {"go:b2"}},
        {text("a", "b2"), ColorScheme::Light, {"go:a", "go:b2"}},
    };
    CodeColoringMemo memo;
    for (const Pass& pass : passes) {
        asked.clear();
        const QList<TripleQuoteSegment> segments = parseCodeFenceSegments(pass.text);
        const StyledText memoized =
            highlightSegments(segments, pass.scheme, 15, -1, false,
                              DisplayColor::srgb(0.5, 0.5, 0.5), memo.wrap(colorer));
        // Ends the pass so that blocks it did not use are forgotten. The wrapper is made anew for
        // each pass, so what is remembered lives in the memo.
        memo.endPass();
        // Has to come before the next comparison, whose unmemoized colouring calls the same
        // colourer and adds to `asked`.
        EXPECT_EQ(asked, pass.colored) << pass.text.toStdString();
        EXPECT_EQ(memoized, highlightSegments(segments, pass.scheme, 15, -1, false,
                                              DisplayColor::srgb(0.5, 0.5, 0.5), colorer));
    }
}
