// The Bin's selection, restore, permanent delete and empty.
#include "ControllerHarness.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// Live: Inbox[a, b], Work/[Plans]. Bin: folders Old/[Archive], Attic; lists
// Zed, Ant; snippets s1 from Inbox at 1, s2 from a deleted list at 0.
AppData binLibrary()
{
    AppData data;
    data.loosePrompts = {list("Inbox", {snippet("a"), snippet("b")})};
    data.folders = {folder("Work", {list("Plans")})};
    data.trashedFolders = {folder("Old", {list("Archive")}), folder("Attic")};
    data.trashedPrompts = {list("Zed"), list("Ant")};
    data.trashedSnippets = {trashed("s1", "Inbox", 1, t0.addSecs(10)),
                            trashed("s2", "Deleted list", 0, t0)};
    return data;
}

QStringList snippetNames(const Prompt& prompt)
{
    QStringList names;
    for (const Snippet& s : prompt.snippets) {
        for (const char* n : {"a", "b", "s1", "s2"}) {
            if (s.id == idOf(n))
                names.append(n);
        }
    }
    return names;
}

} // namespace

class BinControllerTest : public ::testing::Test {
protected:
    ControllerHarness h{binLibrary()};
    SidebarController& sidebar = h.controller();
};

// Visible order with default settings: Ant, Zed, Attic, Old, s1, s2.
TEST_F(BinControllerTest, ClicksSelectToggleAndExtendOverTopLevelEntries)
{
    sidebar.extendTrashSelection(tf("Attic")); // no anchor: from the first entry
    EXPECT_EQ(sidebar.trashMultiSelection(),
              (TrashSelectionSet{tp("Ant"), tp("Zed"), tf("Attic")}));
    EXPECT_EQ(sidebar.trashRangeAnchor(), std::nullopt);

    sidebar.selectTrashItem(tp("Zed"));
    sidebar.toggleTrashItem(ts("s2"));
    sidebar.toggleTrashFolderExpansion(idOf("Old")); // its children are never in a range
    sidebar.extendTrashSelection(ts("s1"));
    EXPECT_EQ(sidebar.trashMultiSelection(),
              (TrashSelectionSet{tp("Zed"), tf("Attic"), tf("Old"), ts("s1")}));
    EXPECT_EQ(sidebar.trashRangeAnchor(), tp("Zed"));

    sidebar.selectTrashItem(ts("s1"));
    sidebar.toggleTrashItem(ts("s1"));
    EXPECT_TRUE(sidebar.trashMultiSelection().isEmpty());
    EXPECT_EQ(sidebar.trashRangeAnchor(), ts("s1"));
}

TEST_F(BinControllerTest, ShiftClickFromAnAnchorThatLeftTheBinActsAsAPlainClick)
{
    sidebar.selectTrashItem(tp("Zed"));
    sidebar.deleteTrashedList(idOf("Zed"));
    sidebar.extendTrashSelection(tf("Old"));
    EXPECT_EQ(sidebar.trashMultiSelection(), TrashSelectionSet{tf("Old")});
    EXPECT_EQ(sidebar.trashRangeAnchor(), tf("Old"));
}

TEST_F(BinControllerTest, RestoringTheSelectionPutsEverythingBackInOneCommit)
{
    sidebar.selectTrashItem(tf("Old"));
    for (const TrashSelection& e : {tf("Attic"), tp("Ant"), ts("s1"), ts("s2"), tp("Archive")})
        sidebar.toggleTrashItem(e);
    EXPECT_EQ(sidebar.selectedTopLevelTrashCount(), 5); // Archive lies inside Old
    const int commits = h.commitCount();
    sidebar.restoreSelectedTrashItems();
    EXPECT_EQ(h.commitCount(), commits + 1);

    const AppData& data = h.library();
    ASSERT_EQ(data.folders.size(), 3);
    EXPECT_EQ(QSet<QString>({data.folders[1].name, data.folders[2].name}),
              (QSet<QString>{"Old", "Attic"}));
    ASSERT_EQ(data.loosePrompts.size(), 3);
    EXPECT_EQ(snippetNames(data.loosePrompts[0]), (QStringList{"a", "s1", "b"}));
    EXPECT_EQ(data.loosePrompts[1].title, "Ant");
    EXPECT_EQ(data.loosePrompts[2].title, "Deleted list");
    EXPECT_EQ(snippetNames(data.loosePrompts[2]), QStringList{"s2"});
    EXPECT_EQ(outline(data.trashedFolders, data.trashedPrompts), "Zed");
    EXPECT_TRUE(data.trashedSnippets.isEmpty());
    EXPECT_TRUE(sidebar.trashMultiSelection().isEmpty());
}

TEST_F(BinControllerTest, DeletingTheSelectionRemovesOnlyTopLevelEntries)
{
    sidebar.selectTrashItem(tf("Attic"));
    sidebar.toggleTrashItem(tp("Archive")); // inside Old: ignored
    sidebar.toggleTrashItem(ts("s2"));
    sidebar.deleteSelectedTrashItems();
    const AppData& data = h.library();
    EXPECT_EQ(outline(data.trashedFolders, data.trashedPrompts), "Zed, Ant, Old/[Archive]");
    ASSERT_EQ(data.trashedSnippets.size(), 1);
    EXPECT_EQ(data.trashedSnippets[0].snippet.id, idOf("s1"));
    EXPECT_TRUE(sidebar.trashMultiSelection().isEmpty());
}

TEST_F(BinControllerTest, SingleEntryActionsLeaveTheRestOfTheSelection)
{
    sidebar.selectTrashItem(tf("Attic"));
    sidebar.toggleTrashItem(tp("Zed"));
    sidebar.restoreTrashedList(idOf("Zed"));
    EXPECT_EQ(sidebar.trashMultiSelection(), TrashSelectionSet{tf("Attic")});
    EXPECT_EQ(h.library().loosePrompts.last().title, "Zed");
    sidebar.deleteTrashedFolder(idOf("Old"));
    sidebar.restoreTrashedFolder(idOf("Attic"));
    EXPECT_EQ(outline(h.library()), "Inbox, Zed, Work/[Plans], Attic/[]");
    EXPECT_TRUE(h.library().trashedFolders.isEmpty());
    sidebar.deleteTrashedSnippet(idOf("s1"));
    sidebar.restoreSnippetFromBin(idOf("s2"));
    EXPECT_TRUE(h.library().trashedSnippets.isEmpty());
    EXPECT_EQ(h.library().loosePrompts.last().title, "Deleted list");
}

TEST_F(BinControllerTest, RestoringWhatIsNoLongerInTheBinMakesNoSecondCopy)
{
    // A row built before the entry left the Bin still offers Restore.
    sidebar.restoreTrashedFolder(idOf("Attic"));
    sidebar.restoreTrashedFolder(idOf("Attic"));
    sidebar.restoreTrashedList(idOf("Ant"));
    sidebar.restoreTrashedList(idOf("Ant"));
    sidebar.restoreSnippetFromBin(idOf("s1"));
    sidebar.restoreSnippetFromBin(idOf("s1"));
    const AppData& data = h.library();
    EXPECT_EQ(outline(data), "Inbox, Ant, Work/[Plans], Attic/[]");
    EXPECT_EQ(snippetNames(data.loosePrompts[0]), (QStringList{"a", "s1", "b"}));
}

TEST_F(BinControllerTest, EntriesSharingASnippetIdLeaveTogether)
{
    AppData data = binLibrary();
    data.trashedSnippets.append(trashed("s1", "Inbox", 0, t0.addSecs(20)));
    h.store().commit(data);
    sidebar.restoreSnippetFromBin(idOf("s1"));
    EXPECT_EQ(h.library().trashedSnippets.size(), 1);
    EXPECT_EQ(snippetNames(h.library().loosePrompts[0]), (QStringList{"a", "s1", "b"}));
}

TEST_F(BinControllerTest, EmptyBinClearsEverythingAndTheSelection)
{
    EXPECT_TRUE(sidebar.hasTrashedItems());
    sidebar.selectTrashItem(tp("Ant"));
    sidebar.emptyBin();
    EXPECT_FALSE(sidebar.hasTrashedItems());
    EXPECT_TRUE(sidebar.trashMultiSelection().isEmpty());
    sidebar.extendTrashSelection(tp("Ant"));
    EXPECT_EQ(sidebar.trashMultiSelection(), TrashSelectionSet{tp("Ant")});
    EXPECT_EQ(sidebar.selectedTopLevelTrashCount(), 0);
}
