/*
 * Checks a substring search over 16-bit and Latin-1 text, and a Latin-1 variant that folds case
 * while it searches. Plain searches go through a helper that runs both widths when the texts allow
 * it, and their results are held against hand-counted positions or QString::indexOf. The folding
 * search is held against a plain search in a copy folded beforehand. Fixed seeds make the random
 * rounds repeat exactly from run to run.
 */
#include "library/UnitSearch.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The search over both unit widths: the same answer from the Latin-1 one
// whenever both texts fit in Latin-1.
qsizetype indexOfBoth(const QString& haystack, const QString& needle)
{
    const qsizetype wide = UnitSearch::indexOf(haystack, needle);
    // Latin-1 covers exactly the code points 0 to 255, so below 256 the conversion loses nothing
    // and positions stay the same in both widths.
    const auto fits = [](const QString& text) {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 256; });
    };
    if (fits(haystack) && fits(needle)) {
        // The views below do not own their bytes, so the converted arrays need names that outlive
        // the call.
        const QByteArray narrowHaystack = haystack.toLatin1();
        const QByteArray narrowNeedle = needle.toLatin1();
        const qsizetype narrow =
            UnitSearch::indexOf(QLatin1StringView(narrowHaystack), QLatin1StringView(narrowNeedle));
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_EQ(narrow, wide) << "Latin-1: " << needle.toStdString() << " in "
                                << haystack.toStdString();
    }
    return wide;
}

} // namespace

TEST(UnitSearchTest, EdgesOfBlocksAndLengths)
{
    struct Case {
        QString haystack;
        QString needle;
        qsizetype expected; // where the needle first is, or -1
    };
    const QString sixteen = QStringLiteral("abcdefghijklmnop");
    const QString sixtyFour = sixteen.repeated(4);
    // Positions count UTF-16 units: the emoji is a surrogate pair starting at 3, after three
    // one-unit letters. Its units are above 255, so that case runs in the wide search only.
    const Case cases[] = {
        {"", "", 0},
        {"abc", "", 0},
        {"", "a", -1},
        {"ab", "abc", -1},
        {"abc", "abc", 0},
        {sixteen, "a", 0},
        {sixteen, "p", 15},
        {sixteen, "hi", 7},        // across the first block's end
        {sixteen, "hijklmnop", 7}, // ends at the last unit
        {sixteen, "op", 14},
        {sixteen, "pq", -1},
        {sixteen + "xyz", "yz", 17}, // in the scalar tail
        {"aXbaXcaXd", "aXd", 6},     // first and last agree elsewhere first
        {"aXbaXcaXd", "aYd", -1},
        {sixteen + sixteen, "cd", 2}, // the first of two
        {QStringLiteral("\u00e4\u00f6\u00fc\U0001F600 ende"), QStringLiteral("\U0001F600 e"), 3},
        {sixtyFour + "xyz", "yz", 65},                    // after two blocks of bytes
        {sixtyFour, QStringLiteral("efgh"), 4},           // bytes: inside the first block
        {sixteen + "\u00e9t\u00e9", "\u00e9t\u00e9", 16}, // Latin-1 units above 127
        {"stra\u00dfe", "\u00df", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(indexOfBoth(c.haystack, c.needle), c.expected)
            << c.needle.toStdString() << " in " << c.haystack.toStdString();
    }
}

TEST(UnitSearchTest, AgreesWithQtOnRandomTexts)
{
    std::uint32_t seed = 7;
    auto next = [&seed](int bound) {
        // Unsigned arithmetic wraps on overflow by definition, and the upper 16 bits modulo the
        // bound give 0 to bound - 1.
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 16) % std::uint32_t(bound));
    };
    for (int round = 0; round < 3000; ++round) {
        QString haystack, needle;
        for (int i = next(100); i > 0; --i)
            haystack.append(QChar(u'a' + next(3)));
        // At least one letter, at most six; with three letters to draw from, matches and near
        // matches are frequent.
        for (int i = 1 + next(6); i > 0; --i)
            needle.append(QChar(u'a' + next(3)));
        ASSERT_EQ(indexOfBoth(haystack, needle), haystack.indexOf(needle))
            << needle.toStdString() << " in " << haystack.toStdString();
    }
}

TEST(UnitSearchTest, Latin1FoldingIsQtsCaseFoldingButForMicro)
{
    for (int code = 0; code < 256; ++code) {
        const QString qt = QString(QChar(code)).toCaseFolded();
        const char folded = UnitSearch::foldedLatin1(char(code));
        ASSERT_EQ(qt.size(), 1) << code;
        // The micro sign folds to U+03BC, which has no Latin-1 byte, so 0xB5 must stay as it is.
        // The casts to unsigned char keep bytes above 127 from comparing as negative numbers.
        if (qt[0].unicode() < 256)
            EXPECT_EQ(static_cast<unsigned char>(folded), qt[0].unicode()) << code;
        else
            EXPECT_TRUE(code == 0xB5 && static_cast<unsigned char>(folded) == code) << code;
    }
}

TEST(UnitSearchTest, SearchWhileFoldingFindsWhatTheFoldedCopyHolds)
{
    const auto folded = [](const QByteArray& text) {
        QByteArray out = text;
        std::transform(out.begin(), out.end(), out.begin(), UnitSearch::foldedLatin1);
        return out;
    };
    // Only the haystack is folded, so callers must pass a needle that is folded already. Folding
    // swaps byte for byte, which keeps positions in the copy comparable.
    const auto check = [&](const QByteArray& haystack, const QByteArray& needle) {
        const QByteArray copy = folded(haystack);
        ASSERT_EQ(
            UnitSearch::indexOfFolding(QLatin1StringView(haystack), QLatin1StringView(needle)),
            UnitSearch::indexOf(QLatin1StringView(copy), QLatin1StringView(needle)))
            << needle.toStdString() << " in " << haystack.toStdString();
    };
    const QByteArray sixteen = "ABCDEFGHIJKLMNOP";
    // Adding 32 to the wrong byte would show here: 0xD7 would become 0xF7, and "@" would become
    // "`" and match at 0 instead of 2.
    const struct {
        QByteArray haystack;
        QByteArray needle;
    } cases[] = {
        {"", ""},
        {"Abc", ""},
        {"", "a"},
        {"AB", "abc"},
        {sixteen, "p"},
        {sixteen, "hijklmnop"},
        {sixteen + "XYZ", "yz"},
        {sixteen + "\xC0\xDE\xD7", "\xE0\xFE\xD7"}, // À Þ × in the tail
        {sixteen + sixteen + "\xC9T\xC9", "\xE9t\xE9"},
        {"\xD7\xF7\xDF\xFF", "\xF7"},
        {"\xD7", "\xF7"}, // × is no upper-case ÷
        {"@[`{", "`"},    // the neighbours of A–Z and a–z stay
    };
    for (const auto& c : cases)
        check(c.haystack, c.needle);

    std::uint32_t seed = 11;
    auto next = [&seed](int bound) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 16) % std::uint32_t(bound));
    };
    // Letters from the ends of the folded ranges mixed with bytes that must not change; 0xDF and
    // 0xFF are 32 apart like a case pair but are none.
    const QByteArray alphabet = "aAzZ@[\xC0\xE0\xDE\xFE\xD7\xF7\xDF\xFF\xBF";
    for (int round = 0; round < 3000; ++round) {
        QByteArray haystack, needle;
        for (int i = next(80); i > 0; --i)
            haystack.append(alphabet[next(int(alphabet.size()))]);
        // Folding each drawn byte meets the condition that check() puts on its needle.
        for (int i = 1 + next(4); i > 0; --i)
            needle.append(UnitSearch::foldedLatin1(alphabet[next(int(alphabet.size()))]));
        check(haystack, needle);
    }
}
