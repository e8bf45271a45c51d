#include "app/QuilloryApp.h"

#include "agent/MCPServerController.h"
#include "agent/MCPWriteCoordinator.h"
#include "app/ContentView.h"
#include "app/LibraryIONotifications.h"
#include "app/MainWindowDialogs.h"
#include "editor/SharedHighlighter.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/AppData.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "panels/HelpWindowScene.h"
#include "panels/SettingsWindowScene.h"
#include "platform/Appearance.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/DesktopApps.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/SoundPlayer.h"
#include "platform/Updater.h"

#include <QApplication>

QuilloryApp::QuilloryApp(QObject* parent)
    : QObject(parent), dialogs_(std::make_unique<StandardMainWindowDialogs>()),
      help_(new HelpWindowScene(this))
{
    // Reads the colour settings once, before any coloured view exists.
    SyntaxPaletteStore::shared();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        delegate_.aboutToQuit();
        // Queued preview renders are not worth waiting for: the cache
        // fills again next time.
        SharedHighlighter::shared().shutdown();
    });
}

QuilloryApp::~QuilloryApp()
{
    delete window_;
}

void QuilloryApp::launch(const QStringList& arguments)
{
    delegate_.prepareLaunch();
    library_ = std::make_unique<LibraryStore>(Clock::shared());
    LibrarySnapshotStore::shared().follow(*library_);
    QApplication::setQuitOnLastWindowClosed(false);
    // The agent server listens before the main window builds its cards and
    // previews.
    delegate_.completeLaunch();
    makeSettings();
    showMainWindow();
    handleArguments(arguments);
}

ContentView& QuilloryApp::showMainWindow()
{
    if (!window_) {
        window_ = new ContentView(*library_, *dialogs_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        connect(window_, &ContentView::helpWindowRequested, help_, &HelpWindowScene::open);
        connect(window_, &ContentView::settingsWindowRequested, this, &QuilloryApp::openSettings);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    return *window_;
}

void QuilloryApp::handleArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments)
        showMainWindow().openFile(argument);
}

void QuilloryApp::openSettings()
{
    settings_->open();
}

void QuilloryApp::makeSettings()
{
    const QString data = AppData::dataDirectory();
    settings_ = new SettingsWindowScene(
        {{SyntaxPaletteStore::shared(), Preferences::shared(), SoundPlayer::shared(),
          Appearance::setApplicationOverride, Appearance::current},
         Updater::shared(),
         MCPServerController::shared(),
         Clipboard::shared(),
         MCPWriteCoordinator::shared(),
         {data, data + QStringLiteral("/Backups")}},
        this);
    LibraryIONotifications& libraryIO = LibraryIONotifications::shared();
    connect(settings_, &SettingsWindowScene::backUpRequested, &libraryIO,
            &LibraryIONotifications::backUpLibrary);
    connect(settings_, &SettingsWindowScene::restoreRequested, &libraryIO,
            &LibraryIONotifications::restoreLibrary);
    connect(settings_, &SettingsWindowScene::openFolderRequested, this, [](const QString& folder) {
        // The backups folder is made with the first backup; opening it
        // earlier makes it, private like the rest.
        Paths::ensurePrivateDirectory(folder);
        DesktopApps::shared().openUrl(QUrl::fromLocalFile(folder));
    });
}
