// The guide's inline Markdown: which marks become runs and which stay text.
#include "panels/HelpMarkdown.h"

#include <gtest/gtest.h>

namespace {

// These builders fill HelpTextRun by position: text, then bold, italic and code. Reordering those
// members would change which mark a builder sets without any compile error, and members left out
// take their defaults.
HelpTextRun plain(const QString& text)
{
    return {text};
}

HelpTextRun bold(const QString& text)
{
    return {text, true};
}

HelpTextRun italic(const QString& text)
{
    return {text, false, true};
}

HelpTextRun code(const QString& text)
{
    return {text, false, false, true};
}

// Takes the run by value, so a styled run can be wrapped, as in link(bold("Bold"), target), and
// the caller's copy stays as it was.
HelpTextRun link(HelpTextRun run, const QString& target)
{
    run.link = target;
    return run;
}

// Turns runs into text so that a mismatch prints something readable. A bold and italic "b" becomes
// [b|BI]. An empty list gives an empty string, which still differs from [|], a single run without
// text.
std::string describe(const QList<HelpTextRun>& runs)
{
    QStringList out;
    for (const HelpTextRun& run : runs) {
        QString flags;
        if (run.bold)
            flags += u'B';
        if (run.italic)
            flags += u'I';
        if (run.code)
            flags += u'C';
        if (!run.link.isEmpty())
            flags += QStringLiteral("->") + run.link;
        // The two-argument arg() fills both markers in one pass, so a "%2" inside the run's text
        // is not replaced by the flags.
        out << QStringLiteral("[%1|%2]").arg(run.text, flags);
    }
    return out.join(QLatin1Char(' ')).toStdString();
}

} // namespace

TEST(HelpMarkdownTest, InlineMarksBecomeRunsAndEverythingElseStaysLiteral)
{
    // Each builder sets one mark, so runs that carry two are put together here.
    HelpTextRun boldItalic = bold("b");
    boldItalic.italic = true;
    HelpTextRun boldItalicBoth = boldItalic;
    boldItalicBoth.text = "both";
    // Text between marks must arrive as one run: the escaped case expects a single plain run
    // although its backslashes are dropped. In "**foo*" the star left over comes first as plain
    // text.
    const QList<std::pair<QString, QList<HelpTextRun>>> cases = {
        {"plain text", {plain("plain text")}},
        {"", {}},
        {"**bold** and *italic*", {bold("bold"), plain(" and "), italic("italic")}},
        {"*a **b** c*", {italic("a "), boldItalic, italic(" c")}},
        {"***both***", {boldItalicBoth}},
        {"`code *not italic*`", {code("code *not italic*")}},
        {"`` a`b ``", {code("a`b")}},
        {"` `", {code(" ")}},
        {"*foo`*`", {plain("*foo"), code("*")}},
        {"See [Fill in variables](help:variables).",
         {plain("See "), link(plain("Fill in variables"), "help:variables"), plain(".")}},
        {"[**Bold** `link`](https://example.com/a_(b))",
         {link(bold("Bold"), "https://example.com/a_(b)"),
          link(plain(" "), "https://example.com/a_(b)"),
          link(code("link"), "https://example.com/a_(b)")}},
        {"[spaced]( <help:ports> )", {link(plain("spaced"), "help:ports")}},
        // Block syntax is not this parser's: it stays as typed.
        {"# Heading\n- item\n1. step\n> quote", {plain("# Heading\n- item\n1. step\n> quote")}},
        {"* not a list", {plain("* not a list")}},
        // Marks that don't pair stay text.
        {"2 * 3 * 4", {plain("2 * 3 * 4")}},
        {"**unclosed", {plain("**unclosed")}},
        {"**foo*", {plain("*"), italic("foo")}},
        {"`unclosed code", {plain("`unclosed code")}},
        {"snake_case_name", {plain("snake_case_name")}},
        {"\\*not italic\\* \\[x\\]", {plain("*not italic* [x]")}},
        {"[no target] and [empty]() and [spaces](a b)",
         {plain("[no target] and [empty]() and [spaces](a b)")}},
        // Links don't nest: the inner one wins.
        {"[outer [inner](help:a)](help:b)",
         {plain("[outer "), link(plain("inner"), "help:a"), plain("](help:b)")}},
        {"line one\n  line two  ", {plain("line one\n  line two  ")}},
    };
    // The source is printed with a failure because the cases have no names.
    for (const auto& [markdown, expected] : cases)
        EXPECT_EQ(describe(parseHelpMarkdown(markdown)), describe(expected))
            << qPrintable(markdown);
}
