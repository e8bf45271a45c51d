// The list's rows keep a measured height only for the text and expansion it
// was measured with.
#include "app/SnippetListRows.h"
#include "support/LibraryFixtures.h"
#include "support/LinearGrowth.h"

#include <gtest/gtest.h>

using namespace fixtures;

TEST(SnippetListRows, AHeightIsKeptForItsSnippetRevisionAndExpansionOnly)
{
    const QList<Snippet> snippets{snippet("a"), snippet("b"), snippet("c")};
    const SnippetListRows::EstimateMetrics metrics{16, 20, 8, 400};
    QHash<QUuid, quint64> revisions;
    QUuid expanded;
    const auto revisionOf = [&](const QUuid& id) { return revisions.value(id); };
    const auto isExpanded = [&](const QUuid& id) { return id == expanded; };
    SnippetListRows rows;
    EXPECT_TRUE(rows.setRows(snippets, revisionOf, isExpanded, metrics));
    for (int i = 0; i < rows.count(); ++i) {
        rows[i].height = 500 + i;
        rows[i].measured = true;
    }

    revisions.insert(snippets[1].id, 1);
    expanded = snippets[2].id;
    EXPECT_FALSE(rows.setRows(snippets, revisionOf, isExpanded, metrics));
    EXPECT_EQ(rows[0].height, 500);
    EXPECT_TRUE(rows[0].measured);
    EXPECT_FALSE(rows[1].measured);
    EXPECT_EQ(rows[1].height, SnippetListRows::estimatedHeight(snippets[1], false, metrics));
    EXPECT_FALSE(rows[2].measured);

    // Reordered rows keep their heights and say that they moved.
    EXPECT_TRUE(rows.setRows({snippets[2], snippets[0]}, revisionOf, isExpanded, metrics));
    EXPECT_EQ(rows.indexOf(snippets[0].id), 1);
    EXPECT_EQ(rows[1].height, 500);
    EXPECT_EQ(rows.indexOf(snippets[1].id), -1);
    rows.placeRows(10, 2);
    EXPECT_EQ(rows.top(1), 10 + rows[0].height + 2);
    EXPECT_EQ(rows.bottom(), rows.top(1) + 500);
    EXPECT_EQ(rows.rowAt(rows.top(1)), 1);
    EXPECT_EQ(rows.rowAt(0), 0);
}

// Rows are found by snippet id; ids from the file that collide in Qt's own
// hash must not make laying out a long list quadratic.
TEST(SnippetListRows, CollidingIdsCostTimeInProportionToTheirNumber)
{
    const SnippetListRows::EstimateMetrics metrics{16, 20, 8, 400};
    EXPECT_TRUE(growth::growsLinearly([&](int n) {
        QList<Snippet> snippets;
        for (int k = 1; k <= n; ++k)
            snippets.append(snippetWithID(idCollidingInQtHash(quint32(k)), QStringLiteral("x")));
        return [snippets, metrics] {
            SnippetListRows rows;
            const auto none = [](const QUuid&) { return false; };
            const auto first = [](const QUuid&) { return quint64(0); };
            rows.setRows(snippets, first, none, metrics);
            rows.setRows(snippets, first, none, metrics);
        };
    }));
}
