#include "library/SnippetSearch.h"

#include "library/RecentSnippetsStore.h"
#include "platform/Preferences.h"

#include "support/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

FlatSnippet flat(const QString& content, const QString& listTitle = QStringLiteral("List"),
                 const QString& description = {})
{
    return FlatSnippet(snippet(content, description), QUuid::createUuid(), listTitle);
}

QStringList contents(const QList<FlatSnippet>& snippets)
{
    QStringList out;
    for (const FlatSnippet& f : snippets)
        out.append(f.snippet.content);
    return out;
}

} // namespace

TEST(SnippetSearchTest, ScoresNearTheThresholdAndTheirOrder)
{
    const QString x30 = QString(30, u'x'), x41 = QString(41, u'x');
    const QList<FlatSnippet> snippets = {
        flat("abxye tail"),                  // two errors in five: 1 - 0.4
        flat("_abxye tail"),                 // one place later: 0.41, no match at all
        flat(x41 + "abcde"),                 // exact but 41 away: only the substring test
        flat(x30 + "abcde"),                 // exact, 30 away: 1 - 0.3
        flat("zzz", "List", "  abcde\n"),    // the description, trimmed: 1.4
        flat("qqq", "ABCDE"),                // the list title, any case: 1
        flat(QString(100, u'y') + " abcde"), // beyond the first 80 characters: substring
        flat("Abcde at the start"),          // 1
        flat("abc"),                         // too short to hold it, and two errors: 0.4
        flat("```\nabcde\n```"),             // fence lines are not text
    };
    const auto scored = scoreSnippets(snippets, QStringLiteral("abcde"));
    const std::vector<std::pair<qsizetype, double>> expected = {
        {4, 1.4}, {5, 1.0}, {7, 1.0}, {9, 1.0}, {3, 0.7}, {0, 0.6}, {8, 0.6}, {2, 0.5}, {6, 0.5},
    };
    ASSERT_EQ(scored.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scored[i].first, expected[i].first) << "rank " << i;
        EXPECT_NEAR(scored[i].second, expected[i].second, 1e-9) << "rank " << i;
    }
    EXPECT_EQ(rankSnippets(snippets, QStringLiteral("abcde"), 3),
              (QList<FlatSnippet>{snippets[4], snippets[5], snippets[7]}));
}

TEST(SnippetSearchTest, DescriptionOutranksListTitleAndTiesKeepSnapshotOrder)
{
    const QList<FlatSnippet> snippets = {
        flat("first in a loose list", "Deploy"),
        flat("second in a loose list", "Deploy"),
        flat("x", "Notes", "Deploy"),
    };
    EXPECT_EQ(contents(rankSnippets(snippets, QStringLiteral("deploy"), 10)),
              (QStringList{"x", "first in a loose list", "second in a loose list"}));

    // Two substring-only hits keep their order, whatever their contents.
    const QString padding = QString(90, u'p');
    const QList<FlatSnippet> deep = {flat(padding + " needle b"), flat(padding + " NEEDLE a")};
    EXPECT_EQ(rankSnippets(deep, QStringLiteral("Needle"), 10), deep);
}

TEST(SnippetSearchTest, EmptyTextsAndLetterCaseAndLongQueries)
{
    const QList<FlatSnippet> snippets = {
        flat(""),
        flat("MixedCase Words Here"),
        flat(":::description\nabout\n:::"), // nothing on the card
        flat("the quick brown fox jumps over the lazy dog and keeps running far away"),
    };
    EXPECT_EQ(rankSnippets(snippets, QStringLiteral("Empty snippet"), 10),
              (QList<FlatSnippet>{snippets[0], snippets[2]}));
    EXPECT_EQ(rankSnippets(snippets, QStringLiteral("mixedcase words here"), 10),
              QList<FlatSnippet>{snippets[1]});
    EXPECT_EQ(rankSnippets(snippets, QStringLiteral("the quick brown fox jumps over the lazy"), 10),
              QList<FlatSnippet>{snippets[3]});
}

TEST(SnippetSearchTest, BlankQueryGivesRecentSnippetsAndLimitsHold)
{
    MemoryPreferences preferences;
    RecentSnippetsStore recents(&preferences);
    QList<FlatSnippet> snippets;
    for (int i = 0; i < 12; ++i)
        snippets.append(flat(QStringLiteral("match %1").arg(i)));
    recents.record(snippets[3].id);
    recents.record(QUuid::createUuid()); // no longer in the library
    recents.record(snippets[7].id);
    recents.record(snippets[1].id);

    EXPECT_EQ(searchSnippets(snippets, QStringLiteral("  \n\t"), 2, recents),
              (QList<FlatSnippet>{snippets[1], snippets[7]}));
    EXPECT_EQ(searchSnippets(snippets, QString(), 10, recents),
              (QList<FlatSnippet>{snippets[1], snippets[7], snippets[3]}));
    EXPECT_TRUE(searchSnippets(snippets, QString(), 0, recents).isEmpty());

    // Twelve matches, limit five: the five best, here the first five in order.
    EXPECT_EQ(searchSnippets(snippets, QStringLiteral(" match "), 5, recents), snippets.mid(0, 5));
    EXPECT_TRUE(searchSnippets(snippets, QStringLiteral("match"), 0, recents).isEmpty());
}

TEST(RecentSnippetsStoreTest, ResolvesIdentifiersToSnapshotSnippets)
{
    MemoryPreferences preferences;
    RecentSnippetsStore recents(&preferences);
    QList<FlatSnippet> snippets;
    for (int i = 0; i < 10; ++i)
        snippets.append(flat(QString::number(i)));
    // Recorded oldest first: the newest is snippet 0. Snippets 1 and 3 are deleted.
    QList<FlatSnippet> library = snippets;
    library.removeAt(3);
    library.removeAt(1);
    for (int i = 9; i >= 0; --i)
        recents.record(snippets[i].id);

    MemoryPreferences nothingStored;
    EXPECT_TRUE(RecentSnippetsStore(&nothingStored).recentSnippets(library, 5).isEmpty());
    EXPECT_EQ(contents(recents.recentSnippets(library, 5)), (QStringList{"0", "2", "4", "5", "6"}));
    EXPECT_TRUE(recents.recentSnippets(library, 0).isEmpty());

    // A duplicated identifier resolves to its first holder.
    QList<FlatSnippet> duplicated = {flat("first"), flat("second")};
    duplicated[1].id = duplicated[0].id;
    recents.record(duplicated[0].id);
    EXPECT_EQ(contents(recents.recentSnippets(duplicated, 5)), QStringList{"first"});
}
