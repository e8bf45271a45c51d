#include "library/BitapMatcher.h"

#include <gtest/gtest.h>

namespace {

BitapMatcher::Options searchOptions()
{
    BitapMatcher::Options options;
    options.location = 0;
    options.distance = 100;
    options.threshold = 0.4;
    options.maxPatternLength = 32;
    options.caseSensitive = false;
    return options;
}

std::optional<double> score(const BitapMatcher& matcher, const QString& pattern,
                            const QString& text)
{
    const auto prepared = matcher.makePattern(pattern);
    if (!prepared)
        return std::nullopt;
    return matcher.match(*prepared, text);
}

} // namespace

TEST(BitapMatcherTest, ScoresErrorsAndDistanceAgainstTheThreshold)
{
    const BitapMatcher matcher(searchOptions());
    struct Case {
        QString pattern;
        QString text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"hello", "hello world", 0.0},
        {"HeLLo", "hello world", 0.0},     // case-insensitive
        {"world", "hello world", 0.06},    // exact, six characters from the start
        {"hxllo", "hello", 0.2},           // one substitution in five
        {"abcd", "abc", 0.25},             // one missing character
        {"abcde", "abxye", 0.4},           // two errors in five: on the threshold
        {"abcde", "_abxye", std::nullopt}, // the same one place later: 0.41
        {"abcde", "axyze", std::nullopt},  // three errors in five
        {"abc", "abx abc", 0.04},          // the best alignment, not the first one
        {"zzz", "", std::nullopt},
        {"abc", QString(40, u'x') + "abc", 0.4},
        {"abc", QString(41, u'x') + "abc", std::nullopt},
        {"q", "abcdef", std::nullopt}, // one character, never in the text
        // Scored from where the match really starts, not from its end minus
        // the pattern's length: two insertions after a start at 4, and two
        // deletions after a start at 22 (which from the end would look like 20).
        {"abcdef", "----ab--cdef", 2.0 / 6 + 0.04},
        {"abcdefghij", QString(22, u'-') + "abcdefgh", std::nullopt},
        {"abcdefghij", QString(19, u'-') + "abcdefgh", 0.2 + 0.19},
    };
    for (const Case& c : cases) {
        const auto result = score(matcher, c.pattern, c.text);
        const std::string label = (c.pattern + " in " + c.text).toStdString();
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << label;
        if (c.expected) {
            EXPECT_NEAR(*result, *c.expected, 1e-9) << label;
        }
    }
}

TEST(BitapMatcherTest, EmptyQueryGivesNoPattern)
{
    const BitapMatcher matcher(searchOptions());
    EXPECT_FALSE(matcher.makePattern(QString()).has_value());
    EXPECT_FALSE(matcher.makePattern(QStringLiteral("")).has_value());
}

TEST(BitapMatcherTest, FoldsCaseBeyondAscii)
{
    const BitapMatcher matcher(searchOptions());
    EXPECT_EQ(score(matcher, QStringLiteral("ÄRGER Über"), QStringLiteral("ärger über alles")),
              0.0);
    EXPECT_EQ(score(matcher, QStringLiteral("ПРИВЕТ"), QStringLiteral("привет мир")), 0.0);

    BitapMatcher::Options options = searchOptions();
    options.caseSensitive = true;
    const BitapMatcher sensitive(options);
    EXPECT_NEAR(*score(sensitive, QStringLiteral("Hello"), QStringLiteral("hello")), 0.2, 1e-9);
}

TEST(BitapMatcherTest, ExpectedLocationAndDistanceSettings)
{
    BitapMatcher::Options options = searchOptions();
    options.location = 10;
    const BitapMatcher nearTen(options);
    const QString text = QStringLiteral("abc-------abc");
    // Both occurrences are exact; the one at the expected location wins.
    EXPECT_NEAR(*score(nearTen, QStringLiteral("abc"), text), 0.0, 1e-9);

    options.location = 0;
    options.distance = 0;
    const BitapMatcher onlyAtLocation(options);
    EXPECT_EQ(score(onlyAtLocation, QStringLiteral("abc"), QStringLiteral("abc")), 0.0);
    EXPECT_FALSE(
        score(onlyAtLocation, QStringLiteral("abc"), QStringLiteral("xxxabc")).has_value());

    options.distance = 1000;
    const BitapMatcher far(options);
    EXPECT_NEAR(*score(far, QStringLiteral("abc"), QString(200, u'x') + QStringLiteral("abc")), 0.2,
                1e-9);
}

TEST(BitapMatcherTest, PatternsLongerThanTheLimitMatchInPieces)
{
    const BitapMatcher matcher(searchOptions());
    const QString sentence =
        QStringLiteral("the quick brown fox jumps over the lazy dog and keeps running far away");
    // 40 characters: two pieces of 20, each found exactly where it is expected.
    const QString forty = sentence.left(40);
    EXPECT_EQ(score(matcher, forty, sentence), 0.0);

    // One wrong character in the second piece costs 1/20 of that piece, half weighted.
    QString typo = forty;
    typo[30] = u'#';
    EXPECT_NEAR(*score(matcher, typo, sentence), 0.5 * (1.0 / 20), 1e-9);

    // A piece that matches nowhere fails the whole pattern.
    QString broken = forty;
    for (int i = 25; i < 40; ++i)
        broken[i] = u'#';
    EXPECT_FALSE(score(matcher, broken, sentence).has_value());

    // Far longer than a 64-bit word, and a limit asked above the word size.
    const QString longText = sentence.repeated(5);
    EXPECT_EQ(score(matcher, longText, longText), 0.0);
    BitapMatcher::Options options = searchOptions();
    options.maxPatternLength = 500;
    const BitapMatcher wide(options);
    EXPECT_EQ(score(wide, longText, longText), 0.0);
    EXPECT_FALSE(score(wide, longText, QStringLiteral("short")).has_value());

    // A piece of exactly 64 characters uses every bit of the word.
    const QString sixtyFour = longText.left(64);
    QString oneWrong = sixtyFour;
    oneWrong[63] = u'#';
    EXPECT_EQ(score(wide, sixtyFour, longText), 0.0);
    EXPECT_NEAR(*score(wide, oneWrong, longText), 1.0 / 64, 1e-9);
}

TEST(BitapMatcherTest, ScoreStaysWithinZeroAndTheThreshold)
{
    const BitapMatcher matcher(searchOptions());
    const QString text = QStringLiteral("copy the deployment checklist to the clipboard");
    for (const QString& query :
         {QStringLiteral("deploy"), QStringLiteral("dploy"), QStringLiteral("clipbord"),
          QStringLiteral("checklist"), QStringLiteral("c"), QStringLiteral("the clip")}) {
        const auto result = score(matcher, query, text);
        if (!result)
            continue;
        EXPECT_GE(*result, 0.0) << query.toStdString();
        EXPECT_LE(*result, 0.4) << query.toStdString();
    }
}

// Independent oracle: the fewest edits that turn the pattern into some text
// stretch starting at each position (Sellers' dynamic programme over both
// read backwards, letter case ignored), scored the way the matcher promises;
// texts matched as they are, folded once beforehand and matched together,
// with the matcher's own threshold and with a lower one.
TEST(BitapMatcherTest, AgreesWithEditDistanceOracleOnRandomTexts)
{
    BitapMatcher::Options options = searchOptions();
    options.distance = 10;
    options.location = 3;
    options.threshold = 0.5;
    const BitapMatcher matcher(options);

    std::uint32_t seed = 12345;
    auto next = [&seed](int bound) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 16) % std::uint32_t(bound));
    };
    auto randomText = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s.append(QChar(u"abcAB"[next(5)]));
        return s;
    };
    auto oracle = [&](const QString& pattern, const QString& text, double threshold) {
        const int m = int(pattern.size());
        std::vector<int> column(m + 1);
        for (int i = 0; i <= m; ++i)
            column[i] = i;
        std::optional<double> best;
        const int maxErrors = std::min(int(std::floor(threshold * m + 1e-9)), m - 1);
        for (qsizetype j = text.size() - 1; j >= 0; --j) {
            int diagonal = column[0];
            column[0] = 0;
            for (int i = 1; i <= m; ++i) {
                const int above = column[i];
                const bool same = pattern[m - i].toLower() == text[j].toLower();
                column[i] = std::min({above + 1, column[i - 1] + 1, diagonal + (same ? 0 : 1)});
                diagonal = above;
            }
            if (column[m] > maxErrors)
                continue;
            const double s = double(column[m]) / m + double(std::abs(j - 3)) / 10;
            if (s <= threshold + 1e-9 && (!best || s < *best))
                best = s;
        }
        return best;
    };

    for (int round = 0; round < 2000; ++round) {
        const QString pattern = randomText(1 + next(8));
        const QString text = randomText(next(25));
        const auto prepared = matcher.makePattern(pattern);
        const QString folded = BitapMatcher::foldedText(text, false);
        const std::uint64_t groups = BitapMatcher::unitGroups(folded);
        const std::string label = (pattern + " in " + text).toStdString();
        const auto expected = oracle(pattern, text, 0.5);
        for (const auto& actual :
             {matcher.match(*prepared, text), matcher.matchFolded(*prepared, folded, groups)}) {
            ASSERT_EQ(actual.has_value(), expected.has_value()) << label;
            if (expected) {
                EXPECT_NEAR(*actual, *expected, 1e-9) << label;
            }
        }
        const auto tighter = oracle(pattern, text, 0.25);
        const QStringView view = folded;
        std::optional<double> together;
        matcher.matchFoldedBatch(*prepared, &view, &groups, 1, 0.25, &together);
        for (const auto& actual :
             {matcher.matchFolded(*prepared, folded, groups, 0.25), together}) {
            ASSERT_EQ(actual.has_value(), tighter.has_value()) << label << " within 0.25";
            if (tighter) {
                EXPECT_NEAR(*actual, *tighter, 1e-9) << label << " within 0.25";
            }
        }
    }
}

// Texts matched together, eight at a time where the processor allows, score
// exactly as when matched one by one: texts of every length around the
// window's edges, units beyond Latin-1, pieces up to 32 units and longer
// patterns, which are matched one by one.
TEST(BitapMatcherTest, TextsMatchedTogetherScoreAsOneByOne)
{
    std::uint32_t seed = 99;
    auto next = [&seed](int bound) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 16) % std::uint32_t(bound));
    };
    const QString alphabet = QStringLiteral("abcAB \u00e9\u0416\u4e2d");
    auto randomText = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s.append(alphabet[next(int(alphabet.size()))]);
        return s;
    };
    BitapMatcher::Options nearStart = searchOptions();
    nearStart.location = 3;
    nearStart.distance = 10;
    nearStart.threshold = 0.5;
    for (const BitapMatcher::Options& options : {searchOptions(), nearStart}) {
        const BitapMatcher matcher(options);
        for (int round = 0; round < 300; ++round) {
            const QString pattern = randomText(1 + next(round % 10 == 0 ? 40 : 32));
            const auto prepared = matcher.makePattern(pattern);
            std::vector<QString> folded;
            for (int k = next(20); k >= 0; --k)
                folded.push_back(BitapMatcher::foldedText(randomText(next(120)), false));
            std::vector<QStringView> views(folded.begin(), folded.end());
            std::vector<std::uint64_t> groups;
            for (const QString& text : folded)
                groups.push_back(BitapMatcher::unitGroups(text));
            const double threshold = 0.1 * next(6);
            std::vector<std::optional<double>> together(folded.size());
            matcher.matchFoldedBatch(*prepared, views.data(), groups.data(),
                                     qsizetype(folded.size()), threshold, together.data());
            for (size_t k = 0; k < folded.size(); ++k) {
                EXPECT_EQ(together[k],
                          matcher.matchFolded(*prepared, folded[k], groups[k], threshold))
                    << (pattern + " in " + folded[k]).toStdString() << " within " << threshold;
            }
        }
    }
}
