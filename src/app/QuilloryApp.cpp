#include "app/QuilloryApp.h"

#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/MainWindowDialogs.h"
#include "editor/SharedHighlighter.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "panels/HelpWindowScene.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/DesktopApps.h"
#include "platform/InputSynth.h"
#include "platform/Preferences.h"
#include "platform/SoundPlayer.h"
#include "platform/TerminalLauncher.h"

#include <QApplication>

QuilloryApp::QuilloryApp(QObject* parent)
    : QObject(parent), platform_{Preferences::shared(),
                                 Clipboard::shared(),
                                 Clock::shared(),
                                 SoundPlayer::shared(),
                                 DesktopApps::shared(),
                                 InputSynth::shared(),
                                 TerminalLauncher::shared(),
                                 updater_},
      dialogs_(std::make_unique<StandardMainWindowDialogs>()), help_(new HelpWindowScene(this))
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
    library_ = std::make_unique<LibraryStore>(platform_.clock);
    services_ = std::make_unique<AppServices>(platform_, *library_);
    LibrarySnapshotStore::shared().follow(*library_);
    QApplication::setQuitOnLastWindowClosed(false);
    // The agent server listens before the main window builds its cards and
    // previews.
    delegate_.completeLaunch();
    showMainWindow();
    handleArguments(arguments);
}

ContentView& QuilloryApp::showMainWindow()
{
    if (!window_) {
        window_ = new ContentView(*services_, *dialogs_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        connect(window_, &ContentView::helpWindowRequested, help_, &HelpWindowScene::open);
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
