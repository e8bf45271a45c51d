// The final copy text and the memo of fence removal.
#include "TemplateTestPrinters.h"
#include "template/PlainTextCache.h"
#include "template/StaticBlock.h"
#include "template/TripleQuoteSegment.h"

#include <gtest/gtest.h>

namespace {

// Runs the copy text pipeline against fixed surroundings: the clock stands at noon on 5 March
// 2024, the three clipboard flavours hold the same word, and the running number starts at zero.
// GoogleTest builds a new fixture for each TEST_F, so the number and the memo start afresh there,
// but the cases within one test share them.
class CopyTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context.now = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
        context.clipboardPlain = context.clipboardHTML = context.clipboardRTFPlain =
            QStringLiteral("clip");
        // The increment comes before the return, so the first number handed out is 1. The lambda
        // keeps a pointer to the fixture, so the context must not be used after the fixture is
        // gone.
        context.nextNumber = [this] { return ++number; };
    }

    ExpansionContext context;
    qint64 number = 0;
    StaticBlock::PlainTextCache plainTexts;
};

} // namespace

TEST_F(CopyTextTest, AssemblesSegmentsInOrder)
{
    using Values = std::optional<QHash<QString, QString>>;
    // The keys are lower case, yet a token written {{Name | upper}} still finds "name" and gives
    // ADA. The value of "stamp" is itself a token, which shows the order of work: it is inserted
    // first and then expands to 2024-03-05.
    const Values typed = QHash<QString, QString>{
        {"name", "Ada"},
        {"empty", ""},
        {"stamp", "{{date(iso)}}"},
        {"code", "```sh\nls -l\n```"},
    };
    struct Case {
        const char* name;
        const char* text;
        Values values;
        const char* result;
    };
    // In the first case the live "a {{clipboard}}", the static lines and the live "b" are joined
    // by single line breaks, and the static part keeps its tokens and its ``` lines. In the blank
    // line case the live segment between A and B is empty, so it is left out, giving "A\nB" and
    // not "A\n\nB".
    const Case cases[] = {
        {"static text is copied as written, without its fences",
         "a {{clipboard}}\n:::static\n{{date(iso)}} {{name}}\n```\ncode\n```\n:::\nb", typed,
         "a clip\n{{date(iso)}} {{name}}\n```\ncode\n```\nb"},
        {"a blank live line between static blocks leaves no empty line",
         ":::static\nA\n:::\n\n:::static\nB\n:::", typed, "A\nB"},
        {"a line whose token becomes empty leaves no empty line",
         ":::static\nS\n:::\n{{empty}}\n:::static\nT\n:::", typed, "S\nT"},
        {"typed values are substituted before system variables expand",
         "On {{stamp}} by {{Name | upper}}", typed, "On 2024-03-05 by ADA"},
        {"a typed code fence loses its fence lines", "Run:\n{{code}}\ndone", typed,
         "Run:\nls -l\ndone"},
        {"no values map substitutes nothing", "{{name}} {{clipboard}}", std::nullopt,
         "{{name}} clip"},
        {"an empty values map substitutes nothing", "{{name}}", QHash<QString, QString>{},
         "{{name}}"},
        {"hide text is copied, notes and descriptions are not",
         ":::description\nd\n:::\nx\n:::note\nn\n:::\n:::hide\nh\n:::", typed, "x\nh"},
        {"plain text passes unchanged but for CR LF", "a\r\nb  \r\n\r\nc", std::nullopt,
         "a\nb  \n\nc"},
    };
    for (const Case& c : cases) {
        const ExpandedText result =
            StaticBlock::resolvedCopyText(QString::fromUtf8(c.text), context, c.values, plainTexts);
        EXPECT_EQ(result.text, QString::fromUtf8(c.result)) << c.name;
    }
}

TEST_F(CopyTextTest, TokensAndRunningNumberAcrossLiveSegments)
{
    // The {{number}} inside the static block is neither expanded nor counted, so the last live
    // segment gets 2 and not 3.
    const ExpandedText result = StaticBlock::resolvedCopyText(
        QStringLiteral("#{{number}} {{date(iso)}}\n:::static\n{{number}}\n:::\n#{{number}}"),
        context, std::nullopt, plainTexts);
    // Each live segment is expanded on its own, so each advances the counter.
    EXPECT_EQ(result.text, QStringLiteral("#1 2024-03-05\n{{number}}\n#2"));
    const QList<SystemVariableAnimationToken> tokens{
        {QStringLiteral("number"), QStringLiteral("1")},
        {QStringLiteral("date(iso)"), QStringLiteral("2024-03-05")},
        {QStringLiteral("number"), QStringLiteral("2")},
    };
    EXPECT_EQ(result.tokens, tokens);

    const ExpandedText plain = StaticBlock::resolvedCopyText(QStringLiteral("no tokens"), context,
                                                             std::nullopt, plainTexts);
    EXPECT_EQ(plain.text, QStringLiteral("no tokens"));
    EXPECT_TRUE(plain.tokens.isEmpty());
}

TEST(PlainTextCacheTest, KeepsTextsAndVariantsApart)
{
    StaticBlock::PlainTextCache plainTexts;
    const QString withNote = QStringLiteral(":::note\nN\n:::\n```\nc\n```");
    EXPECT_EQ(plainTexts.cachedPlainText(withNote, true), QStringLiteral("N\nc"));
    EXPECT_EQ(plainTexts.cachedPlainText(withNote, false),
              contentWithoutCodeFences(withNote, false));
    // More texts than the cache holds, each asked twice: evictions never mix them up.
    for (int i = 0; i < 300; ++i) {
        // The number in each text also stands in its expected result, so an entry returned for the
        // wrong text shows at once.
        const QString text = QStringLiteral("```\nline %1\n```").arg(i);
        const QString expected = QStringLiteral("line %1").arg(i);
        EXPECT_EQ(plainTexts.cachedPlainText(text, false), expected);
        EXPECT_EQ(plainTexts.cachedPlainText(text, false), expected);
    }
    // The first text is asked for again after 300 others, and its answer must be the same whether
    // it was still held or had to be worked out anew.
    EXPECT_EQ(plainTexts.cachedPlainText(withNote, true), QStringLiteral("N\nc"));
}
