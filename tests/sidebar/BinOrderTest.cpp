// The Bin's row order, top-level entries and selection runs.
#include "sidebar/BinOrder.h"
#include "LibraryFixture.h"

#include <gtest/gtest.h>

using namespace fixture;
using namespace BinOrder;
using SidebarDisplay::SelectionRun;

namespace {

// Bin: folders Old/[b-list, a-list, Inner/[deep]], Attic; lists Zed, Ant;
// snippets s1 (oldest), s2, s3 (same time as s2, stored later).
AppData binLibrary()
{
    AppData data;
    data.trashedFolders = {
        folder("Old", {list("b-list"), list("a-list")}, {folder("Inner", {list("deep")})}),
        folder("Attic")};
    data.trashedPrompts = {list("Zed"), list("Ant")};
    data.trashedSnippets = {trashed("s1", "Zed", 0, t0), trashed("s2", "Zed", 1, t0.addSecs(60)),
                            trashed("s3", "Zed", 2, t0.addSecs(60))};
    return data;
}

} // namespace

TEST(BinOrder, SnippetsNewestFirstWithStableTies)
{
    // The input is stored as s1, s2, s3 with times t0, t0+60 and t0+60. Newest first moves s1 to
    // the end, and the tie between s2 and s3 must keep its stored order, so an unstable sort could
    // fail here.
    const QList<TrashedSnippet> sorted = sortTrashedSnippets(binLibrary().trashedSnippets);
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted[0].snippet.id, idOf("s2"));
    EXPECT_EQ(sorted[1].snippet.id, idOf("s3"));
    EXPECT_EQ(sorted[2].snippet.id, idOf("s1"));
}

TEST(BinOrder, VisibleEntriesFollowFolderPositionAtEveryLevel)
{
    const AppData data = binLibrary();
    TreeOrder order;
    // With no folder expanded, the default order puts lists before folders and sorts each group by
    // name: the stored Zed, Ant comes out as Ant, Zed and the stored Old, Attic as Attic, Old.
    EXPECT_EQ(visibleTrashEntries(data, {}, order),
              (QList<TrashSelection>{tp("Ant"), tp("Zed"), tf("Attic"), tf("Old"), ts("s2"),
                                     ts("s3"), ts("s1")}));
    const QSet<QUuid> expanded = {idOf("Old"), idOf("Inner")};
    EXPECT_EQ(visibleTrashEntries(data, expanded, order),
              (QList<TrashSelection>{tp("Ant"), tp("Zed"), tf("Attic"), tf("Old"), tp("a-list"),
                                     tp("b-list"), tf("Inner"), tp("deep"), ts("s2"), ts("s3"),
                                     ts("s1")}));
    // The setting reaches inside Old as well: Inner and its child deep now come before a-list and
    // b-list, while the snippets stay last.
    order.folderPosition = TreeFolderPosition::foldersOnTop;
    EXPECT_EQ(
        visibleTrashEntries(data, expanded, order),
        (QList<TrashSelection>{tf("Attic"), tf("Old"), tf("Inner"), tp("deep"), tp("a-list"),
                               tp("b-list"), tp("Ant"), tp("Zed"), ts("s2"), ts("s3"), ts("s1")}));
    EXPECT_EQ(topLevelTrashEntries(data, order),
              (QList<TrashSelection>{tf("Attic"), tf("Old"), tp("Ant"), tp("Zed"), ts("s2"),
                                     ts("s3"), ts("s1")}));
}

TEST(BinOrder, OnlyEntriesThatAreThemselvesInTheBinAreTopLevel)
{
    const AppData data = binLibrary();
    EXPECT_TRUE(isTopLevelTrashItem(tf("Old"), data));
    EXPECT_TRUE(isTopLevelTrashItem(tp("Zed"), data));
    EXPECT_TRUE(isTopLevelTrashItem(ts("s1"), data));
    EXPECT_FALSE(isTopLevelTrashItem(tf("Inner"), data));
    EXPECT_FALSE(isTopLevelTrashItem(tp("a-list"), data));
    // The id is that of a trashed folder but is asked for as a list, so the kind has to match as
    // well as the id.
    EXPECT_FALSE(isTopLevelTrashItem(tp("Old"), data));
    // Old and s3 count; a-list lies inside Old and gone is not in the Bin, which leaves 2 of the
    // 4.
    EXPECT_EQ(topLevelCount({tf("Old"), tp("a-list"), ts("gone"), ts("s3")}, data), 2);
}

TEST(BinOrder, SelectionRunsSkipTheChildrenOfExpandedFolders)
{
    const AppData data = binLibrary();
    const TreeOrder order; // Ant, Zed, Attic, Old, s2, s3, s1
    const TrashSelectionSet selection = {tf("Old"), ts("s2"), tp("Ant")};
    // The flags say whether the run is free above and below. Old has the unselected Attic above
    // and the selected s2 below, giving true, false; s2 mirrors it.
    EXPECT_EQ(trashSelectionRun(tf("Old"), selection, data, order), (SelectionRun{true, false}));
    EXPECT_EQ(trashSelectionRun(ts("s2"), selection, data, order), (SelectionRun{false, true}));
    EXPECT_EQ(trashSelectionRun(tp("Ant"), selection, data, order), (SelectionRun{true, true}));
    EXPECT_EQ(trashSelectionRun(tp("Zed"), selection, data, order), (SelectionRun{true, true}));
    // a-list is selected but is no top-level entry, so it joins no neighbour and both ends stay
    // free.
    EXPECT_EQ(trashSelectionRun(tp("a-list"), {tp("a-list")}, data, order),
              (SelectionRun{true, true}));
}
