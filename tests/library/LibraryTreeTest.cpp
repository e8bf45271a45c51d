// The walk in library order and the lookups and edits made through it.
#include "library/LibraryTree.h"
#include "support/NamedLibraryFixtures.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// The nested library with a folder in the Bin: Binned/[Gone].
AppData sampleLibrary()
{
    AppData data = nestedLibrary();
    data.trashedFolders = {folder("Binned", {list("Gone")})};
    return data;
}

} // namespace

TEST(LibraryTree, WalksLooseListsFirstThenEachFolderBeforeItsSubfolders)
{
    const AppData data = sampleLibrary();
    QStringList lists;
    LibraryTree::forEachList(data, [&](const Prompt& list) { lists << list.title; });
    EXPECT_EQ(lists, QStringList({"Inbox", "Plans", "Notes", "Archive", "Bottom", "Chores"}));

    QStringList folders;
    LibraryTree::forEachFolder(data.folders, [&](const Folder& f) { folders << f.name; });
    EXPECT_EQ(folders, QStringList({"Work", "Old", "Deep", "Home"}));

    QStringList binned;
    LibraryTree::forEachListInFolders(data.trashedFolders,
                                      [&](const Prompt& list) { binned << list.title; });
    EXPECT_EQ(binned, QStringList({"Gone"}));

    QStringList untilArchive;
    EXPECT_TRUE(LibraryTree::forEachList(data, [&](const Prompt& list) {
        untilArchive << list.title;
        return list.title == "Archive";
    }));
    EXPECT_EQ(untilArchive, QStringList({"Inbox", "Plans", "Notes", "Archive"}));
}

TEST(LibraryTree, LookupsSearchEveryDepth)
{
    const AppData data = sampleLibrary();
    EXPECT_EQ(LibraryTree::findFolder(data.folders, idOf("Deep"))->name, "Deep");
    EXPECT_FALSE(LibraryTree::findFolder(data.folders, idOf("Plans")));
    EXPECT_TRUE(LibraryTree::containsFolder(data.folders, idOf("Deep")));
    EXPECT_FALSE(LibraryTree::containsFolder({}, idOf("Deep")));
    EXPECT_EQ(LibraryTree::findList(data, idOf("Bottom"))->title, "Bottom");
    EXPECT_FALSE(LibraryTree::findList(data, idOf("Gone")));
    EXPECT_TRUE(LibraryTree::folderPath(data.folders, idOf("Inbox")).isEmpty());
    EXPECT_EQ(LibraryTree::folderPath(data.folders, idOf("Bottom")),
              (QList<QUuid>{idOf("Work"), idOf("Old"), idOf("Deep")}));
    EXPECT_EQ(LibraryTree::parentFolderID(data.folders, idOf("Bottom")), idOf("Deep"));
    EXPECT_EQ(LibraryTree::parentFolderID(data.folders, idOf("Plans")), idOf("Work"));
    EXPECT_FALSE(LibraryTree::parentFolderID(data.folders, idOf("Inbox")));
}

TEST(LibraryTree, EditsFindTheirTargetAtAnyDepth)
{
    AppData data = sampleLibrary();
    EXPECT_TRUE(LibraryTree::insertPrompt(data.folders, list("New"), idOf("Deep")));
    EXPECT_TRUE(LibraryTree::insertFolder(data.folders, folder("Sub"), idOf("Home")));
    EXPECT_FALSE(LibraryTree::insertFolder(data.folders, folder("Lost"), idOf("Nowhere")));
    LibraryTree::renameFolder(data.folders, idOf("Deep"), "Deeper");
    LibraryTree::renamePrompt(data, idOf("Chores"), "Jobs");
    EXPECT_EQ(outline(data), "Inbox, Work/[Plans, Notes, Old/[Archive, Deeper/[Bottom, New]]], "
                             "Home/[Jobs, Sub/[]]");

    EXPECT_EQ(LibraryTree::removeFolder(data.folders, idOf("Old"))->subfolders.size(), 1);
    EXPECT_EQ(LibraryTree::removePrompt(data.folders, idOf("Notes"))->title, "Notes");
    EXPECT_FALSE(LibraryTree::removePrompt(data.folders, idOf("Inbox")));
    EXPECT_FALSE(LibraryTree::removeFolder(data.folders, idOf("Old")));
    EXPECT_EQ(outline(data), "Inbox, Work/[Plans], Home/[Jobs, Sub/[]]");
}

TEST(LibraryTree, RemoveFolderScansTheWholeLevelFirst)
{
    // The same id deeper inside the first folder and at the top level: the
    // top-level one goes.
    AppData data;
    Folder twin = folder("Twin", {list("Top copy")});
    Folder inner = folder("Twin", {list("Inner copy")});
    data.folders = {folder("First", {}, {inner}), twin};
    EXPECT_EQ(LibraryTree::removeFolder(data.folders, idOf("Twin"))->prompts.first().title,
              "Top copy");
    EXPECT_EQ(outline(data), "First/[Twin/[Inner copy]]");
}
