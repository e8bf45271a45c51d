// Tree order settings and the stable, case-insensitive tree sort.
#include "sidebar/TreeOrder.h"

#include "support/MemoryPreferences.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// `stored` is the item's index in the input list, so a sorted result shows which of several equal
// items came first.
struct Item {
    QString name;
    QDateTime created;
    int stored;
};

QList<int> storedOrder(const QList<Item>& items)
{
    QList<int> order;
    for (const Item& item : items)
        order.append(item.stored);
    return order;
}

QList<int> sorted(const QList<Item>& items, TreeSortBy by, TreeSortOrder direction)
{
    TreeOrder order;
    order.sortBy = by;
    order.sortOrder = direction;
    return storedOrder(treeSorted(
        items, order, [](const Item& i) { return i.name; },
        [](const Item& i) { return i.created; }));
}

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

} // namespace

TEST(TreeOrder, MissingOrUnknownSettingsReadAsDefaults)
{
    MemoryPreferences prefs;
    EXPECT_EQ(TreeOrder::load(prefs), TreeOrder{});
    prefs.setValue("treeSortBy", "size");
    prefs.setValue("treeSortOrder", 3);
    // Differs from the accepted "foldersOnTop" only in its first letter, so this holds the match
    // to exact case.
    prefs.setValue("treeFolderPosition", "FoldersOnTop");
    const TreeOrder order = TreeOrder::load(prefs);
    EXPECT_EQ(order, TreeOrder{});
    EXPECT_EQ(order.folderPosition, TreeFolderPosition::foldersOnBottom);
}

TEST(TreeOrder, StoredRawValuesRoundTrip)
{
    MemoryPreferences prefs;
    TreeOrder::store(prefs, TreeSortBy::created);
    TreeOrder::store(prefs, TreeSortOrder::descending);
    TreeOrder::store(prefs, TreeFolderPosition::foldersOnTop);
    // The literals pin the spelling on disk: a round trip alone would still pass if store and load
    // changed together.
    EXPECT_EQ(prefs.string("treeSortBy"), "created");
    EXPECT_EQ(prefs.string("treeSortOrder"), "descending");
    EXPECT_EQ(prefs.string("treeFolderPosition"), "foldersOnTop");
    const TreeOrder order = TreeOrder::load(prefs);
    EXPECT_EQ(order.sortBy, TreeSortBy::created);
    EXPECT_EQ(order.sortOrder, TreeSortOrder::descending);
    EXPECT_TRUE(order.foldersFirst());
}

TEST(TreeOrder, NamesSortIgnoringCaseAndTiesKeepStoredOrderBothWays)
{
    const QList<Item> items = {
        {"beta", t0, 0}, {"Alpha", t0, 1}, {"alpha", t0, 2}, {"Zulu", t0, 3}, {"ALPHA", t0, 4}};
    // Items 1, 2 and 4 are equal once case is ignored, so they keep their input order ahead of
    // "beta" (0) and "Zulu" (3).
    EXPECT_EQ(sorted(items, TreeSortBy::name, TreeSortOrder::ascending),
              (QList<int>{1, 2, 4, 0, 3}));
    // Descending is not the ascending list reversed, which would give 3, 0, 4, 2, 1: the groups
    // swap places, but the tied 1, 2, 4 stay in input order.
    EXPECT_EQ(sorted(items, TreeSortBy::name, TreeSortOrder::descending),
              (QList<int>{3, 0, 1, 2, 4}));
}

TEST(TreeOrder, CreationDatesSortWithStableTies)
{
    const QList<Item> items = {
        {"a", t0.addSecs(5), 0}, {"b", t0, 1}, {"c", t0.addSecs(5), 2}, {"d", t0.addSecs(-5), 3}};
    // By time, "d" is at -5 s, "b" at 0, and "a" and "c" tie at +5 s, so 0 stays before 2 here and
    // in the descending case.
    EXPECT_EQ(sorted(items, TreeSortBy::created, TreeSortOrder::ascending),
              (QList<int>{3, 1, 0, 2}));
    EXPECT_EQ(sorted(items, TreeSortBy::created, TreeSortOrder::descending),
              (QList<int>{0, 2, 1, 3}));
}

TEST(TreeOrder, NumbersAndAccentsFollowTheCollatorNotCodeUnits)
{
    // Code-unit order would put "Zebra" before "apple" and "éclair" last.
    const QList<Item> items = {{"Zebra", t0, 0}, {"éclair", t0, 1}, {"apple", t0, 2}};
    // The collator places "é" with "e", between "a" and "z", which gives apple (2), éclair (1),
    // Zebra (0).
    EXPECT_EQ(sorted(items, TreeSortBy::name, TreeSortOrder::ascending), (QList<int>{2, 1, 0}));
}
