// The walk in library order and the lookups and edits made through it.
#include "library/LibraryTree.h"
#include "support/LinearGrowth.h"
#include "support/NamedLibraryFixtures.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// The nested library with a folder in the Bin: Binned/[Gone].
AppData sampleLibrary()
{
    // The Bin is a folder list of its own, apart from data.folders. The tests below rely on this:
    // Gone can be reached through trashedFolders, while walks and lookups of the library itself
    // must miss it.
    AppData data = nestedLibrary();
    data.trashedFolders = {folder("Binned", {list("Gone")})};
    return data;
}

// The sample library with two snippets in each list, named after the list:
// "Chores 1", "Chores 2".
AppData twoSnippetsInEachList()
{
    AppData library = sampleLibrary();
    // The walk leaves out the Bin, so Gone gets no snippets here. The names matter as much as the
    // count: idOf() with the same text gives a snippet's id, so idOf("Chores 2") finds the second
    // snippet of Chores.
    LibraryTree::forEachList(library, [](Prompt& list) {
        list.snippets = {snippet(list.title + QStringLiteral(" 1")),
                         snippet(list.title + QStringLiteral(" 2"))};
    });
    return library;
}

} // namespace

TEST(LibraryTree, WalksLooseListsFirstThenEachFolderBeforeItsSubfolders)
{
    const AppData data = sampleLibrary();
    QStringList lists;
    LibraryTree::forEachList(data, [&](const Prompt& list) { lists << list.title; });
    // Inbox lies outside the folders and comes first. Work's own Plans and Notes precede Archive
    // in its subfolder Old, then comes Bottom in Deep, and only then Chores in Home.
    EXPECT_EQ(lists, QStringList({"Inbox", "Plans", "Notes", "Archive", "Bottom", "Chores"}));

    QStringList folders;
    LibraryTree::forEachFolder(data.folders, [&](const Folder& f) { folders << f.name; });
    // Depth first: Old and Deep lie under Work, so both come before Home, the next top-level
    // folder.
    EXPECT_EQ(folders, QStringList({"Work", "Old", "Deep", "Home"}));

    QStringList binned;
    LibraryTree::forEachListInFolders(data.trashedFolders,
                                      [&](const Prompt& list) { binned << list.title; });
    EXPECT_EQ(binned, QStringList({"Gone"}));

    QStringList untilArchive;
    // A callback that returns true ends the walk, and the walk then returns true as well. Archive
    // is the fourth list, so Bottom and Chores must not be visited. The callbacks above return
    // nothing and see every list.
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
    // Plans is the id of a list, and a folder lookup must not answer to it.
    EXPECT_FALSE(LibraryTree::findFolder(data.folders, idOf("Plans")));
    EXPECT_TRUE(LibraryTree::containsFolder(data.folders, idOf("Deep")));
    EXPECT_FALSE(LibraryTree::containsFolder({}, idOf("Deep")));
    EXPECT_EQ(LibraryTree::findList(data, idOf("Bottom"))->title, "Bottom");
    // Gone exists, but only in the Bin, which this lookup does not search.
    EXPECT_FALSE(LibraryTree::findList(data, idOf("Gone")));
    // A path runs from the outermost folder down to the direct parent, so a list outside all
    // folders has an empty one.
    EXPECT_TRUE(LibraryTree::folderPath(data.folders, idOf("Inbox")).isEmpty());
    EXPECT_EQ(LibraryTree::folderPath(data.folders, idOf("Bottom")),
              (QList<QUuid>{idOf("Work"), idOf("Old"), idOf("Deep")}));
    EXPECT_EQ(LibraryTree::parentFolderID(data.folders, idOf("Bottom")), idOf("Deep"));
    EXPECT_EQ(LibraryTree::parentFolderID(data.folders, idOf("Plans")), idOf("Work"));
    EXPECT_FALSE(LibraryTree::parentFolderID(data.folders, idOf("Inbox")));
}

TEST(LibraryTree, EditsFindTheirTargetAtAnyDepth)
{
    // The steps work on one library and build on each other. Ids survive a rename, which is why
    // the later calls still use the names the items were created with.
    AppData data = sampleLibrary();
    EXPECT_TRUE(LibraryTree::insertPrompt(data.folders, list("New"), idOf("Deep")));
    EXPECT_TRUE(LibraryTree::insertFolder(data.folders, folder("Sub"), idOf("Home")));
    EXPECT_FALSE(LibraryTree::insertFolder(data.folders, folder("Lost"), idOf("Nowhere")));
    LibraryTree::renameFolder(data.folders, idOf("Deep"), "Deeper");
    LibraryTree::renamePrompt(data, idOf("Chores"), "Jobs");
    // New lands behind Bottom, and Lost appears nowhere because the folder it was meant for does
    // not exist.
    EXPECT_EQ(outline(data), "Inbox, Work/[Plans, Notes, Old/[Archive, Deeper/[Bottom, New]]], "
                             "Home/[Jobs, Sub/[]]");

    // The removed folder is handed back with its contents. Old still holds Deep, by now called
    // Deeper, hence one subfolder.
    EXPECT_EQ(LibraryTree::removeFolder(data.folders, idOf("Old"))->subfolders.size(), 1);
    EXPECT_EQ(LibraryTree::removePrompt(data.folders, idOf("Notes"))->title, "Notes");
    // Inbox is in the library but in no folder, and this call is given only the folders to search.
    EXPECT_FALSE(LibraryTree::removePrompt(data.folders, idOf("Inbox")));
    EXPECT_FALSE(LibraryTree::removeFolder(data.folders, idOf("Old")));
    EXPECT_EQ(outline(data), "Inbox, Work/[Plans], Home/[Jobs, Sub/[]]");
}

TEST(LibraryTree, RemoveFolderScansTheWholeLevelFirst)
{
    // The same id deeper inside the first folder and at the top level: the
    // top-level one goes.
    AppData data;
    // Both folders get the same id because they share a name; the lists inside tell them apart.
    Folder twin = folder("Twin", {list("Top copy")});
    Folder inner = folder("Twin", {list("Inner copy")});
    // First comes before the top-level twin. A search that went down into First before finishing
    // the top level would remove the inner copy instead.
    data.folders = {folder("First", {}, {inner}), twin};
    EXPECT_EQ(LibraryTree::removeFolder(data.folders, idOf("Twin"))->prompts.first().title,
              "Top copy");
    EXPECT_EQ(outline(data), "First/[Twin/[Inner copy]]");
}

TEST(LibraryTree, EachEditOfTheLibraryReturnsTheChangeItMade)
{
    using Change = LibraryChange;
    AppData withSnippets = sampleLibrary();
    // The lookup in a non-const library returns a pointer into it, so this assignment fills Plans
    // in withSnippets itself.
    LibraryTree::findList(withSnippets, idOf("Plans"))->snippets = {snippet("a"), snippet("b")};
    struct Case {
        const char* edit;
        std::function<Change(AppData&)> apply;
        Change expected;
    };
    // The expected change names what the edit touched, and is none() when the target was not
    // found. A binned folder also reports the lists at every depth below it: Old brings its own
    // Archive and, through Deep, Bottom.
    const std::vector<Case> cases{
        {"text of a snippet",
         [](AppData& d) {
             return LibraryTree::changeSnippet(d, idOf("b"),
                                               [](Snippet& s) { s.content = QStringLiteral("x"); });
         },
         Change::snippetEdited(idOf("b"), idOf("Plans"))},
        {"a snippet that is nowhere",
         [](AppData& d) { return LibraryTree::changeSnippet(d, idOf("none"), [](Snippet&) {}); },
         Change::none()},
        {"a new snippet",
         [](AppData& d) {
             return LibraryTree::insertSnippet(d, snippet("c"), idOf("Bottom"), std::nullopt);
         },
         Change::snippetsMoved({idOf("c")}, {idOf("Bottom")})},
        {"a new snippet for a list that is gone",
         [](AppData& d) {
             return LibraryTree::insertSnippet(d, snippet("c"), idOf("Gone"), std::nullopt);
         },
         Change::none()},
        {"a snippet dragged to another list",
         [](AppData& d) {
             // The drag takes from one list and adds to another, so the change has to name both.
             return LibraryTree::moveSnippet(d, idOf("a"), idOf("Plans"), idOf("Inbox"),
                                             std::nullopt)
                 .change;
         },
         Change::snippetsMoved({idOf("a")}, {idOf("Plans"), idOf("Inbox")})},
        {"a snippet dragged within its list",
         [](AppData& d) {
             // Plans starts as a, b and has to end as b, a, or the library would still equal the
             // original and the last check in the loop would fail. Source and target are one list,
             // which is named once.
             return LibraryTree::moveSnippet(d, idOf("b"), idOf("Plans"), idOf("Plans"), idOf("a"))
                 .change;
         },
         Change::snippetsMoved({idOf("b")}, {idOf("Plans")})},
        {"a renamed list",
         [](AppData& d) { return LibraryTree::renamePrompt(d, idOf("Chores"), "Jobs"); },
         Change::listsChanged({idOf("Chores")})},
        {"a renamed folder",
         [](AppData& d) { return LibraryTree::renameFolder(d.folders, idOf("Deep"), "Deeper"); },
         Change::folderTreeChanged({idOf("Deep")})},
        {"a list to the Bin",
         [](AppData& d) { return LibraryTree::movePromptToBin(d, idOf("Notes")); },
         Change::listsChanged({idOf("Notes")})},
        {"a folder to the Bin, with the lists inside",
         [](AppData& d) { return LibraryTree::moveFolderToBin(d, idOf("Old")); },
         Change::folderTreeChanged({idOf("Old")}, {idOf("Archive"), idOf("Bottom")})},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the edits from adding up.
        AppData data = withSnippets;
        // This line also performs the edit, so it has to come before the comparison of the
        // libraries.
        EXPECT_EQ(c.apply(data), c.expected) << c.edit;
        // Checks both directions: an empty change must leave the library as it was, and a change
        // that is not empty must have altered it.
        EXPECT_EQ(data == withSnippets, c.expected.isEmpty()) << c.edit;
    }
}

// An edit of a copy of the library copies the one list it changes: every
// other list still shares its snippets with the library it was copied from.
// Chores, in the last top-level folder, is the last list in library order.
TEST(LibraryTree, AnEditInTheLastListCopiesNoOtherList)
{
    const AppData before = [] {
        AppData library = twoSnippetsInEachList();
        // The binned snippet comes from Chores, so restoring it also touches only that list.
        library.trashedSnippets = {trashed("Binned 1", "Chores", 0)};
        return library;
    }();
    const QUuid chores = idOf("Chores");
    const QUuid second = idOf("Chores 2");
    // Same name and so the same id as the snippet it replaces, but with other content.
    Snippet replacement = snippet("Chores 2", QStringLiteral("replaced"));
    const struct {
        const char* edit;
        // Returns whether the edit succeeded. One that did nothing would leave all lists shared
        // and prove nothing.
        std::function<bool(AppData&)> apply;
    } cases[] = {
        {"a snippet's fields changed",
         [&](AppData& d) {
             return bool(
                 LibraryTree::changeSnippet(d, second, [](Snippet& s) { s.needsReview = true; }));
         }},
        {"a snippet replaced", [&](AppData& d) { return d.replaceSnippet(replacement, chores); }},
        {"a snippet added",
         [&](AppData& d) {
             return bool(LibraryTree::insertSnippet(d, snippet("new"), chores, second));
         }},
        {"a snippet dragged within its list",
         [&](AppData& d) {
             return LibraryTree::moveSnippet(d, second, chores, chores, idOf("Chores 1")).outcome ==
                    LibraryTree::SnippetMove::moved;
         }},
        {"a snippet to the Bin",
         [&](AppData& d) {
             return LibraryTree::moveSnippetToBin(d, second, chores, t0).has_value();
         }},
        {"a snippet back from the Bin",
         [&](AppData& d) { return !restoreTrashedSnippet(d.trashedSnippets[0], d, t0); }},
        {"the list renamed",
         [&](AppData& d) { return bool(LibraryTree::renamePrompt(d, chores, "Jobs")); }},
    };
    for (const auto& c : cases) {
        // QList shares its data until one side writes, so right after this copy every list still
        // points at the snippets of before.
        AppData after = before;
        ASSERT_TRUE(c.apply(after)) << c.edit;
        ASSERT_NE(after, before) << c.edit;
        // The walk is const on purpose: access through a non-const list can detach it, and the
        // test would then cause the copy it looks for.
        LibraryTree::forEachList(std::as_const(after), [&](const Prompt& list) {
            if (list.id != chores) {
                // Compares addresses, since a needless copy would still be equal by value. This is
                // why each list was given snippets: two empty lists could match without sharing
                // anything.
                EXPECT_EQ(list.snippets.constData(),
                          LibraryTree::findList(before, list.id)->snippets.constData())
                    << c.edit << ": " << list.title.toStdString();
            }
        });
    }
}

// Typing remembers where its snippet was; the library may have changed under
// that place since, and a stale place must never edit another snippet.
TEST(LibraryTree, ARememberedSnippetPlaceIsCheckedBeforeItIsTrusted)
{
    const AppData before = twoSnippetsInEachList();
    const QUuid bottom2 = idOf("Bottom 2");
    // Bottom 2 is at index 1 of its list. Once Bottom 1 is taken out it moves to index 0, and the
    // remembered index points past the end.
    const LibraryTree::SnippetPlace remembered = *LibraryTree::findSnippetPlace(before, bottom2);
    const struct {
        const char* since;
        std::function<void(AppData&)> apply;
        // The list in which the edit must land, or nullopt when the snippet is gone and nothing
        // may be edited.
        std::optional<QString> edited;
    } cases[] = {
        {"nothing changed", [](AppData&) {}, "Bottom"},
        {"a twin of the id came earlier in library order",
         [&](AppData& d) { d.loosePrompts[0].snippets.append(snippet("Bottom 2")); }, "Bottom"},
        {"a snippet before it left its list",
         [&](AppData& d) { LibraryTree::takeSnippet(d, idOf("Bottom 1"), idOf("Bottom")); },
         "Bottom"},
        {"it was dragged to another list",
         [&](AppData& d) {
             LibraryTree::moveSnippet(d, bottom2, idOf("Bottom"), idOf("Inbox"), std::nullopt);
         },
         "Inbox"},
        {"its folder went, with the list and the snippet",
         [&](AppData& d) { LibraryTree::removeFolder(d.folders, idOf("Old")); }, std::nullopt},
        {"its folder went and the list came to the top",
         [&](AppData& d) {
             // The list is copied before its folder goes, because the pointer leads into that
             // folder.
             Prompt moved = *LibraryTree::findList(d, idOf("Bottom"));
             LibraryTree::removeFolder(d.folders, idOf("Old"));
             d.loosePrompts.append(moved);
         },
         "Bottom"},
    };
    for (const auto& c : cases) {
        AppData library = before;
        c.apply(library);
        // Each case starts from its own copy, as changeSnippet updates the place it is given.
        std::optional<LibraryTree::SnippetPlace> place = remembered;
        const LibraryChange change = LibraryTree::changeSnippet(
            library, bottom2, [](Snippet& s) { s.content = QStringLiteral("typed"); }, place);
        if (!c.edited) {
            EXPECT_FALSE(change) << c.since;
            // A place that leads nowhere is cleared, so it cannot be used again.
            EXPECT_FALSE(place) << c.since;
            continue;
        }
        ASSERT_TRUE(change) << c.since;
        EXPECT_EQ(change, LibraryChange::snippetEdited(bottom2, idOf(*c.edited))) << c.since;
        ASSERT_TRUE(place) << c.since;
        // The updated place must lead straight to the edited snippet in the library as it is now.
        const Snippet& edited = LibraryTree::listAt(library, place->list).snippets[place->snippet];
        EXPECT_EQ(edited.id, bottom2) << c.since;
        EXPECT_EQ(edited.content, QStringLiteral("typed")) << c.since;
        // Counting over the whole library catches an edit that also hit a neighbour or the twin
        // with the same id.
        int typed = 0;
        LibraryTree::forEachList(std::as_const(library), [&](const Prompt& list) {
            for (const Snippet& s : list.snippets)
                typed += s.content == QStringLiteral("typed");
        });
        EXPECT_EQ(typed, 1) << c.since;
    }
}

TEST(LibraryChange, FoldedChangesSayWhatEachOneSaid)
{
    using Change = LibraryChange;
    const Change edit = Change::snippetEdited(idOf("a"), idOf("Plans"));
    const Change drag = Change::snippetsMoved({idOf("b")}, {idOf("Plans"), idOf("Inbox")});
    const Change folded = Change::merged(edit, drag);
    // The move is the wider of the two kinds and wins, yet the snippet from the plain edit must
    // not be lost.
    EXPECT_EQ(folded.kind, Change::Kind::snippetsMoved);
    EXPECT_TRUE(folded.touchesSnippet(idOf("a")));
    EXPECT_TRUE(folded.movesSnippetsOf(idOf("Inbox")));
    EXPECT_FALSE(folded.movesSnippetsOf(idOf("Notes")));

    EXPECT_EQ(Change::merged(Change::none(), edit), edit);
    // A replaced library outweighs whatever it is merged with.
    EXPECT_EQ(Change::merged(edit, Change::replacedWhole()).kind, Change::Kind::replaced);
    // Neither half may hide the other: the rename changes the outline, which the edit alone does
    // not, and the edit still names its snippet.
    const Change renameThenEdit = Change::merged(Change::listsChanged({idOf("Notes")}), edit);
    EXPECT_TRUE(renameThenEdit.touchesSnippet(idOf("a")));
    EXPECT_TRUE(renameThenEdit.changesOutline());
    EXPECT_FALSE(edit.changesOutline());
    EXPECT_FALSE(edit.changesBin());
}

// The quit's question names what still differs from the disk after a change
// of many snippets (a whole Bin restored, a large list moved): each library
// is walked once for all of them, not once for each.
TEST(LibraryChange, WhatStillDiffersGrowsLinearlyWithTheSnippetsChanged)
{
    EXPECT_TRUE(growth::growsLinearly([](int n) {
        AppData then;
        // Lists hold up to 100 snippets, so the number of lists grows with n too. For n = 250 they
        // hold 100, 100 and 50.
        for (int first = 0; first < n; first += 100) {
            Prompt list{QUuid::createUuid(), QStringLiteral("List"), {}, {}};
            for (int i = first; i < std::min(first + 100, n); ++i) {
                Snippet snippet;
                snippet.id = QUuid::createUuid();
                snippet.content = QStringLiteral("Snippet %1").arg(i);
                list.snippets << snippet;
            }
            then.loosePrompts << list;
        }
        // A fifth of them changed, half of those back as they were on disk.
        AppData now = then;
        QList<QUuid> changed;
        qsizetype typed = 0;
        for (qsizetype l = 0; l < now.loosePrompts.size(); ++l) {
            QList<Snippet>& snippets = now.loosePrompts[l].snippets;
            // In a full list this picks 20 snippets, at 0, 5, 10 and so on. The 10 at even tens
            // get new text; the other 10 are reported as changed but equal their old state.
            for (qsizetype i = 0; i < snippets.size(); i += 5) {
                changed << snippets[i].id;
                if (i % 10 == 0) {
                    snippets[i].content = QStringLiteral("Typed");
                    ++typed;
                }
            }
        }
        const LibraryChange change = LibraryChange::snippetsMoved(changed, {});
        // Captured by value, because the lambda runs after these locals are gone.
        return [change, now, then, typed] {
            const LibraryChange still = LibraryTree::stillDiffering(change, now, then);
            // Only the retyped snippets may remain, 10 of the 20 reported for each full list.
            ASSERT_EQ(still.snippets.size(), typed);
        };
    }));
}
