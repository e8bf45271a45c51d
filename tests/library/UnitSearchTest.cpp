#include "library/UnitSearch.h"

#include <QString>

#include <gtest/gtest.h>

TEST(UnitSearchTest, EdgesOfBlocksAndLengths)
{
    struct Case {
        QString haystack;
        QString needle;
        bool expected;
    };
    const QString sixteen = QStringLiteral("abcdefghijklmnop");
    const Case cases[] = {
        {"", "", true},
        {"abc", "", true},
        {"", "a", false},
        {"ab", "abc", false},
        {"abc", "abc", true},
        {sixteen, "a", true},
        {sixteen, "p", true},
        {sixteen, "hi", true},        // across the first block's end
        {sixteen, "hijklmnop", true}, // ends at the last unit
        {sixteen, "op", true},
        {sixteen, "pq", false},
        {sixteen + "xyz", "yz", true}, // in the scalar tail
        {"aXbaXcaXd", "aXd", true},    // first and last agree elsewhere first
        {"aXbaXcaXd", "aYd", false},
        {QStringLiteral("\u00e4\u00f6\u00fc\U0001F600 ende"), QStringLiteral("\U0001F600 e"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnitSearch::contains(c.haystack, c.needle), c.expected)
            << c.needle.toStdString() << " in " << c.haystack.toStdString();
    }
}

TEST(UnitSearchTest, AgreesWithQtOnRandomTexts)
{
    std::uint32_t seed = 7;
    auto next = [&seed](int bound) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 16) % std::uint32_t(bound));
    };
    for (int round = 0; round < 3000; ++round) {
        QString haystack, needle;
        for (int i = next(100); i > 0; --i)
            haystack.append(QChar(u'a' + next(3)));
        for (int i = 1 + next(6); i > 0; --i)
            needle.append(QChar(u'a' + next(3)));
        ASSERT_EQ(UnitSearch::contains(haystack, needle), haystack.contains(needle))
            << needle.toStdString() << " in " << haystack.toStdString();
    }
}
