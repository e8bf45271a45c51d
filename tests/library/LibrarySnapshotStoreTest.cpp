/*
 * Pushes libraries built in memory into a LibrarySnapshotStore and checks the snapshots it hands
 * to readers: a flat snippet list, a structure outline and a search index. The usual path is
 * update(), then waitForUpdates(), then a comparison with what flatten() and build() compute
 * straight from the same library. The loader given to the constructor serves a reader who asks
 * before any library was pushed, so tests that push first pass one that returns an empty library.
 * A new snapshot is made on a worker but published on the test's own thread, so a test that
 * neither waits nor turns the event loop still sees the one published before.
 */
#include "library/LibrarySnapshotStore.h"

#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "library/SnippetSearch.h"

#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace fixtures;

namespace {

QStringList contents(const QList<FlatSnippet>& flat)
{
    // The order of the flat list is kept, so comparing the result checks order and text at once.
    QStringList out;
    for (const FlatSnippet& f : flat)
        out.append(f.snippet.content.toString());
    return out;
}

// Holds five live snippets: one loose, two in W1, one in S1 and one in H1. The tests that use it
// rely on that count. The three Bin entries have texts of their own, so one that slipped into a
// flat list would show as an extra item.
AppData nestedLibrary()
{
    AppData library;
    library.folders = {
        folder("Work", {list("W1", {snippet("w1a"), snippet("w1b")})},
               {folder("Sub", {list("S1", {snippet("s1")})})}),
        folder("Home", {list("H1", {snippet("h1")})}),
    };
    library.loosePrompts = {list("Loose", {snippet("loose")})};
    library.trashedPrompts = {list("Binned", {snippet("binned")})};
    library.trashedFolders = {folder("BinF", {list("BL", {snippet("binF")})})};
    TrashedSnippet entry;
    entry.snippet = snippet("binS");
    library.trashedSnippets = {entry};
    return library;
}

} // namespace

TEST(LibrarySnapshotStoreTest, FlattensLooseListsFirstThenFoldersDepthFirst)
{
    const AppData library = nestedLibrary();
    const QList<FlatSnippet> flat = LibrarySnapshotStore::flatten(library);
    // The loose list leads although the folders are filled in first. Inside Work, the two snippets
    // of W1 come before the subfolder's "s1", so a folder's own lists precede its subfolders, and
    // index 3 is "s1".
    EXPECT_EQ(contents(flat), (QStringList{"loose", "w1a", "w1b", "s1", "h1"}));
    EXPECT_EQ(flat[3].promptID, library.folders[0].subfolders[0].prompts[0].id);
    EXPECT_EQ(flat[3].promptTitle, QStringLiteral("S1"));
    EXPECT_EQ(flat[3].id, flat[3].snippet.id);

    EXPECT_TRUE(LibrarySnapshotStore::flatten(AppData{}).isEmpty());
}

TEST(LibrarySnapshotStoreTest, StructureOutlinesFoldersAndListsWithCounts)
{
    const AppData library = nestedLibrary();
    const LibraryStructure structure = LibraryStructure::build(library);
    using L = LibraryStructure::ListNode;
    using F = LibraryStructure::FolderNode;
    // The number at the end of a list node is its snippet count, 2 for W1 and 1 for the others.
    // Sub sits inside Work's node, and nothing from the Bin appears in the outline.
    const LibraryStructure expected{
        {F{library.folders[0].id,
           "Work",
           {L{library.folders[0].prompts[0].id, "W1", 2}},
           {F{library.folders[0].subfolders[0].id,
              "Sub",
              {L{library.folders[0].subfolders[0].prompts[0].id, "S1", 1}},
              {}}}},
         F{library.folders[1].id, "Home", {L{library.folders[1].prompts[0].id, "H1", 1}}, {}}},
        {L{library.loosePrompts[0].id, "Loose", 1}}};
    EXPECT_EQ(structure, expected);
    EXPECT_EQ(LibraryStructure::build(AppData{}), LibraryStructure{});
}

TEST(LibrarySnapshotStoreTest, UpdateAlwaysAnnouncesSnippetsAndStructureOnlyWhenItChanged)
{
    int loads = 0;
    AppData library = nestedLibrary();
    // The library is captured by reference, so a load would return whatever it holds at that
    // moment. The counter shows whether the store came back for it.
    LibrarySnapshotStore store([&] {
        ++loads;
        return library;
    });
    QSignalSpy snippetsChanged(&store, &LibrarySnapshotStore::snippetsChanged);
    QSignalSpy structureChanged(&store, &LibrarySnapshotStore::structureChanged);

    // Read before anything was pushed: the store loads once, silently.
    EXPECT_EQ(store.snippets().size(), 5);
    EXPECT_EQ(store.snapshot()->structure().looseLists.size(), 1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(snippetsChanged.count(), 0);

    struct Step {
        const char* label;
        std::function<void(AppData&)> edit;
        bool structureChanges;
    };
    // The rows build on each other, because each edits the library the row before left behind. The
    // outline holds names, identifiers and counts, so new text, a new order within a list or a Bin
    // edit leaves it equal, and two of the six rows change it.
    const Step steps[] = {
        {"same library", [](AppData&) {}, false},
        {"text edit",
         [](AppData& l) { l.folders[0].prompts[0].snippets[0].content = QStringLiteral("new"); },
         false},
        {"reorder within a list",
         [](AppData& l) { l.folders[0].prompts[0].snippets.swapItemsAt(0, 1); }, false},
        {"move to another list",
         [](AppData& l) {
             // After the swap, W1 starts with "w1b", and that is the snippet moved to H1. The
             // counts go from 2 and 1 to 1 and 2, which is what changes the outline.
             l.folders[1].prompts[0].snippets.append(l.folders[0].prompts[0].snippets.takeFirst());
         },
         true},
        {"rename a folder", [](AppData& l) { l.folders[0].subfolders[0].name = "Renamed"; }, true},
        {"Bin edit", [](AppData& l) { l.trashedPrompts.clear(); }, false},
    };
    int expectedStructure = 0;
    for (const Step& step : steps) {
        step.edit(library);
        store.update(library);
        // Updates that follow each other without a wait may fold into one snapshot, and the
        // announcements could then no longer be counted one per step.
        store.waitForUpdates();
        // The spy is not cleared between steps, so the expected number is a running total: 0, 0,
        // 0, 1, 2, 2.
        expectedStructure += step.structureChanges ? 1 : 0;
        EXPECT_EQ(store.snippets(), LibrarySnapshotStore::flatten(library)) << step.label;
        EXPECT_EQ(store.snapshot()->structure(), LibraryStructure::build(library)) << step.label;
        EXPECT_EQ(structureChanged.count(), expectedStructure) << step.label;
    }
    // Six updates give six announcements, counting the unchanged library and the Bin edit, which
    // alter no live snippet. The silent first load adds none.
    EXPECT_EQ(snippetsChanged.count(), int(std::size(steps)));
    EXPECT_EQ(loads, 1);
}

TEST(LibrarySnapshotStoreTest, PushedLibraryMeansNoLoad)
{
    int loads = 0;
    LibrarySnapshotStore store([&] {
        ++loads;
        return AppData{};
    });
    store.update(nestedLibrary());
    // Nothing waits for the worker here. The reader must still get the pushed library, as the
    // loader's empty one would give 0 snippets.
    EXPECT_EQ(store.snippets().size(), 5);
    EXPECT_EQ(loads, 0);
}

// A reader on another thread that asks before the library is loaded waits
// for the loader; the main thread's update() meanwhile must not wait for that
// load. The loader here lets go only once update() has returned, so an
// update() that waited for it would never return.
TEST(LibrarySnapshotStoreTest, AReaderWaitingForTheLoadLeavesUpdatesFree)
{
    // The first promise tells that the loader has started, the second that update() has returned.
    // A promise takes a value only once, so a second run of the loader would throw at set_value().
    std::promise<void> loading;
    std::promise<void> updated;
    std::shared_future<void> updateReturned = updated.get_future().share();
    LibrarySnapshotStore store([&] {
        loading.set_value();
        updateReturned.wait();
        return nestedLibrary();
    });
    std::shared_ptr<const LibrarySnapshot> read;
    std::thread reader([&] { read = store.snapshot(); });
    // Makes sure the reader is inside the loader before update() runs. Were the push to come
    // first, the reader would find a library there and the case under test would not arise.
    loading.get_future().wait();

    AppData edited = nestedLibrary();
    edited.loosePrompts[0].snippets[0].content = QStringLiteral("edited");
    store.update(edited);
    updated.set_value();
    // The reader thread writes the pointer `read`, so it has to be joined before this thread looks
    // at it.
    reader.join();
    store.waitForUpdates();

    ASSERT_TRUE(read);
    EXPECT_EQ(read->snippets().size(), 5);
    // The loader finished after update() was called, yet its older text must not replace the
    // pushed one.
    EXPECT_EQ(store.snippets().first().snippet.content, QStringLiteral("edited"));
}

TEST(LibrarySnapshotStoreTest, FollowsALibraryStoreCommitByCommit)
{
    // Declared before the library store and so destroyed after it: the store saves its edits into
    // this directory.
    QTemporaryDir dir;
    LibraryStore library(nestedLibrary(), dir.filePath(QStringLiteral("data.json")));
    // An empty loader result means that any snippet seen below came through follow().
    LibrarySnapshotStore store([] { return AppData{}; });
    QSignalSpy snippetsChanged(&store, &LibrarySnapshotStore::snippetsChanged);

    // Following pushes the library as it stands, which is the first of the two announcements
    // counted at the end. The edit brings the second.
    store.follow(library);
    store.waitForUpdates();
    EXPECT_EQ(store.snippets(), LibrarySnapshotStore::flatten(library.value()));

    library.edit(
        [](AppData& l) { l.loosePrompts[0].snippets[0].content = QStringLiteral("edited"); });
    store.waitForUpdates();
    EXPECT_EQ(store.snippets().first().snippet.content, QStringLiteral("edited"));
    EXPECT_EQ(snippetsChanged.count(), 2);
}

// An edit of one snippet, made as the program makes it and announced with
// its change, makes the snapshot anew for its list alone: every other list's
// block, and every part of the search index that holds none of the list's
// snippets, is taken over. Twelve lists of 100 snippets, the last four in a
// subfolder: the last list (positions 1100 to 1199) lies in the fifth part.
TEST(LibrarySnapshotStoreTest, AnEditOfOneSnippetRemakesOnlyWhatHoldsItsList)
{
    const auto hundred = [](int l) {
        QList<Snippet> snippets;
        for (int i = 0; i < 100; ++i)
            snippets.append(snippet(QStringLiteral("list %1 snippet %2").arg(l).arg(i)));
        return list(QStringLiteral("L%1").arg(l), snippets);
    };
    AppData library;
    library.loosePrompts = {hundred(0), hundred(1), hundred(2), hundred(3)};
    library.folders = {
        folder("A", {hundred(4), hundred(5), hundred(6), hundred(7)}),
        folder("B", {}, {folder("C", {hundred(8), hundred(9), hundred(10), hundred(11)})})};
    // 1200 snippets in parts of 256 make five parts, the last holding 176. The expected numbers
    // below hold for this size alone, so a change of it stops the test here.
    ASSERT_EQ(SnippetSearchIndex::partSize, 256);
    // The first list covers positions 0 to 99, all in the first part, so four parts are shared.
    // The third list covers 200 to 299 and crosses the border at 256, so two parts are made anew
    // and three are shared.
    const struct {
        const char* where;
        QUuid snippet;
        qsizetype sharedParts; // of five
    } cases[] = {
        {"the first list", library.loosePrompts[0].snippets[10].id, 4},
        {"the last list", library.folders[1].subfolders[0].prompts[3].snippets[50].id, 4},
        {"a list across two parts", library.loosePrompts[2].snippets[50].id, 3},
    };
    for (const auto& c : cases) {
        LibrarySnapshotStore store([] { return AppData{}; });
        store.update(library);
        store.waitForUpdates();
        const std::shared_ptr<const LibrarySnapshot> before = store.snapshot();
        AppData next = library;
        // Edits `next` in place and returns the change that describes the edit. The two go to
        // update() together, as the change tells it which list to make anew.
        const LibraryChange change = LibraryTree::changeSnippet(
            next, c.snippet, [](Snippet& s) { s.content = QStringLiteral("edited"); });
        store.update(next, change);
        store.waitForUpdates();
        const std::shared_ptr<const LibrarySnapshot> after = store.snapshot();
        EXPECT_EQ(after->snippets(), LibrarySnapshotStore::flatten(next)) << c.where;
        // Twelve lists give twelve blocks, and the edited list's is the only new one.
        EXPECT_EQ(after->snippets().sharedBlocks(before->snippets()), 11) << c.where;
        EXPECT_EQ(after->searchIndex()->sharedParts(*before->searchIndex()), c.sharedParts)
            << c.where;
    }
}

TEST(LibrarySnapshotStoreTest, ReadersKeepTheirSnapshotAndSearchFindsTheNewText)
{
    LibrarySnapshotStore store([] { return AppData{}; });
    AppData library;
    QList<Snippet> many;
    for (int i = 0; i < 2000; ++i)
        many.append(snippet(QStringLiteral("line one %1\n```\ncode\n```").arg(i)));
    many[1500].content = QStringLiteral("alpha centauri");
    library.loosePrompts = {list("Many", many)};
    store.update(library);
    const std::shared_ptr<const LibrarySnapshot> before = store.snapshot();
    EXPECT_EQ(rankSnippets(*before, QStringLiteral("centauri"), 5).size(), 1);

    library.loosePrompts[0].snippets[1500].content = QStringLiteral("omega centauri");
    // Moving the first snippet to the end shifts the others by one place, so the edited snippet
    // goes from position 1500 to 1499. The new index has to cope with changed text and changed
    // positions in one update.
    library.loosePrompts[0].snippets.move(0, 1999);
    store.update(library);
    store.waitForUpdates();
    const std::shared_ptr<const LibrarySnapshot> after = store.snapshot();
    EXPECT_EQ(rankSnippets(*after, QStringLiteral("alpha"), 5).size(), 0);
    const QList<FlatSnippet> found = rankSnippets(*after, QStringLiteral("omega"), 5);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().snippet.content, QStringLiteral("omega centauri"));
    // Unchanged snippets that moved are still found, from their new place.
    EXPECT_EQ(rankSnippets(*after, QStringLiteral("line one 0"), 1).first().id, many[0].id);
    // The old snapshot still answers from its own text and index after the store has moved on.
    EXPECT_EQ(rankSnippets(*before, QStringLiteral("alpha"), 5).size(), 1);
}

TEST(LibrarySnapshotStoreTest, ReadersKeepTheCurrentSnapshotUntilTheNewOneIsPublished)
{
    AppData library = nestedLibrary();
    LibrarySnapshotStore store([] { return AppData{}; });
    store.update(library);
    store.waitForUpdates();
    const std::shared_ptr<const LibrarySnapshot> before = store.snapshot();
    QSignalSpy snippetsChanged(&store, &LibrarySnapshotStore::snippetsChanged);

    library.loosePrompts[0].snippets[0].content = QStringLiteral("edited");
    store.update(library);
    // Made on a worker, published on this thread's next turns of the loop.
    EXPECT_EQ(store.snapshot(), before);
    EXPECT_EQ(snippetsChanged.count(), 0);
    // Turns the event loop until the announcement comes. Publishing needs this thread, so the
    // checks above could not be overtaken by a fast worker.
    testenv::waitForSignal(snippetsChanged);
    EXPECT_EQ(store.snippets(), LibrarySnapshotStore::flatten(library));
    EXPECT_EQ(contents(before->snippets().toList()).first(), QStringLiteral("loose"));
}

TEST(LibrarySnapshotStoreTest, UpdatesInARowEndWithTheNewestAndTellWhoWaitsForIt)
{
    LibrarySnapshotStore store([] { return AppData{}; });
    bool calledAtOnce = false;
    store.whenCurrent([&] { calledAtOnce = true; });
    EXPECT_TRUE(calledAtOnce); // nothing was pending

    AppData library = nestedLibrary();
    QSignalSpy snippetsChanged(&store, &LibrarySnapshotStore::snippetsChanged);
    std::vector<std::pair<int, int>> seen; // the update waited for, the one seen
    for (int i = 0; i < 20; ++i) {
        library.loosePrompts[0].snippets[0].content = QString::number(i);
        store.update(library);
        // The number is captured by value because the callback may run long after this turn of the
        // loop. It then reads which update the published snapshot holds, since the text is the
        // update's number.
        store.whenCurrent([&store, &seen, i] {
            seen.emplace_back(i, store.snippets().first().snippet.content.toString().toInt());
        });
    }
    testenv::waitFor([&] { return seen.size() == 20; });
    // A waiter may be told by a later snapshot than the one it asked for, so number 3 may see 19.
    // It must never see a smaller number than its own.
    for (const auto& [waitedFor, published] : seen)
        EXPECT_GE(published, waitedFor);
    EXPECT_EQ(store.snippets(), LibrarySnapshotStore::flatten(library));
    // Twenty quick updates may fold into a single snapshot, so no more than one announcement is
    // certain.
    EXPECT_GE(snippetsChanged.count(), 1);
}

// At the quit nobody reads any more: whoever waits to hear that the snapshot
// is current (an agent's answer) hears it at once, while the newest is still
// being made, and so does whoever asks from then on.
TEST(LibrarySnapshotStoreTest, OnceTheWaitsEndWhoeverWaitsIsCalledAtOnce)
{
    LibrarySnapshotStore store([] { return AppData{}; });
    store.update(nestedLibrary());
    int called = 0;
    store.whenCurrent([&] { ++called; });
    // Published on this thread's next turns of the loop: still waiting.
    EXPECT_EQ(called, 0);
    store.endWaits();
    EXPECT_EQ(called, 1);
    // Another update is pending now, but after endWaits() a new waiter is not held back by it.
    store.update(nestedLibrary());
    store.whenCurrent([&] { ++called; });
    EXPECT_EQ(called, 2);
    store.waitForUpdates();
    // The snapshots published meanwhile must not call the earlier waiters a second time.
    EXPECT_EQ(called, 2);
}

// Readers pass over what a change does not name: each snapshot is announced
// with every change folded into it, the first one as a whole new library.
TEST(LibrarySnapshotStoreTest, EachSnapshotIsAnnouncedWithTheChangesItHolds)
{
    LibrarySnapshotStore store([] { return AppData{}; });
    QSignalSpy snippetsChanged(&store, &LibrarySnapshotStore::snippetsChanged);
    // Finishes the pending updates, turns the loop so their signals arrive, and merges the
    // announced changes into one, starting from none(). Clearing the spy makes the next call
    // report only what came after this one.
    const auto announced = [&] {
        store.waitForUpdates();
        QCoreApplication::processEvents();
        LibraryChange all = LibraryChange::none();
        for (const QList<QVariant>& signal : std::as_const(snippetsChanged))
            all = LibraryChange::merged(all, signal.at(0).value<LibraryChange>());
        snippetsChanged.clear();
        return all;
    };
    AppData library;
    QList<Snippet> snippets;
    for (int i = 0; i < 20; ++i)
        snippets.append(snippet(QString::number(i)));
    library.loosePrompts = {list("Many", snippets)};
    const QUuid listID = library.loosePrompts[0].id;
    // The update names a single snippet, but no snapshot exists yet for that edit to build on, so
    // the announcement must speak of a whole new library.
    store.update(library, LibraryChange::snippetEdited(snippets[0].id, listID));
    EXPECT_EQ(announced(), LibraryChange::replacedWhole());

    // Typed faster than snapshots are made: the edits fold into fewer snapshots.
    QList<QUuid> edited;
    for (int i = 0; i < 20; ++i) {
        Snippet& s = library.loosePrompts[0].snippets[i];
        s.content = QStringLiteral("edited");
        edited.append(s.id);
        store.update(library, LibraryChange::snippetEdited(s.id, listID));
    }
    const LibraryChange typed = announced();
    EXPECT_EQ(typed.kind, LibraryChange::Kind::snippetEdited);
    // However many snapshots were made, the merged change names the list once and the twenty
    // snippets in the order they were edited.
    EXPECT_EQ(typed.lists, QList<QUuid>{listID});
    EXPECT_EQ(typed.snippets, edited);
}
