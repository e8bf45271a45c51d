// The sidebar's actions over a real library store: selection, rename,
// create, Move to Bin and drops of tree rows.
#include "ControllerHarness.h"

#include "library/LibraryTree.h"
#include "sidebar/SidebarDragText.h"
#include "sidebar/SnippetDragPayload.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace fixture;

namespace {

// Inbox, Work/[Plans, Notes, Old/[Archive]], Home/[Chores]
AppData workLibrary()
{
    AppData data;
    data.folders = {
        folder("Work", {list("Plans"), list("Notes")}, {folder("Old", {list("Archive")})}),
        folder("Home", {list("Chores")})};
    data.loosePrompts = {list("Inbox")};
    return data;
}

// Builds the text a drag of these items carries: one piece per item, joined by semicolons, which
// is the form the drop handlers below take apart.
QString text(std::initializer_list<SidebarSelection> items)
{
    QStringList pieces;
    for (const SidebarSelection& item : items)
        pieces.append(SidebarDragText::itemText(item));
    return pieces.join(u';');
}

} // namespace

class SidebarControllerTest : public ::testing::Test {
protected:
    // The references below are bound to this harness, so it has to be declared first. Each test
    // gets a new fixture object and with it an untouched library.
    ControllerHarness h{workLibrary()};
    SidebarController& sidebar = h.controller();
    NavigationState& navigation = h.navigation();
};

TEST_F(SidebarControllerTest, ListSelectionKeepsTheSingleSelectionInStep)
{
    sidebar.applyListSelection({L("Inbox")});
    EXPECT_EQ(navigation.selection(), L("Inbox"));
    // The item that is new in the set becomes the single selection. When that item is taken out
    // again, the selection falls back to one that is still in the set.
    sidebar.applyListSelection({L("Inbox"), L("Plans")}); // Ctrl-click adds
    EXPECT_EQ(navigation.selection(), L("Plans"));
    sidebar.applyListSelection({L("Inbox")}); // Ctrl-click removes it again
    EXPECT_EQ(navigation.selection(), L("Inbox"));
    sidebar.applyListSelection({L("Inbox"), F("Work")});
    // Work became the single selection when it was added, and it is still in the set, so dropping
    // Inbox must not move it.
    sidebar.applyListSelection({F("Work")}); // the selection was not removed from view
    EXPECT_EQ(navigation.selection(), F("Work"));
    sidebar.applyListSelection({});
    EXPECT_EQ(navigation.selection(), std::nullopt);
    // Two items arrive together, and the test leaves open which one becomes the single selection.
    // Once Notes is gone, it has to be Chores either way.
    sidebar.applyListSelection({L("Chores"), L("Notes")});
    sidebar.applyListSelection({L("Chores")});
    EXPECT_EQ(navigation.selection(), L("Chores"));
}

TEST_F(SidebarControllerTest, ChangesFromTheMainWindowFlowBackOnlyIntoASingleSelection)
{
    sidebar.handleAppear();
    sidebar.select(L("Inbox"));
    navigation.setSelection(L("Plans"));
    EXPECT_EQ(sidebar.multiSelection(), SidebarSelectionSet{L("Plans")});
    // Clearing the window's selection does not flow back: Plans stays selected in the sidebar.
    navigation.setSelection(std::nullopt);
    EXPECT_EQ(sidebar.multiSelection(), SidebarSelectionSet{L("Plans")});

    sidebar.applyListSelection({L("Inbox"), L("Plans"), F("Home")});
    // With three rows selected, a change from outside leaves them alone, so the user's multiple
    // selection is not lost. The navigation state still remembers Chores as its last selection.
    navigation.setSelection(L("Chores"));
    EXPECT_EQ(sidebar.multiSelection().size(), 3);
    EXPECT_EQ(navigation.lastSelection(), L("Chores"));
}

TEST_F(SidebarControllerTest, FirstAppearanceSelectsTheLastListOneTurnLater)
{
    // Setting and then clearing leaves nothing selected while Chores stays on record as the last
    // selection, which is what the first appearance goes by.
    navigation.setSelection(L("Chores"));
    navigation.setSelection(std::nullopt);
    sidebar.handleAppear();
    EXPECT_TRUE(sidebar.multiSelection().isEmpty());
    // The selection is made from the event loop, not inside handleAppear(), so it shows up only
    // after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebar.multiSelection(), SidebarSelectionSet{L("Chores")});
    EXPECT_EQ(navigation.selection(), L("Chores"));
}

TEST_F(SidebarControllerTest, ExpansionIsFrozenWhileSearching)
{
    sidebar.setExpanded(idOf("Work"), true);
    navigation.setSearchText("plan");
    // Home was never opened, but a search reports every folder asked about here as expanded, so
    // that matches inside it can be seen.
    EXPECT_TRUE(sidebar.isExpanded(idOf("Home")));
    // Both calls are dropped while the search text is set. Otherwise closing Work or toggling Home
    // would show in the stored set once the search is cleared.
    sidebar.setExpanded(idOf("Work"), false);
    sidebar.toggleFolderExpansion(idOf("Home"));
    navigation.setSearchText("");
    EXPECT_EQ(navigation.expandedFolders(), QSet<QUuid>{idOf("Work")});
    // With the search gone, the same call takes effect again and closes Work.
    sidebar.toggleFolderExpansion(idOf("Work"));
    EXPECT_TRUE(navigation.expandedFolders().isEmpty());
}

TEST_F(SidebarControllerTest, RenameTrimsKeepsOldNameWhenBlankAndSwitchingCommitsFirst)
{
    // Collects each start and end of a rename in order, to be compared as one sequence at the end
    // of the test.
    QList<bool> renaming;
    QObject::connect(&sidebar, &SidebarController::renamingChanged,
                     [&](bool on) { renaming.append(on); });

    sidebar.select(L("Plans"));
    // The answer tells whether the key was used: true when it opens the rename field, false when a
    // field is already open and should get the key itself.
    EXPECT_TRUE(sidebar.handleReturnKey());
    EXPECT_EQ(sidebar.editingText(), "Plans");
    EXPECT_FALSE(sidebar.handleReturnKey()); // the field has it
    // Only spaces are left after trimming, so Plans keeps its name. The rename still ends.
    sidebar.setEditingText("   ");
    sidebar.commitRename();
    EXPECT_EQ(outline(h.library()), outline(workLibrary()));
    EXPECT_FALSE(sidebar.isRenaming());

    sidebar.beginRename(F("Old"));
    sidebar.setEditingText("  Older \n");
    // Starting another rename closes the open one first, which stores "Older" without its
    // surrounding spaces and line break.
    sidebar.beginRename(L("Inbox")); // stores Old's name first
    sidebar.setEditingText("Incoming");
    sidebar.commitRename();
    EXPECT_EQ(outline(h.library()),
              "Incoming, Work/[Plans, Notes, Older/[Archive]], Home/[Chores]");
    // Three renames, of Plans, Old and Inbox, give three pairs. The switch from Old to Inbox
    // reports false before true, so a listener sees the first field close before the second opens.
    EXPECT_EQ(renaming, (QList<bool>{true, false, true, false, true, false}));
}

TEST_F(SidebarControllerTest, ANameOfSeveralLinesIsStoredOnOne)
{
    // A run of line breaks becomes one space, so "\r\n\r\n" gives a single one, while the two
    // spaces typed in "from  a" are kept. The paragraph separator at the end counts as a break and
    // is trimmed. Breaks alone leave nothing, so the old name stays.
    const std::pair<QString, QString> cases[] = {
        {"Two\nlines", "Two lines"},
        {"  Pasted\r\n\r\nfrom  a page \u2029", "Pasted from  a page"},
        {"\n\n", "Chores"},
    };
    for (const auto& [typed, stored] : cases) {
        sidebar.beginRename(L("Chores"));
        sidebar.setEditingText(typed);
        sidebar.commitRename();
        EXPECT_EQ(h.library().folders[1].prompts[0].title, stored) << typed.toStdString();
        AppData back = h.library();
        // Puts the name back so that each case starts from Chores; the last case relies on it,
        // because it expects the old name to survive.
        LibraryTree::renamePrompt(back, idOf("Chores"), QStringLiteral("Chores"));
        h.store().commit(back);
    }
}

TEST_F(SidebarControllerTest, CancelAndVanishedItemsChangeNothing)
{
    const int commits = h.commitCount();
    sidebar.beginRename(L("Chores"));
    sidebar.setEditingText("Jobs");
    sidebar.cancelRename();
    EXPECT_FALSE(sidebar.isRenaming());

    // No such list is in the library, so the field opens with an empty text and committing it
    // stores nothing.
    sidebar.beginRename(L("Gone"));
    EXPECT_EQ(sidebar.editingText(), "");
    sidebar.setEditingText("Ghost");
    sidebar.commitRename();

    sidebar.beginRename(L("Notes"));
    AppData without = h.library();
    // Notes is the last list in Work, so this removes the one being renamed. The later commit must
    // not bring it back.
    without.folders[0].prompts.removeLast(); // deleted elsewhere while the field is open
    h.store().commit(without);
    sidebar.setEditingText("Revived");
    sidebar.commitRename();
    EXPECT_EQ(outline(h.library()), "Inbox, Work/[Plans, Old/[Archive]], Home/[Chores]");
    // The one extra commit is the test's own removal of Notes. The cancelled rename and the two
    // for missing lists add none.
    EXPECT_EQ(h.commitCount(), commits + 1);
}

TEST_F(SidebarControllerTest, NewListGoesIntoTheSelectedListsFolder)
{
    sidebar.select(L("Archive"));
    sidebar.newListHere();
    const AppData& data = h.library();
    // Archive lies in Old, the first subfolder of Work, so the new list is appended there and not
    // at the top level.
    const Prompt& created = data.folders[0].subfolders[0].prompts.last();
    EXPECT_EQ(created.title, "New Prompt");
    // The harness clock is fixed, so the creation time can be compared exactly.
    EXPECT_EQ(created.createdAt, h.now());
    EXPECT_TRUE(created.snippets.isEmpty());
    // Old was closed before. It has to open, or the new list would have no visible row for its
    // rename field.
    EXPECT_TRUE(navigation.expandedFolders().contains(idOf("Old")));
    EXPECT_EQ(navigation.selection(), SidebarSelection::prompt(created.id));
    EXPECT_EQ(sidebar.editingSelection(), SidebarSelection::prompt(created.id));
    EXPECT_EQ(sidebar.editingText(), "New Prompt");
}

TEST_F(SidebarControllerTest, NewItemsWithoutATargetFolderGoToTheTopLevel)
{
    sidebar.newListHere();
    EXPECT_EQ(h.library().loosePrompts.last().title, "New Prompt");
    // Ends the rename that newListHere() began, keeping the default title, before the next item is
    // made.
    sidebar.commitRename();
    sidebar.select(L("Inbox"));
    // Inbox is a loose list and so names no folder to put the new one in; it goes to the top
    // level. Only the new folder is then expanded, as there is no parent to open.
    sidebar.newFolderHere();
    const Folder& created = h.library().folders.last();
    EXPECT_EQ(created.name, "New Folder");
    EXPECT_EQ(sidebar.editingSelection(), SidebarSelection::folder(created.id));
    EXPECT_EQ(navigation.expandedFolders(), QSet<QUuid>{created.id});
}

TEST_F(SidebarControllerTest, NewFolderInsideASelectedFolderExpandsBoth)
{
    sidebar.select(F("Home"));
    sidebar.newFolderHere();
    const Folder& created = h.library().folders[1].subfolders.last();
    // Home opens to show the new row, and the new folder itself is open from the start.
    EXPECT_EQ(navigation.expandedFolders(), (QSet<QUuid>{idOf("Home"), created.id}));
    sidebar.setEditingText("Garden");
    sidebar.commitRename();
    EXPECT_EQ(outline(h.library()),
              "Inbox, Work/[Plans, Notes, Old/[Archive]], Home/[Chores, Garden/[]]");
}

// A new item is made where the user asked, whatever the tree shows: inside
// a closed folder or under a search its name leaves out. Its row is shown, so
// that the rename field has a row to open in.
TEST_F(SidebarControllerTest, ANewItemsRowIsShownWhereverItWasMade)
{
    // The search is set before the item is made and compared with searchAfter while the rename is
    // still open. The outline is compared after the item has been renamed to "Named".
    struct Case {
        const char* name;
        QString search;
        std::function<void(SidebarController&)> make;
        QString searchAfter;
        std::string outlineAfter;
    };
    const Case cases[] = {
        {"New List beside a list the search found", "plan",
         [](SidebarController& s) {
             s.select(L("Plans"));
             s.newListHere();
         },
         "", "Inbox, Work/[Plans, Notes, Named, Old/[Archive]], Home/[Chores]"},
        {"a folder's New List while searching", "arch",
         [](SidebarController& s) { s.addPrompt(idOf("Old")); }, "",
         "Inbox, Work/[Plans, Notes, Old/[Archive, Named]], Home/[Chores]"},
        {"New Folder while searching", "arch",
         [](SidebarController& s) {
             s.select(L("Archive"));
             s.newFolderHere();
         },
         "", "Inbox, Work/[Plans, Notes, Old/[Archive, Named/[]]], Home/[Chores]"},
        {"a search the new name matches stays", "new",
         [](SidebarController& s) { s.addPrompt(idOf("Home")); }, "new",
         "Inbox, Work/[Plans, Notes, Old/[Archive]], Home/[Chores, Named]"},
        {"New List in a folder inside a closed one", "",
         [](SidebarController& s) { s.addPrompt(idOf("Old")); }, "",
         "Inbox, Work/[Plans, Notes, Old/[Archive, Named]], Home/[Chores]"},
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps searches, open folders and created items from leaking
        // into the next one.
        ControllerHarness harness{workLibrary()};
        SidebarController& controller = harness.controller();
        harness.navigation().setSearchText(c.search);
        c.make(controller);
        // This has to stop the test on failure, because editingSelection() is dereferenced below
        // and holds a value only during a rename.
        ASSERT_TRUE(controller.isRenaming()) << c.name;
        EXPECT_EQ(harness.navigation().searchText(), c.searchAfter) << c.name;
        // At this point the item still has its default name. "New Prompt" matches the search
        // "new", so that search may stay, whereas "plan" and "arch" would hide the row and are
        // cleared.
        EXPECT_TRUE(controller.visibleRowOrder().contains(*controller.editingSelection()))
            << c.name;
        controller.setEditingText("Named");
        controller.commitRename();
        EXPECT_EQ(outline(harness.library()), c.outlineAfter) << c.name;
    }
}

TEST_F(SidebarControllerTest, MoveToBinMovesTopMostItemsInOneCommit)
{
    sidebar.applyListSelection({F("Old"), L("Archive"), L("Inbox")});
    // The label counts all selected items: Old, Archive and Inbox make 1 folder and 2 lists,
    // although Archive lies inside Old.
    EXPECT_EQ(sidebar.moveToBinLabel(L("Inbox")), "Move 1 folder, 2 lists to Bin");
    // Chores is not part of the selection, so its command speaks of that row alone.
    EXPECT_EQ(sidebar.moveToBinLabel(L("Chores")), "Move to Bin");
    const int commits = h.commitCount();
    // Inbox is in the selection, so the whole selection goes. Archive travels inside Old and does
    // not become an entry of its own, which would list it twice in the Bin.
    sidebar.moveItemToBin(L("Inbox"));
    EXPECT_EQ(h.commitCount(), commits + 1);
    const AppData& data = h.library();
    EXPECT_EQ(outline(data), "Work/[Plans, Notes], Home/[Chores]");
    EXPECT_EQ(outline(data.trashedFolders, data.trashedPrompts), "Inbox, Old/[Archive]");
    EXPECT_TRUE(sidebar.multiSelection().isEmpty());
    EXPECT_EQ(navigation.selection(), std::nullopt);
}

TEST_F(SidebarControllerTest, RowCommandOutsideTheSelectionMovesThatRowOnly)
{
    sidebar.applyListSelection({L("Plans"), L("Notes")});
    // Chores is outside the selection of Plans and Notes, so those two stay in Work.
    sidebar.moveItemToBin(L("Chores"));
    EXPECT_EQ(outline(h.library()), "Inbox, Work/[Plans, Notes, Old/[Archive]], Home/[]");
    EXPECT_EQ(h.library().trashedPrompts.size(), 1);
}

TEST_F(SidebarControllerTest, BackgroundDeleteUsesTheSelection)
{
    EXPECT_EQ(sidebar.backgroundDeleteLabel(), "Move to Bin");
    // Nothing is selected yet, so this changes nothing.
    sidebar.backgroundDelete();
    EXPECT_EQ(outline(h.library()), outline(workLibrary()));
    // The selection is set on the navigation state only, not through the sidebar, and the
    // background command still acts on it.
    navigation.setSelection(F("Home"));
    sidebar.backgroundDelete();
    EXPECT_EQ(h.library().trashedFolders.size(), 1);
}

TEST_F(SidebarControllerTest, RootDropMovesListsAndFoldersToTheTopLevel)
{
    sidebar.handleAppear();
    // Pieces that name no item, here "junk" and the empty one after the last semicolon, are
    // skipped and do not spoil the rest of the drop.
    EXPECT_TRUE(sidebar.handleRootDrop(text({L("Plans"), F("Old")}) + ";junk;"));
    // Dropped items go to the end of their group: Plans after Inbox among the loose lists, Old
    // after Home among the folders. Old keeps its contents.
    EXPECT_EQ(outline(h.library()), "Inbox, Plans, Work/[Notes], Home/[Chores], Old/[Archive]");
    // Of the two dropped items, the list becomes the selection, not the folder.
    EXPECT_EQ(navigation.selection(), L("Plans"));
    EXPECT_EQ(sidebar.multiSelection(), SidebarSelectionSet{L("Plans")});

    // A loose list stays where it is but is selected; a top-level folder goes last.
    EXPECT_TRUE(sidebar.handleRootDrop(text({L("Inbox"), F("Work")})));
    EXPECT_EQ(outline(h.library()), "Inbox, Plans, Home/[Chores], Old/[Archive], Work/[Notes]");
    EXPECT_EQ(navigation.selection(), L("Inbox"));

    // A list that is no longer in the library still counts as a handled drop, while a missing
    // folder together with an unreadable piece does not.
    EXPECT_TRUE(sidebar.handleRootDrop(text({L("Gone")})));
    EXPECT_FALSE(sidebar.handleRootDrop(text({F("Gone")}) + ";Prompt:x"));
}

TEST_F(SidebarControllerTest, RootDropIsIgnoredWhileARowIsTheTarget)
{
    sidebar.setDropTarget(F("Home"), true);
    sidebar.setDropTarget(F("Work"), true);
    // The exit from Home arrives after the entry into Work. Only the current target can be
    // cleared, so this call has no effect; otherwise Work would lose its highlight and the root
    // would take the drop.
    sidebar.setDropTarget(F("Home"), false); // late exit from the previous row
    EXPECT_EQ(sidebar.dropTarget(), F("Work"));
    // rootDrop() refuses while a row is the target, so one drop is not handled both by the row and
    // by the area behind it. Once the target is cleared, the same text is accepted.
    EXPECT_FALSE(sidebar.rootDrop(text({L("Plans")})));
    EXPECT_EQ(outline(h.library()), outline(workLibrary()));
    sidebar.setDropTarget(F("Work"), false);
    EXPECT_TRUE(sidebar.rootDrop(text({L("Plans")})));
}

TEST_F(SidebarControllerTest, FolderDrops)
{
    // The answer says whether the drop was accepted, which is not the same as whether the library
    // changed: a list dropped on the folder already holding it answers true and leaves the outline
    // as it was.
    struct Case {
        const char* name;
        QString dropped;
        QString onto;
        bool answer;
        std::string outline;
    };
    // A folder cannot go into itself or anything below it, as that would cut it off from the tree,
    // so those drops answer false. If the target folder no longer exists, the items land at the
    // top level instead of being lost.
    const Case cases[] = {
        {"folder into itself", text({F("Work")}), "Work", false, outline(workLibrary())},
        {"folder into its subfolder", text({F("Work")}), "Old", false, outline(workLibrary())},
        {"list already there", text({L("Plans")}), "Work", true, outline(workLibrary())},
        {"list into a folder", text({L("Inbox")}), "Old", true,
         "Work/[Plans, Notes, Old/[Archive, Inbox]], Home/[Chores]"},
        {"folder into a folder", text({F("Old")}), "Home", true,
         "Inbox, Work/[Plans, Notes], Home/[Chores, Old/[Archive]]"},
        {"folder into the folder holding it", text({F("Old")}), "Work", true,
         outline(workLibrary())},
        {"into a folder that is gone", text({L("Plans"), F("Old")}), "Gone", true,
         "Inbox, Plans, Work/[Notes], Home/[Chores], Old/[Archive]"},
    };
    for (const Case& c : cases) {
        ControllerHarness fresh{workLibrary()};
        SidebarController& s = fresh.controller();
        EXPECT_EQ(s.handleFolderDrop(c.dropped, idOf(c.onto)), c.answer) << c.name;
        EXPECT_EQ(outline(fresh.library()), c.outline) << c.name;
    }
}

TEST_F(SidebarControllerTest, ListDroppedOnAFolderOpensItAndBecomesTheSelection)
{
    sidebar.handleFolderDrop(text({L("Plans")}), idOf("Work"));
    // Work opens so that the row of the newly selected list can be seen.
    EXPECT_EQ(navigation.expandedFolders(), QSet<QUuid>{idOf("Work")});
    EXPECT_EQ(navigation.selection(), L("Plans"));
}

TEST_F(SidebarControllerTest, SnippetCardsDroppedOnAListGoToTheMainWindowsMove)
{
    const SnippetDragPayload payload{idOf("Plans"), idOf("s")};
    // No move handler has been set yet, so the drop is refused.
    EXPECT_FALSE(sidebar.dropSnippetOnPrompt(payload, idOf("Plans")));
    QList<QUuid> moved;
    // All three arguments have the same type, so a wrong order would still compile: the snippet
    // first, then the list it leaves, then the list it enters.
    sidebar.setOnMoveSnippetToPrompt([&](const QUuid& snippet, const QUuid& from, const QUuid& to) {
        moved = {snippet, from, to};
    });
    EXPECT_TRUE(sidebar.dropSnippetOnPrompt(payload, idOf("Plans")));
    // Source and target are the same list here, and the move is passed on all the same; the
    // sidebar does not filter it out.
    EXPECT_EQ(moved, (QList<QUuid>{idOf("s"), idOf("Plans"), idOf("Plans")}));
}

TEST_F(SidebarControllerTest, OrderSettingsAreSharedThroughThePreferences)
{
    sidebar.setFolderPosition(TreeFolderPosition::foldersOnTop);
    sidebar.setSortOrder(TreeSortOrder::descending);
    EXPECT_EQ(h.preferences().string("treeFolderPosition"), "foldersOnTop");
    // Descending puts Work before Home, and foldersOnTop moves Inbox behind both. No folder is
    // open, so no children appear.
    EXPECT_EQ(sidebar.visibleRowOrder(),
              (QList<SidebarSelection>{F("Work"), F("Home"), L("Inbox")}));
}

// The tree and the Bin popover redraw what stateChanged() names: typing in or
// adding a snippet names nothing of theirs, a selection click no rows.
TEST(SidebarStateChangeTest, EachChangeNamesOnlyWhatItChanged)
{
    using Part = SidebarController::Part;
    using Bin = BinController::Part;
    using Parts = SidebarController::Parts;
    using BinParts = BinController::Parts;
    struct Case {
        const char* change;
        std::function<void(ControllerHarness&)> make;
        Parts sidebar;
        // Unset where the Bin may or may not look again.
        std::optional<BinParts> bin;
    };
    // Wraps an edit of the library as a step. What the edit returns goes to the store along with
    // it and describes the change.
    const auto commit = [](auto edit) {
        return [edit](ControllerHarness& h) { h.store().edit(edit); };
    };
    // A search names the expansion as well as the rows because folders count as open while
    // searching. Moving a snippet to the Bin leaves the tree's rows alone and is news only to the
    // Bin.
    const Case cases[] = {
        {"a keystroke in a snippet",
         commit([](AppData& l) {
             return LibraryTree::changeSnippet(l, idOf("hello"),
                                               [](Snippet& s) { s.content = QStringLiteral("!"); });
         }),
         {},
         BinParts()},
        {"a new snippet",
         commit([](AppData& l) {
             return LibraryTree::insertSnippet(l, snippet("new"), idOf("Inbox"), std::nullopt);
         }),
         {},
         std::nullopt},
        {"a snippet moved to the Bin",
         commit([](AppData& l) {
             LibraryTree::moveSnippetToBin(l, idOf("hello"), idOf("Inbox"), t0);
             return LibraryChange::snippetsMoved({idOf("hello")}, {idOf("Inbox")});
         }),
         {},
         Bin::content},
        {"a list renamed",
         commit([](AppData& l) { return LibraryTree::renamePrompt(l, idOf("Inbox"), "Mail"); }),
         Part::rows, std::nullopt},
        {"a selection click", [](ControllerHarness& h) { h.controller().select(L("Plans")); },
         Part::selection, BinParts()},
        {"a search", [](ControllerHarness& h) { h.navigation().setSearchText("pl"); },
         Part::rows | Part::expansion, BinParts()},
        {"a folder opened",
         [](ControllerHarness& h) { h.controller().setExpanded(idOf("Work"), true); },
         Part::expansion, BinParts()},
        {"a click in the Bin",
         [](ControllerHarness& h) { h.bin().selectTrashItem(tp("Binned")); },
         {},
         Bin::selection},
    };
    for (const Case& c : cases) {
        AppData library = workLibrary();
        // The steps look up "hello" and "Binned" by name, so both have to be in the library before
        // the harness is built.
        library.loosePrompts[0].snippets = {snippet("hello")};
        library.trashedPrompts = {list("Binned")};
        ControllerHarness h(library);
        Parts sidebar;
        BinParts bin;
        // One step may send several signals, so their parts are gathered with OR. A step that
        // sends none leaves the flags empty, which is what the cases with empty parts expect.
        QObject::connect(&h.controller(), &SidebarController::stateChanged,
                         [&](Parts parts) { sidebar |= parts; });
        QObject::connect(&h.bin(), &BinController::stateChanged,
                         [&](BinParts parts) { bin |= parts; });
        c.make(h);
        EXPECT_EQ(sidebar, c.sidebar) << c.change;
        if (c.bin) {
            EXPECT_EQ(bin, *c.bin) << c.change;
        }
    }
}
