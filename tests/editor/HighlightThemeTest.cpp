/*
 * Checks two halves of code colouring: the engine turns source code into highlight.js HTML, and
 * HighlightTheme::colorRuns turns such HTML into plain text plus coloured runs. The theme tests
 * feed hand-written markup to the second half, so they need no engine. The last test joins both
 * halves, sending code through the engine and reading its text back out of the HTML.
 */
#include "ColorTestSupport.h"

#include "editor/HighlightJsEngine.h"
#include "editor/HighlightTheme.h"

namespace {

// Looks up the first occurrence of the needle and returns the colour of the run covering its first
// character. Runs are half-open, so a run with start 6 and length 3 covers 6 to 8. Empty when no
// run covers it.
std::optional<DisplayColor> runColorAt(const HighlightTheme::Result& r, const QString& needle)
{
    const qsizetype at = r.text.indexOf(needle);
    for (const auto& run : r.runs) {
        if (at >= run.start && at < run.start + run.length)
            return run.color;
    }
    return std::nullopt;
}

} // namespace

TEST(HighlightThemeTest, CascadePicksAtomOneColours)
{
    const QString html = QStringLiteral(
        "<span class=\"hljs-keyword\">class</span> <span class=\"hljs-title class_\">Foo</span>"
        "(<span class=\"hljs-params\">x</span>) <span class=\"hljs-meta\">@<span "
        "class=\"hljs-string\">&quot;m&amp;&lt;&#x27;</span></span> <span "
        "class=\"hljs-title function_\">go</span>");
    struct Case {
        const char* needle;
        unsigned dark, light;
    };
    // Each needle is found by its first occurrence in the decoded text, so it has to appear there
    // before any other match: "x" is at 10, inside the parentheses.
    const Case cases[] = {
        {"class", 0xc678dd, 0xa626a4}, // keyword
        {"Foo", 0xe6c07b, 0xc18401},   // compound .hljs-title.class_
        {"x", 0xabb2bf, 0x383a42},     // unstyled span inherits the base colour
        {"@", 0x61aeee, 0x4078f2},     // meta
        {"\"m", 0x98c379, 0x50a14f},   // descendant .hljs-meta .hljs-string
        {"go", 0x61aeee, 0x4078f2},    // title.function_ stays a title
        {"(", 0xabb2bf, 0x383a42},     // outside any span
    };
    for (ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        const auto result = HighlightTheme::colorRuns(html, scheme);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->text, QStringLiteral("class Foo(x) @\"m&<' go"));
        for (const Case& c : cases) {
            const unsigned hex = scheme == ColorScheme::Dark ? c.dark : c.light;
            EXPECT_TRUE(
                colorNear(runColorAt(*result, QString::fromUtf8(c.needle)), DisplayColor::hex(hex)))
                << c.needle;
        }
    }
}

TEST(HighlightThemeTest, RejectsMarkupHighlightJsNeverWrites)
{
    // In order: a tag other than span, a span left open, a close without an open, an unknown
    // entity, and an entity without its semicolon.
    for (const char* html : {"<b>x</b>", "<span class=\"a\">x", "x</span>", "&bogus;", "&amp"})
        EXPECT_FALSE(HighlightTheme::colorRuns(QString::fromUtf8(html), ColorScheme::Dark)) << html;
}

TEST(HighlightJsEngineTest, HighlightsKnownLanguagesOnly)
{
    HighlightJsEngine engine;
    ASSERT_TRUE(engine.isReady());
    const auto html = engine.highlightHtml(QStringLiteral("def f():\n    return '<a>'"),
                                           QStringLiteral("python"));
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->contains(QStringLiteral("<span class=\"hljs-keyword\">def</span>")));
    EXPECT_TRUE(html->contains(QStringLiteral("&lt;a&gt;")));
    EXPECT_TRUE(engine.highlightHtml(QStringLiteral("x = 1"), QStringLiteral("py"))); // alias
    EXPECT_FALSE(engine.highlightHtml(QStringLiteral("x"), QStringLiteral("no-such-language")));
    // One character over the limit is refused even though the language is known.
    EXPECT_FALSE(engine.highlightHtml(QString(HighlightJsEngine::maxCodeLength + 1, u'x'),
                                      QStringLiteral("python")));
}

TEST(HighlightJsEngineTest, CodeAndLanguageAreDataNotScript)
{
    HighlightJsEngine engine;
    // Text that would break out of a string literal if it were spliced into script.
    const QString hostile = QStringLiteral("'); quilloryHighlight = null; ('\"\\`${1}`");
    const auto html = engine.highlightHtml(hostile, QStringLiteral("javascript"));
    ASSERT_TRUE(html);
    // The engine escapes the code and colorRuns decodes it again, so the round trip must give back
    // the very same characters.
    EXPECT_EQ(HighlightTheme::colorRuns(*html, ColorScheme::Dark)->text, hostile);
    EXPECT_FALSE(engine.highlightHtml(QStringLiteral("x"), hostile));
    // Still highlighting here shows that neither earlier call replaced the engine's function.
    EXPECT_TRUE(engine.highlightHtml(QStringLiteral("x"), QStringLiteral("python")));
}
