// The real main window, offscreen: its size, the sidebar following the
// window's selection, the menus (the Edit menu on the focused text field and
// the window's undo, the sidebar toggle, the Help menu's guide), and backup
// and restore through the menu commands with scripted answers to the dialogs.
#include "app/ContentView.h"
#include "ShownNotes.h"
#include "agent/MCPWriteCoordinator.h"
#include "app/AppServices.h"
#include "app/DetailToolbar.h"
#include "app/DetailView.h"
#include "app/LibraryIONotifications.h"
#include "app/MainWindowDialogs.h"
#include "app/MainWindowState.h"
#include "app/SnippetListScreen.h"
#include "app/WindowNotes.h"
#include "editor/FocusAwareTextView.h"
#include "editor/SnippetEditor.h"
#include "editor/SnippetHighlightedDocumentView.h"
#include "library/AppData.h"
#include "library/LibraryArchive.h"
#include "library/LibraryStore.h"
#include "library/LibraryWriter.h"
#include "library/SafetyBackups.h"
#include "platform/Preferences.h"
#include "sidebar/BinController.h"
#include "sidebar/SidebarController.h"
#include "sidebar/SidebarTrashPopover.h"
#include "sidebar/SidebarTreeModel.h"
#include "sidebar/SidebarTreeView.h"
#include "sidebar/SidebarView.h"
#include "support/FakePlatform.h"
#include "support/FixedClock.h"
#include "support/RepairedSaves.h"
#include "support/SavedWindowGeometry.h"
#include "support/TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class ScriptedDialogs : public MainWindowDialogs {
public:
    std::optional<QString> savePath;
    bool replace = true;
    QStringList errors;
    int confirmations = 0;
    // The confirmations' texts, and what happens while the first is up.
    QStringList asked;
    std::function<void()> whileAsking;

    std::optional<QString> saveBackupPath(QWidget*, const QString& proposedName) override
    {
        proposed = proposedName;
        return savePath;
    }
    LibraryIOCoordinator::ImportResult openRestoreFile(QWidget*) override
    {
        return failure(LibraryIOCoordinator::PanelError::cancelledByUser());
    }
    bool confirmRestore(QWidget*, const QString& message) override
    {
        ++confirmations;
        asked << message;
        const bool answer = replace;
        if (whileAsking)
            std::exchange(whileAsking, {})();
        return answer;
    }
    void showError(QWidget*, const QString& title, const QString& message) override
    {
        errors << title + QStringLiteral(": ") + message;
    }
    bool confirmQuitUnsaved(QWidget*, const QString&, const QString&) override { return false; }
    void withdrawQuitQuestion() override {}
    QString proposed;
};

Prompt listWith(const QString& title, QStringList contents)
{
    Prompt p;
    p.id = QUuid::createUuid();
    p.title = title;
    for (const QString& content : contents) {
        Snippet s;
        s.id = QUuid::createUuid();
        s.content = content;
        p.snippets << s;
    }
    return p;
}

QMenu* menu(QMainWindow& window, const QString& title)
{
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Whether each entry of `menu` can be chosen while it is open.
QMap<QString, bool> enabledWhileOpen(QMenu* menu)
{
    menu->popup(QPoint());
    QMap<QString, bool> enabled;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            enabled.insert(action->text(), action->isEnabled());
    }
    menu->close();
    return enabled;
}

QAction* menuAction(QMainWindow& window, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions()) {
        for (QAction* action : menu->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

// Each test's own data folder, so that safety backups and set-aside files
// of one test (or of an earlier repeat) are never counted by another.
DataFolder dataFolderIn(const QTemporaryDir& dir)
{
    return *DataFolder::at(dir.path());
}

// A main window's services over fake desktop seams.
struct FakeServices {
    FakeServices(LibraryStore& store, DataFolder folder)
        : services(platform.seams, store, std::move(folder))
    {
    }

    FakePlatform platform;
    AppServices services;
};

// A library whose every save fails while a folder stands where data.json
// should be, and a main window's services over it.
struct UnsavableLibrary {
    explicit UnsavableLibrary(const AppData& library)
        : folderInTheWay(QDir().mkpath(dataFile)), store(library, dataFile),
          services(store, dataFolderIn(dir))
    {
    }

    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("data.json"));
    const bool folderInTheWay;
    LibraryStore store;
    FakeServices services;
};

// Keys typed one by one into whichever window has the focus, as the desktop
// sends them: a key typed while no window has the focus is lost too.
struct FocusedWindowTyping {
    QString text;
    qsizetype typed = 0;

    // Types the next key until `until` keys are typed; true once they are.
    bool upTo(qsizetype until)
    {
        if (typed < until) {
            if (QWindow* focused = QGuiApplication::focusWindow())
                QTest::keyClick(focused, text[typed].toLatin1());
            ++typed;
        }
        return typed == until;
    }
    bool all() { return upTo(text.size()); }
};

// Shows the window and opens a new snippet in it, whose text has the keyboard.
void openANewSnippet(ContentView& window)
{
    window.show();
    testenv::waitForActive(&window);
    auto* detail = window.findChild<DetailView*>();
    QTest::mouseClick(detail->toolbar()->button(DetailToolbar::Action::showCreateSnippet),
                      Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), detail->editor()->textView());
}

struct StepsRun {
    // How many of the steps ran to the end.
    size_t ran = 0;
    // The titles of the dialogs left open beside the window.
    QStringList leftOpen;
};

// Runs each step from a timer until it returns true, then the next, so that
// the steps go on inside a modal dialog's own event loop, as the user's
// typing would; then closes the dialogs left open beside `window`.
StepsRun runSteps(const QWidget& window, const std::vector<std::function<bool()>>& steps)
{
    StepsRun run;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (run.ran < steps.size() && steps[run.ran]())
            ++run.ran;
    });
    ticks.start(1);
    testenv::waitFor([&] { return run.ran == steps.size(); });
    ticks.stop();
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown != &window && shown->isVisible() && qobject_cast<QDialog*>(shown)) {
            run.leftOpen << shown->windowTitle();
            shown->close();
        }
    }
    return run;
}

class ContentViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library.loosePrompts = {listWith(QStringLiteral("Replies"), {"one", "two"}),
                                listWith(QStringLiteral("Notes"), {"n"})};
        store = std::make_unique<LibraryStore>(library, dir.filePath(QStringLiteral("data.json")));
        services = std::make_unique<FakeServices>(*store, dataFolderIn(dir));
        window = std::make_unique<ContentView>(services->services, dialogs);
        // The window's two item models keep their contract through every
        // edit, move, Bin and undo the tests make; the testers only watch,
        // through the models' signals, and go with their models.
        const QList<QAbstractItemModel*> models = {
            window->findChild<SidebarTreeModel*>(),
            const_cast<SnippetListModel*>(&window->findChild<DetailView*>()->listScreen()->rows())};
        for (QAbstractItemModel* model : models)
            new QAbstractItemModelTester(
                model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
        window->show();
        testenv::waitForExposed(window.get());
    }

    QTemporaryDir dir;
    AppData library;
    ScriptedDialogs dialogs;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<FakeServices> services;
    std::unique_ptr<ContentView> window;
};

} // namespace

TEST_F(ContentViewTest, OpensAtItsDefaultSizeWithTheFirstListSelected)
{
    // As large as the screen's free area allows.
    const QMargins frame(window->geometry().left() - window->frameGeometry().left(),
                         window->geometry().top() - window->frameGeometry().top(),
                         window->frameGeometry().right() - window->geometry().right(),
                         window->frameGeometry().bottom() - window->geometry().bottom());
    EXPECT_EQ(window->size(),
              QSize(1100, 720).boundedTo(
                  window->screen()->availableGeometry().marginsRemoved(frame).size()));
    EXPECT_EQ(window->minimumSize(), QSize(650, 350));
    // "Notes" sorts before "Replies".
    const Prompt& notes = library.loosePrompts[1];
    EXPECT_EQ(window->state().navigation().selection(), SidebarSelection::prompt(notes.id));
    const Prompt& replies = library.loosePrompts[0];
    window->state().navigation().setSelection(SidebarSelection::prompt(replies.id));
    EXPECT_EQ(window->state().selectedPage()->title, QStringLiteral("Replies"));
    EXPECT_EQ(window->findChild<SidebarController*>()->navigation().selection(),
              SidebarSelection::prompt(replies.id));
}

TEST_F(ContentViewTest, HelpMenuAndF1AskForTheGuide)
{
    QSignalSpy requests(window.get(), &ContentView::helpWindowRequested);
    QAction* help = menuAction(*window, QStringLiteral("Quillory Help"));
    ASSERT_TRUE(help);
    help->trigger();
    EXPECT_EQ(requests.count(), 1);
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(requests.count(), 2);
}

TEST_F(ContentViewTest, EditMenuUndoesMoveToBin)
{
    const Prompt& replies = library.loosePrompts[0];
    window->state().navigation().setSelection(SidebarSelection::prompt(replies.id));
    window->state().deleteSnippet(replies.snippets[0].id);
    EXPECT_EQ(store->value().trashedSnippets.size(), 1);
    QAction* undo = menuAction(*window, QStringLiteral("Undo"));
    QAction* redo = menuAction(*window, QStringLiteral("Redo"));
    ASSERT_TRUE(undo && redo);
    undo->trigger();
    EXPECT_TRUE(store->value().trashedSnippets.isEmpty());
    EXPECT_EQ(store->value().loosePrompts[0].snippets[0].content, QStringLiteral("one"));
    redo->trigger();
    EXPECT_EQ(store->value().trashedSnippets.size(), 1);
}

// The Bin names a snippet by its first line as the tray and quick search
// show it: without the Markdown markers.
TEST_F(ContentViewTest, BinRowsShowASnippetsFirstLineAsPlainText)
{
    AppData next = store->value();
    TrashedSnippet trashed;
    trashed.snippet.id = QUuid::createUuid();
    trashed.snippet.content = QStringLiteral("Press **Start**: then open `localhost`\nmore");
    trashed.originPromptTitle = QStringLiteral("Replies");
    next.trashedSnippets = {trashed};
    store->commit(next);
    BinController& bin = window->findChild<SidebarView*>()->bin();
    bin.setShowTrash(true);
    SidebarTrashPopover* popover = window->findChild<SidebarView*>()->trashPopover();
    testenv::waitFor([&] { return popover->isVisible(); });
    EXPECT_TRUE(
        popover->rowTexts().contains(QStringLiteral("Press Start: then open localhost · Replies")))
        << popover->rowTexts().join(QLatin1Char('|')).toStdString();
    bin.setShowTrash(false);
}

TEST_F(ContentViewTest, MenusHoldTheirEntriesWithTheUsualShortcuts)
{
    QStringList titles;
    for (QAction* action : window->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Help"}));
    const QList<std::tuple<QString, QString, QKeySequence>> entries = {
        {"&File", "Close Window", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"&File", "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"&Edit", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"&Edit", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"&Edit", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"&Edit", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"&Edit", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"&Edit", "Delete", QKeySequence(Qt::Key_Delete)},
        {"&Edit", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"&View", "Toggle Sidebar", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"&Help", "Quillory Help", QKeySequence(Qt::Key_F1)},
        {"&Help", "Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
    };
    for (const auto& [menuTitle, text, keys] : entries) {
        QAction* action = menuAction(*window, text);
        ASSERT_TRUE(action) << qPrintable(text);
        EXPECT_TRUE(menu(*window, menuTitle)->actions().contains(action)) << qPrintable(text);
        EXPECT_EQ(action->shortcut(), keys) << qPrintable(text);
    }
}

TEST_F(ContentViewTest, EditMenuActsOnTheFocusedOneLineField)
{
    QApplication::setActiveWindow(window.get());
    QLineEdit* search = nullptr;
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (field->placeholderText() == QStringLiteral("Search"))
            search = field;
    }
    ASSERT_TRUE(search);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("alpha beta"));
    const auto choose = [&](const char* text) { menuAction(*window, text)->trigger(); };

    choose("Select All");
    EXPECT_EQ(search->selectedText(), QStringLiteral("alpha beta"));
    choose("Copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha beta"));
    choose("Delete");
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(window->state().navigation().searchText(), QString());
    choose("Paste");
    EXPECT_EQ(search->text(), QStringLiteral("alpha beta"));
    QTest::keyClick(search, Qt::Key_Home);
    QTest::keyClick(search, Qt::Key_End, Qt::ShiftModifier);
    QGuiApplication::clipboard()->clear();
    choose("Cut");
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha beta"));
    choose("Undo");
    EXPECT_EQ(search->text(), QStringLiteral("alpha beta"));

    // Nothing selected: what needs a selection is greyed while the menu is open.
    search->deselect();
    const QMap<QString, bool> enabled = enabledWhileOpen(menu(*window, "&Edit"));
    EXPECT_FALSE(enabled["Cut"]);
    EXPECT_FALSE(enabled["Copy"]);
    EXPECT_FALSE(enabled["Delete"]);
    EXPECT_TRUE(enabled["Paste"]);
    EXPECT_TRUE(enabled["Select All"]);
    EXPECT_TRUE(menuAction(*window, "Cut")->isEnabled());
}

TEST_F(ContentViewTest, EditMenuActsOnTheSnippetTextAndOnlyCopiesFromTheReadView)
{
    QApplication::setActiveWindow(window.get());
    auto* detail = window->findChild<DetailView*>();
    const Snippet& first = library.loosePrompts[0].snippets[0];
    window->state().navigation().setSelection(SidebarSelection::prompt(library.loosePrompts[0].id));

    window->state().editSnippet(first, false);
    QWidget* text = detail->editor()->textView();
    text->setFocus();
    menuAction(*window, "Select All")->trigger();
    menuAction(*window, "Copy")->trigger();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    menuAction(*window, "Paste")->trigger();
    EXPECT_EQ(store->value().loosePrompts[0].snippets[0].content, QStringLiteral("oneone"));
    window->state().finishEditing();

    window->state().editSnippet(store->value().loosePrompts[0].snippets[1], true);
    auto* read = detail->documentView()->findChild<QTextEdit*>();
    ASSERT_TRUE(read);
    // The read view shows its text once it is rendered.
    testenv::waitFor([&] { return !read->toPlainText().isEmpty(); });
    read->setFocus();
    QMap<QString, bool> enabled = enabledWhileOpen(menu(*window, "&Edit"));
    EXPECT_TRUE(enabled["Select All"]);
    EXPECT_FALSE(enabled["Copy"]);
    // The read view takes the menu's own shortcuts.
    QTest::keyClick(read, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(read, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
    enabled = enabledWhileOpen(menu(*window, "&Edit"));
    EXPECT_TRUE(enabled["Copy"]);
    EXPECT_FALSE(enabled["Cut"]);
    EXPECT_FALSE(enabled["Paste"]);
    EXPECT_FALSE(enabled["Delete"]);
}

TEST_F(ContentViewTest, AnEmptiedSnippetGoesAtOnceAndComesBackWrittenAgainOrByUndo)
{
    QApplication::setActiveWindow(window.get());
    auto* detail = window->findChild<DetailView*>();
    const Prompt& notes = library.loosePrompts[1];
    window->state().navigation().setSelection(SidebarSelection::prompt(notes.id));
    const auto notesContents = [&] {
        QStringList out;
        for (const Snippet& s : store->value().loosePrompts[1].snippets)
            out << s.content.toString();
        return out;
    };
    auto emptyText = [&](QWidget* text) {
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Delete);
    };

    // A new snippet emptied goes, its editor staying open; written again it
    // is back, with what was typed last.
    QTest::mouseClick(detail->toolbar()->button(DetailToolbar::Action::showCreateSnippet),
                      Qt::LeftButton);
    QWidget* text = detail->editor()->textView();
    ASSERT_EQ(QApplication::focusWidget(), text);
    QTest::keyClicks(text, QStringLiteral("First draft"));
    emptyText(text);
    EXPECT_EQ(notesContents(), QStringList{QStringLiteral("n")});
    EXPECT_TRUE(detail->currentPage()->isAncestorOf(detail->editor()));
    QTest::keyClicks(text, QStringLiteral("Second draft"));
    QTest::mouseClick(detail->toolbar()->button(DetailToolbar::Action::done), Qt::LeftButton);
    EXPECT_EQ(notesContents(), (QStringList{QStringLiteral("n"), QStringLiteral("Second draft")}));

    // An opened snippet emptied goes at once, not to the Bin, and its editor
    // closes; Undo brings it back with its last text.
    window->state().editSnippet(store->value().loosePrompts[1].snippets[1], false);
    text->setFocus();
    emptyText(text);
    EXPECT_EQ(notesContents(), QStringList{QStringLiteral("n")});
    EXPECT_FALSE(detail->currentPage()->isAncestorOf(detail->editor()));
    EXPECT_TRUE(store->value().trashedSnippets.isEmpty());
    menuAction(*window, QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(notesContents(), (QStringList{QStringLiteral("n"), QStringLiteral("Second draft")}));
}

TEST_F(ContentViewTest, ToggleSidebarHidesAndRestoresItAndARestartKeepsIt)
{
    QApplication::setActiveWindow(window.get());
    auto* sidebar = window->findChild<SidebarView*>();
    auto* detail = window->findChild<DetailView*>();
    QToolButton* toggle = detail->toolbar()->leadingButton();
    ASSERT_TRUE(sidebar && toggle);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Toggle Sidebar"));
    const int width = sidebar->width();

    QTest::mouseClick(toggle, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_GT(detail->width(), window->width() - 20);
    menuAction(*window, "Toggle Sidebar")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_EQ(sidebar->width(), width);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_EQ(services->platform.preferences.string(MainWindowState::columnVisibilityKey),
              QStringLiteral("detailOnly"));

    window.reset();
    ContentView again(services->services, dialogs);
    again.show();
    testenv::waitForExposed(&again);
    EXPECT_FALSE(again.findChild<SidebarView*>()->isVisible());
    menuAction(again, "Toggle Sidebar")->trigger();
    EXPECT_TRUE(again.findChild<SidebarView*>()->isVisible());
}

// Run on a screen lower than the window's default size too (the entry
// app_small_screen): the first window, and one that comes back larger than
// the screen, lie within its free area, frame and all.
TEST_F(ContentViewTest, OpensWithinTheScreen)
{
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "again, after a window larger than the screen" : "the first time");
        if (again) {
            window->setGeometry(QRect(QPoint(0, 0), QSize(3000, 2000)));
            window->close();
            window.reset();
            window = std::make_unique<ContentView>(services->services, dialogs);
            window->show();
            testenv::waitForExposed(window.get());
        }
        const QRect available = window->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    }
}

// The window comes back where the user left it and at that size, whether it
// was closed or the program quit with it open.
TEST_F(ContentViewTest, ANewWindowOpensWhereAndAsLargeAsTheLastWasLeft)
{
    struct Case {
        const char* name;
        bool closedFirst;
        QRect left;
    };
    const Case cases[] = {
        {"closed", true, QRect(40, 90, 700, 520)},
        {"open at quit", false, QRect(30, 60, 720, 560)},
    };
    for (const Case& c : cases) {
        window->resize(c.left.size());
        window->move(c.left.topLeft());
        // The place is the frame's, as move() takes it.
        const auto left = [&] { return QRect(window->pos(), window->size()); };
        testenv::waitFor([&] { return left() == c.left; });
        if (c.closedFirst)
            window->close();
        window.reset();
        window = std::make_unique<ContentView>(services->services, dialogs);
        window->show();
        testenv::waitForExposed(window.get());
        EXPECT_EQ(left(), c.left) << c.name;
    }
}

// Run on a screen of 1024 by 600 too (the entry app_small_screen): a window
// left on a screen of 1920 by 1080 comes back as it was where it fits, and
// is moved and shrunk onto the screen's free area only as far as it must be.
TEST_F(ContentViewTest, AWindowLeftOnALargerScreenComesBackAsFarAsItFits)
{
    // What comes back: where it was and as large, as large only, or as large
    // as the free area; or maximized.
    enum class Back { asItWas, sizeOnly, freeArea, maximized };
    const struct {
        const char* name;
        QRect left;
        Back back;
    } cases[] = {
        {"fits as it is", QRect(40, 60, 700, 420), Back::asItWas},
        {"off the right and the bottom", QRect(1100, 560, 700, 420), Back::sizeOnly},
        {"larger than the screen", QRect(60, 40, 1800, 1000), Back::freeArea},
        {"maximized", QRect(300, 200, 1200, 700), Back::maximized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        services->platform.preferences.setValue(
            ContentView::geometryKey, savedWindowGeometry(c.left, 1920, c.back == Back::maximized));
        window = std::make_unique<ContentView>(services->services, dialogs);
        window->show();
        testenv::waitForExposed(window.get());
        const QRect available = window->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window->frameGeometry()));
        EXPECT_EQ(window->isMaximized(), c.back == Back::maximized);
        switch (c.back) {
        case Back::asItWas:
            EXPECT_EQ(window->geometry(), c.left);
            break;
        case Back::sizeOnly:
            EXPECT_EQ(window->size(), c.left.size());
            break;
        case Back::freeArea:
            EXPECT_EQ(window->frameGeometry().size(), available.size());
            break;
        case Back::maximized:
            break;
        }
    }
}

// A running app's page that no browser takes is no silent failure.
TEST_F(ContentViewTest, APageNoBrowserTakesIsSaidSo)
{
    services->services.ports.openInBrowser(5173);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    services->platform.desktopApps.openerEnd = {OpenerEnd::Kind::noApplication, {}};
    services->services.ports.openInBrowser(5173);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors.first(),
              QStringLiteral("Couldn't open http://localhost:5173: No web browser took the page. "
                             "Install one, or open the address in the browser you use."));
}

TEST_F(ContentViewTest, BackUpThenRestoreAfterConfirmationWithASafetyBackup)
{
    // Saved outside the data folder, which takes no backup.
    const QTemporaryDir elsewhere;
    const QString archive = elsewhere.filePath(QStringLiteral("Backup.quillory"));
    dialogs.savePath = archive;
    emit services->services.libraryIO.backUpLibrary();
    testenv::waitFor([&] { return QFile::exists(archive); });
    EXPECT_TRUE(dialogs.proposed.startsWith(QStringLiteral("Quillory Library ")));

    store->edit([](AppData& l) { l.loosePrompts.removeLast(); });
    const qsizetype backupsBefore =
        listSafetyBackups(services->services.dataFolder.backups()).size();

    // A JSON file handed over by the desktop is not a restore: it is turned
    // away before anything is read (a read of this missing file would end
    // in an error below).
    window->openFile(dir.filePath(QStringLiteral("library.json")));
    EXPECT_EQ(dialogs.confirmations, 0);

    QFile::copy(archive, dir.filePath(QStringLiteral("Copy.QUILLORY")));
    window->openFile(dir.filePath(QStringLiteral("Copy.QUILLORY")));
    testenv::waitFor([&] { return store->value().loosePrompts.size() == 2; });
    EXPECT_EQ(dialogs.confirmations, 1);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(listSafetyBackups(services->services.dataFolder.backups()).size(), backupsBefore + 1);
    // The pane shows a restored list, and the sidebar highlights that one
    // alone: the restored lists keep their ids, and one still highlighted
    // from before the restore would swallow a click on it.
    const OptionalSidebarSelection shown = window->state().navigation().selection();
    ASSERT_TRUE(shown && shown->isPrompt());
    auto* sidebar = window->findChild<SidebarController*>();
    EXPECT_EQ(sidebar->multiSelection(), SidebarSelectionSet{*shown});
    for (const Prompt& restored : store->value().loosePrompts) {
        const SidebarSelection clicked = SidebarSelection::prompt(restored.id);
        sidebar->applyListSelection({clicked});
        EXPECT_EQ(window->state().navigation().selection(), clicked);
    }
}

// "Replace Library" restores the archive the confirmation named, though
// another was opened while it was up; that one is asked about in turn.
TEST_F(ContentViewTest, ARestoreConfirmationActsOnTheArchiveItNamed)
{
    const auto archive = [&](const QString& title) {
        AppData restored;
        restored.loosePrompts = {listWith(title, {"x"})};
        const QString path = dir.filePath(title + QStringLiteral(".quillory"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodeLibraryArchive(restored, QStringLiteral("1.0 (0)"),
                                        QDateTime::currentDateTimeUtc()));
        return path;
    };
    const QString named = archive(QStringLiteral("Named"));
    const QString other = archive(QStringLiteral("Other"));
    LibraryIOCoordinator& io = window->libraryIO();
    dialogs.whileAsking = [&] {
        QSignalSpy changed(&io, &LibraryIOCoordinator::changed);
        window->openFile(other);
        // Read and counted: the busy indicator is off again.
        testenv::waitFor([&] { return !changed.isEmpty() && !io.isBusy(); });
        dialogs.replace = false;
    };
    window->openFile(named);
    testenv::waitFor([&] { return dialogs.confirmations == 2; });
    testenv::waitFor([&] { return store->value().loosePrompts.size() == 1; });
    EXPECT_EQ(store->value().loosePrompts[0].title, QStringLiteral("Named"));
    EXPECT_TRUE(dialogs.asked[0].contains(QStringLiteral("Named.quillory")));
    EXPECT_TRUE(dialogs.asked[1].contains(QStringLiteral("Other.quillory")));
    EXPECT_FALSE(io.pendingRestore().has_value());
}

TEST_F(ContentViewTest, CancelledRestoreLeavesTheLibrary)
{
    const QString archive = dir.filePath(QStringLiteral("Other.quillory"));
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeLibraryArchive(AppData{}, QStringLiteral("1.0 (0)"),
                                    QDateTime::currentDateTimeUtc()));
    file.close();
    dialogs.replace = false;
    const AppData before = store->value();
    window->openFile(archive);
    testenv::waitFor([&] { return dialogs.confirmations == 1; });
    EXPECT_EQ(store->value(), before);
    EXPECT_FALSE(window->libraryIO().pendingRestore().has_value());
}

TEST_F(ContentViewTest, LendsTheLibraryToAgentsOnlyWhileShown)
{
    EXPECT_EQ(services->services.writes.appDataBinding(), store.get());
    window->close();
    EXPECT_EQ(services->services.writes.appDataBinding(), nullptr);
    window->show();
    EXPECT_EQ(services->services.writes.appDataBinding(), store.get());
}

// The note in the window says a save failed, with no alert; it stays while
// the library is unsaved and goes with the first save that succeeds.
TEST(ContentViewSaveFailure, TheWindowSaysUnsavedUntilASaveSucceeds)
{
    AppData library;
    library.loosePrompts = {listWith(QStringLiteral("L"), {"a"})};
    UnsavableLibrary unsavable(library);
    LibraryStore& store = unsavable.store;
    const QString& dataFile = unsavable.dataFile;
    ScriptedDialogs dialogs;
    ContentView window(unsavable.services.services, dialogs);
    window.show();
    auto* note = window.findChild<QLabel*>(QStringLiteral("UnsavedLibraryNotice"));
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisible());
    // Two saves that fail one after the other, each reported before the
    // window shows anything.
    for (const char* text : {"b", "c"}) {
        store.edit(
            [&](AppData& l) { l.loosePrompts[0].snippets[0].content = QString::fromUtf8(text); });
        store.waitForSaves();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_TRUE(note->isVisible());
    // The system's reason comes without a full stop; the note gives it one.
    EXPECT_EQ(note->text(), QStringLiteral("Not saved: Quillory couldn't save your library to "
                                           "\"%1\": Is a directory. Quillory keeps trying, and "
                                           "this note goes once your library is saved.")
                                .arg(dataFile));

    ASSERT_TRUE(QDir(dataFile).removeRecursively());
    saveAfterRepair(store);
    EXPECT_FALSE(note->isVisible());
}

// Saves that fail while the user types take none of the keys, and nothing
// the failure brought up is left once a later save has landed. The window
// has its real dialogs, and the keys go where the desktop sends them, to the
// focused window. The steps run from a timer, so that they go on inside a
// modal dialog's own event loop, as the user's typing would.
TEST(ContentViewSaveFailure, TypingOnAFullDiskLosesNoKeyAndNothingStaysAfterTheSave)
{
    const struct {
        const char* name;
        QString typedWhileFailing;
    } cases[] = {
        {"typing on", QStringLiteral(" and more, typed on")},
        {"no key", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppData library;
        library.loosePrompts = {listWith(QStringLiteral("L"), {"a"})};
        UnsavableLibrary unsavable(library);
        LibraryStore& store = unsavable.store;
        StandardMainWindowDialogs dialogs;
        ContentView window(unsavable.services.services, dialogs);
        ASSERT_NO_FATAL_FAILURE(openANewSnippet(window));
        auto* note = window.findChild<QLabel*>(QStringLiteral("UnsavedLibraryNotice"));
        ASSERT_TRUE(note);

        const QString typed = QStringLiteral("First") + c.typedWhileFailing;
        FocusedWindowTyping keys{typed};
        const std::vector<std::function<bool()>> steps = {
            // The first key makes the snippet, whose save fails.
            [&] { return keys.upTo(5); },
            [&] { return note->isVisible(); },
            [&] { return keys.all(); },
            [&] {
                EXPECT_TRUE(QDir(unsavable.dataFile).removeRecursively());
                saveAfterRepair(store);
                return true;
            },
        };
        const StepsRun run = runSteps(window, steps);
        ASSERT_EQ(run.ran, steps.size()) << "step " << run.ran;

        const QList<Snippet>& snippets = store.value().loosePrompts[0].snippets;
        ASSERT_EQ(snippets.size(), 2);
        EXPECT_EQ(snippets[1].content.toString(), typed);
        EXPECT_TRUE(store.lastSave());
        EXPECT_FALSE(note->isVisible());
        EXPECT_TRUE(run.leftOpen.isEmpty()) << run.leftOpen.join(u'\n').toStdString();
    }
}

// A restore whose save fails is not announced as restored: the alert says
// that the library in the window is not saved.
TEST(ContentViewSaveFailure, ARestoreWhoseSaveFailsIsNotSaidToBeRestored)
{
    UnsavableLibrary unsavable{AppData{}};
    ScriptedDialogs dialogs;
    ContentView window(unsavable.services.services, dialogs);
    window.show();
    AppData archived;
    archived.loosePrompts = {listWith(QStringLiteral("Restored"), {"x", "y"})};
    const QString archive = unsavable.dir.filePath(QStringLiteral("Backup.quillory"));
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodeLibraryArchive(archived, QStringLiteral("1.0 (0)"),
                                        QDateTime::currentDateTimeUtc()));
    }
    window.openFile(archive);
    testenv::waitFor([&] { return !dialogs.errors.isEmpty(); });
    EXPECT_EQ(unsavable.store.value().loosePrompts[0].title, QStringLiteral("Restored"));
    const QStringList restoreAlerts =
        dialogs.errors.filter(QStringLiteral("Couldn't save the restored library: "));
    ASSERT_EQ(restoreAlerts.size(), 1) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_TRUE(restoreAlerts[0].contains(QStringLiteral("\u201CBackup.quillory\u201D")));
    EXPECT_FALSE(window.libraryIO().banner().has_value());
}

TEST(ContentViewLoadNotice, AWindowSaysOnceThatTheLibraryFileCouldntBeRead)
{
    QTemporaryDir dir;
    const DataFolder folder = dataFolderIn(dir);
    const QString dataFile = folder.dataFile();
    {
        QFile damaged(dataFile);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(R"({"folders":[],"loosePr)");
    }
    LibraryStore store(FixedClock{QDateTime::currentDateTime()}, folder);
    FakeServices services(store, folder);
    ScriptedDialogs dialogs;
    ContentView window(services.services, dialogs);
    window.show();
    testenv::waitFor([&] { return !dialogs.errors.isEmpty(); });
    EXPECT_TRUE(dialogs.errors[0].startsWith(
        QStringLiteral("Your library file couldn't be read: Quillory couldn't read")))
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains(QStringLiteral("/Backups/corrupt-decode-failed-")));
    window.close();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.errors.size(), 1);
}

// Another program writes data.json twice while the window is open: each of
// its versions is kept before a save replaces it, and the window says so
// the first time, with where the version went, in a note and not an alert.
// The note goes with its OK.
TEST_F(ContentViewTest, AWindowSaysOnceThatAnotherProgramChangedTheLibraryFile)
{
    for (int i = 0; i < 2; ++i) {
        QFile theirs(dir.filePath(QStringLiteral("data.json")));
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        theirs.write(QStringLiteral(R"({"folders":[],"loosePrompts":[],"n":%1})").arg(i).toUtf8());
        theirs.close();
        store->edit([&](AppData& d) { d.loosePrompts[0].title = QString::number(i); });
        store->waitForSaves();
        ASSERT_TRUE(store->lastSave());
        testenv::handlePostedEvents();
    }
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    const QStringList notes = shownNotes(*window);
    ASSERT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral(
        "<b>Another program changed your library file</b><br>Another program changed")));
    EXPECT_TRUE(notes[0].contains(dir.filePath(QStringLiteral("Backups/outside-"))))
        << notes[0].toStdString();
    auto* note = window->findChild<WindowNotes*>();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    auto* ok = note->findChild<QPushButton*>();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(shownNotes(*window).isEmpty());
    EXPECT_FALSE(note->isVisible());
}

// Another program changes data.json while the user types a new snippet: the
// save of the next key keeps its version, and the window says so in a note
// that takes none of the keys typed on. The window has its real dialogs, and
// the keys go where the desktop sends them, to the focused window.
TEST(ContentViewNotes, TypingWhileAnotherProgramsVersionIsKeptLosesNoKey)
{
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("data.json"));
    AppData library;
    library.loosePrompts = {listWith(QStringLiteral("L"), {"a"})};
    LibraryStore store(library, dataFile);
    FakeServices services(store, dataFolderIn(dir));
    StandardMainWindowDialogs dialogs;
    ContentView window(services.services, dialogs);
    ASSERT_NO_FATAL_FAILURE(openANewSnippet(window));

    FocusedWindowTyping keys{QStringLiteral("First and more, typed on")};
    const std::vector<std::function<bool()>> steps = {
        [&] { return keys.upTo(5); },
        [&] {
            store.waitForSaves();
            QFile theirs(dataFile);
            EXPECT_TRUE(theirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
            theirs.write(R"({"folders":[],"loosePrompts":[]})");
            return true;
        },
        [&] { return keys.upTo(6); },
        [&] {
            store.waitForSaves();
            return true;
        },
        [&] { return keys.all(); },
        [&] {
            store.waitForSaves();
            return true;
        },
    };
    const StepsRun run = runSteps(window, steps);
    ASSERT_EQ(run.ran, steps.size()) << "step " << run.ran;

    const QList<Snippet>& snippets = store.value().loosePrompts[0].snippets;
    ASSERT_EQ(snippets.size(), 2);
    EXPECT_EQ(snippets[1].content.toString(), keys.text);
    EXPECT_TRUE(run.leftOpen.isEmpty()) << run.leftOpen.join(u'\n').toStdString();
    const QStringList notes = shownNotes(window);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(
        notes[0].startsWith(QStringLiteral("<b>Another program changed your library file")));
}

// The library loads while the window comes up: its first frame shows the
// frame and the menus, its columns come with the whole library.
TEST(ContentViewLoading, TheFrameComesFirstAndTheColumnsWithTheWholeLibrary)
{
    QTemporaryDir dir;
    const DataFolder folder = dataFolderIn(dir);
    AppData library;
    library.loosePrompts = {listWith(QStringLiteral("Replies"), {"one", "two"}),
                            listWith(QStringLiteral("Notes"), {"n"})};
    ASSERT_TRUE(LibraryWriter::writeDataFile(library, folder.folder()));
    LibraryStore store(FixedClock{QDateTime::currentDateTime()}, folder);
    FakeServices services(store, folder);
    ScriptedDialogs dialogs;
    ContentView window(services.services, dialogs);
    window.show();
    EXPECT_EQ(window.findChild<DetailView*>(), nullptr) << "columns before the library";
    EXPECT_EQ(window.menuBar()->actions().size(), 4);

    testenv::waitFor([&] { return window.findChild<DetailView*>() != nullptr; });
    // "Notes" sorts before "Replies".
    EXPECT_EQ(window.state().navigation().selection(),
              SidebarSelection::prompt(library.loosePrompts[1].id));
    EXPECT_EQ(window.findChild<DetailView*>()->listScreen()->rows().rowCount(), 1);
    EXPECT_EQ(services.services.writes.appDataBinding(), &store);
    window.close();
}

TEST_F(ContentViewTest, AKeystrokeReachesTheSidebarTheListAndTheSnapshotAsAnEditOfItsSnippet)
{
    const Prompt& notes = library.loosePrompts[1];
    const Snippet& note = notes.snippets[0];
    auto* detail = window->findChild<DetailView*>();
    auto* tree = window->findChild<SidebarTreeView*>();
    ASSERT_TRUE(detail && tree);
    const SnippetListModel& rows = detail->listScreen()->rows();
    ASSERT_EQ(rows.rowOf(note.id), 0);
    window->state().editSnippet(note, false);
    testenv::waitFor([&] { return detail->editor()->isVisible(); });
    detail->editor()->textView()->setFocus();
    QTextCursor cursor = detail->editor()->textView()->textCursor();
    cursor.movePosition(QTextCursor::End);
    detail->editor()->textView()->setTextCursor(cursor);

    // The window's first snapshot is published before the keystroke.
    services->services.snapshots.waitForUpdates();
    QSignalSpy changes(store.get(), &LibraryStore::changed);
    QSignalSpy rowsEdited(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy rowsReset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy sidebarRows(tree->model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy sidebarReset(tree->model(), &QAbstractItemModel::modelReset);
    QSignalSpy sidebarRemoved(tree->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy outline(&services->services.snapshots, &LibrarySnapshotStore::structureChanged);
    QTest::keyClick(detail->editor()->textView(), Qt::Key_X);

    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().value<LibraryChange>(),
              LibraryChange::snippetEdited(note.id, notes.id));
    ASSERT_EQ(rowsEdited.count(), 1);
    EXPECT_EQ(rowsEdited.first().first().toModelIndex().row(), rows.rowOf(note.id));
    EXPECT_EQ(rows.snippetAt(0).content, QStringLiteral("nx"));
    EXPECT_EQ(rowsReset.count(), 0);
    services->services.snapshots.waitForUpdates();
    EXPECT_EQ(services->services.snapshots.snippets().last().snippet.content, QStringLiteral("nx"));
    EXPECT_EQ(outline.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebarRows.count() + sidebarReset.count() + sidebarRemoved.count(), 0);
}
