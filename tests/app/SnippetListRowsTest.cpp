// The list's rows keep a measured height only for the text and expansion it
// was measured with.
#include "app/SnippetListRows.h"
#include "support/LibraryFixtures.h"
#include "support/LinearGrowth.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fixtures;

TEST(SnippetListRows, AHeightIsKeptForItsSnippetRevisionAndExpansionOnly)
{
    const QList<Snippet> snippets{snippet("a"), snippet("b"), snippet("c")};
    const SnippetListRows::EstimateMetrics metrics{16, 20, 8, 400};
    // A snippet missing here reads as revision 0. Both lambdas capture by reference, so later
    // changes to the revisions and the expanded id reach the next setRows without new callbacks.
    QHash<QUuid, quint64> revisions;
    QUuid expanded;
    const auto revisionOf = [&](const QUuid& id) { return revisions.value(id); };
    const auto isExpanded = [&](const QUuid& id) { return id == expanded; };
    SnippetListRows rows;
    EXPECT_TRUE(rows.setRows(snippets, revisionOf, isExpanded, metrics));
    for (int i = 0; i < rows.count(); ++i) {
        // A different height for each row, so one that ends up on the wrong row is noticed.
        rows[i].height = 500 + i;
        rows[i].measured = true;
    }

    // The second snippet gets a new revision and the third becomes expanded, while the first stays
    // as measured.
    revisions.insert(snippets[1].id, 1);
    expanded = snippets[2].id;
    // False, because the same ids stand in the same order; dropping two measured heights doesn't
    // count as rows changing.
    EXPECT_FALSE(rows.setRows(snippets, revisionOf, isExpanded, metrics));
    EXPECT_EQ(rows[0].height, 500);
    EXPECT_TRUE(rows[0].measured);
    EXPECT_FALSE(rows[1].measured);
    // The row falls back to the estimate for its text, not to the old 501.
    EXPECT_EQ(rows[1].height, SnippetListRows::estimatedHeight(snippets[1], false, metrics));
    EXPECT_FALSE(rows[2].measured);

    // Reordered rows keep their heights and say that they moved.
    EXPECT_TRUE(rows.setRows({snippets[2], snippets[0]}, revisionOf, isExpanded, metrics));
    EXPECT_EQ(rows.indexOf(snippets[0].id), 1);
    EXPECT_EQ(rows[1].height, 500);
    EXPECT_EQ(rows.indexOf(snippets[1].id), -1);
    // The first row starts at 10 and rows are 2 apart. The first height is read back below because
    // that row holds an estimate, and the bottom has no gap after the last row.
    rows.placeRows(10, 2);
    EXPECT_EQ(rows.top(1), 10 + rows[0].height + 2);
    EXPECT_EQ(rows.bottom(), rows.top(1) + 500);
    EXPECT_EQ(rows.rowAt(rows.top(1)), 1);
    // Position 0 lies above the first row, which starts at 10, and still gives row 0.
    EXPECT_EQ(rows.rowAt(0), 0);
}

// Rows that came, went or moved are followed one change at a time: the rows
// end in the list's order, found where they stand, each keeping its height.
TEST(SnippetListRows, InsertsRemovalsAndMovesKeepEveryOtherRowAndItsHeight)
{
    // One id per letter, so an order of rows can be written as a string and read back from the
    // ids.
    QHash<QChar, QUuid> ids;
    for (const QChar name : QStringLiteral("abcdexy"))
        ids.insert(name, QUuid::createUuid());
    // New rows get height 900, which no starting row has.
    const auto added = [&ids](char name) {
        return SnippetListRows::Row{ids.value(QLatin1Char(name)), 900, false, 0, false};
    };
    struct Case {
        const char* change;
        std::function<void(SnippetListRows&)> apply;
        QString order; // one letter per row
    };
    // Removals and moves take the first and last row, both included. A move's target is the row to
    // stand before, counted in the order before the move: moving row 1 to 4 puts b in front of e,
    // giving acdbe, and 5 means past the end.
    const Case cases[] = {
        {"one row in the middle", [&](SnippetListRows& r) { r.insertRows(2, {added('x')}); },
         "abxcde"},
        {"two rows at the end",
         [&](SnippetListRows& r) {
             r.insertRows(5, {added('x'), added('y')});
         },
         "abcdexy"},
        {"the first row removed", [](SnippetListRows& r) { r.removeRows(0, 0); }, "bcde"},
        {"two rows removed", [](SnippetListRows& r) { r.removeRows(1, 2); }, "ade"},
        {"a row moved up", [](SnippetListRows& r) { r.moveRows(3, 3, 1); }, "adbce"},
        {"a row moved down", [](SnippetListRows& r) { r.moveRows(1, 1, 4); }, "acdbe"},
        {"two rows moved to the end", [](SnippetListRows& r) { r.moveRows(0, 1, 5); }, "cdeab"},
        {"the last row moved to the top", [](SnippetListRows& r) { r.moveRows(4, 4, 0); }, "eabcd"},
    };
    const QString start = QStringLiteral("abcde");
    for (const Case& c : cases) {
        QList<Snippet> snippets;
        for (const QChar name : start)
            snippets.append(snippetWithID(ids.value(name), name));
        SnippetListRows rows;
        rows.setRows(
            snippets, [](const QUuid&) { return quint64(0); }, [](const QUuid&) { return false; },
            {16, 20, 8, 400});
        // Heights follow the starting order, a at 100 up to e at 104.
        for (int i = 0; i < rows.count(); ++i)
            rows[i].height = 100 + i;
        c.apply(rows);
        QString order;
        for (int i = 0; i < rows.count(); ++i) {
            const QChar name = ids.key(rows[i].id);
            order.append(name);
            EXPECT_EQ(rows.indexOf(rows[i].id), i) << c.change;
            // The starting position tells the height a row must still have: after d moves up to
            // row 1 it has to be 103. Letters not in the start give -1 and so are expected at 900.
            const qsizetype before = start.indexOf(name);
            EXPECT_EQ(rows[i].height, before >= 0 ? 100 + before : 900) << c.change;
        }
        EXPECT_EQ(order, c.order) << c.change;
        // A removed row must no longer be found by its id, or a lookup would return a row that now
        // belongs to another snippet.
        for (const QChar name : start) {
            if (!order.contains(name)) {
                EXPECT_EQ(rows.indexOf(ids.value(name)), -1) << c.change;
            }
        }
    }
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
            // The first call fills empty rows; the second has to find each of the same ids among
            // the rows already there, so both building the lookup and using it count towards the
            // time.
            rows.setRows(snippets, first, none, metrics);
            rows.setRows(snippets, first, none, metrics);
        };
    }));
}
