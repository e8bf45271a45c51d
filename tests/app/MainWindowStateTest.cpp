// The main window's selection rules and the library edits of the detail pane,
// driven on a small library held by a real LibraryStore in a temporary folder.
#include "app/MainWindowState.h"
#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "support/FixedClock.h"
#include "support/LibraryFixtures.h"
#include "support/MemoryPreferences.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using fixtures::folder;
using fixtures::list;
using fixtures::snippet;

// The texts of a list's snippets in stored order, so that one comparison checks how many there
// are, which they are and where each stands.
QStringList contents(const Prompt& p)
{
    QStringList out;
    for (const Snippet& s : p.snippets)
        out << s.content.toString();
    return out;
}

// Runs a MainWindowState on a real store, with preferences in memory and a clock that stands
// still. Tests act through the state, or edit the store directly to play a change that comes from
// elsewhere, and then read the outcome from the store's value.
class MainWindowStateTest : public ::testing::Test {
protected:
    // Called by a test once its library is built, since store and state are null until then. The
    // preferences belong to the fixture and outlive a second call, so a test can set the stored
    // selection before starting, or start again with what an earlier run left there.
    void start(AppData library)
    {
        store = std::make_unique<LibraryStore>(library, dir.filePath(QStringLiteral("data.json")));
        state = std::make_unique<MainWindowState>(*store, prefs, clock);
    }
    const AppData& value() const { return store->value(); }
    // Looks through the loose lists first and then the folders, and the first list with the title
    // wins, so titles in a test's library need to differ. The result refers into the store's
    // current library; fetch it again after an edit instead of keeping it. An unknown title gives
    // an empty list, which makes a comparison of contents fail without a null to follow.
    const Prompt& listNamed(const QString& title) const
    {
        static const Prompt none;
        for (const Prompt& p : value().loosePrompts)
            if (p.title == title)
                return p;
        // Held in a std::function because the lambda calls itself by name, which it couldn't do
        // through an auto variable. At each level a folder's own lists are tried before its
        // subfolders, and null means that nothing below matched.
        std::function<const Prompt*(const QList<Folder>&)> walk =
            [&](const QList<Folder>& folders) -> const Prompt* {
            for (const Folder& f : folders) {
                for (const Prompt& p : f.prompts)
                    if (p.title == title)
                        return &p;
                if (const Prompt* p = walk(f.subfolders))
                    return p;
            }
            return nullptr;
        };
        const Prompt* p = walk(value().folders);
        return p ? *p : none;
    }

    QTemporaryDir dir;
    MemoryPreferences prefs;
    // Time doesn't pass here, so a deletion date can be compared exactly with clock.now().
    FixedClock clock{QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<LibraryStore> store;
    // Declared after the store, the preferences and the clock it is built on, so it is destroyed
    // before them.
    std::unique_ptr<MainWindowState> state;
};

} // namespace

TEST_F(MainWindowStateTest, FirstLaunchSelectsANestedListAndExpandsItsFolders)
{
    // The only list lies two folders deep, in Parent and then Child, and no selection is stored.
    // The state therefore has to search the subfolders to find a list at all.
    AppData library;
    Prompt inner = list(QStringLiteral("Inner"));
    Folder child = folder(QStringLiteral("Child"), {inner});
    Folder parent = folder(QStringLiteral("Parent"), {}, {child});
    library.folders = {parent};
    start(library);
    state->handleAppear();
    ASSERT_TRUE(state->navigation().selection().has_value());
    EXPECT_EQ(state->navigation().selection()->id, inner.id);
    // Both folders on the way down must be open, as a closed Parent would hide Child and the
    // selected list with it.
    EXPECT_EQ(state->navigation().expandedFolders(), (QSet<QUuid>{parent.id, child.id}));
    // Compared as a QUuid, which reads the text with or without braces, so the check doesn't
    // depend on how the key is written.
    EXPECT_EQ(QUuid(prefs.string(MainWindowState::lastSelectedListKey)), inner.id);
}

TEST_F(MainWindowStateTest, FirstListFollowsTheTreeOrderSettings)
{
    // The stored order, zeta before Alpha, differs from the order by name, so a result that
    // ignored the sorting would show. Aardvark comes first by name among the lists, but it sits in
    // a folder and wins only when folders are placed on top.
    Prompt zeta = list(QStringLiteral("zeta"));
    Prompt alpha = list(QStringLiteral("Alpha"));
    Prompt alphaTwin = list(QStringLiteral("alpha"));
    Prompt inFolder = list(QStringLiteral("Aardvark"));
    Folder f = folder(QStringLiteral("A folder"), {inFolder});
    struct Case {
        TreeOrder order;
        QUuid expected;
    };
    const Case cases[] = {
        {{TreeSortBy::name, TreeSortOrder::ascending, TreeFolderPosition::foldersOnBottom},
         alpha.id},
        {{TreeSortBy::name, TreeSortOrder::descending, TreeFolderPosition::foldersOnBottom},
         zeta.id},
        {{TreeSortBy::name, TreeSortOrder::ascending, TreeFolderPosition::foldersOnTop},
         inFolder.id},
    };
    for (const Case& c : cases) {
        // Equal names apart from case keep their stored order.
        EXPECT_EQ(MainWindowState::firstListInTreeOrder({f}, {zeta, alpha, alphaTwin}, c.order),
                  c.expected);
    }
    // With no lists and no folders there is nothing to select, and the answer is an empty
    // optional, not a null id.
    EXPECT_FALSE(MainWindowState::firstListInTreeOrder({}, {}, {}).has_value());
}

TEST_F(MainWindowStateTest, StoredSelectionWinsWhenTheListStillExists)
{
    AppData library;
    Prompt a = list(QStringLiteral("A"));
    Prompt b = list(QStringLiteral("B"));
    library.loosePrompts = {a, b};
    // Names B, the second list, so that falling back to the first one can't pass for honouring the
    // stored choice.
    prefs.setValue(MainWindowState::lastSelectedListKey, b.id.toString(QUuid::WithoutBraces));
    start(library);
    state->handleAppear();
    EXPECT_EQ(state->navigation().selection()->id, b.id);

    // Text that is no uuid matches no list. The start after it must behave as if nothing were
    // stored and select A.
    prefs.setValue(MainWindowState::lastSelectedListKey, QStringLiteral("not a uuid"));
    start(library);
    state->handleAppear();
    EXPECT_EQ(state->navigation().selection()->id, a.id);
}

TEST_F(MainWindowStateTest, FolderSelectionKeepsTheLastListAndListSelectionClosesTheEditor)
{
    AppData library;
    Prompt a = list(QStringLiteral("A"), {snippet(QStringLiteral("x"))});
    Prompt b = list(QStringLiteral("B"));
    Folder f = folder(QStringLiteral("F"), {b});
    library.loosePrompts = {a};
    library.folders = {f};
    start(library);
    state->handleAppear();
    state->editSnippet(a.snippets[0], false);
    ASSERT_TRUE(state->isEditingSnippet());
    // Selecting a folder changes the sidebar's selection but not the list the detail pane works
    // on: selectedListID stays at A and the open editor stays open. Only the move to list B below
    // closes it.
    state->navigation().setSelection(SidebarSelection::folder(f.id));
    EXPECT_EQ(state->selectedListID(), a.id);
    EXPECT_TRUE(state->isEditingSnippet());
    state->navigation().setSelection(SidebarSelection::prompt(b.id));
    EXPECT_FALSE(state->isEditingSnippet());
    EXPECT_EQ(state->selectedListID(), b.id);
}

TEST_F(MainWindowStateTest, CreateStoresTheContentAndTakesTheDescriptionOut)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("L"), {snippet(QStringLiteral("first"))})};
    start(library);
    state->handleAppear();

    // Text made up of spaces, tabs and line breaks counts as empty: nothing is returned and the
    // list keeps its one snippet.
    EXPECT_FALSE(state->createSnippet(QStringLiteral(" \t\n ")).has_value());
    EXPECT_EQ(listNamed(QStringLiteral("L")).snippets.size(), 1);

    // Blanks are looked at only to decide whether there is any text. What is stored keeps them,
    // two spaces on each side here.
    const auto created = state->createSnippet(QStringLiteral("  word  "));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(contents(listNamed(QStringLiteral("L"))).last(), QStringLiteral("  word  "));

    // The lines between the opening and closing marks become the description and leave the
    // content. Blank lines drop out and the rest are joined by one space, while the double space
    // inside "second  line" stays as typed. The content starts right at Body, without the line
    // break before it.
    const auto described = state->createSnippet(
        QStringLiteral(":::description\nFirst line\n\nsecond  line\n:::\nBody"));
    ASSERT_TRUE(described.has_value());
    EXPECT_EQ(described->description, QStringLiteral("First line second  line"));
    EXPECT_EQ(described->content, QStringLiteral("Body"));

    // A block holding only blanks is still taken out of the content, but it leaves the description
    // empty.
    const auto blankBlock = state->createSnippet(QStringLiteral(":::description\n \n:::\nBody"));
    ASSERT_TRUE(blankBlock.has_value());
    EXPECT_EQ(blankBlock->description, QString());
    EXPECT_EQ(blankBlock->content, QStringLiteral("Body"));
}

TEST_F(MainWindowStateTest, NothingIsCreatedForASelectedListThatIsGone)
{
    AppData library;
    Prompt a = list(QStringLiteral("A"));
    library.loosePrompts = {a};
    start(library);
    state->handleAppear();
    // Edits the store directly, so the list vanishes without the state having been asked to select
    // another. Each way of creating a snippet must then notice by itself: the query says no, the
    // editor doesn't open and the call returns nothing.
    store->edit([](AppData& l) { l.loosePrompts.clear(); });
    EXPECT_FALSE(state->canCreateSnippet());
    state->showCreateSnippet();
    EXPECT_FALSE(state->isEditingSnippet());
    EXPECT_FALSE(state->createSnippet(QStringLiteral("text")).has_value());
}

TEST_F(MainWindowStateTest, AutoSaveFollowsTheSnippetAndAnEmptiedOneGoesAtOnce)
{
    AppData library;
    Snippet s = snippet(QStringLiteral("old"));
    Prompt a = list(QStringLiteral("A"), {s});
    Prompt b = list(QStringLiteral("B"), {snippet(QStringLiteral("after"))});
    library.loosePrompts = {a, b};
    start(library);
    state->handleAppear();
    state->editSnippet(s, false);

    // Moved to another list behind the editor's back: the save still lands.
    store->edit(
        [&](AppData& l) { LibraryTree::moveSnippet(l, s.id, a.id, b.id, b.snippets[0].id); });
    // The call names the snippet but no list, so the state has to find it wherever it now is. It
    // was moved in front of "after" in B and must be saved there at index 0. The description is
    // put on one line: "one", a blank line and "two" with trailing spaces become "one two".
    state->autoSaveSnippet(s.id, QStringLiteral("new"), QStringLiteral("one\n\ntwo  \n"));
    ASSERT_EQ(listNamed(QStringLiteral("B")).snippets.size(), 2);
    EXPECT_EQ(listNamed(QStringLiteral("B")).snippets[0].content, QStringLiteral("new"));
    EXPECT_EQ(listNamed(QStringLiteral("B")).snippets[0].description, QStringLiteral("one two"));

    // Emptied: out of the library at once, not to the Bin, and the editor it
    // was opened in from its card closes; one undo step brings it back in
    // its place with its last text.
    state->autoSaveSnippet(s.id, QStringLiteral("  \n"), QString());
    EXPECT_EQ(contents(listNamed(QStringLiteral("B"))), QStringList{QStringLiteral("after")});
    EXPECT_TRUE(value().trashedSnippets.isEmpty());
    EXPECT_FALSE(state->isEditingSnippet());
    EXPECT_FALSE(state->editingSnippet());
    // Only the removal is a step; the save of "new" before it added none. Undoing therefore
    // returns the snippet with "new", the text saved last, and not with "old".
    ASSERT_EQ(state->undoStack().count(), 1);
    state->undoStack().undo();
    EXPECT_EQ(contents(listNamed(QStringLiteral("B"))),
              (QStringList{QStringLiteral("new"), QStringLiteral("after")}));
    state->undoStack().redo();
    EXPECT_EQ(contents(listNamed(QStringLiteral("B"))), QStringList{QStringLiteral("after")});
}

// A new snippet's editor stays open once its text is emptied: written again,
// the snippet is back in its place, and only the editing ending with it empty
// makes its removal an undo step.
TEST_F(MainWindowStateTest, ANewSnippetEmptiedComesBackWhenWrittenAgain)
{
    AppData library;
    Prompt a = list(QStringLiteral("A"), {snippet(QStringLiteral("first"))});
    library.loosePrompts = {a};
    start(library);
    state->handleAppear();
    state->navigation().setSelection(SidebarSelection::prompt(a.id));
    state->showCreateSnippet();
    const std::optional<Snippet> made = state->createSnippet(QStringLiteral("draft"));
    ASSERT_TRUE(made);
    // Registered before the text is emptied, so that the check further down can tell the same
    // snippet coming back from a fresh one that merely has the same id and text.
    state->registerCustomVariable(made->id, QStringLiteral("tone:radio"));
    // Gives the draft a neighbour below it. Without one, a snippet put back in its place and one
    // appended to the end would look the same.
    store->edit([&](AppData& l) {
        return LibraryTree::insertSnippet(l, snippet(QStringLiteral("by an agent")), a.id,
                                          std::nullopt);
    });

    // The snippet leaves the library at once, but the editor stays open and no undo step is made,
    // since the user may go on typing.
    state->autoSaveSnippet(made->id, QString(), QString());
    EXPECT_EQ(contents(listNamed(QStringLiteral("A"))),
              (QStringList{QStringLiteral("first"), QStringLiteral("by an agent")}));
    EXPECT_TRUE(state->isEditingSnippet());
    EXPECT_EQ(state->undoStack().count(), 0);

    // Writing again under the same id puts the snippet back between "first" and "by an agent",
    // with its id and its one custom variable.
    const std::optional<Snippet> back =
        state->autoSaveSnippet(made->id, QStringLiteral("second draft"), QString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, made->id);
    EXPECT_EQ(contents(listNamed(QStringLiteral("A"))),
              (QStringList{QStringLiteral("first"), QStringLiteral("second draft"),
                           QStringLiteral("by an agent")}));
    EXPECT_EQ(listNamed(QStringLiteral("A")).snippets[1].customVariables.size(), 1);

    // A single space counts as empty and takes the snippet out again. finishEditing then settles
    // the removal as one undo step, which restores "second draft", the last text that wasn't
    // blank.
    state->autoSaveSnippet(made->id, QStringLiteral(" "), QString());
    state->finishEditing();
    EXPECT_EQ(contents(listNamed(QStringLiteral("A"))),
              (QStringList{QStringLiteral("first"), QStringLiteral("by an agent")}));
    ASSERT_EQ(state->undoStack().count(), 1);
    state->undoStack().undo();
    EXPECT_EQ(contents(listNamed(QStringLiteral("A"))),
              (QStringList{QStringLiteral("first"), QStringLiteral("second draft"),
                           QStringLiteral("by an agent")}));
}

TEST_F(MainWindowStateTest, MoveToBinUndoAndRedoKeepThePosition)
{
    AppData library;
    Prompt l =
        list(QStringLiteral("L"), {snippet(QStringLiteral("1")), snippet(QStringLiteral("2")),
                                   snippet(QStringLiteral("3"))});
    library.loosePrompts = {l};
    start(library);
    state->handleAppear();

    // Deletes the middle one of three, so that a wrong position shows whether the snippet comes
    // back at the start or at the end. The Bin entry records the list's title and the index 1 it
    // had.
    state->deleteSnippet(l.snippets[1].id);
    EXPECT_EQ(contents(listNamed(QStringLiteral("L"))), (QStringList{"1", "3"}));
    ASSERT_EQ(value().trashedSnippets.size(), 1);
    EXPECT_EQ(value().trashedSnippets[0].originPromptTitle, QStringLiteral("L"));
    EXPECT_EQ(value().trashedSnippets[0].originIndex, 1);
    EXPECT_EQ(value().trashedSnippets[0].deletedAt, clock.now());
    EXPECT_EQ(state->undoStack().undoText(), QStringLiteral("Move to Bin"));

    // The second round shows that undo and redo each leave enough behind for the other to run
    // again: the snippet returns to the middle every time and the Bin never collects a second
    // entry.
    for (int round = 0; round < 2; ++round) {
        state->undoStack().undo();
        EXPECT_EQ(contents(listNamed(QStringLiteral("L"))), (QStringList{"1", "2", "3"}));
        EXPECT_TRUE(value().trashedSnippets.isEmpty());
        state->undoStack().redo();
        EXPECT_EQ(contents(listNamed(QStringLiteral("L"))), (QStringList{"1", "3"}));
        EXPECT_EQ(value().trashedSnippets.size(), 1);
    }
}

TEST_F(MainWindowStateTest, UndoAppendsWhenTheFollowerIsGoneAndNeverDuplicates)
{
    AppData library;
    Prompt l =
        list(QStringLiteral("L"), {snippet(QStringLiteral("1")), snippet(QStringLiteral("2"))});
    library.loosePrompts = {l};
    start(library);
    state->handleAppear();

    state->deleteSnippet(l.snippets[0].id);
    // Takes away "2", which followed the deleted snippet, and puts an unrelated one in the list.
    // The old index 0 would place "1" before "later"; the expected order has it at the end, so a
    // missing follower means appending.
    store->edit([&](AppData& d) {
        d.loosePrompts[0].snippets.clear();
        d.loosePrompts[0].snippets.append(snippet(QStringLiteral("later")));
    });
    state->undoStack().undo();
    EXPECT_EQ(contents(listNamed(QStringLiteral("L"))), (QStringList{"later", "1"}));

    // Put back by other means before the next undo: no second copy.
    state->undoStack().redo();
    // The snippet is in the list and the Bin is empty, though the undo step for the deletion is
    // still there. Undo has to see that the id is already present and change nothing.
    store->edit([&](AppData& d) {
        d.loosePrompts[0].snippets.append(d.trashedSnippets[0].snippet);
        d.trashedSnippets.clear();
    });
    // A copy, since value() refers to the live library and would otherwise be compared with
    // itself.
    const AppData before = value();
    state->undoStack().undo();
    EXPECT_EQ(value(), before);
}

TEST_F(MainWindowStateTest, UndoLeavesTheSnippetInTheBinWhenItsListIsGone)
{
    AppData library;
    Prompt l = list(QStringLiteral("L"), {snippet(QStringLiteral("1"))});
    library.loosePrompts = {l, list(QStringLiteral("M"))};
    start(library);
    state->handleAppear();
    state->deleteSnippet(l.snippets[0].id);
    // Removes L, the first of the two lists, and leaves M. Undo must not drop the snippet into M
    // or make L anew: the whole library, Bin included, has to stay as it was.
    store->edit([](AppData& d) { d.loosePrompts.removeFirst(); });
    const AppData before = value();
    state->undoStack().undo();
    EXPECT_EQ(value(), before);
}

// After an undo, a change that no undo step made ends the redo: a redo
// then would take the snippet to the Bin again, out of context. Undo steps
// survive such changes, and one that finds nothing to put back goes.
TEST_F(MainWindowStateTest, AChangeOutsideTheHistoryEndsItsRedo)
{
    AppData library;
    const Prompt l =
        list(QStringLiteral("L"), {snippet(QStringLiteral("1")), snippet(QStringLiteral("2"))});
    const Prompt m = list(QStringLiteral("M"), {snippet(QStringLiteral("m"))});
    const Folder f = folder(QStringLiteral("F"), {m});
    library.loosePrompts = {l};
    library.folders = {f};
    const QUuid one = l.snippets[0].id, two = l.snippets[1].id;

    using Change = std::function<void(MainWindowState&, LibraryStore&)>;
    // Some of these changes go through the state and others straight to the store, and both kinds
    // must end the redo. None of them makes an undo step. Dragging the card, for one, turns the
    // order 1, 2 into 2, 1.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"a card dragged",
         [&](MainWindowState& s, LibraryStore&) { s.moveSnippet(two, l.id, l.id, one); }},
        {"a list dragged into a folder",
         [&](MainWindowState&, LibraryStore& store) {
             store.edit([&](AppData& d) { LibraryTree::movePrompt(d, l.id, f.id); });
         }},
        {"a folder moved to the Bin",
         [&](MainWindowState&, LibraryStore& store) {
             store.edit([&](AppData& d) { return LibraryTree::moveFolderToBin(d, f.id); });
         }},
        {"a text typed",
         [&](MainWindowState& s, LibraryStore&) {
             s.autoSaveSnippet(two, QStringLiteral("typed"), QString());
         }},
    };
    for (const auto& [what, change] : changes) {
        // The state is built on the store, so it goes before start replaces that store. start
        // takes the library by value, so each case begins with the same content and the ids
        // captured above still fit.
        state.reset();
        start(library);
        // L is selected by hand because the library also holds M inside F, and the case shouldn't
        // hang on which list a first appearance would pick.
        state->navigation().setSelection(SidebarSelection::prompt(l.id));
        state->handleAppear();
        state->deleteSnippet(one);
        state->undoStack().undo();
        ASSERT_TRUE(state->undoStack().canRedo()) << what;
        change(*state, *store);
        EXPECT_FALSE(state->undoStack().canRedo()) << what;
        const AppData before = value();
        // With the redo gone this call must do nothing. If it still ran, snippet 1 would be taken
        // out of its list and put in the Bin a second time.
        state->undoStack().redo();
        EXPECT_EQ(value(), before) << what;
        // Holds in the folder case too: the snippets of a folder moved to the Bin aren't entered
        // in trashedSnippets one by one.
        EXPECT_TRUE(value().trashedSnippets.isEmpty()) << what;

        // Undone and done again: the step is still there to undo.
        state->deleteSnippet(one);
        change(*state, *store);
        EXPECT_TRUE(state->undoStack().canUndo()) << what;
    }
}

TEST_F(MainWindowStateTest, AnUndoThatPutsNothingBackLeavesNoRedo)
{
    AppData library;
    const Prompt l = list(QStringLiteral("L"), {snippet(QStringLiteral("1"))});
    const Folder f = folder(QStringLiteral("F"), {l});
    library.folders = {f};
    start(library);
    state->navigation().setSelection(SidebarSelection::prompt(l.id));
    state->handleAppear();
    state->deleteSnippet(l.snippets[0].id);
    // The folder goes to the Bin with L inside it, so the snippet's list is no longer in the tree
    // when undo looks for it.
    store->edit([&](AppData& d) { return LibraryTree::moveFolderToBin(d, f.id); });
    state->undoStack().undo();
    EXPECT_FALSE(state->undoStack().canRedo());
    // The step is dropped as well as the redo, so the user isn't offered an undo that does
    // nothing. The snippet stays in the Bin as its single entry.
    EXPECT_FALSE(state->undoStack().canUndo());
    EXPECT_EQ(value().trashedSnippets.size(), 1);
}

TEST_F(MainWindowStateTest, MovesBetweenAndWithinLists)
{
    AppData library;
    Prompt a =
        list(QStringLiteral("A"), {snippet(QStringLiteral("1")), snippet(QStringLiteral("2")),
                                   snippet(QStringLiteral("3"))});
    Prompt b = list(QStringLiteral("B"), {snippet(QStringLiteral("b"))});
    library.loosePrompts = {a, b};
    start(library);
    state->handleAppear();
    const QUuid one = a.snippets[0].id, two = a.snippets[1].id, three = a.snippets[2].id;

    // The last argument names the snippet to land in front of. Putting 1 before itself, or before
    // 2 where it already stands, must leave the order alone; putting 3 before 1 gives 3, 1, 2.
    state->moveSnippet(one, a.id, a.id, one);
    state->moveSnippet(one, a.id, a.id, two);
    EXPECT_EQ(contents(listNamed(QStringLiteral("A"))), (QStringList{"1", "2", "3"}));
    state->moveSnippet(three, a.id, a.id, one);
    EXPECT_EQ(contents(listNamed(QStringLiteral("A"))), (QStringList{"3", "1", "2"}));

    // The target list doesn't exist. The snippet must not be taken out of A before that is known,
    // or it would be lost, and the selection stays on A.
    state->moveSnippet(two, a.id, QUuid::createUuid(), std::nullopt);
    EXPECT_EQ(contents(listNamed(QStringLiteral("A"))), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(state->selectedListID(), a.id);

    // Without a snippet to land in front of, the moved one goes to the end of B. A move to another
    // list also takes the selection there, so the user still sees the snippet.
    state->moveSnippet(one, a.id, b.id, std::nullopt);
    EXPECT_EQ(contents(listNamed(QStringLiteral("B"))), (QStringList{"b", "1"}));
    EXPECT_EQ(state->navigation().selection(), SidebarSelection::prompt(b.id));
    EXPECT_EQ(state->navigation().lastSelection(), SidebarSelection::prompt(b.id));
}

TEST_F(MainWindowStateTest, EditsOfTheOpenSnippetReachTheEditorCopy)
{
    AppData library;
    Snippet s = snippet(QStringLiteral("{{tone}}"));
    // Set so that markReviewed has something to clear.
    s.needsReview = true;
    Prompt a = list(QStringLiteral("A"), {s});
    library.loosePrompts = {a};
    start(library);
    state->handleAppear();
    // The second argument opens the editor for viewing instead of writing, which
    // openEditorInViewMode reports.
    state->editSnippet(s, true);
    EXPECT_TRUE(state->openEditorInViewMode());

    state->setLaunchTarget(s.id, LaunchTarget(LaunchTarget::terminal));
    state->setAppRun(s.id, AppRun{QStringLiteral("~/app"), 5173, std::nullopt});
    state->markReviewed(s.id);
    // The suffix in double brackets is split off and sets the input type: "tone[[radio]]" is
    // stored under the key "tone" as a radio input. The plain "name" below becomes a text input.
    state->registerCustomVariable(s.id, QStringLiteral("tone[[radio]]"));
    state->registerCustomVariable(s.id, QStringLiteral("name"));

    const Snippet stored = listNamed(QStringLiteral("A")).snippets[0];
    EXPECT_EQ(stored.launchTarget, LaunchTarget(LaunchTarget::terminal));
    EXPECT_EQ(stored.appRun->port, 5173);
    EXPECT_FALSE(stored.needsReview);
    ASSERT_EQ(stored.customVariables.size(), 2);
    EXPECT_EQ(stored.customVariables[0].key, QStringLiteral("tone"));
    EXPECT_EQ(stored.customVariables[0].inputType, VariableInputType::radio);
    EXPECT_EQ(stored.customVariables[1].inputType, VariableInputType::text);
    // The editor works on its own copy of the snippet. If the edits reached only the library, that
    // copy would be out of date, so both are checked.
    EXPECT_EQ(state->editingSnippet()->launchTarget, stored.launchTarget);
    EXPECT_EQ(state->editingSnippet()->appRun, stored.appRun);
    EXPECT_FALSE(state->editingSnippet()->needsReview);
}

// A restore clears the search and what was open, and shows a list of the
// restored library as a first appearance does: the one last shown when the
// restored library has it, else the first in the sidebar's order.
TEST_F(MainWindowStateTest, RestoredLibraryClearsSearchAndExpansionAndShowsAList)
{
    AppData library;
    const Prompt inner = list(QStringLiteral("Inner"));
    library.folders = {folder(QStringLiteral("F"), {inner})};
    const Prompt second = list(QStringLiteral("Second"));
    const Folder restoredFolder = folder(QStringLiteral("G"), {list(QStringLiteral("First"))});
    AppData withFolder;
    withFolder.folders = {restoredFolder};
    AppData withTheShownList;
    withTheShownList.loosePrompts = {second, inner};
    // Each case gives a restored library, the list to be shown and the folders to be open. The
    // middle case has Inner outside any folder, so no folder may be left open from the library
    // before the restore.
    const struct {
        const char* name;
        AppData restored;
        std::optional<QUuid> shown;
        QSet<QUuid> open;
    } cases[] = {
        {"the first list, in its folder",
         withFolder,
         restoredFolder.prompts[0].id,
         {restoredFolder.id}},
        {"the list shown before", withTheShownList, inner.id, {}},
        {"no list at all", AppData(), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(library);
        state->handleAppear();
        // Inner has to be shown before the restore for the middle case to mean anything. The
        // stored selection may come from the round before, but it names either Inner or a list
        // this library lacks, so Inner is chosen each time.
        ASSERT_EQ(state->navigation().selection(), SidebarSelection::prompt(inner.id));
        state->navigation().setSearchText(QStringLiteral("query"));
        state->applyRestoredLibrary(c.restored);
        EXPECT_EQ(value(), c.restored);
        EXPECT_TRUE(state->navigation().searchText().isEmpty());
        EXPECT_EQ(state->navigation().expandedFolders(), c.open);
        // Both branches are given the same optional type, because the conditional operator needs
        // one type for a selection and for none.
        EXPECT_EQ(state->navigation().selection(),
                  c.shown ? OptionalSidebarSelection(SidebarSelection::prompt(*c.shown))
                          : OptionalSidebarSelection());
    }
}
