// The Bin's selection, restore, permanent delete and empty.
#include "ControllerHarness.h"

#include "support/LinearGrowth.h"

#include <gtest/gtest.h>

#include <functional>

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
    BinController& bin = h.bin();
};

// Visible order with default settings: Ant, Zed, Attic, Old, s1, s2.
TEST_F(BinControllerTest, ClicksSelectToggleAndExtendOverTopLevelEntries)
{
    bin.extendTrashSelection(tf("Attic")); // no anchor: from the first entry
    EXPECT_EQ(bin.trashMultiSelection(), (TrashSelectionSet{tp("Ant"), tp("Zed"), tf("Attic")}));
    EXPECT_EQ(bin.trashRangeAnchor(), std::nullopt);

    bin.selectTrashItem(tp("Zed"));
    bin.toggleTrashItem(ts("s2"));
    bin.toggleTrashFolderExpansion(idOf("Old")); // its children are never in a range
    bin.extendTrashSelection(ts("s1"));
    EXPECT_EQ(bin.trashMultiSelection(),
              (TrashSelectionSet{tp("Zed"), tf("Attic"), tf("Old"), ts("s1")}));
    EXPECT_EQ(bin.trashRangeAnchor(), tp("Zed"));

    bin.selectTrashItem(ts("s1"));
    bin.toggleTrashItem(ts("s1"));
    EXPECT_TRUE(bin.trashMultiSelection().isEmpty());
    EXPECT_EQ(bin.trashRangeAnchor(), ts("s1"));
}

TEST_F(BinControllerTest, ShiftClickFromAnAnchorThatLeftTheBinActsAsAPlainClick)
{
    bin.selectTrashItem(tp("Zed"));
    bin.deleteTrashedList(idOf("Zed"));
    bin.extendTrashSelection(tf("Old"));
    EXPECT_EQ(bin.trashMultiSelection(), TrashSelectionSet{tf("Old")});
    EXPECT_EQ(bin.trashRangeAnchor(), tf("Old"));
}

TEST_F(BinControllerTest, RestoringTheSelectionPutsEverythingBackInOneCommit)
{
    bin.selectTrashItem(tf("Old"));
    for (const TrashSelection& e : {tf("Attic"), tp("Ant"), ts("s1"), ts("s2"), tp("Archive")})
        bin.toggleTrashItem(e);
    EXPECT_EQ(bin.selectedTopLevelTrashCount(), 5); // Archive lies inside Old
    const int commits = h.commitCount();
    bin.restoreSelectedTrashItems();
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
    EXPECT_TRUE(bin.trashMultiSelection().isEmpty());
}

TEST_F(BinControllerTest, DeletingTheSelectionRemovesOnlyTopLevelEntries)
{
    bin.selectTrashItem(tf("Attic"));
    bin.toggleTrashItem(tp("Archive")); // inside Old: ignored
    bin.toggleTrashItem(ts("s2"));
    bin.deleteSelectedTrashItems();
    const AppData& data = h.library();
    EXPECT_EQ(outline(data.trashedFolders, data.trashedPrompts), "Zed, Ant, Old/[Archive]");
    ASSERT_EQ(data.trashedSnippets.size(), 1);
    EXPECT_EQ(data.trashedSnippets[0].snippet.id, idOf("s1"));
    EXPECT_TRUE(bin.trashMultiSelection().isEmpty());
}

TEST_F(BinControllerTest, SingleEntryActionsLeaveTheRestOfTheSelection)
{
    bin.selectTrashItem(tf("Attic"));
    bin.toggleTrashItem(tp("Zed"));
    bin.restoreTrashedList(idOf("Zed"));
    EXPECT_EQ(bin.trashMultiSelection(), TrashSelectionSet{tf("Attic")});
    EXPECT_EQ(h.library().loosePrompts.last().title, "Zed");
    bin.deleteTrashedFolder(idOf("Old"));
    bin.restoreTrashedFolder(idOf("Attic"));
    EXPECT_EQ(outline(h.library()), "Inbox, Zed, Work/[Plans], Attic/[]");
    EXPECT_TRUE(h.library().trashedFolders.isEmpty());
    bin.deleteTrashedSnippet(idOf("s1"));
    bin.restoreSnippetFromBin(idOf("s2"));
    EXPECT_TRUE(h.library().trashedSnippets.isEmpty());
    EXPECT_EQ(h.library().loosePrompts.last().title, "Deleted list");
}

TEST_F(BinControllerTest, RestoringWhatIsNoLongerInTheBinMakesNoSecondCopy)
{
    // A row built before the entry left the Bin still offers Restore.
    bin.restoreTrashedFolder(idOf("Attic"));
    bin.restoreTrashedFolder(idOf("Attic"));
    bin.restoreTrashedList(idOf("Ant"));
    bin.restoreTrashedList(idOf("Ant"));
    bin.restoreSnippetFromBin(idOf("s1"));
    bin.restoreSnippetFromBin(idOf("s1"));
    const AppData& data = h.library();
    EXPECT_EQ(outline(data), "Inbox, Ant, Work/[Plans], Attic/[]");
    EXPECT_EQ(snippetNames(data.loosePrompts[0]), (QStringList{"a", "s1", "b"}));
}

TEST_F(BinControllerTest, EntriesSharingASnippetIdLeaveTogether)
{
    AppData data = binLibrary();
    data.trashedSnippets.append(trashed("s1", "Inbox", 0, t0.addSecs(20)));
    h.store().commit(data);
    bin.restoreSnippetFromBin(idOf("s1"));
    EXPECT_EQ(h.library().trashedSnippets.size(), 1);
    EXPECT_EQ(snippetNames(h.library().loosePrompts[0]), (QStringList{"a", "s1", "b"}));
}

TEST_F(BinControllerTest, EmptyBinClearsEverythingAndTheSelection)
{
    EXPECT_TRUE(bin.hasTrashedItems());
    bin.selectTrashItem(tp("Ant"));
    bin.emptyBin();
    EXPECT_FALSE(bin.hasTrashedItems());
    EXPECT_TRUE(bin.trashMultiSelection().isEmpty());
    bin.extendTrashSelection(tp("Ant"));
    EXPECT_EQ(bin.trashMultiSelection(), TrashSelectionSet{tp("Ant")});
    EXPECT_EQ(bin.selectedTopLevelTrashCount(), 0);
}

// The Bin's views redo their rows when what the Bin holds may have changed,
// whatever kind of change did it, and not for a change elsewhere.
TEST_F(BinControllerTest, OnlyChangesThatReachTheBinAreNewsToIt)
{
    int contentChanges = 0;
    QObject::connect(&bin, &BinController::stateChanged, [&](BinController::Parts parts) {
        contentChanges += parts.testFlag(BinController::Part::content) ? 1 : 0;
    });
    const struct {
        const char* what;
        std::function<void(AppData&)> edit;
        LibraryChange change;
        bool reachesBin;
    } cases[] = {
        {"a list renamed", [](AppData& d) { d.loosePrompts[0].title = QStringLiteral("Renamed"); },
         LibraryChange::listsChanged({idOf("Inbox")}), false},
        {"a folder added", [](AppData& d) { d.folders.append(folder("New")); },
         LibraryChange::folderTreeChanged({idOf("New")}), false},
        {"the whole library replaced, the Bin kept",
         [](AppData& d) { d.loosePrompts.append(list("Other")); }, LibraryChange::replacedWhole(),
         false},
        {"a snippet deleted",
         [](AppData& d) {
             d.trashedSnippets.append(trashed("a", "Inbox", 0, t0.addSecs(20)));
             d.loosePrompts[0].snippets.removeFirst();
         },
         LibraryChange::snippetsMoved({idOf("a")}, {idOf("Inbox")}), true},
        {"a trashed list renamed by a whole replacement",
         [](AppData& d) { d.trashedPrompts[0].title = QStringLiteral("Zebra"); },
         LibraryChange::replacedWhole(), true},
        {"a trashed folder emptied", [](AppData& d) { d.trashedFolders[0].prompts.clear(); },
         LibraryChange::folderTreeChanged({idOf("Old")}), true},
    };
    for (const auto& c : cases) {
        contentChanges = 0;
        AppData next = h.store().value();
        c.edit(next);
        h.store().commit(next, c.change);
        EXPECT_EQ(contentChanges, c.reachesBin ? 1 : 0) << c.what;
    }
}

namespace {

// Selects every entry of the Bin, as a Shift-click from the first row to the
// last does, and restores them.
void restoreWholeBin(BinController& bin)
{
    const QList<TrashSelection> rows = bin.visibleTrashEntries();
    bin.selectTrashItem(rows.first());
    bin.extendTrashSelection(rows.last());
    bin.restoreSelectedTrashItems();
}

} // namespace

// Snippets restored together go back newest deletion first, as the Bin lists
// them, each to the place it left: snippets deleted one after another from a
// list come back in their old order, and those whose list is gone come back
// in lists made in that order.
TEST(BinRestoreTest, SnippetsRestoredTogetherComeBackInTheirOldOrder)
{
    // Inbox was [a, b, c, d, e]: b left it at 1, then d at 2, then a at 0.
    AppData data;
    data.loosePrompts = {list("Inbox", {snippet("c"), snippet("e")})};
    data.trashedSnippets = {
        trashed("d", "Inbox", 2, t0.addSecs(2)), trashed("b", "Inbox", 1, t0.addSecs(1)),
        trashed("x", "Gone", 0, t0.addSecs(3)), trashed("a", "Inbox", 0, t0.addSecs(4)),
        trashed("y", "Gone too", 0, t0.addSecs(5))};
    ControllerHarness h(data);
    restoreWholeBin(h.bin());

    const auto names = [](const Prompt& list) {
        QStringList out;
        for (const Snippet& s : list.snippets) {
            for (const char* name : {"a", "b", "c", "d", "e", "x", "y"}) {
                if (s.id == idOf(name))
                    out << name;
            }
        }
        return list.title + ": " + out.join(QLatin1Char(' '));
    };
    QStringList lists;
    for (const Prompt& list : h.library().loosePrompts)
        lists << names(list);
    EXPECT_EQ(lists, (QStringList{"Inbox: a b c d e", "Gone too: y", "Gone: x"}));
    EXPECT_TRUE(h.library().trashedSnippets.isEmpty());
}

// Restoring the whole Bin costs each entry the same, however many there are:
// taking the entries out, putting each back into its list or a list made for
// it, and the change that names them all.
TEST(BinRestoreTest, RestoringTheWholeBinGrowsLinearly)
{
    QTemporaryDir dir;
    int runs = 0;
    MemoryPreferences preferences;
    const FixedClock clock(t0.addDays(30));
    EXPECT_TRUE(growth::growsLinearly(
        [&](int entries) {
            AppData data;
            data.loosePrompts = {list("Inbox", {snippet("c"), snippet("e")})};
            for (int i = 0; i < entries; ++i) {
                // One in five goes back to Inbox, the others to lists made for them.
                TrashedSnippet entry = trashed(QStringLiteral("s%1").arg(i),
                                               i % 5 ? QStringLiteral("Gone %1").arg(i) : "Inbox",
                                               (i * 7919) % (entries + 3), t0.addSecs(i));
                data.trashedSnippets.append(entry);
            }
            return [&, data] {
                LibraryStore store(data,
                                   dir.filePath(QStringLiteral("data-%1.json").arg(++runs)));
                BinController bin(store, preferences, clock);
                restoreWholeBin(bin);
                store.waitForSaves();
            };
        },
        8192));
}
