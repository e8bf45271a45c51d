#include "text/Regex.h"
#include "text/TextUtil.h"

#include <gtest/gtest.h>

TEST(RegexTest, OffsetsAreUtf16Indexes)
{
    const Regex re(QStringLiteral("\\{\\{(\\w+)\\}\\}"));
    const QString text = QStringLiteral("\U0001F600 {{name}} and {{x}}");
    const auto matches = re.matches(text);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].range(), (TextRange{3, 8}));
    EXPECT_EQ(matches[0].captured(text, 1), QStringLiteral("name"));
    EXPECT_EQ(matches[1].captured(text, 1), QStringLiteral("x"));
}

TEST(RegexTest, OptionalGroupsAndRegionsAndReplace)
{
    const Regex re(QStringLiteral("a(b)?"), Regex::CaseInsensitive);
    const QString text = QStringLiteral("A ab");
    const auto all = re.matches(text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[0].range(1).isValid());
    EXPECT_TRUE(all[0].captured(text, 1).isNull());
    EXPECT_EQ(re.matches(text, {1, 3}).size(), 1u);
    EXPECT_EQ(re.replace(text, QStringLiteral("[$0]")), QStringLiteral("[A] [ab]"));
    EXPECT_EQ(Regex(QStringLiteral("x")).replace(QStringLiteral("none"), QStringLiteral("y")),
              QStringLiteral("none"));
    EXPECT_FALSE(Regex(QStringLiteral("(")).isValid());
}

TEST(TextUtilTest, TrimSets)
{
    const QString s = QStringLiteral("\n\t x \u00a0\n");
    EXPECT_EQ(text::trimmed(s), QStringLiteral("x"));
    EXPECT_EQ(text::trimmedWhitespace(QStringLiteral("\t x \n")), QStringLiteral("x \n"));
    EXPECT_TRUE(text::isBlank(QStringLiteral(" \u2028\r\n")));
}

TEST(TextUtilTest, LineRanges)
{
    const QString s = QStringLiteral("ab\r\ncd\nef");
    struct Case {
        TextRange in;
        TextRange line;
    };
    const Case cases[] = {
        {{0, 0}, {0, 4}}, {{3, 0}, {0, 4}}, {{4, 0}, {4, 3}}, {{8, 0}, {7, 2}},
        {{1, 4}, {0, 7}}, {{0, 4}, {0, 4}}, {{9, 0}, {7, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::lineRange(s, c.in), c.line) << c.in.location << "+" << c.in.length;
}

TEST(TextUtilTest, GraphemeClusters)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString s = QStringLiteral("e\u0301") + family + QStringLiteral("x");
    EXPECT_EQ(text::characterCount(s), 3);
    EXPECT_EQ(text::leftCharacters(s, 2), QStringLiteral("e\u0301") + family);
}

// A message another sentence follows gets one full stop, never two.
TEST(TextUtilTest, EndedSentence)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"No space left on device", "No space left on device."},
        {"No space left on device.", "No space left on device."},
        {"No space left on device. \n", "No space left on device."},
        {"Put the library file itself in its place.", "Put the library file itself in its place."},
        {"couldn't save to \"/tmp/data.json\"", "couldn't save to \"/tmp/data.json\"."},
        {"It said \u201CNo.\u201D", "It said \u201CNo.\u201D"},
        {"(see the log.)", "(see the log.)"},
        {"Really?", "Really?"},
        {"Stopped\u2026", "Stopped\u2026"},
        {"", ""},
        {"  ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::endedSentence(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
