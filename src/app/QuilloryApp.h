// The application and composition root: over the desktop seams main made,
// it makes the run's services once and hands both down; it runs the launch steps of the
// delegate, and owns the main window, the user guide's and the Settings
// windows, which can be closed and opened again while the program keeps
// running, the tray item, the search panel with its global shortcut and the
// floating fill form, and the agent server with what its tools work with.
#pragma once

#include "app/ClosableWindow.h"
#include "app/ContentView.h"
#include "app/QuilloryAppDelegate.h"
#include "delivery/SnippetCopier.h"
#include "library/DataFolder.h"

#include <QObject>
#include <QStringList>

#include <memory>

class AppServices;
class FocusReturn;
class HelpWindowScene;
class LaunchApprovals;
class SnippetDelivery;
class LibraryStore;
class MCPServerController;
class MainWindowDialogs;
class MenuBarContent;
class MenuBarExtra;
class QuitConfirmation;
struct Platform;
class SearchPanelController;
class SettingsWindowScene;
class ShortcutRecorder;
class SyntaxPaletteStore;
class VariableFillPanel;
class VariableFillPanelController;
class WaitingWindows;

namespace MCPToolHandlers {
struct Context;
}

class QuilloryApp : public QObject {
    Q_OBJECT
public:
    // Runs on `platform`'s seams, which must outlive it, over the library in
    // `dataFolder`, which this process holds (the instance lock).
    QuilloryApp(const Platform& platform, DataFolder dataFolder, QObject* parent = nullptr);
    // The same, asking the main window's questions through `dialogs`.
    QuilloryApp(const Platform& platform, DataFolder dataFolder,
                std::unique_ptr<MainWindowDialogs> dialogs, QObject* parent = nullptr);
    ~QuilloryApp() override;

    // Runs the launch steps and opens the main window; `arguments` may name
    // archives to restore. `migrationProblem`, when not empty, says over the
    // window why the library an earlier name left was not brought over.
    void launch(const QStringList& arguments, const QString& migrationProblem = {});
    // Shows the main window, making a new one when the last was closed.
    ContentView& showMainWindow();
    // Opens Settings, or brings the open window forward.
    void openSettings();
    // Arguments handed over by a later start of the program.
    void handleArguments(const QStringList& arguments);
    // What the search panel's shortcut does: while a window that came up on
    // its own waits for the user, it brings that window forward instead.
    void toggleSearchPanel();
    // Ends the program, whatever is open: the fill form is cancelled and open
    // launch questions are declined, so that agents waiting on them hear so,
    // and no window can refuse. Every quit comes here (File > Quit, the tray's
    // Quit, the quit signals, the session's end): QCoreApplication::quit()
    // is taken over.
    void quit();
    // From any thread: while an agent's request waits for its answer, waits
    // until it has been answered or the quit has answered the requests still
    // under way and taken back the writes it can no longer answer; returns at
    // once otherwise. The quit's deadline, which may come before the quit
    // when the window thread is busy, waits here before the last save: no
    // write is saved unanswered because the process ended first.
    void waitWhileEndingAgentWrites();
    // A quit the user chose in a window (Ctrl+Q, File > Quit, the tray's
    // Quit): it asks first while the library is not saved.
    void quitChosen();

    LibraryStore& library() { return *library_; }

    // The option that toggles the search panel of the running instance.
    static inline const QString toggleSearchOption = QStringLiteral("--toggle-search");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeSettings();
    void makeMenuBarExtra();
    // A notice of something that happened on its own (at the start, in a
    // settings write), told by a note at the bottom of the main window,
    // which takes no key from the user and hides no other note; a notice
    // that comes while no main window is open waits for the next one.
    void tellOverMainWindow(const AlertPresenter::Notice& notice);
    // Takes away the notices with this title: what they told is no longer so.
    void withdrawFromMainWindow(const QString& title);
    // Where copies from the search panel and the tray go and what they read.
    SnippetCopier::Services copierServices();
    // A copy from the search panel or the tray: the floating fill form when
    // the snippet asks for values.
    void copyOutsideMainWindow(const Snippet& snippet);

    // Declared in the order they must die, last first: each uses only what
    // stands above it.
    const Platform& platform_;
    const DataFolder dataFolder_;
    QuilloryAppDelegate delegate_;
    // Watches every window to the end: declared before all of them.
    std::unique_ptr<WaitingWindows> waitingWindows_;
    std::unique_ptr<LibraryStore> library_;
    std::unique_ptr<AppServices> services_;
    std::unique_ptr<MainWindowDialogs> dialogs_;
    std::unique_ptr<QuitConfirmation> quitConfirmation_;
    std::unique_ptr<FocusReturn> focusReturn_;
    std::unique_ptr<LaunchApprovals> approvals_;
    std::unique_ptr<VariableFillPanelController> fillPanelController_;
    std::unique_ptr<VariableFillPanel> fillPanel_;
    // How an agent's launch that asks nothing goes out.
    std::unique_ptr<SnippetDelivery> agentDelivery_;
    // What the agent server's tools work with, and the server.
    std::unique_ptr<MCPToolHandlers::Context> tools_;
    std::unique_ptr<MCPServerController> agentServer_;
    std::unique_ptr<SearchPanelController> searchPanel_;
    std::unique_ptr<ShortcutRecorder> shortcutRecorder_;
    std::unique_ptr<HelpWindowScene> help_;
    std::unique_ptr<SettingsWindowScene> settings_;
    std::unique_ptr<MenuBarContent> menuBarContent_;
    std::unique_ptr<MenuBarExtra> menuBarExtra_;
    ClosableWindow<ContentView> window_;
    // Notices that came while no main window was open.
    QList<AlertPresenter::Notice> untoldNotices_;
};
