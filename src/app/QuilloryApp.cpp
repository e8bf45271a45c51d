#include "app/QuilloryApp.h"

#include "agent/MCPServerController.h"
#include "agent/MCPWriteCoordinator.h"
#include "app/ContentView.h"
#include "app/MCPLaunchServices.h"
#include "app/MainWindowDialogs.h"
#include "delivery/AlertPresenter.h"
#include "delivery/FocusReturn.h"
#include "delivery/LaunchApprovalDialog.h"
#include "delivery/LaunchApprovals.h"
#include "delivery/SnippetCopier.h"
#include "delivery/SnippetLauncher.h"
#include "delivery/VariableFillPanel.h"
#include "delivery/VariableFillPanelController.h"
#include "editor/SharedHighlighter.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "library/RecentSnippetsStore.h"
#include "panels/HelpWindowScene.h"
#include "panels/SearchPanelController.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/DesktopApps.h"
#include "platform/Preferences.h"
#include "platform/SoundPlayer.h"
#include "platform/Timers.h"
#include "platform/portal/PortalGlobalHotkey.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11GlobalHotkey.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>

namespace {

// The desktop's way to take global shortcuts: a key grab on an X server,
// else the Wayland portal; none where there is no screen at all.
std::unique_ptr<GlobalHotkey> desktopGlobalHotkey()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return nullptr;
    if (DesktopApps::isX11Session())
        return std::make_unique<X11GlobalHotkey>(X11Connection::forTheRun(), Preferences::shared());
    return std::make_unique<PortalGlobalHotkey>(Preferences::shared());
}

} // namespace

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
    // Requests still on a worker read the tools' context.
    if (agentServer_)
        agentServer_->stop();
    QThreadPool::globalInstance()->waitForDone();
}

void QuilloryApp::toggleSearchPanel()
{
    if (searchPanel_)
        searchPanel_->toggle();
}

void QuilloryApp::launch(const QStringList& arguments)
{
    delegate_.prepareLaunch();
    library_ = std::make_unique<LibraryStore>(Clock::shared());
    LibrarySnapshotStore::shared().follow(*library_);
    QApplication::setQuitOnLastWindowClosed(false);

    timers_ = std::make_unique<SystemTimers>();
    focusReturn_ = std::make_unique<FocusReturn>(DesktopApps::shared());
    const SnippetCopier::Services copier{Clipboard::shared(), SoundPlayer::shared(),
                                         Preferences::shared(), Clock::shared(),
                                         RecentSnippetsStore::shared()};
    approvals_ = std::make_unique<LaunchApprovals>();
    connect(approvals_.get(), &LaunchApprovals::requested, this,
            [](LaunchApprovalRequest* request) { LaunchApprovalDialog::present(*request); });
    const VariableFillPanelController::Send send = [](const QString& text, LaunchTarget target,
                                                      SnippetLauncher::Completion completion) {
        SnippetLauncher::send(text, target, std::move(completion));
    };
    MCPWriteCoordinator& writes = MCPWriteCoordinator::shared();
    fillPanelController_ = std::make_unique<VariableFillPanelController>(
        copier,
        VariableFillPanelController::LaunchServices{
            *approvals_, DesktopApps::shared(), *timers_, send, SnippetLauncher::presentError,
            [&writes](const QUuid& snippetID) { writes.markReviewed(snippetID); }},
        *focusReturn_, VariableFillPanelController::Timing());
    fillPanel_ = std::make_unique<VariableFillPanel>(*fillPanelController_,
                                                     [this] { return window_.data(); });
    tools_ = std::make_unique<MCPToolHandlers::Context>(MCPToolHandlers::Context{
        LibrarySnapshotStore::shared(), writes,
        mcpLaunchServices({*fillPanelController_, *approvals_, send, Clipboard::shared(),
                           Clock::shared(), Preferences::shared()})});
    agentServer_ = std::make_unique<MCPServerController>(*tools_);
    searchPanel_ = std::make_unique<SearchPanelController>(
        SearchPanelController::Services{
            LibrarySnapshotStore::shared(), RecentSnippetsStore::shared(), *timers_, *focusReturn_,
            [this, copier](const Snippet& snippet) {
                SnippetCopier::copy(snippet, copier, *fillPanelController_);
            }},
        SearchPanelController::Timing{});
    hotkey_ = desktopGlobalHotkey();
    if (hotkey_) {
        const auto problem = delegate_.registerSearchHotKey(*hotkey_, Preferences::shared(),
                                                            [this] { toggleSearchPanel(); });
        // Said after the main window is up, so the message has a place.
        if (problem)
            QTimer::singleShot(0, this,
                               [alert = *problem] { AlertPresenter::shared().run(alert); });
    }
    // The agent server listens before the main window builds its cards and
    // previews.
    delegate_.completeLaunch(*agentServer_);
    showMainWindow();
    handleArguments(arguments);
}

ContentView& QuilloryApp::showMainWindow()
{
    if (!window_) {
        window_ = new ContentView(*library_, *dialogs_);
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
    for (const QString& argument : arguments) {
        if (argument == toggleSearchOption)
            toggleSearchPanel();
        else
            showMainWindow().openFile(argument);
    }
}
