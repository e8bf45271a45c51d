/*
 * Builds the program's long-lived parts, connects them and ends them in order. launch() makes the
 * library and its services first, then the approval, form, agent and search parts that borrow from
 * them, and the main window last; most other methods rely on what it made. Notices raised before
 * there is a window wait in a list that showMainWindow() empties into the window's notes. A quit
 * chosen by the user passes through the question about unsaved work, while Qt's quit event goes
 * straight to quit(), which settles open forms, approvals and agent requests before the event loop
 * ends.
 */
#include "app/QuilloryApp.h"

#include "agent/MCPServerController.h"
#include "agent/MCPWriteCoordinator.h"
#include "app/AppServices.h"
#include "app/ApplicationShortcut.h"
#include "app/ContentView.h"
#include "app/LibraryIONotifications.h"
#include "app/LineEditPaste.h"
#include "app/MCPLaunchServices.h"
#include "app/MainWindowDialogs.h"
#include "app/OneLineFields.h"
#include "app/QuitConfirmation.h"
#include "app/WholeCharacterFields.h"
#include "app/WindowNotes.h"
#include "delivery/AlertPresenter.h"
#include "delivery/FocusReturn.h"
#include "delivery/LaunchApprovalDialog.h"
#include "delivery/LaunchApprovals.h"
#include "delivery/SnippetCopier.h"
#include "delivery/SnippetDelivery.h"
#include "delivery/VariableFillPanel.h"
#include "delivery/VariableFillPanelController.h"
#include "delivery/WaitingWindows.h"
#include "editor/SharedHighlighter.h"
#include "library/LibraryStore.h"
#include "panels/HelpWindowScene.h"
#include "panels/MenuBarContent.h"
#include "panels/MenuBarExtra.h"
#include "panels/SearchPanelController.h"
#include "panels/SettingsWindowScene.h"
#include "panels/ShortcutRecorder.h"
#include "platform/Appearance.h"
#include "platform/DesktopApps.h"
#include "platform/GlobalHotkey.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/PrivateFolder.h"
#include "platform/Updater.h"

#include <QApplication>
#include <QEvent>

#include <functional>
#include <utility>

namespace {

// Serves as the note's title and as the key that finds it again: withdrawFromMainWindow() compares
// titles, so both uses must share this one text.
const QString settingsNotSaved = QStringLiteral("Quillory couldn't save its settings");

} // namespace

QuilloryApp::QuilloryApp(const Platform& platform, DataFolder dataFolder, QObject* parent)
    : QuilloryApp(platform, std::move(dataFolder), std::make_unique<StandardMainWindowDialogs>(),
                  parent)
{
}

// Makes little beyond the help window. The library, the services and the windows come with
// launch(), which is why methods that may run earlier test their pointers.
QuilloryApp::QuilloryApp(const Platform& platform, DataFolder dataFolder,
                         std::unique_ptr<MainWindowDialogs> dialogs, QObject* parent)
    : QObject(parent), platform_(platform), dataFolder_(std::move(dataFolder)),
      dialogs_(std::move(dialogs)), help_(std::make_unique<HelpWindowScene>())
{
    qApp->installEventFilter(this);
    // Runs once the event loop is ending. The services are missing when the program ends before
    // launch() made them.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        delegate_.aboutToQuit();
        // Queued preview renders are not worth waiting for: the cache
        // fills again next time.
        if (services_)
            services_->highlighter.shutdown();
    });
}

QuilloryApp::~QuilloryApp()
{
    // The callbacks set in launch() capture this object, while the preferences are only borrowed
    // and may live on. Cleared first, so that a later failed write can't call into a destroyed
    // object.
    platform_.preferences.tellWriteFailures({});
    // Requests still on a worker read the tools' context.
    if (agentServer_)
        agentServer_->stop();
}

void QuilloryApp::toggleSearchPanel()
{
    // A window that waits for the user goes before the search panel: the same shortcut brings it
    // forward, and the panel stays as it is.
    if (waitingWindows_ && waitingWindows_->bringForward())
        return;
    if (searchPanel_)
        searchPanel_->toggle();
}

// Ends the program without asking about unsaved work; quitChosen() is the way that asks. The order
// counts: the open rename is stored first, then the form and the approvals are cancelled, which
// settles requests that wait on them, and only then does the agent server finish its requests.
void QuilloryApp::quit()
{
    if (window_)
        window_->commitOpenRename();
    if (fillPanelController_)
        fillPanelController_->cancel();
    if (approvals_) {
        for (LaunchApprovalRequest* request : approvals_->pending())
            request->answer(LaunchApproval::Decision::cancel);
    }
    // The answers to agents are sent from this thread, some only once a
    // save has ended: sent here, before the server closes their connections.
    // A write whose save outlasted that wait is taken back, and none is
    // taken from then on.
    if (agentServer_)
        agentServer_->finishRequests();
    // Delivers what the steps above have queued for this thread now, since the loop is about to
    // stop.
    QCoreApplication::sendPostedEvents();
    // This is exit() and not quit(), because Qt's quit() sends the event that eventFilter() turns
    // into another call of this method.
    QCoreApplication::exit(0);
}

void QuilloryApp::waitWhileEndingAgentWrites()
{
    if (agentServer_)
        agentServer_->waitForOwedAnswers();
}

void QuilloryApp::quitChosen()
{
    // A name typed into an open rename is the newest text too: stored
    // before the quit decides, so that it is written first and asked about.
    if (window_)
        window_->commitOpenRename();
    // Before launch() there is no library to ask about, so the program just ends.
    if (quitConfirmation_)
        quitConfirmation_->quitChosen();
    else
        quit();
}

bool QuilloryApp::eventFilter(QObject* watched, QEvent* event)
{
    // Qt's own handling of the quit request asks every window to close and
    // gives up when one refuses; here nothing refuses.
    if (watched == qApp && event->type() == QEvent::Quit) {
        // No question is asked on this way. Returning true keeps the event from Qt, so no window
        // is asked to close.
        quit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The order of the steps is fixed by what each part borrows: the services need the library, the
// forms need the approvals and the focus return, the settings need the agent server. Moving a step
// up can dereference a pointer that isn't set yet.
void QuilloryApp::launch(const QStringList& arguments, const QString& migrationProblem)
{
    // A setting that isn't kept would be lost at the next start without a
    // word; the note goes once the settings are kept again.
    platform_.preferences.tellWriteFailures(
        [this](const QString& why) {
            // Queued, so that the note is added from this object's own event loop and not in the
            // middle of a write, whichever thread reports it. Qt drops the call if this object is
            // gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, why] {
                    tellOverMainWindow({{settingsNotSaved, why}, {}});
                },
                Qt::QueuedConnection);
        },
        [this] {
            // Queued like the failure, so that the withdrawal can't overtake the note it takes
            // back.
            QMetaObject::invokeMethod(
                this, [this] { withdrawFromMainWindow(settingsNotSaved); }, Qt::QueuedConnection);
        });
    library_ = std::make_unique<LibraryStore>(platform_.clock, dataFolder_);
    services_ = std::make_unique<AppServices>(platform_, *library_, dataFolder_);
    // QuitConfirmation decides whether a question is needed. It calls back here to ask it, to take
    // an open one down, and to end the program.
    quitConfirmation_ = std::make_unique<QuitConfirmation>(
        *library_,
        [this](const QuitConfirmation::Question& question) {
            // Over the main window when it is open; the tray's Quit may
            // come without one.
            QWidget* over = window_ && window_->isVisible() ? window_.get() : nullptr;
            return dialogs_->confirmQuitUnsaved(over, question.text, question.details);
        },
        [this] { dialogs_->withdrawQuitQuestion(); }, [this] { quit(); });
    // The library loads meanwhile; most first lists hold code to colour.
    services_->highlighter.startEngine();
    // The tray icon, the search shortcut and the agent server work without a window, so closing
    // the last one must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    focusReturn_ = std::make_unique<FocusReturn>(platform_.desktopApps);
    // Both callbacks are asked anew at each use, because the window comes and goes and the
    // shortcut can be changed in the settings.
    waitingWindows_ = std::make_unique<WaitingWindows>(
        platform_.desktopApps,
        [this]() -> QWidget* {
            // A hidden or minimized window counts as none: whatever is placed over it would not be
            // seen.
            return window_ && window_->isVisible() && !window_->isMinimized() ? window_.get()
                                                                              : nullptr;
        },
        [this] {
            // The recorder is made only in makeSettings(), further down. Until then, or when the
            // shortcut isn't held, the text is empty.
            return delegate_.holdsSearchHotKey() && shortcutRecorder_
                       ? hotkeyText(shortcutRecorder_->keys())
                       : QString();
        });
    // The alerts were made with the services, before there were waiting windows to give them.
    services_->alerts.setWaitingWindows(*waitingWindows_);
    approvals_ = std::make_unique<LaunchApprovals>();
    // Connected before the forms and the agent delivery are made, so that no request for approval
    // can come without a dialog to show it.
    connect(approvals_.get(), &LaunchApprovals::requested, this,
            [this](LaunchApprovalRequest* request) {
                LaunchApprovalDialog::present(*request, *waitingWindows_);
            });
    // The callbacks below capture `launcher` and `writes` by reference. That binds to the objects
    // in the services and not to these local names, so they stay valid after launch() returns, for
    // as long as the services live.
    SnippetLauncher& launcher = services_->launcher;
    // An agent's launch may need no approval, so the user may not see it:
    // one that left its text on the clipboard (refused, or not pasted) says so.
    const VariableFillPanelController::Send send =
        [&launcher](const QString& text, LaunchTarget target,
                    SnippetLauncher::Completion completion) {
            launcher.sendShowingTextLeftOnClipboard(text, target, std::move(completion));
        };
    MCPWriteCoordinator& writes = services_->writes;
    // Marking and finding go through the write coordinator and not to the library directly. The
    // forms and the agent delivery are given the same two functions.
    const auto markReviewed = [&writes](const QUuid& snippetID) { writes.markReviewed(snippetID); };
    const auto findSnippet = [&writes](const QUuid& snippetID) {
        return writes.findSnippet(snippetID);
    };
    const SnippetDelivery::Destination destination = [&launcher](const QString& text,
                                                                 LaunchTarget target) {
        return launcher.destinationSentence(text, target);
    };
    // Borrows the approvals and the focus return made above. The agent delivery further down gets
    // the same send, lookup and destination functions, so a launch is handled alike whichever of
    // the two makes it.
    fillPanelController_ = std::make_unique<VariableFillPanelController>(
        copierServices(),
        VariableFillPanelController::LaunchServices{
            *approvals_, platform_.desktopApps, platform_.timers, send,
            [&launcher](const SnippetLauncher::LaunchError& error) {
                launcher.presentError(error);
            },
            markReviewed, findSnippet, destination},
        *focusReturn_, VariableFillPanelController::Timing());
    // The forms follow their snippet through every change, with the main
    // window open or not.
    fillPanelController_->findSnippet = [this](const QUuid& snippetID) -> std::optional<Snippet> {
        // Reads the library as it is at the time of the call. A snippet that was deleted gives
        // nothing.
        if (const auto found = library_->value().findSnippet(snippetID))
            return found->snippet;
        return std::nullopt;
    };
    connect(library_.get(), &LibraryStore::changed, fillPanelController_.get(),
            &VariableFillPanelController::libraryChanged);
    // The window is passed as a function because it doesn't exist yet and a closed one is replaced
    // later; a stored pointer would go stale.
    fillPanel_ = std::make_unique<VariableFillPanel>(
        *fillPanelController_, [this] { return window_.get(); }, waitingWindows_.get());
    // Approval goes through the same LaunchApprovals object as for the forms, so the dialog
    // connected above serves both and quit() can cancel either.
    agentDelivery_ = std::make_unique<SnippetDelivery>(
        copierServices(), SnippetDelivery::Launching{
                              [&approvals = *approvals_](
                                  const Snippet& snippet, const QString& preview,
                                  LaunchApproval::Asking asking, LaunchApprovals::Answer answer) {
                                  approvals.confirm(snippet, preview, asking, std::move(answer));
                              },
                              send, findSnippet, markReviewed, destination});
    // Kept as a member because the agent server borrows it, and its workers read it until the
    // destructor has stopped the server.
    tools_ = std::make_unique<MCPToolHandlers::Context>(MCPToolHandlers::Context{
        services_->snapshots, writes, mcpLaunchServices(*fillPanelController_, *agentDelivery_)});
    agentServer_ = std::make_unique<MCPServerController>(platform_.preferences, *tools_);
    searchPanel_ = std::make_unique<SearchPanelController>(
        SearchPanelController::Services{
            services_->snapshots, services_->recents, platform_.timers, *focusReturn_,
            platform_.desktopApps,
            [this](const Snippet& snippet) { copyOutsideMainWindow(snippet); },
            platform_.facts.compositing},
        SearchPanelController::Timing{});
    // Without a screen there is no search panel to call up, so no shortcut is registered. A
    // problem with registering it is queued, as the main window comes only at the end.
    if (platform_.facts.hasScreen) {
        if (const auto problem = delegate_.registerSearchHotKey(
                platform_.hotkey, platform_.preferences, [this] { toggleSearchPanel(); }))
            tellOverMainWindow(*problem);
    }
    // The agent server listens before the main window builds its cards and
    // previews.
    delegate_.completeLaunch(*agentServer_);
    // Needs the agent server, which the settings show, and goes before the tray menu, which can
    // open the settings.
    makeSettings();
    new ApplicationShortcut(
        Qt::CTRL | Qt::Key_Comma, [this] { openSettings(); }, this);
    // Goes to quitChosen() and not to quit(), so the shortcut asks about unsaved work as the
    // tray's Quit does.
    new ApplicationShortcut(
        Qt::CTRL | Qt::Key_Q, [this] { quitChosen(); }, this);
    new LineEditPaste(this);
    // In place before the main window is built, so that its fields get the rule when they are
    // first polished.
    new OneLineFields(this);
    new WholeCharacterFields(this);
    // The menu's entries use the search panel and the settings without testing for them, so both
    // must exist by now.
    makeMenuBarExtra();
    if (const QString problem = platform_.preferences.problem(); !problem.isEmpty())
        tellOverMainWindow({{QStringLiteral("Quillory can't use its settings file"), problem}, {}});
    if (!migrationProblem.isEmpty())
        tellOverMainWindow({{QStringLiteral("Quillory couldn't bring over your earlier library"),
                             migrationProblem},
                            {}});
    // Builds the window and with it tells the notices gathered so far.
    showMainWindow();
    // Comes last, since an argument may open a file in the window or call up the search panel.
    handleArguments(arguments);
}

// Makes the window on the first call and again after it was closed; otherwise it brings the
// existing one to the front. The connections are made with each new window, as the old ones went
// with the old window.
ContentView& QuilloryApp::showMainWindow()
{
    if (!window_) {
        window_.hold(new ContentView(*services_, *dialogs_));
        connect(window_.get(), &ContentView::helpWindowRequested, help_.get(),
                &HelpWindowScene::open);
        connect(window_.get(), &ContentView::settingsWindowRequested, this,
                &QuilloryApp::openSettings);
        connect(window_.get(), &ContentView::quitChosen, this, &QuilloryApp::quitChosen);
        // The list is swapped for an empty one before it is told, so each notice is handed over
        // once and doesn't return with the next window. window_ is set by now, so
        // tellOverMainWindow() adds notes and doesn't queue again.
        for (const AlertPresenter::Notice& notice : std::exchange(untoldNotices_, {}))
            tellOverMainWindow(notice);
    }
    // Showing alone would leave a window that is already open behind others where it is, hence the
    // raise and the activation.
    window_->show();
    window_->raise();
    window_->activateWindow();
    return *window_.get();
}

void QuilloryApp::handleArguments(const QStringList& arguments)
{
    // Arguments are taken in order, and one that isn't the search option is taken as a file to
    // open. Given the option and then one path, the search panel toggles first and the main window
    // then opens the file.
    for (const QString& argument : arguments) {
        if (argument == toggleSearchOption)
            toggleSearchPanel();
        else
            showMainWindow().openFile(argument);
    }
}

void QuilloryApp::openSettings()
{
    // Not tested for null: makeSettings() has to have run.
    settings_->open();
}

void QuilloryApp::makeSettings()
{
    // Made before the settings window, which borrows it. From here on the waiting windows can name
    // the shortcut too.
    shortcutRecorder_ = std::make_unique<ShortcutRecorder>(
        platform_.hotkey, platform_.preferences, QuilloryAppDelegate::searchHotKeyName,
        QuilloryAppDelegate::searchHotKeyDefault);
    // The two callbacks below capture this by reference, which binds to the platform's object, so
    // they outlast this method.
    Appearance& appearance = platform_.appearance;
    settings_ = std::make_unique<SettingsWindowScene>(SettingsView::Services{
        {services_->palettes, platform_.preferences, platform_.sound,
         [&appearance](std::optional<ColorScheme> scheme) { appearance.setPreview(scheme); },
         [&appearance] { return appearance.current(); }},
        platform_.updater,
        *agentServer_,
        platform_.clipboard,
        services_->writes,
        {dataFolder_.path(), dataFolder_.backups()},
        *shortcutRecorder_});
    // The main window runs both and asks its questions over itself: a closed
    // one is made anew and brought up first.
    connect(settings_.get(), &SettingsWindowScene::backUpRequested, this, [this] {
        // First the window, then the signal: the window has to be there to hear it and to put its
        // file panel over itself.
        showMainWindow();
        emit services_->libraryIO.backUpLibrary();
    });
    connect(settings_.get(), &SettingsWindowScene::restoreRequested, this, [this] {
        showMainWindow();
        emit services_->libraryIO.restoreLibrary();
    });
    connect(settings_.get(), &SettingsWindowScene::openFolderRequested, this,
            [this](const QString& folder) {
                // The backups folder is made with the first backup; opening it
                // earlier makes it, private like the rest.
                if (const auto opened = PrivateFolder::open(folder); !opened)
                    qWarning().noquote() << opened.error();
                else
                    platform_.desktopApps.openUrl(
                        QUrl::fromLocalFile(folder),
                        DesktopApps::endedWithin(
                            DesktopApps::openerWait, [this, folder](const OpenerEnd& end) {
                                // Handing the folder over is the one good outcome. The other ends
                                // all lead to the alert.
                                if (end.kind == OpenerEnd::Kind::handedOver)
                                    return;
                                // Shown over the settings window, where the folder was asked for,
                                // and not as a note in the main window.
                                services_->alerts.notify(
                                    {QStringLiteral("Couldn't open the folder %1").arg(folder),
                                     QStringLiteral("No file manager took it. Install one, or open "
                                                    "the folder in the file manager you use."),
                                     {}},
                                    settings_->window());
                            }));
            });
}

// Needs the services, so it can be called only after launch() made them. The forms, the agent
// delivery and copies from outside the main window all get their set here and so share one
// clipboard, sound and list of recents.
SnippetCopier::Services QuilloryApp::copierServices()
{
    return {platform_.clipboard, platform_.sound,    platform_.preferences,
            platform_.clock,     services_->recents, services_->plainTexts};
}

// The way the search panel and the tray menu copy a snippet. It needs the form controller from
// launch(), but no main window.
void QuilloryApp::copyOutsideMainWindow(const Snippet& snippet)
{
    SnippetCopier::copy(snippet, copierServices(), *fillPanelController_);
}

void QuilloryApp::makeMenuBarExtra()
{
    menuBarContent_ = std::make_unique<MenuBarContent>(
        MenuBarContent::Services{services_->snapshots, services_->recents,
                                 [this](const Snippet& snippet) { copyOutsideMainWindow(snippet); },
                                 [this] { searchPanel_->show(); }, [this] { openSettings(); }});
    menuBarExtra_ = std::make_unique<MenuBarExtra>(*menuBarContent_, [this] { quitChosen(); });
    // Without a screen the tray icon isn't even tried, and one that installs needs no word. Only a
    // failed install on a screen goes on to the notice.
    if (!platform_.facts.hasScreen || menuBarExtra_->install())
        return;
    // There may be no notice to give, in which case the missing tray passes in silence.
    if (const auto notice = MenuBarExtra::noTrayAlert(platform_.preferences))
        tellOverMainWindow(*notice);
}

void QuilloryApp::tellOverMainWindow(const AlertPresenter::Notice& notice)
{
    if (!window_) {
        // Without a window the notice waits, in the order it came, for showMainWindow() to tell
        // it.
        untoldNotices_.append(notice);
        return;
    }
    // A notice that is told until seen is seen once its note is drawn.
    std::function<void()> seen;
    // A notice without a key gets no callback. The key is copied into the callback because the
    // note may be drawn long after `notice` is gone, and the setting is written only then, so a
    // note that was never drawn isn't counted as told.
    if (!notice.toldKey.isEmpty())
        seen = [this, key = notice.toldKey] { platform_.preferences.setValue(key, true); };
    window_->notes().add(notice.alert.message, notice.alert.informativeText, std::move(seen));
}

// Takes the notice back wherever it is, waiting or already in the window. If a settings write
// fails before the window exists and a later one succeeds, the waiting notice is removed here and
// the user never sees it.
void QuilloryApp::withdrawFromMainWindow(const QString& title)
{
    // Removes each waiting notice with this title, as repeated failures may have queued several.
    untoldNotices_.removeIf(
        [&](const AlertPresenter::Notice& notice) { return notice.alert.message == title; });
    if (window_)
        window_->notes().withdraw(title);
}
