// The application: the one library store and palette store of the run, the
// launch steps of the delegate, the main window and the user guide's window,
// which can be closed and opened again while the program keeps running, and
// the search panel with its global shortcut, the floating fill form, and
// the agent server with what its tools work with.
#pragma once

#include "app/QuilloryAppDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class ContentView;
class FocusReturn;
class GlobalHotkey;
class HelpWindowScene;
class LaunchApprovals;
class LibraryStore;
class MCPServerController;
class MainWindowDialogs;
class SearchPanelController;
class SyntaxPaletteStore;
class Timers;
class VariableFillPanel;
class VariableFillPanelController;

namespace MCPToolHandlers {
struct Context;
}

class QuilloryApp : public QObject {
    Q_OBJECT
public:
    explicit QuilloryApp(QObject* parent = nullptr);
    ~QuilloryApp() override;

    // Runs the launch steps and opens the main window; `arguments` may name
    // archives to restore.
    void launch(const QStringList& arguments);
    // Shows the main window, making a new one when the last was closed.
    ContentView& showMainWindow();
    // Arguments handed over by a later start of the program.
    void handleArguments(const QStringList& arguments);
    // What the search panel's shortcut does.
    void toggleSearchPanel();

    LibraryStore& library() { return *library_; }

    // The option that toggles the search panel of the running instance.
    static inline const QString toggleSearchOption = QStringLiteral("--toggle-search");

private:
    QuilloryAppDelegate delegate_;
    std::unique_ptr<LibraryStore> library_;
    std::unique_ptr<MainWindowDialogs> dialogs_;
    QPointer<ContentView> window_;
    HelpWindowScene* help_;
    std::unique_ptr<Timers> timers_;
    std::unique_ptr<FocusReturn> focusReturn_;
    std::unique_ptr<LaunchApprovals> approvals_;
    std::unique_ptr<VariableFillPanelController> fillPanelController_;
    std::unique_ptr<VariableFillPanel> fillPanel_;
    std::unique_ptr<SearchPanelController> searchPanel_;
    // What the agent server's tools work with, and the server.
    std::unique_ptr<MCPToolHandlers::Context> tools_;
    std::unique_ptr<MCPServerController> agentServer_;
    std::unique_ptr<GlobalHotkey> hotkey_;
};
