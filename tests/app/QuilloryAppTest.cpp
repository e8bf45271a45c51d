// The whole program built by its composition root over fake desktop seams,
// offscreen: every service, the main window, Settings, the search panel and
// the agent server come from the root, reach the desktop only through the
// seams they were handed, and go again in the order they were declared.
#include "app/QuilloryApp.h"
#include "ShownNotes.h"
#include "agent/LoopbackClient.h"
#include "agent/MCPServerController.h"
#include "app/MainWindowDialogs.h"
#include "app/MainWindowState.h"
#include "app/SnippetCard.h"
#include "library/AppData.h"
#include "library/DataFolder.h"
#include "library/LibraryJson.h"
#include "library/LibraryStore.h"
#include "panels/SearchPanel.h"
#include "panels/SettingsView.h"
#include "sidebar/SidebarController.h"
#include "sidebar/SidebarView.h"
#include "support/FakePlatform.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

AppData libraryWith(const QString& text)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = text;
    Prompt list;
    list.id = QUuid::createUuid();
    list.title = QStringLiteral("Inbox");
    list.snippets = {snippet};
    AppData library;
    library.loosePrompts = {list};
    return library;
}

// Each test's own data folder: the root saves there, and a library one test
// left behind must not be what the next one starts from.
DataFolder freshDataFolder(const QTemporaryDir& dir)
{
    return *DataFolder::at(dir.path());
}

QList<QWidget*> shownSearchPanels()
{
    QList<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<SearchPanel*>(widget) && widget->isVisible())
            shown << widget;
    }
    return shown;
}

// The main window's questions, answered by the test: the quit question
// with `quitWithoutSaving`, counting how often it was put.
class AnsweringDialogs : public MainWindowDialogs {
public:
    explicit AnsweringDialogs(bool quitWithoutSaving, int& asked)
        : quitWithoutSaving_(quitWithoutSaving), asked_(asked)
    {
    }
    std::optional<QString> saveBackupPath(QWidget*, const QString&) override { return {}; }
    LibraryIOCoordinator::ImportResult openRestoreFile(QWidget*) override
    {
        return failure(LibraryIOCoordinator::PanelError::cancelledByUser());
    }
    bool confirmRestore(QWidget*, const QString&) override { return false; }
    void showError(QWidget*, const QString&, const QString&) override {}
    bool confirmQuitUnsaved(QWidget*, const QString&, const QString&) override
    {
        ++asked_;
        return quitWithoutSaving_;
    }
    void withdrawQuitQuestion() override {}

private:
    const bool quitWithoutSaving_;
    int& asked_;
};

// The entry `text` of the tray's menu, a window of its own.
QAction* trayAction(const QString& text)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (QAction* action : menu->actions()) {
                if (action->text() == text)
                    return action;
            }
        }
    }
    return nullptr;
}

QAction* menuAction(QMainWindow& window, const QString& menu, const QString& text)
{
    for (QAction* top : window.menuBar()->actions()) {
        if (top->text() != menu || !top->menu())
            continue;
        for (QAction* action : top->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

TEST(QuilloryAppTest, TheWholeProgramRunsOverFakeSeams)
{
    FakePlatform platform;
    QTemporaryDir dir;
    QuilloryApp app(platform.seams, freshDataFolder(dir));
    app.launch({});
    ContentView& window = app.showMainWindow();
    testenv::waitForExposed(&window);
    // Without a screen nothing is grabbed.
    EXPECT_TRUE(platform.hotkey.registered.isEmpty());

    const AppData library = libraryWith(QStringLiteral("Hello from the root"));
    app.library().commit(library);
    window.state().navigation().setSelection(SidebarSelection::prompt(library.loosePrompts[0].id));
    SnippetCard* card = nullptr;
    testenv::waitFor([&] {
        const QList<SnippetCard*> cards = window.findChildren<SnippetCard*>();
        card = cards.isEmpty() ? nullptr : cards.first();
        return card && card->isVisible();
    });
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(platform.clipboard.contents().plainText, QStringLiteral("Hello from the root"));
    EXPECT_EQ(platform.sound.playCount(), 1);

    app.handleArguments({QuilloryApp::toggleSearchOption});
    EXPECT_EQ(shownSearchPanels().size(), 1);
}

TEST(QuilloryAppTest, AClosedMainWindowIsMadeAnewAndEverythingOpenGoesWithTheRoot)
{
    FakePlatform platform;
    QTemporaryDir dir;
    {
        QuilloryApp app(platform.seams, freshDataFolder(dir));
        app.launch({});
        QPointer<ContentView> first = &app.showMainWindow();
        first->close();
        testenv::waitFor([&] { return first.isNull(); });
        ContentView& second = app.showMainWindow();
        EXPECT_TRUE(second.isVisible());
        app.openSettings();
        app.toggleSearchPanel();
    }
    EXPECT_TRUE(shownSearchPanels().isEmpty());
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ContentView*>(widget)) << "a main window outlived the root";
}

// The Settings window the app opens, found among the top-level windows.
SettingsView* openedSettings(QuilloryApp& app)
{
    app.openSettings();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<SettingsView*>(window))
            return found;
    }
    return nullptr;
}

} // namespace

// A folder of Settings > Data that no file manager takes is no silent
// failure: the notice stands over Settings.
TEST(QuilloryAppTest, AFolderNoFileManagerTakesIsSaidSoOverSettings)
{
    FakePlatform platform;
    platform.desktopApps.openerEnd = {OpenerEnd::Kind::noApplication, {}};
    QTemporaryDir dir;
    QuilloryApp app(platform.seams, freshDataFolder(dir));
    app.launch({});
    SettingsView* settings = openedSettings(app);
    ASSERT_TRUE(settings);
    const QString folder = dir.filePath(QStringLiteral("Backups"));
    emit settings->openFolderRequested(folder);
    ASSERT_EQ(platform.desktopApps.openedUrls(), QList<QUrl>{QUrl::fromLocalFile(folder)});
    auto* box = settings->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Couldn't open the folder ") + folder);
}

// What the program could not keep is no silent loss: settings it can't keep
// in their file (a named pipe there, a write that failed), an earlier library
// the move of the earlier names could not bring over. The program says why,
// in a note of the main window, which no dialog takes the keyboard for.
TEST(QuilloryAppTest, WhatTheProgramCouldntKeepIsSaidInTheMainWindow)
{
    const struct {
        const char* name;
        QString settingsProblem;
        QString migrationProblem;
        QString writeFailure;
        QString title;
    } cases[] = {
        {"settings file",
         QStringLiteral("The settings file is a named pipe."),
         {},
         {},
         QStringLiteral("Quillory can't use its settings file")},
        {"earlier library",
         {},
         QStringLiteral("Quillory couldn't bring your library over."),
         {},
         QStringLiteral("Quillory couldn't bring over your earlier library")},
        {"settings write",
         {},
         {},
         QStringLiteral("Quillory couldn't save its settings to it."),
         QStringLiteral("Quillory couldn't save its settings")},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.preferences.problemText = c.settingsProblem;
        QTemporaryDir dir;
        QuilloryApp app(platform.seams, freshDataFolder(dir));
        app.launch({}, c.migrationProblem);
        if (!c.writeFailure.isEmpty()) {
            ASSERT_TRUE(platform.preferences.writeFailed) << c.name;
            // From the thread that writes the settings.
            std::thread([&] { platform.preferences.writeFailed(c.writeFailure); }).join();
        }
        const ContentView& window = app.showMainWindow();
        testenv::waitFor([&] { return !shownNotes(window).isEmpty(); });
        EXPECT_EQ(
            shownNotes(window),
            QStringList{QStringLiteral("<b>%1</b><br>%2")
                            .arg(c.title, c.settingsProblem + c.migrationProblem + c.writeFailure)})
            << c.name;
        EXPECT_TRUE(window.findChildren<QMessageBox*>().isEmpty()) << c.name;
    }
}

// The settings can't be written while the note of the earlier library stands:
// the settings' note comes under it, and goes once a write goes through
// again, the other staying. A failure while no main window is open is told
// when one opens, unless the settings were kept meanwhile.
TEST(QuilloryAppTest, TheSettingsNoteStandsBesideOthersAndGoesOnceTheSettingsAreKept)
{
    const QString migration = QStringLiteral(
        "<b>Quillory couldn't bring over your earlier library</b><br>It stayed where it was.");
    const QString settings =
        QStringLiteral("<b>Quillory couldn't save its settings</b><br>The disk is full.");
    FakePlatform platform;
    QTemporaryDir dir;
    QuilloryApp app(platform.seams, freshDataFolder(dir));
    app.launch({}, QStringLiteral("It stayed where it was."));
    ASSERT_TRUE(platform.preferences.writeFailed);
    ASSERT_TRUE(platform.preferences.writesKept);
    const auto fails = [&] {
        std::thread([&] {
            platform.preferences.writeFailed(QStringLiteral("The disk is full."));
        }).join();
    };
    const auto kept = [&] { std::thread([&] { platform.preferences.writesKept(); }).join(); };
    ContentView* window = &app.showMainWindow();
    testenv::waitFor([&] { return shownNotes(*window).size() == 1; });
    fails();
    testenv::waitFor([&] { return shownNotes(*window).size() == 2; });
    EXPECT_EQ(shownNotes(*window), (QStringList{migration, settings}));
    kept();
    testenv::waitFor([&] { return shownNotes(*window).size() == 1; });
    EXPECT_EQ(shownNotes(*window), QStringList{migration});

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fails();
    testenv::handlePostedEvents();
    window = &app.showMainWindow();
    testenv::waitFor([&] { return !shownNotes(*window).isEmpty(); });
    EXPECT_EQ(shownNotes(*window), QStringList{settings});
    kept();
    testenv::waitFor([&] { return shownNotes(*window).isEmpty(); });
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fails();
    kept();
    testenv::handlePostedEvents();
    window = &app.showMainWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownNotes(*window).isEmpty());
}

// Back Up and Restore in Settings need the main window, which asks where to
// save or what to restore: a closed one comes back and asks over itself.
TEST(QuilloryAppTest, SettingsBacksUpAndRestoresThroughAMainWindowItBringsBack)
{
    FakePlatform platform;
    QTemporaryDir dir;
    QuilloryApp app(platform.seams, freshDataFolder(dir));
    app.launch({});
    SettingsView* settings = openedSettings(app);
    ASSERT_TRUE(settings);
    const struct {
        void (SettingsView::*request)();
        const char* question;
    } actions[] = {
        {&SettingsView::backUpRequested, "Back Up Library"},
        {&SettingsView::restoreRequested, "Restore Library"},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.question);
        QPointer<ContentView> closed = &app.showMainWindow();
        closed->close();
        testenv::waitFor([&] { return closed.isNull(); });
        // The file dialog is modal: it is looked at and cancelled while it runs.
        QString asked;
        QWidget* over = nullptr;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                asked = dialog->windowTitle();
                over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
                dialog->reject();
            }
        });
        answerer.start(10);
        emit(settings->*action.request)();
        testenv::waitFor([&] { return !asked.isEmpty(); });
        EXPECT_EQ(asked, QString::fromUtf8(action.question));
        auto* window = qobject_cast<ContentView*>(over);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
    }
}

// An agent's write under way when the program quits is saved, and answered
// before the server goes with the program: the quit comes the moment the
// write reaches the library, before its save has ended, and ends the
// program's event loop as it does in the running program.
TEST(QuilloryAppTest, AnAgentWriteUnderWayAtTheQuitIsAnswered)
{
    FakePlatform platform;
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    platform.preferences.setValue(MCPServerController::enabledKey, true);
    platform.preferences.setValue(MCPServerController::portKey, port);
    QTemporaryDir dir;
    auto app = std::make_unique<QuilloryApp>(platform.seams, freshDataFolder(dir));
    app->launch({});
    testenv::waitForExposed(&app->showMainWindow());
    bool quit = false;
    QObject::connect(&app->library(), &LibraryStore::changed, [&] {
        if (!std::exchange(quit, true))
            QApplication::quit();
    });
    const QByteArray request = loopback::post(
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"create_snippet",)"
        R"("arguments":{"content":"Written as the program quits","list_name":"Inbox"}}})");
    const int client = loopback::connectTo(port);
    ASSERT_GE(client, 0);
    ASSERT_EQ(::send(client, request.constData(), size_t(request.size()), MSG_NOSIGNAL),
              request.size());
    {
        const testenv::Awaiting awaiting;
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
    EXPECT_TRUE(quit);
    // The program's end: the server and its connections go with it.
    app.reset();
    const QByteArray reply = loopback::exchangeOn(client, {}, {});
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n")) << reply.constData();
    EXPECT_TRUE(reply.contains(R"("action":"created")")) << reply.constData();
    QFile saved(dir.filePath(QStringLiteral("data.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Written as the program quits"));
}

// Ctrl+Q, the tray's Quit and the quit signals all end in the same quit: a
// name typed into the sidebar's open rename field is stored as the program
// ends. The program's end runs in a fresh process of its own, as it ends the
// event loop; that process reads back what it saved.
TEST(QuilloryAppTest, AQuitStoresTheNameTypedIntoAnOpenRename)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            const AppData library = libraryWith(QStringLiteral("Hello"));
            {
                FakePlatform platform;
                QuilloryApp app(platform.seams, freshDataFolder(dir));
                app.launch({});
                ContentView& window = app.showMainWindow();
                app.library().commit(library);
                // The columns come once the library has loaded.
                testenv::waitFor([&] { return window.findChild<SidebarView*>() != nullptr; });
                SidebarController& sidebar = window.findChild<SidebarView*>()->controller();
                sidebar.beginRename(SidebarSelection::prompt(library.loosePrompts[0].id));
                sidebar.setEditingText(QStringLiteral("Outbox"));
                QTimer::singleShot(0, [] { QApplication::quit(); });
                QApplication::exec();
            }
            QFile saved(freshDataFolder(dir).dataFile());
            const QByteArray bytes =
                saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
            const auto stored = LibraryJson::decodeAppData(bytes);
            const QString title = stored && !stored.value->loosePrompts.isEmpty()
                                      ? stored.value->loosePrompts.first().title
                                      : QString();
            std::fprintf(stderr, "stored: %s\n", qPrintable(title));
            std::_Exit(title == QStringLiteral("Outbox") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "stored: Outbox");
}

// While the library is not saved, a quit chosen in a window (Ctrl+Q, File >
// Quit, the tray's Quit) asks first and does what the answer says; a quit
// nobody can be asked about (the quit signals and the session's end reach
// QApplication::quit()) ends the program without a question. Saved, no
// quit asks. A name typed into an open rename is stored before the quit
// decides: a disk that refuses it puts the question too.
TEST(QuilloryAppTest, AQuitChosenWhileUnsavedAsksFirstAndASignalsQuitDoesNot)
{
    enum class Path { controlQ, fileQuit, trayQuit, quitSignal };
    const struct {
        const char* name;
        Path path;
        bool unsaved;
        bool quitWithoutSaving;
        int asked;
        bool quits;
        bool renaming = false;
    } cases[] = {
        {"Ctrl+Q, kept open", Path::controlQ, true, false, 1, false},
        {"Ctrl+Q, quit without saving", Path::controlQ, true, true, 1, true},
        {"File > Quit, kept open", Path::fileQuit, true, false, 1, false},
        {"File > Quit, quit without saving", Path::fileQuit, true, true, 1, true},
        {"the tray's Quit, kept open", Path::trayQuit, true, false, 1, false},
        {"the tray's Quit, quit without saving", Path::trayQuit, true, true, 1, true},
        {"a quit signal", Path::quitSignal, true, false, 0, true},
        {"Ctrl+Q, saved", Path::controlQ, false, false, 0, true},
        {"the tray's Quit, saved", Path::trayQuit, false, false, 0, true},
        {"Ctrl+Q in an open rename, kept open", Path::controlQ, true, false, 1, false, true},
        {"the tray's Quit while a rename is open, kept open", Path::trayQuit, true, false, 1, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        QTemporaryDir dir;
        const DataFolder folder = freshDataFolder(dir);
        int asked = 0;
        QuilloryApp app(platform.seams, folder,
                        std::make_unique<AnsweringDialogs>(c.quitWithoutSaving, asked));
        app.launch({});
        ContentView& window = app.showMainWindow();
        testenv::waitForExposed(&window);
        LibraryStore& library = app.library();
        library.waitForLoad();
        // A folder where data.json should be: every save fails.
        const auto fillTheDisk = [&] {
            ASSERT_TRUE(QFile::remove(folder.dataFile()) || !QFile::exists(folder.dataFile()));
            ASSERT_TRUE(QDir().mkpath(folder.dataFile() + QStringLiteral("/in-the-way")));
        };
        if (c.unsaved && !c.renaming)
            fillTheDisk();
        AppData typed = libraryWith(QStringLiteral("Typed while the disk was full"));
        library.commit(typed);
        library.waitForSaves();
        ASSERT_EQ(bool(library.lastSave()), !c.unsaved || c.renaming);
        if (c.renaming) {
            fillTheDisk();
            testenv::waitFor([&] { return window.findChild<SidebarView*>() != nullptr; });
            SidebarController& sidebar = window.findChild<SidebarView*>()->controller();
            sidebar.beginRename(SidebarSelection::prompt(typed.loosePrompts[0].id));
            sidebar.setEditingText(QStringLiteral("Outbox"));
            typed.loosePrompts[0].title = QStringLiteral("Outbox");
        }

        // The quit ends the event loop with 0; a program kept open reaches
        // the end of the round, a call queued behind the quit's own, whose
        // loop ends before it (and which goes with the round). A quit chosen
        // while unsaved tries the save first and decides once it has ended.
        QObject round;
        QTimer::singleShot(0, &window, [&] {
            switch (c.path) {
            case Path::controlQ:
                QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
                break;
            case Path::fileQuit:
                if (QAction* quit =
                        menuAction(window, QStringLiteral("&File"), QStringLiteral("Quit")))
                    quit->trigger();
                break;
            case Path::trayQuit:
                if (QAction* quit = trayAction(QStringLiteral("Quit")))
                    quit->trigger();
                break;
            case Path::quitSignal:
                QApplication::quit();
                break;
            }
            library.waitForSaves();
            QMetaObject::invokeMethod(
                &round, [] { QCoreApplication::exit(42); }, Qt::QueuedConnection);
        });
        EXPECT_EQ(QCoreApplication::exec(), c.quits ? 0 : 42);
        EXPECT_EQ(asked, c.asked);
        // Kept open, the work is still there.
        EXPECT_EQ(library.value(), typed);
        QDir(folder.dataFile()).removeRecursively();
    }
}
