// Fenced blocks: copy and card segments, card text, descriptions and static lines.
#include "template/StaticBlock.h"
#include "TemplateTestPrinters.h"

#include <gtest/gtest.h>

using StaticBlock::Segment;

namespace {

// Builds an expected segment that is not static, so its tokens remain open to expansion.
Segment live(const char* text)
{
    return {QString::fromUtf8(text), false};
}
// Builds an expected static segment, whose braces are plain characters to be kept as written.
Segment literal(const char* text)
{
    return {QString::fromUtf8(text), true};
}

// One text with its two expected splits: "copy" for segments(text, false) and "card" for
// segments(text, true). They differ where a note is shown on the card but not copied, or a hide
// block is copied but not shown.
struct SegmentCase {
    const char* name;
    const char* text;
    QList<Segment> copy;
    QList<Segment> card;
};

} // namespace

TEST(StaticBlockSegmentsTest, CopyAndCardVariants)
{
    // Dropping a block must not leave a doubled gap. In "first, note, blank, last" the copy loses
    // the blank line too and gives "first\nlast"; with a blank line on both sides of the note, one
    // of the two stays. The card shows the note, so its blank lines stay. An empty static block
    // between the note and the blank line ends this skipping, which is why that copy begins with a
    // line break.
    const SegmentCase cases[] = {
        {"fence lines compared trimmed, inner lines kept",
         "a\n  :::static  \n  {{x}}  \n :::  \nb",
         {live("a"), literal("  {{x}}  "), live("b")},
         {live("a"), literal("  {{x}}  "), live("b")}},
        {"unclosed static makes every later line literal",
         "a\n:::static\n{{x}}\n:::note y :::",
         {live("a"), literal("{{x}}\n:::note y :::")},
         {live("a"), literal("{{x}}\n:::note y :::")}},
        {"unclosed description is literal text",
         "a\n:::description\nd\nb",
         {live("a"), literal("d\nb")},
         {live("a"), literal("d\nb")}},
        {"unclosed note stays live and stops fence parsing",
         "a\n:::note\nn\n:::note x :::\nb",
         {live("a\n:::note\nn\n:::note x :::\nb")},
         {live("a\n:::note\nn\n:::note x :::\nb")}},
        {"open form without closing line is a plain line",
         "a\n:::hide some words\nb",
         {live("a\n:::hide some words\nb")},
         {live("a\n:::hide some words\nb")}},
        {"one-line note with nothing inside is plain",
         "a\n:::note :::\nb",
         {live("a\n:::note :::\nb")},
         {live("a\n:::note :::\nb")}},
        {"one-line note", "a\n:::note word :::\nb", {live("a\nb")}, {live("a\nword\nb")}},
        {"fence word glued to text is plain",
         ":::notes\n:::note:::\n:::",
         {live(":::notes\n:::note:::\n:::")},
         {live(":::notes\n:::note:::\n:::")}},
        {"blank line after a dropped block goes when none precedes it",
         "first\n:::note\nn\n:::\n\nlast",
         {live("first\nlast")},
         {live("first\nn\n\nlast")}},
        {"blank line before a dropped block goes",
         "first\n\n:::note\nn\n:::\n\nlast",
         {live("first\n\nlast")},
         {live("first\n\nn\n\nlast")}},
        {"text starting with a dropped block",
         ":::note\nn\n:::\n\nnext",
         {live("next")},
         {live("n\n\nnext")}},
        {"empty static block turns the skip flag off",
         ":::note\nn\n:::\n:::static\n:::\n\nb",
         {live("\nb")},
         {live("n\n\nb")}},
        {"hide block is copied, not shown",
         "a\n:::hide\nh\n:::\nb",
         {live("a\nh\nb")},
         {live("a\nb")}},
        {"open form keeps the text after the fence word",
         ":::note Heads up\nmore\n:::\nb",
         {live("b")},
         {live("Heads up\nmore\nb")}},
        {"description is never copied or shown",
         "a\n:::description\nd\n:::\nb",
         {live("a\nb")},
         {live("a\nb")}},
        {"alternative fence words",
         ":::tessary-static\n{{x}}\n:::\n:::quillory-note\nn\n:::",
         {literal("{{x}}")},
         {literal("{{x}}"), live("n")}},
        {"CR LF line ends",
         "a\r\n:::static\r\ns\r\n:::\r\nb",
         {live("a"), literal("s"), live("b")},
         {live("a"), literal("s"), live("b")}},
        {"lone CR is no line break",
         "a\r:::static\rb",
         {live("a\r:::static\rb")},
         {live("a\r:::static\rb")}},
        {"empty text", "", {live("")}, {live("")}},
    };
    for (const SegmentCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // The lists are compared segment by segment, so the split counts as well as the text: live
        // lines on both sides of a dropped note must come back as one live segment, "a\nb", and
        // not as two.
        EXPECT_EQ(StaticBlock::segments(text, false), c.copy) << c.name;
        EXPECT_EQ(StaticBlock::segments(text, true), c.card) << c.name;
    }
}

TEST(StaticBlockSegmentsTest, CardTextLeavesOutEmptySegmentsAndFences)
{
    // The static block holds a single empty line, so its segment is empty and adds no line of its
    // own between a and b.
    EXPECT_EQ(StaticBlock::cardText(QStringLiteral("a\n:::static\n\n:::\nb")),
              QStringLiteral("a\nb"));
    // The description disappears, the static token keeps its braces, and the one-line note gives
    // just its inner word.
    EXPECT_EQ(StaticBlock::cardText(
                  QStringLiteral(":::description\nd\n:::\n:::static\n{{x}}\n:::\n:::note n :::")),
              QStringLiteral("{{x}}\nn"));
}

TEST(StaticBlockSegmentsTest, CardTextOfATextWithoutBlocksIsTheTextItself)
{
    const QString plain = QStringLiteral("a line of a huge text\n").repeated(50000);
    // Equal characters are not enough here: isSharedWith is true only if both strings use the same
    // data, so a rebuilt copy of these 1.1 million characters would fail.
    EXPECT_TRUE(StaticBlock::cardText(plain).isSharedWith(plain));
    // A CR LF has to be rewritten, so this text cannot be handed back as it is. The lone CR before
    // c is no line end and stays.
    EXPECT_EQ(StaticBlock::cardText(QStringLiteral("a\r\nb\rc")), QStringLiteral("a\nb\rc"));
}

TEST(StaticBlockDescriptionTest, ExtractsFirstDescriptionAndRemovesAll)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<QString> description;
        const char* body;
    };
    // The body closes the gap a removed description leaves: a blank line next to it goes as well,
    // at the start and at the end of the text. An unclosed description keeps its opening line in
    // the body, unlike in segments, where the opening line is dropped and the rest becomes
    // literal.
    const Case cases[] = {
        {"at the start, followed by a blank line", ":::description\nDesc\n:::\n\nbody",
         QStringLiteral("Desc"), "body"},
        {"at the end, after a blank line", "body\n\n:::description\nD\n:::", QStringLiteral("D"),
         "body"},
        {"two blocks: first text, both removed",
         "a\n:::description\nX\n:::\nb\n:::description\nY\n:::\nc", QStringLiteral("X"), "a\nb\nc"},
        {"other blocks keep their fence lines",
         "a\n:::note\nn\n:::\n:::description\nD\n:::", QStringLiteral("D"), "a\n:::note\nn\n:::"},
        {"one-line description", ":::description short :::\nbody", QStringLiteral("short"), "body"},
        {"multi-line description", ":::description\nl1\nl2\n:::", QStringLiteral("l1\nl2"), ""},
        {"unclosed description is none", "a\n:::description\nd", std::nullopt,
         "a\n:::description\nd"},
        {"no description, CR LF normalised", "x\r\n\r\ny", std::nullopt, "x\n\ny"},
    };
    for (const Case& c : cases) {
        const auto result = StaticBlock::extractDescription(QString::fromUtf8(c.text));
        EXPECT_EQ(result.description, c.description) << c.name;
        // The flag and the optional must agree, so a caller may test either one.
        EXPECT_EQ(result.found, c.description.has_value()) << c.name;
        EXPECT_EQ(result.body, QString::fromUtf8(c.body)) << c.name;
    }
}

TEST(StaticBlockLinesTest, StaticLineIndexesCoverStaticNoteAndDescription)
{
    const QString text = QStringLiteral("a\n:::static\nb\n:::\n:::hide\nh\n:::\n:::note x :::\n"
                                        ":::description\nd\n:::\nz");
    const std::set<int> expected{1, 2, 3, 7, 8, 9, 10};
    EXPECT_EQ(StaticBlock::staticLineIndexes(text), expected);
    // The text has no CR yet, so the replacement makes clean CR LF pairs, and the line indexes
    // must not shift.
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(StaticBlock::staticLineIndexes(crlf), expected);
    // An unclosed note is live text, an unclosed static block literal to the end.
    EXPECT_EQ(StaticBlock::staticLineIndexes(QStringLiteral("a\n:::note\nb")), std::set<int>{});
    // The parentheses around the set are needed because the macro would otherwise split its
    // arguments at the comma inside the braces.
    EXPECT_EQ(StaticBlock::staticLineIndexes(QStringLiteral("a\n:::static\nb")),
              (std::set<int>{1, 2}));
}
