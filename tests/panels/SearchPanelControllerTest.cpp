// The search panel's window offscreen: showing a fresh search, its keys, a
// row click, hiding when it loses the keyboard after its first moments, and
// the place of its card on a screen.
#include "panels/SearchPanelController.h"

#include "delivery/FocusReturn.h"
#include "library/LibrarySnapshotStore.h"
#include "library/RecentSnippetsStore.h"
#include "panels/SearchPanel.h"
#include "panels/SearchPanelContentView.h"
#include "support/MemoryPreferences.h"

#include "support/FakePlatform.h"
#include "support/LibraryFixtures.h"
#include "support/ManualTimers.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// The stores, timers, desktop and the copied list are declared before the controller that is given
// them or writes to them, so they outlive it. Timers move only when a test advances them, which
// lets a test stop inside a delay.
class SearchPanelControllerTest : public testing::Test {
protected:
    SearchPanelControllerTest()
    {
        QList<Snippet> snippets;
        for (const char* text : {"Deploy to staging", "Weekly report", "Standup notes"})
            snippets.append(snippet(QString::fromUtf8(text)));
        library.loosePrompts = {list("Replies", snippets)};
        snapshots.update(library);
        snapshots.waitForUpdates();
        QCoreApplication::processEvents();
        // Recorded from last to first, so the recent order equals the order above: row 0 is
        // "Deploy to staging", row 1 "Weekly report" and row 2 "Standup notes". The tests rely on
        // these positions.
        for (int i : {2, 1, 0})
            recents.record(snippets[i].id);
        // The window that is active before the panel opens. Its id 7 is what a test expects to see
        // activated when the keyboard is handed back.
        AppWindow terminal;
        terminal.id = 7;
        terminal.pid = 4242;
        desktop.windowList = {terminal};
        desktop.active = terminal;
    }

    QStringList copiedTexts() const
    {
        QStringList out;
        for (const Snippet& s : copied)
            out.append(s.content.toString());
        return out;
    }

    // The panel must be active before keys are sent, and events queued by showing it are run so
    // they cannot disturb the checks that follow. The ASSERT leaves just this helper, not the
    // calling test.
    void showPanel()
    {
        controller.show();
        ASSERT_TRUE(controller.panel());
        testenv::waitForActive(controller.panel());
        QCoreApplication::processEvents();
    }

    QLineEdit* field() const { return controller.contentView()->searchField(); }
    // Keys go to the search field, as when a user types, so the arrows, Return and Escape have to
    // be picked up from there.
    void press(Qt::Key key) { QTest::keyClick(field(), key); }

    LibrarySnapshotStore snapshots{[] { return AppData{}; }};
    MemoryPreferences preferences;
    RecentSnippetsStore recents{preferences};
    ManualTimers timers;
    FakeDesktopApps desktop;
    FocusReturn focus{desktop};
    QList<Snippet> copied;
    SearchPanelController controller{{snapshots, recents, timers, focus, desktop,
                                      [this](const Snippet& s) { copied.append(s); }},
                                     {}};
    AppData library;
};

} // namespace

TEST_F(SearchPanelControllerTest, ShowingOpensAFreshSearchOverTheRecentSnippets)
{
    showPanel();
    // Leaves old text in both the field and the model, so the second showing has to reset the two
    // of them.
    field()->setText("typed before");
    controller.model().setQuery("typed before");
    controller.toggle();
    EXPECT_FALSE(controller.isShown());

    controller.toggle();
    ASSERT_TRUE(controller.isShown());
    EXPECT_EQ(field()->text(), QString());
    ASSERT_EQ(controller.model().results().size(), 3);
    EXPECT_EQ(controller.model().results().first().snippet.content, QString("Deploy to staging"));
    EXPECT_EQ(controller.model().selectedIndex(), 0);
}

TEST_F(SearchPanelControllerTest, KeysMoveTheHighlightCopyAndHide)
{
    showPanel();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // Three presses from row 0 of three rows end at 2: the highlight stops at the last row and
    // does not wrap round.
    EXPECT_EQ(controller.model().selectedIndex(), 2);
    press(Qt::Key_Up);
    EXPECT_EQ(controller.model().selectedIndex(), 1);
    EXPECT_EQ(field()->text(), QString()) << "arrows never reach the field";

    // The keypad's Enter; other tests use Return, and both must copy. The highlight is on row 1,
    // hence "Weekly report".
    press(Qt::Key_Enter);
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(copiedTexts(), QStringList{"Weekly report"});
    // The keyboard is given back through the event loop after the panel has hidden, so the events
    // must run before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.activated, QList<quint64>{7}) << "the keyboard goes back";

    showPanel();
    press(Qt::Key_Escape);
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(copied.size(), 1) << "Escape copies nothing";
}

TEST_F(SearchPanelControllerTest, ReturnWithoutRowsKeepsThePanelOpen)
{
    showPanel();
    QTest::keyClicks(field(), "zzzzqqqq");
    // The timers have not been advanced, so the typed query is still pending. Return has to start
    // its search, and the spy must exist beforehand to catch the results.
    QSignalSpy arrived(&controller.model(), &SearchPanelModel::resultsChanged);
    press(Qt::Key_Return);
    testenv::waitForSignal(arrived);
    EXPECT_TRUE(controller.model().results().isEmpty());
    EXPECT_TRUE(controller.isShown());
    EXPECT_TRUE(copied.isEmpty());
}

// A typed query that finds nothing says so; an empty one lists the recent
// snippets again.
TEST_F(SearchPanelControllerTest, AQueryWithoutMatchesSaysNoMatches)
{
    showPanel();
    const QLabel* noMatches = controller.contentView()->noMatchesLabel();
    EXPECT_FALSE(noMatches->isVisible());
    struct Case {
        const char* typed;
        bool saysNoMatches;
    };
    // The order counts: the second case clears the text the first one typed, which is what brings
    // the recent rows back.
    for (const Case& c : {Case{"zzzzqqqq", true}, Case{"", false}}) {
        QSignalSpy arrived(&controller.model(), &SearchPanelModel::resultsChanged);
        field()->selectAll();
        // Typing an empty string would send no key at all, so the selected text is removed with
        // Backspace.
        if (*c.typed)
            QTest::keyClicks(field(), c.typed);
        else
            press(Qt::Key_Backspace);
        timers.advance(70);
        // The results may already have arrived while the timers advanced; waiting then would be
        // for a second signal that need not come.
        if (arrived.isEmpty()) {
            testenv::waitForSignal(arrived);
        }
        EXPECT_EQ(noMatches->isVisible(), c.saysNoMatches) << c.typed;
        EXPECT_EQ(noMatches->text(), QString("No matches"));
        EXPECT_EQ(controller.contentView()->resultsView()->isVisible(), !c.saysNoMatches)
            << c.typed;
    }
}

TEST_F(SearchPanelControllerTest, ReturnRightAfterTypingCopiesWhatWasTyped)
{
    showPanel();
    QTest::keyClicks(field(), "standup");
    QSignalSpy arrived(&controller.model(), &SearchPanelModel::resultsChanged);
    // Pressed before the timers move, while the old rows are still listed with "Deploy to staging"
    // highlighted. The copy must wait for the results of "standup" instead of taking that row.
    press(Qt::Key_Return);
    if (copied.isEmpty()) {
        testenv::waitForSignal(arrived);
    }
    EXPECT_EQ(copiedTexts(), QStringList{"Standup notes"});
    EXPECT_FALSE(controller.isShown());
}

TEST_F(SearchPanelControllerTest, ARowClickHighlightsAndCopiesIt)
{
    showPanel();
    auto* rows = controller.contentView()->resultsView();
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rowRect(2).center());
    EXPECT_EQ(copiedTexts(), QStringList{"Standup notes"});
    EXPECT_FALSE(controller.isShown());
}

TEST_F(SearchPanelControllerTest, LosingTheKeyboardHidesOnlyAfterTheFirstMoments)
{
    showPanel();
    // The signal is emitted by hand, so the test does not depend on another window taking the
    // focus. During the first 300 ms it must not hide the panel.
    emit controller.panel()->focusLost();
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller.isShown()) << "within 0.3 s the panel takes the keyboard back";

    timers.advance(300);
    EXPECT_FALSE(controller.isPresenting());
    emit controller.panel()->focusLost();
    EXPECT_FALSE(controller.isShown());
    QCoreApplication::processEvents();
    // Differs from Enter, which activates the earlier window: here the user has chosen another
    // one, and calling the terminal back would take the keyboard from it.
    EXPECT_TRUE(desktop.activated.isEmpty()) << "the window clicked into keeps the keyboard";
}

TEST(SearchPanelPlacement, TheCardHangsFrom18PercentBelowTheTopCentredAcross)
{
    struct Case {
        QRect visible;
        QPoint origin;
    };
    // Across, the card's half width of 230 is taken from the middle: 640 - 230 = 410. Down, 18
    // percent of 800 is 144 and of 1050 is 189. The second area does not start at zero, so its own
    // left 1280 and top 30 must be added.
    const std::vector<Case> cases = {
        {{0, 0, 1280, 800}, {410, 144}},
        {{1280, 30, 1920, 1050}, {1280 + 960 - 230, 30 + 189}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchPanelController::cardOrigin(c.visible), c.origin);
}
