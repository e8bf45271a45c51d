// The search panel's model without a screen: the pause before a search on a
// manual clock, the highlight kept inside the rows, the recent list of an
// empty query, Return pressed before the rows caught up with the typing, and
// typing while the library still loads.
#include "panels/SearchPanelModel.h"

#include "library/DataFolder.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "library/LibraryWriter.h"
#include "library/RecentSnippetsStore.h"
#include "support/FixedClock.h"
#include "support/MemoryPreferences.h"

#include "support/LibraryFixtures.h"
#include "support/ManualTimers.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Keeps the row order, so comparing with a list checks the ranking as well as the texts.
QStringList contents(const QList<FlatSnippet>& flat)
{
    QStringList out;
    for (const FlatSnippet& f : flat)
        out.append(f.snippet.content.toString());
    return out;
}

// Members are built in declaration order and destroyed in reverse. The model is handed the
// snapshots, the recents and the timers, so it has to stay declared after them.
class SearchPanelModelTest : public testing::Test {
protected:
    SearchPanelModelTest()
        : snapshots([] { return AppData{}; }), recents(preferences),
          model(snapshots, recents, timers, {})
    {
        // The position in this list is the index that stored() takes. The searches depend on the
        // words too: all seven texts contain an "e", two contain "invoice", and one each contains
        // "deploy", "report" and "checklist".
        const QStringList texts = {
            "Invoice reminder for {{client}}",
            "Invoice paid, thanks",
            "Deploy to staging",
            "Weekly report",
            "Standup notes",
            "Lunch order",
            "Release checklist",
        };
        QList<Snippet> snippets;
        for (const QString& text : texts)
            snippets.append(snippet(text));
        library.loosePrompts = {list("Replies", snippets)};
        publish();
    }

    // Edits to `library` reach the model only through here. The wait lets the store finish taking
    // the library in, and the turn of the event loop then delivers what was queued for this
    // thread.
    void publish()
    {
        snapshots.update(library);
        snapshots.waitForUpdates();
        QCoreApplication::processEvents();
    }

    // The reference points into `library`, so appending to the snippets may leave it dangling.
    // Read the id at once instead of keeping the reference.
    const Snippet& stored(int index) const { return library.loosePrompts[0].snippets[index]; }

    // Types `text` and lets the pause run out; returns once its rows are in.
    void search(const QString& text)
    {
        // The spy has to exist before the query is set, or rows arriving early would go uncounted.
        QSignalSpy arrived(&model, &SearchPanelModel::resultsChanged);
        model.setQuery(text);
        timers.advance(70);
        // Rows that came in during the advance are already in the spy. Waiting then could mean
        // waiting for a second change that never comes.
        if (arrived.isEmpty()) {
            testenv::waitForSignal(arrived);
        }
    }

    LibrarySnapshotStore snapshots;
    MemoryPreferences preferences;
    RecentSnippetsStore recents;
    ManualTimers timers;
    SearchPanelModel model;
    AppData library;
};

} // namespace

TEST_F(SearchPanelModelTest, AnEmptyQueryListsTheRecentSnippetsNewestFirstAtMostFive)
{
    // Recorded oldest first, so the newest is index 1. Read backwards the order is 1, 4, 5, 2, 3,
    // 0, 6, and the limit of five drops 0 and 6.
    for (int i : {6, 0, 3, 2, 5, 4, 1})
        recents.record(stored(i).id);
    model.setActive(true);
    model.reset();
    EXPECT_EQ(contents(model.results()),
              (QStringList{"Invoice paid, thanks", "Standup notes", "Lunch order",
                           "Deploy to staging", "Weekly report"}));
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_EQ(model.query(), QString());
}

TEST_F(SearchPanelModelTest, WithNoRecentSnippetsAnEmptyQueryHasNoRows)
{
    model.setActive(true);
    model.reset();
    EXPECT_TRUE(model.results().isEmpty());
    // The index can be 0 with no row behind it, so whether something is selected is asked of
    // selectedResult().
    EXPECT_FALSE(model.selectedResult());
}

TEST_F(SearchPanelModelTest, TheRowsFollowTheTyping70msAfterTheLastKeystroke)
{
    // One recent row gives the panel something to show, so the test can tell old rows that stay
    // from rows that were cleared.
    recents.record(stored(3).id);
    model.setActive(true);
    model.reset();
    model.moveSelectionDown();
    QSignalSpy arrived(&model, &SearchPanelModel::resultsChanged);

    model.setQuery("dep");
    EXPECT_EQ(model.selectedIndex(), 0) << "the highlight goes to the first row at once";
    timers.advance(69);
    // The second keystroke starts the pause afresh. By the check below 138 ms have passed since
    // "dep" but only 69 since "deploy", so no search is due.
    model.setQuery("deploy");
    timers.advance(69);
    EXPECT_TRUE(arrived.isEmpty()) << "no search while the typing goes on";
    // The old rows stay up until the new ones arrive, so the list doesn't blink empty while the
    // user types.
    EXPECT_EQ(contents(model.results()), QStringList{"Weekly report"});

    // This is the 70th millisecond after "deploy". It starts the search, but the rows still need
    // the event loop to come in.
    timers.advance(1);
    testenv::waitForSignal(arrived);
    EXPECT_EQ(contents(model.results()), QStringList{"Deploy to staging"});
}

TEST_F(SearchPanelModelTest, TheHighlightStaysInsideTheRows)
{
    model.setActive(true);
    search("e");
    ASSERT_EQ(model.results().size(), SearchPanelModel::resultLimit);

    // The steps share one model and run in order, each starting from the highlight the one before
    // it left. Reordering them changes the expected numbers.
    struct Step {
        const char* name;
        std::function<void()> action;
        int selected;
    };
    const std::vector<Step> steps = {
        {"up on the first row", [&] { model.moveSelectionUp(); }, 0},
        {"down twice", [&] { model.moveSelectionDown(), model.moveSelectionDown(); }, 2},
        {"down past the last row",
         [&] {
             for (int i = 0; i < 10; ++i)
                 model.moveSelectionDown();
         },
         4},
        {"a query with two rows keeps the last of them",
         [&] {
             // The highlight goes from 4 to 2 here, and setting 2 again changes nothing. The new
             // query then puts it on 0.
             model.moveSelectionUp(), model.moveSelectionUp();
             model.setSelectedIndex(2);
             // Typing selects the first row; the new rows clamp a later choice.
             model.setQuery("invoice");
             // Index 3 is valid among the five old rows still shown. When the two "invoice" rows
             // replace them it is pulled back to 1, the last row.
             model.setSelectedIndex(3);
             timers.advance(70);
             // The search runs on the worker: its rows come through the event loop.
             QSignalSpy arrived(&model, &SearchPanelModel::resultsChanged);
             testenv::waitForSignal(arrived);
         },
         1},
        {"a query without rows", [&] { search("zzzzqqqq"); }, 0},
        {"down without rows", [&] { model.moveSelectionDown(); }, 0},
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(model.selectedIndex(), step.selected) << step.name;
    }
    // The last steps leave no rows and the highlight at 0, which must not pass for a selected row.
    EXPECT_FALSE(model.selectedResult());
}

TEST_F(SearchPanelModelTest, LibraryChangesShowWhileActiveAndNotWhileHidden)
{
    model.setActive(true);
    search("checklist");
    ASSERT_EQ(model.results().size(), 1);

    // Watching starts before the library changes, because publish() itself may deliver the new
    // rows. The query stays "checklist", so the change alone has to trigger the search.
    QSignalSpy arrived(&model, &SearchPanelModel::resultsChanged);
    library.loosePrompts[0].snippets.append(snippet("Second checklist"));
    publish();
    // The new rows may already have come in while publishing turned the loop.
    if (arrived.isEmpty()) {
        testenv::waitForSignal(arrived);
    }
    EXPECT_EQ(model.results().size(), 2);

    model.setActive(false);
    library.loosePrompts[0].snippets.append(snippet("Third checklist"));
    publish();
    model.setQuery("report");
    timers.advance(70);
    QCoreApplication::processEvents();
    // Two rows are left from the last search while active. Searching "checklist" again would find
    // three, and only one text contains "report", so either search would show in the count.
    EXPECT_EQ(model.results().size(), 2) << "a hidden panel searches nothing";
}

TEST_F(SearchPanelModelTest, ReturnActsOnTheRowsShownWhenTheyMatchTheTyping)
{
    model.setActive(true);
    search("invoice");
    model.moveSelectionDown();
    std::optional<FlatSnippet> committed;
    // With the rows matching the query, the callback runs before commitSelection() returns, so the
    // result can be checked without waiting.
    model.commitSelection([&](const FlatSnippet& flat) { committed = flat; });
    ASSERT_TRUE(committed);
    // Compared with whatever row stands second, so the test doesn't depend on how the two invoice
    // texts are ranked.
    EXPECT_EQ(committed->id, model.results().at(1).id);
}

TEST_F(SearchPanelModelTest, ReturnBeforeThePauseRanOutCopiesTheTypedQuerysFirstResult)
{
    // This row is still highlighted when Return is pressed. Committing it would copy a snippet the
    // user did not ask for.
    recents.record(stored(4).id);
    model.setActive(true);
    model.reset();
    ASSERT_EQ(contents(model.results()), QStringList{"Standup notes"});

    model.setQuery("deploy");
    std::optional<FlatSnippet> committed;
    QSignalSpy arrived(&model, &SearchPanelModel::resultsChanged);
    model.commitSelection([&](const FlatSnippet& flat) { committed = flat; });
    // The callback may run at once or after the search. It writes to the local `committed`, which
    // therefore has to outlive the wait.
    if (!committed) {
        testenv::waitForSignal(arrived);
    }
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->snippet.content, QString("Deploy to staging"));

    // The pause running out afterwards searches nothing again.
    arrived.clear();
    // The commit already searched for "deploy", so the pause that was still pending must not
    // deliver the same rows a second time.
    timers.advance(70);
    QCoreApplication::processEvents();
    EXPECT_TRUE(arrived.isEmpty());
}

TEST_F(SearchPanelModelTest, ReturnBeforeThePauseCommitsNothingWhenTheTypingFindsNothing)
{
    recents.record(stored(4).id);
    model.setActive(true);
    model.reset();
    model.setQuery("zzzzqqqq");
    bool committed = false;
    QSignalSpy arrived(&model, &SearchPanelModel::resultsChanged);
    model.commitSelection([&](const FlatSnippet&) { committed = true; });
    // The clock never moves here, so the change comes from the search the commit started. Only
    // once it has arrived does an unset flag prove that nothing was committed.
    testenv::waitForSignal(arrived);
    EXPECT_FALSE(committed);
    EXPECT_TRUE(model.results().isEmpty());
}

// The shortcut pressed while the library still loads: the panel takes the
// keys at once, and their search runs once the library is there.
TEST(SearchPanelWhileLoadingTest, TypingIsKeptAndSearchedOnceTheLibraryIsLoaded)
{
    QTemporaryDir home;
    const DataFolder folder = *DataFolder::open(home.path());
    AppData saved;
    saved.loosePrompts = {list("Replies", {snippet("Invoice reminder"), snippet("Lunch order")})};
    // The file has to be on disk before the store is created, since the store loads from this
    // folder.
    ASSERT_TRUE(LibraryWriter::writeDataFile(saved, folder.folder(), QStringLiteral("data.json")));

    LibraryStore store(FixedClock{QDateTime::currentDateTime()}, folder);
    bool waitedForTheLoad = false;
    // The function is the blocking way to get the library. The flag records any call to it, which
    // would mean the panel froze until the load was done.
    LibrarySnapshotStore snapshots([&] {
        waitedForTheLoad = true;
        return store.valueFromAnyThread();
    });
    // The store announces its library from the event loop, which has not run yet.
    snapshots.follow(store);
    MemoryPreferences preferences;
    RecentSnippetsStore recents(preferences);
    ManualTimers timers;
    SearchPanelModel model(snapshots, recents, timers, {});
    QSignalSpy arrived(&model, &SearchPanelModel::resultsChanged);
    model.setActive(true);
    model.reset();
    model.setQuery("invoice");
    timers.advance(70);
    // The pause has run out with no library yet. The search has to be put off rather than fetch
    // the library by waiting.
    EXPECT_FALSE(waitedForTheLoad);
    EXPECT_EQ(model.query(), QStringLiteral("invoice"));

    // Turning the loop lets the store announce its library. The clock isn't advanced again, so the
    // kept query is searched without another keystroke.
    testenv::waitFor([&] { return !model.results().isEmpty(); });
    EXPECT_EQ(contents(model.results()), QStringList{"Invoice reminder"});
    // Checked again after the rows are in, which shows that the library came through follow() and
    // not through the blocking function.
    EXPECT_FALSE(waitedForTheLoad);
}
