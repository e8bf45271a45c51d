// Current names, top-most reduction, labels and drag previews.
#include "sidebar/SidebarTree.h"
#include "LibraryFixture.h"
#include "sidebar/SidebarDragText.h"

#include <gtest/gtest.h>

using namespace fixture;
using namespace SidebarTree;

TEST(SidebarTree, CurrentNamesLookAtLooseListsFirstThenEveryDepth)
{
    const AppData data = nestedLibrary();
    EXPECT_EQ(currentName(L("Inbox"), data), QString("Inbox"));
    EXPECT_EQ(currentName(L("Archive"), data), QString("Archive"));
    EXPECT_EQ(currentName(F("Old"), data), QString("Old"));
    // Inbox exists, but as a list. The kind is part of the lookup, so asking for a folder by that
    // name finds nothing.
    EXPECT_FALSE(currentName(F("Inbox"), data));
}

TEST(SidebarTree, DescendantsAndCounts)
{
    const Folder work = nestedLibrary().folders.first();
    // At each level subfolders come before lists, and a folder is followed by its own contents
    // before its siblings. So Deep and its list Bottom stand before Archive, which lies directly
    // in Old. Work itself is not part of the result.
    EXPECT_EQ(descendants(work), (QList<SidebarSelection>{F("Old"), F("Deep"), L("Bottom"),
                                                          L("Archive"), L("Plans"), L("Notes")}));
    // The counts go through every depth and leave out the folder asked about: Old and Deep make 2
    // folders; Bottom, Archive, Plans and Notes make 4 lists.
    const ContentCounts counts = contentCounts(work);
    EXPECT_EQ(counts.folders, 2);
    EXPECT_EQ(counts.lists, 4);
}

TEST(SidebarTree, TopMostDropsItemsInsideSelectedFolders)
{
    const AppData data = nestedLibrary();
    struct Case {
        SidebarSelectionSet items, expected;
    };
    // A selected folder swallows what lies inside it at any depth, so Work takes both Deep and
    // Bottom. Old does not take Plans, which lies beside it in Work. An item the library does not
    // hold, such as Gone, is inside no folder and is kept.
    const Case cases[] = {
        {{F("Work"), L("Plans")}, {F("Work")}},
        {{F("Work"), F("Deep"), L("Bottom"), L("Inbox")}, {F("Work"), L("Inbox")}},
        {{F("Old"), L("Plans")}, {F("Old"), L("Plans")}},
        {{F("Deep"), F("Home"), L("Chores")}, {F("Deep"), F("Home")}},
        {{L("Gone"), F("Work")}, {L("Gone"), F("Work")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(topMostSelection(c.items, data.folders), c.expected);
}

TEST(SidebarTree, MoveToBinLabelCountsEverythingThatGoes)
{
    const AppData data = nestedLibrary();
    struct Case {
        SidebarSelection row;
        SidebarSelectionSet multi;
        QString expected;
    };
    // The counted label needs a selection of several items that includes the row; otherwise the
    // action concerns the row alone. Contents are counted too: Old with Deep makes 2 folders, and
    // Bottom, Archive and Inbox make 3 lists. Chores lies inside the selected Home and is counted
    // once, not twice.
    const Case cases[] = {
        {F("Work"), {}, "Move to Bin"},
        {F("Work"), {F("Work")}, "Move to Bin"},
        {L("Inbox"), {L("Plans"), L("Notes")}, "Move to Bin"},
        {L("Plans"), {L("Plans"), L("Notes")}, "Move 2 lists to Bin"},
        {F("Old"), {F("Old"), L("Inbox")}, "Move 2 folders, 3 lists to Bin"},
        {F("Home"), {F("Home"), L("Chores")}, "Move 1 folder, 1 list to Bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moveToBinLabel(c.row, c.multi, data.folders), c.expected);
}

TEST(SidebarTree, DragPayloadCarriesTopMostItemsOfTheDraggedSet)
{
    const AppData data = nestedLibrary();
    // Plans is part of the selection, so the whole selection is dragged, reduced to Work because
    // Plans travels inside it.
    EXPECT_EQ(dragPayload(L("Plans"), {F("Work"), L("Plans")}, data.folders),
              SidebarDragText::itemText(F("Work")));
    // Inbox is not part of the selection, so it is dragged alone and the selected items stay
    // behind.
    EXPECT_EQ(dragPayload(L("Inbox"), {F("Work"), L("Plans"), F("Home")}, data.folders),
              SidebarDragText::itemText(L("Inbox")));
}

TEST(SidebarTree, DragPreviewLabels)
{
    AppData data = nestedLibrary();
    data.folders.append(folder("Empty"));
    struct Case {
        SidebarSelection row;
        SidebarSelectionSet multi;
        DragPreviewLabel expected;
    };
    // A single folder shows its contents at every depth in brackets, or no brackets when it is
    // empty. A folder that is not found keeps its icon with an empty title. For several items the
    // selected ones are counted as they are: Plans and Work give "1 folder, 1 list", although
    // Plans lies inside Work. One folder among them is enough for the folder icon.
    const Case cases[] = {
        {F("Empty"), {}, {"folder", "Empty"}},
        {F("Work"), {}, {"folder", "Work (2 folders, 4 lists)"}},
        {F("Home"), {F("Home")}, {"folder", "Home (1 list)"}},
        {F("Old"), {}, {"folder", "Old (1 folder, 2 lists)"}},
        {F("Gone"), {}, {"folder", ""}},
        {L("Chores"), {}, {"list.bullet", "Chores"}},
        {L("Plans"), {L("Plans"), L("Notes")}, {"list.bullet", "2 lists"}},
        {L("Plans"), {L("Plans"), F("Work")}, {"folder", "1 folder, 1 list"}},
        {L("Inbox"), {L("Plans"), F("Work")}, {"list.bullet", "Inbox"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dragPreviewLabel(c.row, c.multi, data), c.expected)
            << c.expected.title.toStdString();
}
