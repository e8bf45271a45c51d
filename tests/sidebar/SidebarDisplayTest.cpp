// The tree's search filter, order, visible rows and selection runs.
#include "sidebar/SidebarDisplay.h"
#include "LibraryFixture.h"

#include <gtest/gtest.h>

using namespace fixture;
using namespace SidebarDisplay;
using SidebarTree::currentName;

namespace {

// Loose: beta, Alpha; folders: Zoo/[zebra, Apes/[gorilla]], ABC notes/[x], Misc/[my abc list]
AppData zooLibrary()
{
    AppData data;
    data.loosePrompts = {list("beta"), list("Alpha")};
    data.folders = {folder("Zoo", {list("zebra")}, {folder("Apes", {list("gorilla")})}),
                    folder("ABC notes", {list("x")}, {folder("Sub", {list("y")})}),
                    folder("Misc", {list("my abc list"), list("other")})};
    return data;
}

// Turns rows into names so that an expected order can be written as text. A folder gets a trailing
// slash, which tells it from a list of the same name, and a row whose name is not found becomes
// "?" instead of dropping out, so the number of entries still matches the number of rows.
QStringList names(const QList<SidebarSelection>& rows, const AppData& data)
{
    QStringList out;
    for (const SidebarSelection& row : rows)
        out.append(currentName(row, data).value_or("?") + (row.isFolder() ? "/" : ""));
    return out;
}

} // namespace

TEST(SidebarDisplay, DefaultOrderPutsListsAboveFoldersEachByName)
{
    const AppData data = zooLibrary();
    DisplayState state;
    EXPECT_EQ(names(visibleRowOrder(data, state), data),
              (QStringList{"Alpha", "beta", "ABC notes/", "Misc/", "Zoo/"}));

    state.order.folderPosition = TreeFolderPosition::foldersOnTop;
    state.order.sortOrder = TreeSortOrder::descending;
    // Zoo alone is open, so its subfolder Apes gets a row while gorilla inside Apes stays out. The
    // order rules hold inside a folder too: Apes/ comes before zebra because folders are on top.
    state.expandedFolders = {idOf("Zoo")};
    EXPECT_EQ(names(visibleRowOrder(data, state), data),
              (QStringList{"Zoo/", "Apes/", "zebra", "Misc/", "ABC notes/", "beta", "Alpha"}));
}

TEST(SidebarDisplay, SearchKeepsMatchesAndFoldersFoundByNameShowEmpty)
{
    const AppData data = zooLibrary();
    DisplayState state;
    // Letter case is ignored: "abc" finds "ABC notes". Its own list x and subfolder Sub do not
    // match and are left out, while Misc stays for the sake of "my abc list" and loses "other".
    state.searchText = "abc";
    // Every folder shows open while searching; ABC notes matched by name alone.
    EXPECT_EQ(names(visibleRowOrder(data, state), data),
              (QStringList{"ABC notes/", "Misc/", "my abc list"}));
    EXPECT_TRUE(isExpanded(idOf("Misc"), state));

    // The match lies two levels down, so both folders on the way to it must stay although neither
    // name contains the text.
    state.searchText = "GOR";
    EXPECT_EQ(names(visibleRowOrder(data, state), data), (QStringList{"Zoo/", "Apes/", "gorilla"}));

    // A single space is a search like any other and is not trimmed to an empty one. It finds the
    // two names that hold a space, and Misc comes along as the parent of one of them.
    state.searchText = " ";
    EXPECT_EQ(names(visibleRowOrder(data, state), data),
              (QStringList{"ABC notes/", "Misc/", "my abc list"}));

    state.searchText = "nothing";
    EXPECT_TRUE(visibleRowOrder(data, state).isEmpty());
}

TEST(SidebarDisplay, FilteredFolderLeavesTheStoredTreeAlone)
{
    const AppData data = zooLibrary();
    // folders[1] is "ABC notes", which matches by its own name, so a folder comes back even though
    // nothing inside it matches.
    const std::optional<Folder> shown = filteredFolder(data.folders[1], "abc");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->prompts.isEmpty());
    EXPECT_TRUE(shown->subfolders.isEmpty());
    EXPECT_EQ(data.folders[1].prompts.size(), 1);
    // An empty search filters nothing, so the three top folders come back.
    EXPECT_EQ(filteredFolders(data.folders, "").size(), 3);
}

TEST(SidebarDisplay, ClosedFoldersHideTheirChildrenFromTheRowOrder)
{
    const AppData data = zooLibrary();
    DisplayState state;
    state.expandedFolders = {idOf("Apes")}; // open, but inside the closed Zoo
    EXPECT_EQ(names(visibleRowOrder(data, state), data),
              (QStringList{"Alpha", "beta", "ABC notes/", "Misc/", "Zoo/"}));
}

TEST(SidebarDisplay, SelectionRunsJoinRowsAdjacentOnScreen)
{
    const QList<SidebarSelection> rows = {L("a"), L("b"), L("c"), L("d"), F("e")};
    const SidebarSelectionSet multi = {L("b"), L("c"), L("d")};
    struct Case {
        SidebarSelection row;
        SelectionRun expected;
    };
    // The first flag says that a run starts at the row, the second that it ends there. With b, c
    // and d selected, b has the unselected a above it and the selected c below it, which gives
    // {true, false}. A row outside the selection, or one that is not on screen, counts as a run of
    // its own.
    const Case cases[] = {
        {L("b"), {true, false}}, {L("c"), {false, false}}, {L("d"), {false, true}},
        {L("a"), {true, true}},  {L("x"), {true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectionRun(c.row, multi, rows), c.expected);
    EXPECT_EQ(selectionRun(L("x"), {L("x")}, rows), (SelectionRun{true, true}));
    // A run may cross from a list to a folder: d and e are neighbours in rows, so e continues the
    // run and ends it.
    EXPECT_EQ(selectionRun(F("e"), {F("e"), L("d")}, rows), (SelectionRun{false, true}));
}

TEST(SidebarDisplay, HighlightFallsBackToSelectionThenLastSelection)
{
    // A multi-selection that is not empty wins outright; c and d are not added to it.
    EXPECT_EQ(highlightedSelection({L("a"), L("b")}, L("c"), L("d")),
              (SidebarSelectionSet{L("a"), L("b")}));
    EXPECT_EQ(highlightedSelection({}, L("c"), L("d")), SidebarSelectionSet{L("c")});
    EXPECT_EQ(highlightedSelection({}, std::nullopt, L("d")), SidebarSelectionSet{L("d")});
    EXPECT_TRUE(highlightedSelection({}, std::nullopt, std::nullopt).isEmpty());
}
