// Code fences: one-line spans, parsed and finished segments, fence-free text.
#include "template/TripleQuoteSegment.h"
#include "TemplateTestPrinters.h"
#include "template/StaticBlock.h"

#include <gtest/gtest.h>

TEST(CodeFenceTest, OneLineSpans)
{
    // A span counts when exactly three backticks stand at each end with more than spaces between
    // them. The inner text comes back untrimmed, so " a " keeps its spaces, and a lone backtick
    // inside is plain content.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"```x```", QStringLiteral("x")},
        {"``` a ```", QStringLiteral(" a ")},
        {"```a`b```", QStringLiteral("a`b")},
        {"``````", {}},
        {"```   ```", {}},
        {"````x```", {}},
        {"```x````", {}},
        {"```x", {}},
    };
    for (const auto& [line, inner] : cases)
        EXPECT_EQ(isOneLineCodeFence(QString::fromUtf8(line)), inner) << line;
}

TEST(CodeFenceTest, ParsedAndFinishedSegments)
{
    const QString text = QStringLiteral("p\n```Swift\nx\n```\n  ```ab```\nq");
    const QList<TripleQuoteSegment> parsed = parseCodeFenceSegments(text);
    // Parsed content is still raw, and the range locates the inner text within it. Three
    // backticks, Swift and a line break make 9 characters, so x and its break sit at {9, 2}; two
    // spaces and three backticks put ab at 5.
    const QList<TripleQuoteSegment> expectedParsed{
        {"p\n", {}, {}, false},
        {"```Swift\nx\n```\n", QStringLiteral("swift"), TextRange{9, 2}, true},
        {"  ```ab```\n", {}, TextRange{5, 2}, true},
        {"q", {}, {}, false},
    };
    EXPECT_EQ(parsed, expectedParsed);
    // Finishing strips the fences and rebases the range onto what is left. The one-line span keeps
    // the line break that followed it, so ab grows from length 2 to 3.
    const QList<TripleQuoteSegment> expectedFinished{
        {"p\n", {}, {}, false},
        {"x\n", QStringLiteral("swift"), TextRange{0, 2}, true},
        {"ab\n", {}, TextRange{0, 3}, true},
        {"q", {}, {}, false},
    };
    EXPECT_EQ(finishCodeFenceSegments(parsed), expectedFinished);

    // Six backticks open a block whose language is the other three.
    const auto sixTicks = parseCodeFenceSegments(QStringLiteral("``````\ncode\n```"));
    ASSERT_EQ(sixTicks.size(), 1);
    EXPECT_EQ(sixTicks[0].language, QStringLiteral("```"));
    EXPECT_EQ(parseCodeFenceSegments(QStringLiteral("```\ncode\n```"))[0].language, std::nullopt);
}

TEST(CodeFenceTest, ContentWithoutCodeFences)
{
    // A closer may have blanks around it but not a fourth backtick or a carriage return; without a
    // closer the block runs to the end of the text. The break before a closer goes when that
    // closer ends the text, yet stays when more lines follow.
    const std::pair<const char*, const char*> cases[] = {
        {"prose\n```Python\nprint(1)\n```\nlast", "prose\nprint(1)\nlast"},
        {"  ```inner code ```\nnext", "inner code \nnext"},
        {"\t```x```", "x"},
        {"\u00a0```x```", "x"},
        {"``````\ncode\n```", "code"},
        {"````x```\ncode\n```", "code"},
        {"a\n```\n```\nb", "a\nb"},
        {"a\n```py", "a\n"},
        {"a\n```\nx\ny", "a\nx\ny"},
        {"```\nx\n  ```\t\nb", "x\nb"},
        {"```\nx\n````\nb", "x\n````\nb"},
        {"```\r\nx\r\n```\r\nb", "x\r\n```\r\nb"},
        {"```\n```x```\n```", "```x```"},
        {"no fences\n\nhere\n", "no fences\n\nhere\n"},
        {"", ""},
    };
    for (const auto& [text, result] : cases) {
        EXPECT_EQ(contentWithoutCodeFences(QString::fromUtf8(text), false),
                  QString::fromUtf8(result))
            << text;
    }
}

TEST(CodeFenceTest, CardVariantStartsFromCardText)
{
    // With true, the note loses its markers and the hide block goes entirely before fences are
    // looked at; with false, both stay as plain text.
    const QString text = QStringLiteral(":::note\nN\n:::\n:::hide\nh\n:::\n```\nc\n```");
    EXPECT_EQ(contentWithoutCodeFences(text, true), QStringLiteral("N\nc"));
    EXPECT_EQ(contentWithoutCodeFences(text, false),
              QStringLiteral(":::note\nN\n:::\n:::hide\nh\n:::\nc"));
}

// Texts without fences or blocks skip the parse; the result must be what the
// full road (card text, segments, finishing) gives.
TEST(CodeFenceTest, TextsWithoutFencesOrBlocksComeBackAsTheFullRoadGivesThem)
{
    const char* cases[] = {"",    "a",    "a\n",       "a\r\nb\r\n", "a\rb",
                           "x\r", "\n\n", " x \n\ty ", "``x``",      "::x:"};
    for (const char* raw : cases) {
        const QString text = QString::fromUtf8(raw);
        QString fullRoad;
        for (const TripleQuoteSegment& segment :
             finishCodeFenceSegments(parseCodeFenceSegments(StaticBlock::cardText(text))))
            fullRoad += segment.content;
        EXPECT_EQ(contentWithoutCodeFences(text, true), fullRoad) << raw;
        // Without card handling, such a text must come back unchanged, lone carriage returns
        // included.
        EXPECT_EQ(contentWithoutCodeFences(text, false), text) << raw;
    }
}
