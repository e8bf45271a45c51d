// The tray item's content, panel and menu without a screen: which recent
// snippets show and how, what each entry does and in which order, where the
// panel opens, and the one notice when the desktop shows no tray.
#include "panels/MenuBarContent.h"
#include "panels/MenuBarExtra.h"
#include "panels/MenuBarPanel.h"
#include "panels/MenuRowButton.h"
#include "panels/SearchPanelContentView.h"

#include "library/LibrarySnapshotStore.h"
#include "library/RecentSnippetsStore.h"
#include "support/MemoryPreferences.h"
#include "text/TextUtil.h"

#include "support/LibraryFixtures.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <functional>

using namespace fixtures;

namespace {

// The callbacks and the dismiss signal write into one list, events, so a test can check the order
// across them and not just that each happened. The content is declared last because it is given
// the stores and its callbacks append to events; it is therefore also destroyed first, before
// anything it uses.
class MenuBarTest : public testing::Test {
protected:
    MenuBarTest()
        : snapshots([] { return AppData{}; }), recents(preferences),
          content({snapshots, recents,
                   [this](const Snippet& s) {
                       events << QStringLiteral("copy ") + s.content.toString();
                   },
                   [this] { events << QStringLiteral("search"); },
                   [this] { events << QStringLiteral("settings"); }})
    {
        // The connection has no receiver object, so it lasts as long as its sender. That is sound
        // here because content is destroyed before the events list the lambda writes to.
        QObject::connect(&content, &MenuBarContent::dismissRequested,
                         [this] { events << QStringLiteral("dismiss"); });
    }

    // Replaces the whole list of loose prompts, so snippets from an earlier call are gone from the
    // library while their identifiers stay in the recent list. The snapshot is made on a worker:
    // waitForUpdates lets it finish, and processEvents then delivers its notification to the
    // content on this thread.
    void publish(const QList<Snippet>& snippets)
    {
        library.loosePrompts = {list("Replies", snippets)};
        snapshots.update(library);
        snapshots.waitForUpdates();
        QCoreApplication::processEvents();
    }
    // Records the identifiers as used, so the first is the newest.
    void use(const QList<QUuid>& newestFirst)
    {
        // Each record puts its identifier in front, so the list is walked backwards: for {a, b, c}
        // the calls are c, b, a, and a ends up newest.
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
            recents.record(*it);
    }

    QStringList titles() const
    {
        QStringList out;
        for (const MenuBarContent::RecentRow& row : content.recentRows())
            out << row.title;
        return out;
    }

    MemoryPreferences preferences;
    LibrarySnapshotStore snapshots;
    RecentSnippetsStore recents;
    AppData library;
    QStringList events;
    MenuBarContent content;
};

TEST_F(MenuBarTest, ShowsTheFiveNewestThatStillExist)
{
    QList<Snippet> snippets;
    for (const char* text : {"one", "two", "three", "four", "five", "six"})
        snippets << snippet(QLatin1String(text));
    publish(snippets);
    // Publishing snippets does not make them recent; rows appear once an identifier has been
    // recorded.
    EXPECT_TRUE(content.recentRows().isEmpty());

    // The newest identifier names a snippet that is gone.
    use({QUuid::createUuid(), snippets[5].id, snippets[4].id, snippets[3].id, snippets[2].id,
         snippets[1].id, snippets[0].id});
    // Seven identifiers were recorded. The unknown one is dropped before the limit of five is
    // applied, so it costs no place: "six" to "two" fill the rows and "one" falls off. Applying
    // the limit first would leave four rows.
    EXPECT_EQ(titles(), (QStringList{"six", "five", "four", "three", "two"}));
}

// The tray's rows and the search panel's show what the text says, not its
// Markdown; tokens keep their braces and underscores.
TEST_F(MenuBarTest, RowsShowMarkdownAsPlainText)
{
    struct Case {
        const char* content;
        const char* shown;
    };
    // Markers go only where they act as Markdown. The star in "3 * 4" has spaces around it and
    // stays, as do the underscores inside a token. A line break becomes one space, and the list
    // dash is kept.
    const Case cases[] = {
        {"Press **Start** then _wait_", "Press Start then wait"},
        {"# Release notes\n- fixed the build", "Release notes - fixed the build"},
        {"Run `ls -la` first", "Run ls -la first"},
        {"See [the guide](https://example.com/guide)", "See the guide"},
        {"Hi {{first_name}}, from {{last_name}}", "Hi {{first_name}}, from {{last_name}}"},
        {"3 * 4 = 12", "3 * 4 = 12"},
    };
    for (const Case& c : cases) {
        const Snippet s = snippet(QString::fromUtf8(c.content));
        // Publishing a single snippet removes the previous case's from the library, which is why
        // exactly one title is expected although the recent list keeps growing.
        publish({s});
        use({s.id});
        ASSERT_EQ(titles().size(), 1) << c.content;
        EXPECT_EQ(titles().first(), QString::fromUtf8(c.shown)) << c.content;
        // The search panel gets its line by another route, from the flat snippet in the snapshot,
        // and must arrive at the same text as the tray.
        const FlatSnippet flat = snapshots.snippets().first();
        EXPECT_EQ(SearchPanelContentView::previewLine(flat), QString::fromUtf8(c.shown))
            << c.content;
    }
    // The title is cut after the markers are gone, not before.
    const Snippet s = snippet(QStringLiteral("**") + QString(58, u'x') + QStringLiteral("** yz"));
    publish({s});
    use({s.id});
    // Without the markers the text has 61 characters: 58 x, a space, y and z. The limit of 60
    // keeps up to the y and adds the ellipsis. Cutting the raw text at 60 would have kept just the
    // two stars and the 58 x.
    EXPECT_EQ(titles().first(), QString(58, u'x') + QStringLiteral(" y…"));
}

// A recent snippet of a long text in a script without spaces: its row reads
// the characters of the text's start, not of the million units it holds.
TEST_F(MenuBarTest, ARowOfALongTextReadsOnlyItsStart)
{
    const Snippet s = snippet(longThaiLines());
    publish({s});
    use({s.id});
    // Read after publishing, so the work of making the snapshot is not counted. The difference
    // below covers two full calls of titles, and both together must stay under 10,000 units.
    const quint64 before = text::characterUnitsRead();
    ASSERT_EQ(titles().size(), 1);
    const QString title = titles().first();
    EXPECT_LT(text::characterUnitsRead() - before, 10'000u);
    EXPECT_TRUE(title.endsWith(QChar(0x2026)));
    // The ellipsis is chopped off first, then the rest is counted with characterCount, since one
    // character of this script can take more than one QString unit and size() would give another
    // number.
    EXPECT_EQ(text::characterCount(title.chopped(1)), 60);
    EXPECT_TRUE(snapshots.snippets().first().collapsedText().startsWith(title.chopped(1)));
}

TEST_F(MenuBarTest, DescriptionStandsAboveTheTitleWhenItHasText)
{
    // The second argument is the description. One made of nothing but white space counts as none,
    // and " Billing\n" is trimmed. The third snippet has 70 x, so its title keeps 60 and gains the
    // ellipsis.
    const QList<Snippet> snippets = {snippet("Thanks!", "  \n "),
                                     snippet("Invoice reminder", " Billing\n"),
                                     snippet(QString(70, u'x'))};
    publish(snippets);
    use({snippets[0].id, snippets[1].id, snippets[2].id});
    const QList<MenuBarContent::RecentRow> rows = content.recentRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].description, QString());
    EXPECT_EQ(rows[1].description, QStringLiteral("Billing"));
    EXPECT_EQ(rows[1].title, QStringLiteral("Invoice reminder"));
    EXPECT_EQ(rows[2].title, QString(60, u'x') + QStringLiteral("…"));

    MenuBarPanel panel(content);
    // Three recent rows plus the fixed Search and Settings entries, which come last, so recent row
    // i is also panel row i.
    ASSERT_EQ(panel.rows().size(), 5);
    EXPECT_EQ(panel.rows()[1]->description(), QStringLiteral("Billing"));
    EXPECT_EQ(panel.rows()[1]->text(), QStringLiteral("Invoice reminder"));
}

TEST_F(MenuBarTest, WhileTheFirstSnapshotIsMadeTheRowsAreEmptyInsteadOfWaitingForIt)
{
    // At start-up the tray is made while the library's first snapshot is
    // still being made on a worker.
    LibrarySnapshotStore starting([] { return AppData{}; });
    const QList<Snippet> snippets = {snippet("Deploy")};
    library.loosePrompts = {list("Replies", snippets)};
    // Recorded before the content below exists, so the changes counted later come from the
    // snapshot and not from the recent list.
    use({snippets[0].id});
    starting.update(library);
    // A second content over its own snapshot store but the fixture's recent list. Its callbacks do
    // nothing because no entry is chosen here.
    MenuBarContent early({starting, recents, [](const Snippet&) {}, [] {}, [] {}});
    int changes = 0;
    QObject::connect(&early, &MenuBarContent::changed, [&] { ++changes; });
    // Must be read before waitForUpdates. Asking for rows at this point returns an empty list at
    // once and does not block on the worker.
    EXPECT_TRUE(early.recentRows().isEmpty());

    starting.waitForUpdates();
    QCoreApplication::processEvents();
    EXPECT_GT(changes, 0);
    ASSERT_EQ(early.recentRows().size(), 1);
    EXPECT_EQ(early.recentRows().first().title, QStringLiteral("Deploy"));
}

TEST_F(MenuBarTest, EachEntryClosesThePanelAroundItsAction)
{
    const QList<Snippet> snippets = {snippet("Deploy the staging server")};
    publish(snippets);
    use({snippets[0].id});
    content.chooseRecent(snippets[0].id);
    content.chooseSearch();
    content.chooseSettings();
    // Copying comes before its dismiss, while search and settings come after theirs, so the panel
    // is already told to close when another window is asked for.
    EXPECT_EQ(events, (QStringList{"copy Deploy the staging server", "dismiss", "dismiss", "search",
                                   "dismiss", "settings"}));
}

TEST_F(MenuBarTest, PanelListsTheRowsAndFollowsTheRecentList)
{
    publish({snippet("Deploy"), snippet("Invoice")});
    MenuBarPanel panel(content);
    EXPECT_EQ(panel.width(), MenuBarContent::panelWidth);
    EXPECT_EQ(panel.emptyText(), QStringLiteral("No recent snippets"));
    ASSERT_EQ(panel.rows().size(), 2);
    EXPECT_EQ(panel.rows()[0]->text(), QStringLiteral("Search…"));
    EXPECT_EQ(panel.rows()[1]->text(), QStringLiteral("Settings…"));

    // The second snippet published is "Invoice". The panel is checked straight after this call,
    // without running the event loop, so the rebuild has to happen within the recording itself.
    use({library.loosePrompts[0].snippets[1].id});
    EXPECT_EQ(panel.emptyText(), QString());
    ASSERT_EQ(panel.rows().size(), 3);
    EXPECT_EQ(panel.rows()[0]->text(), QStringLiteral("Invoice"));

    panel.popup(QRect(600, 0, 24, 24));
    ASSERT_TRUE(panel.isVisible());
    // The click records the copy, which rebuilds the rows under it.
    panel.rows()[0]->click();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(events, (QStringList{"copy Invoice", "dismiss"}));
}

// The panel and the menu are rebuilt on `changed`: a keystroke elsewhere in
// the library must not rebuild them, one in a row they show must.
TEST_F(MenuBarTest, RebuildsOnlyForChangesOfTheRowsItShows)
{
    struct Case {
        const char* change;
        // Edits the library in place and returns the description of that same edit. The two must
        // agree, because the store is given both.
        std::function<LibraryChange(AppData&)> apply;
        bool rebuilt;
        QStringList titles;
    };
    // The shown rows are snippets 0 and 1; snippet 2 is in the library but not in the recent list.
    // Editing it or adding a snippet leaves the rows alone, while editing, deleting or binning
    // what is shown must signal.
    const Case cases[] = {
        {"a keystroke in a snippet not shown",
         [](AppData& l) {
             Snippet& s = l.loosePrompts[0].snippets[2];
             s.content = QStringLiteral("Other!");
             return LibraryChange::snippetEdited(s.id, l.loosePrompts[0].id);
         },
         false,
         {"Deploy", "Invoice"}},
        {"a keystroke in a shown snippet",
         [](AppData& l) {
             Snippet& s = l.loosePrompts[0].snippets[1];
             s.content = QStringLiteral("Invoices");
             return LibraryChange::snippetEdited(s.id, l.loosePrompts[0].id);
         },
         true,
         {"Deploy", "Invoices"}},
        {"a new snippet",
         [](AppData& l) {
             l.loosePrompts[0].snippets.append(snippet("New"));
             return LibraryChange::snippetsMoved({l.loosePrompts[0].snippets.last().id},
                                                 {l.loosePrompts[0].id});
         },
         false,
         {"Deploy", "Invoice"}},
        {"a shown snippet deleted",
         [](AppData& l) {
             // The snippet is taken out and kept in a copy, since its identifier is still needed
             // to describe the change.
             const Snippet gone = l.loosePrompts[0].snippets.takeFirst();
             return LibraryChange::snippetsMoved({gone.id}, {l.loosePrompts[0].id});
         },
         true,
         {"Invoice"}},
        {"its list moved to the Bin",
         [](AppData& l) {
             l.trashedPrompts.append(l.loosePrompts.takeFirst());
             return LibraryChange::listsChanged({l.trashedPrompts.last().id});
         },
         true,
         {}},
    };
    for (const Case& c : cases) {
        // Every case starts from a new library, as the one before has edited, shortened or emptied
        // it.
        publish({snippet("Deploy"), snippet("Invoice"), snippet("Other")});
        use({library.loosePrompts[0].snippets[0].id, library.loosePrompts[0].snippets[1].id});
        MenuBarPanel panel(content);
        // The spy starts after publish and use, whose own signals would otherwise be counted. The
        // panel already exists by then, so its rows follow from the signal alone.
        QSignalSpy changed(&content, &MenuBarContent::changed);
        const LibraryChange change = c.apply(library);
        snapshots.update(library, change);
        snapshots.waitForUpdates();
        QCoreApplication::processEvents();
        // An exact count: one library change may cause at most one rebuild.
        EXPECT_EQ(changed.count(), c.rebuilt ? 1 : 0) << c.change;
        EXPECT_EQ(titles(), c.titles) << c.change;
        QStringList shown;
        // Leaves off the last two rows, Search and Settings, so that just the recent snippets are
        // compared with the titles.
        for (MenuRowButton* row : panel.rows().mid(0, panel.rows().size() - 2))
            shown << row->text();
        EXPECT_EQ(shown, c.titles) << c.change;
    }
}

// A click on the icon that reaches it while the panel is open (a desktop
// whose tray takes the click before the panel can) closes the panel.
TEST_F(MenuBarTest, AClickOnTheIconOpensAndClosesThePanel)
{
    MenuBarExtra extra(content, [] {});
    for (const bool shown : {true, false, true}) {
        // The signal is emitted directly, so no tray or real click is needed. Each activation
        // flips the panel: open, closed, open.
        emit extra.trayIcon().activated(QSystemTrayIcon::Trigger);
        EXPECT_EQ(extra.panel().isVisible(), shown);
    }
}

TEST_F(MenuBarTest, ContextMenuOffersTheSameEntriesAndQuit)
{
    int quits = 0;
    MenuBarExtra extra(content, [&] { ++quits; });
    QStringList texts;
    for (QAction* action : extra.contextMenu().actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(texts, (QStringList{"No recent snippets", "—", "Search…", "Settings…", "—", "Quit"}));
    // The "No recent snippets" entry is a plain text line in the menu and cannot be chosen.
    EXPECT_FALSE(extra.contextMenu().actions().first()->isEnabled());

    const QList<Snippet> snippets = {snippet("Fish & chips")};
    publish(snippets);
    use({snippets[0].id});
    // Fetched again after the recent list changed, because the menu's entries are rebuilt and an
    // action kept from before might no longer exist.
    QAction* first = extra.contextMenu().actions().first();
    // Qt reads a single & in an action's text as the mark of a shortcut letter, so it is doubled
    // for display. The copied text below keeps its single one.
    EXPECT_EQ(first->text(), QStringLiteral("Fish && chips"));
    first->trigger();
    extra.contextMenu().actions().last()->trigger();
    // Quit goes through its own callback and adds no dismiss, so the events stay those of the
    // copied row.
    EXPECT_EQ(events, (QStringList{"copy Fish & chips", "dismiss"}));
    EXPECT_EQ(quits, 1);
}

TEST(MenuBarPanelPlacementTest, OpensBesideTheIconInsideTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize size(400, 200);
    struct Case {
        const char* name;
        QRect anchor;
        QPoint expected;
    };
    // The panel's right edge lines up with the icon's: 1250 + 24 - 400 = 874. It hangs below a top
    // icon, at y 24, and stands above a bottom one, at 776 - 200 = 576. An x outside the screen is
    // pulled in: 10 + 24 - 400 = -366 becomes 0, and 1270 + 24 - 400 = 894 becomes 1280 - 400 =
    // 880.
    const Case cases[] = {
        {"top right tray", QRect(1250, 0, 24, 24), QPoint(874, 24)},
        {"bottom right tray", QRect(1250, 776, 24, 24), QPoint(874, 576)},
        {"left of the screen", QRect(10, 0, 24, 24), QPoint(0, 24)},
        {"past the right edge", QRect(1270, 0, 24, 24), QPoint(880, 24)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarPanel::placement(c.anchor, size, screen), c.expected) << c.name;
}

// Said on every start until the user has seen it: the notice records that
// itself once it is on screen.
TEST(MenuBarExtraTest, MissingTrayIsToldUntilSeen)
{
    MemoryPreferences preferences;
    const auto first = MenuBarExtra::noTrayAlert(preferences);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->alert.message.isEmpty());
    EXPECT_EQ(first->toldKey, MenuBarExtra::noTrayToldKey);
    // Asking for the notice does not mark it as told, so a start on which it never reached the
    // screen will offer it again.
    EXPECT_TRUE(MenuBarExtra::noTrayAlert(preferences)) << "not seen yet";
    // Stands in for the notice recording itself: the alert carries the key to set, and once that
    // is true no further notice is made.
    preferences.setValue(first->toldKey, true);
    EXPECT_FALSE(MenuBarExtra::noTrayAlert(preferences));
}

} // namespace
