// The main window: the sidebar column and the detail column, the menus, and
// the backup and restore dialogs. It lends its library to the agent server
// while it is shown and withdraws it when it closes. While the library is
// still loading it shows its frame and menus, and its columns once the whole
// library is there.
#pragma once

#include "app/StandardEditCommands.h"

#include <QMainWindow>

#include <memory>
#include <thread>

class AppServices;
class BackupBanner;
class BinController;
class CardActions;
class CardDialogs;
class CardLauncher;
class DetailView;
class LibraryIOCoordinator;
class LibraryStore;
class MainWindowDialogs;
class MainWindowState;
struct Platform;
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSplitter;
class SidebarController;
class SidebarView;
class WindowNotes;
class QUndoStack;

class ContentView : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int minSidebarWidth = 180;
    static constexpr int idealSidebarWidth = 220;
    static constexpr int maxSidebarWidth = 280;
    // Where the window was left and how large, as Qt encodes it.
    static inline const QString geometryKey = QStringLiteral("quillory.mainWindowGeometry");

    ContentView(AppServices& services, MainWindowDialogs& dialogs, QWidget* parent = nullptr);
    ~ContentView() override;

    MainWindowState& state() { return *state_; }
    LibraryIOCoordinator& libraryIO() { return *libraryIO_; }
    // The notes at the bottom of the window.
    WindowNotes& notes() { return *notes_; }

    // A file handed over by the desktop or a second start: only archives
    // with the extension "quillory" (any capitals) start a restore.
    void openFile(const QString& path);
    // Stores the name typed into an open rename field of the sidebar, as a
    // click elsewhere would: the program is about to end.
    void commitOpenRename();

signals:
    // The Help menu's guide item (F1): the application opens the guide's window.
    void helpWindowRequested();
    // The Help menu's "Settings…" item (Ctrl+,): the application opens Settings.
    void settingsWindowRequested();
    // File > Quit (Ctrl+Q): the application quits, asking first when the
    // library is not saved.
    void quitChosen();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildMenus();
    // Kept as it changes: a quit ends the program without closing the window.
    void storeGeometry();
    void buildColumns();
    void buildSidebarColumn();
    // Builds the columns, once, and shows them when the window is shown.
    void showLibrary();
    // What showing the window does once its columns are there.
    void appear();
    // The Edit menu's commands: the focused text field first, then the
    // window's own undo steps.
    bool canPerformEditCommand(StandardEditCommands::Command command) const;
    void performEditCommand(StandardEditCommands::Command command);
    void showColumns();
    // The status bar's note while the library is unsaved, none once it is saved.
    void showSaveState();
    // Carries out what the coordinator asks to show, one dialog at a time.
    void presentLibraryIO();
    void placeOverlays();
    // Renders what is missing of the previews of the list shown, in the
    // background.
    void renderShownList();
    // Deletes the cached previews no snippet needs and keeps the rest within
    // the cache's budget, in the background.
    void pruneCachedPreviews();

    AppServices& services_;
    const Platform& platform_;
    LibraryStore& store_;
    MainWindowDialogs& dialogs_;
    MainWindowState* state_ = nullptr;
    LibraryIOCoordinator* libraryIO_ = nullptr;
    QSplitter* columns_ = nullptr;
    QAction* toggleSidebar_ = nullptr;
    QWidget* sidebarColumn_ = nullptr;
    SidebarController* sidebarController_ = nullptr;
    BinController* binController_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QWidget* detailColumn_ = nullptr;
    BackupBanner* banner_ = nullptr;
    QWidget* busyOverlay_ = nullptr;
    bool presenting_ = false;
    bool previewWorkPending_ = false;
    // The lists shown get their previews rendered from the first frame on.
    bool previewsStarted_ = false;
    // The first frame is out; the loaded library waits for it.
    bool painted_ = false;
    bool columnsDue_ = false;
    bool saveFailureShown_ = false;
    WindowNotes* notes_ = nullptr;
    QLabel* unsavedNotice_ = nullptr;
    std::unique_ptr<CardDialogs> cardDialogs_;
    std::unique_ptr<CardLauncher> cardLauncher_;
    CardActions* cardActions_ = nullptr;
    DetailView* detailView_ = nullptr;
    // The preview cache's prune, stopped and joined with the window.
    std::jthread prune_;
};
