#include "app/ContentView.h"

#include "agent/MCPWriteCoordinator.h"
#include "app/AppServices.h"
#include "app/BackupBanner.h"
#include "app/DetailView.h"
#include "app/LibraryIOCoordinator.h"
#include "app/MainWindowDialogs.h"
#include "app/MainWindowState.h"
#include "app/StandardEditCommands.h"
#include "app/WindowNotes.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/CardActions.h"
#include "delivery/CardDialogs.h"
#include "delivery/CardLauncher.h"
#include "editor/DisplayCache.h"
#include "editor/PreviewStyling.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "panels/OpenHelpMenuItem.h"
#include "panels/WindowPlacement.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/SoundPlayer.h"
#include "platform/Updater.h"
#include "sidebar/BinController.h"
#include "sidebar/NavigationState.h"
#include "sidebar/SidebarController.h"
#include "sidebar/SidebarView.h"
#include "text/TextUtil.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {
// The font size the cards' previews are rendered and cached for.
constexpr double kPreviewFontSize = 15;
} // namespace

ContentView::ContentView(AppServices& services, MainWindowDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), services_(services), platform_(services.platform),
      store_(services.library), dialogs_(dialogs),
      state_(new MainWindowState(store_, platform_.preferences, platform_.clock, this)),
      libraryIO_(
          new LibraryIOCoordinator(platform_.clock, platform_.timers, services.dataFolder, this))
{
    setWindowTitle(QStringLiteral("Quillory"));
    setMinimumSize(650, 350);
    resize(1100, 720);

    // The columns, and under them the notes of what happened meanwhile.
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    columns_ = new QSplitter(Qt::Horizontal, central);
    columns_->setChildrenCollapsible(false);
    notes_ = new WindowNotes(central);
    centralLayout->addWidget(columns_, 1);
    centralLayout->addWidget(notes_);
    setCentralWidget(central);
    buildMenus();

    // A save that fails is told by the note below, which goes by itself once
    // a save lands, and not by an alert: one would come up while the user
    // types, take the keys and lose them, and stay after the save it was
    // about. The desktop is asked once to draw the eye to the window.
    connect(&store_, &LibraryStore::saveFailed, this, [this] {
        if (!std::exchange(saveFailureShown_, true))
            QApplication::alert(this);
    });
    connect(&store_, &LibraryStore::saved, this, [this] { saveFailureShown_ = false; });
    // While the library is unsaved the window says so.
    unsavedNotice_ = new QLabel(this);
    unsavedNotice_->setObjectName(QStringLiteral("UnsavedLibraryNotice"));
    unsavedNotice_->setTextFormat(Qt::PlainText);
    unsavedNotice_->setWordWrap(true);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(unsavedNotice_, 1);
    showSaveState();
    // Told by a note too: the save that kept another program's version came
    // from a key the user typed, and an alert would take the next ones.
    connect(&store_, &LibraryStore::outsideVersionKept, this,
            [this](const QString& title, const QString& message) { notes_->add(title, message); });
    connect(&store_, &LibraryStore::saveFailed, this, &ContentView::showSaveState);
    connect(&store_, &LibraryStore::saved, this, &ContentView::showSaveState);
    connect(state_, &MainWindowState::snippetContentStored, this,
            [this](const QUuid& snippetID, const QString& content) {
                DisplayCache::schedulePreviewRender(services_.highlighter, services_.palettes,
                                                    snippetID, content, kPreviewFontSize);
            });

    connect(&state_->navigation(), &NavigationState::selectionChanged, this, [this] {
        if (previewsStarted_)
            renderShownList();
    });

    connect(libraryIO_, &LibraryIOCoordinator::changed, this,
            [this] { QTimer::singleShot(0, this, &ContentView::presentLibraryIO); });
    connect(&services_.ports, &AppPortMonitor::pageNotOpened, this, [this](const QUrl& url) {
        dialogs_.showError(this, tr("Couldn't open %1").arg(url.toString()),
                           tr("No web browser took the page. Install one, or open the address "
                              "in the browser you use."));
    });
    connect(&services_.libraryIO, &LibraryIONotifications::backUpLibrary, this,
            [this] { libraryIO_->setShowExporter(true); });
    connect(&services_.libraryIO, &LibraryIONotifications::restoreLibrary, this,
            [this] { libraryIO_->presentRestorePicker(); });

    // The frame and its menus are drawn at once; the columns come with the
    // whole library, so that the window never shows a part of it, and after
    // the first frame, which waits for neither.
    if (store_.isLoaded()) {
        buildColumns();
    } else {
        connect(&store_, &LibraryStore::loaded, this, [this] {
            if (isVisible() && !painted_)
                columnsDue_ = true;
            else
                showLibrary();
        });
    }
    // Back where the user left it, as the desktop's own programs come back;
    // the first time in the middle of the screen. Either way within the
    // screen's free area; placed last, once the columns give the window its
    // smallest size.
    if (!WindowPlacement::restore(*this, platform_.preferences.value(geometryKey).toByteArray()))
        WindowPlacement::placeOnScreen(*this);
}

void ContentView::showSaveState()
{
    const SaveResult& saved = store_.lastSave();
    if (!saved)
        unsavedNotice_->setText(tr("Not saved: %1 Quillory keeps trying, and this note goes "
                                   "once your library is saved.")
                                    .arg(text::endedSentence(saved.error().message)));
    statusBar()->setVisible(!saved);
}

void ContentView::showLibrary()
{
    if (detailView_)
        return;
    buildColumns();
    if (isVisible())
        appear();
}

void ContentView::buildColumns()
{
    buildSidebarColumn();
    detailColumn_ = new QWidget(columns_);
    detailColumn_->setObjectName(QStringLiteral("DetailColumn"));
    detailColumn_->setLayout(new QVBoxLayout);
    detailColumn_->layout()->setContentsMargins(0, 0, 0, 0);
    cardDialogs_ = std::make_unique<WidgetCardDialogs>(this);
    cardLauncher_ = std::make_unique<SnippetCardLauncher>(services_.launcher);
    cardActions_ =
        new CardActions({platform_.clipboard, platform_.sound, platform_.preferences,
                         platform_.clock, services_.recents, services_.plainTexts, *cardDialogs_,
                         *cardLauncher_, services_.ports, platform_.timers},
                        CardActions::Timing(), this);
    detailView_ = new DetailView({*state_, *cardActions_, services_.palettes, services_.ports,
                                  platform_.preferences, platform_.clipboard, services_.highlighter,
                                  platform_.appearance, platform_.timers},
                                 detailColumn_);
    detailColumn_->layout()->addWidget(detailView_);
    detailView_->toolbar()->setLeadingAction(toggleSidebar_, QStringLiteral("sidebar.leading"));
    // A click in the detail column ends a rename in the sidebar.
    connect(sidebarController_, &SidebarController::renamingChanged, detailView_,
            [this](bool renaming) {
                detailView_->setSidebarRenaming(renaming,
                                                [this] { sidebarController_->commitRename(); });
            });
    columns_->addWidget(detailColumn_);
    columns_->setSizes({idealSidebarWidth, 1100 - idealSidebarWidth});
    columns_->setStretchFactor(0, 0);

    banner_ = new BackupBanner(detailColumn_);
    busyOverlay_ = new QWidget(this);
    busyOverlay_->setObjectName(QStringLiteral("BusyOverlay"));
    busyOverlay_->setStyleSheet(
        QStringLiteral("#BusyOverlay { background: palette(window); border-radius: 14px; }"));
    auto* busyLayout = new QVBoxLayout(busyOverlay_);
    busyLayout->setContentsMargins(28, 28, 28, 28);
    auto* spinner = new QProgressBar(busyOverlay_);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    busyLayout->addWidget(spinner);
    busyOverlay_->hide();

    showColumns();
    connect(state_, &MainWindowState::columnVisibilityChanged, this, &ContentView::showColumns);
    placeOverlays();
}

ContentView::~ContentView() = default;

void ContentView::buildSidebarColumn()
{
    sidebarColumn_ = new QWidget(columns_);
    QWidget* column = sidebarColumn_;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(4);
    searchField_ = new QLineEdit(column);
    searchField_->setPlaceholderText(tr("Search"));
    searchField_->setClearButtonEnabled(true);
    layout->addWidget(searchField_);

    NavigationState& navigation = state_->navigation();
    sidebarController_ =
        new SidebarController(store_, navigation, platform_.preferences, platform_.clock, this);
    binController_ = new BinController(store_, platform_.preferences, platform_.clock, this);
    sidebarController_->setOnMoveSnippetToPrompt(
        [this](const QUuid& snippet, const QUuid& from, const QUuid& to) {
            state_->moveSnippet(snippet, from, to, std::nullopt);
        });
    sidebar_ = new SidebarView(*sidebarController_, *binController_, services_.sidebarIcons,
                               &SnippetHighlightedPreview::plainPreviewLine, column);
    layout->addWidget(sidebar_, 1);
    sidebar_->setFocus();
    column->setMinimumWidth(minSidebarWidth);
    column->setMaximumWidth(maxSidebarWidth);
    columns_->addWidget(column);

    connect(searchField_, &QLineEdit::textChanged, &navigation, &NavigationState::setSearchText);
    connect(&navigation, &NavigationState::searchTextChanged, searchField_,
            [this](const QString& text) {
                if (searchField_->text() != text)
                    searchField_->setText(text);
            });
}

void ContentView::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("Back Up Library…"), &services_.libraryIO,
                    &LibraryIONotifications::backUpLibrary);
    file->addAction(tr("Restore Library…"), &services_.libraryIO,
                    &LibraryIONotifications::restoreLibrary);
    file->addSeparator();
    QAction* close = file->addAction(tr("Close Window"), this, &QWidget::close);
    // Spelt out: a desktop's platform theme may map the standard keys
    // elsewhere (Close to Ctrl+F4) or to nothing (Quit).
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    QAction* quit = file->addAction(tr("Quit"), this, &ContentView::quitChosen);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The focused text field handles the usual keys itself; the menu's
    // shortcuts fire only where no text field claims them, and its entries
    // reach the field that had the focus when the menu opened.
    using Command = StandardEditCommands::Command;
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    const struct {
        Command command;
        QString title;
        QKeySequence keys;
    } entries[] = {
        {Command::undo, tr("Undo"), QKeySequence::Undo},
        {Command::redo, tr("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {Command::cut, tr("Cut"), QKeySequence::Cut},
        {Command::copy, tr("Copy"), QKeySequence::Copy},
        {Command::paste, tr("Paste"), QKeySequence::Paste},
        {Command::deleteSelection, tr("Delete"), QKeySequence::Delete},
        {Command::selectAll, tr("Select All"), QKeySequence::SelectAll},
    };
    QList<std::pair<QAction*, Command>> editActions;
    for (const auto& entry : entries) {
        if (entry.command == Command::cut)
            edit->addSeparator();
        QAction* action = edit->addAction(
            entry.title, this, [this, command = entry.command] { performEditCommand(command); });
        action->setShortcut(entry.keys);
        editActions.append({action, entry.command});
    }
    // Entries the focused field can't take are greyed while the menu is
    // open; they are enabled again afterwards so that their shortcuts keep
    // reaching whatever has the focus next.
    connect(edit, &QMenu::aboutToShow, this, [this, editActions] {
        for (const auto& [action, command] : editActions)
            action->setEnabled(canPerformEditCommand(command));
    });
    connect(edit, &QMenu::aboutToHide, this, [editActions] {
        for (const auto& entry : editActions)
            entry.first->setEnabled(true);
    });

    QMenu* view = menuBar()->addMenu(tr("&View"));
    toggleSidebar_ = view->addAction(tr("Toggle Sidebar"), state_, &MainWindowState::toggleSidebar);
    toggleSidebar_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    toggleSidebar_->setToolTip(tr("Toggle Sidebar"));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(new OpenHelpMenuItem([this] { emit helpWindowRequested(); }, help));
    QAction* settings =
        help->addAction(tr("Settings…"), this, &ContentView::settingsWindowRequested);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    help->addAction(tr("Check for Updates…"), this, [this] {
        const UpdateCheck found = platform_.updater.checkForUpdates();
        QMessageBox::information(this, found.title, found.message);
    });
}

bool ContentView::canPerformEditCommand(StandardEditCommands::Command command) const
{
    using Command = StandardEditCommands::Command;
    if (StandardEditCommands::canPerform(command, QApplication::focusWidget()))
        return true;
    // The field's own history comes first; with nothing left there, the
    // window's undo (Move to Bin) takes the step.
    if (command == Command::undo)
        return state_->undoStack().canUndo();
    if (command == Command::redo)
        return state_->undoStack().canRedo();
    return false;
}

void ContentView::performEditCommand(StandardEditCommands::Command command)
{
    using Command = StandardEditCommands::Command;
    if (StandardEditCommands::perform(command, QApplication::focusWidget()))
        return;
    if (command == Command::undo)
        state_->undoStack().undo();
    else if (command == Command::redo)
        state_->undoStack().redo();
}

void ContentView::showColumns()
{
    const bool sidebar = state_->columnVisibility() == MainWindowState::ColumnVisibility::all;
    // The splitter keeps a hidden column's width for when it comes back.
    sidebarColumn_->setVisible(sidebar);
}

void ContentView::openFile(const QString& path)
{
    if (QFileInfo(path).suffix().toLower() != QLatin1String("quillory"))
        return;
    libraryIO_->openFromFileManager(path, store_.value());
}

void ContentView::presentLibraryIO()
{
    if (presenting_)
        return;
    // What it shows and asks about is the whole library, in the columns.
    store_.waitForLoad();
    showLibrary();
    presenting_ = true;
    LibraryIOCoordinator& io = *libraryIO_;
    if (io.showExporter()) {
        const std::optional<QString> path =
            dialogs_.saveBackupPath(this, LibraryIOCoordinator::defaultBackupFilename());
        io.setShowExporter(false);
        if (path)
            io.exportLibrary(store_.value(), *path, platform_.clock.now());
    }
    if (io.showImporter()) {
        const LibraryIOCoordinator::ImportResult result = dialogs_.openRestoreFile(this);
        io.setShowImporter(false);
        io.handleImportResult(result, store_.value());
    }
    // The answer goes with the restore the dialog showed: another archive
    // opened while it is up waits for a dialog of its own.
    while (io.pendingRestore()) {
        const LibraryIOCoordinator::PendingRestore shown = *io.pendingRestore();
        if (dialogs_.confirmRestore(this, shown.confirmationMessage())) {
            io.confirmRestore(shown, store_.value(), [this](const AppData& restored, auto saved) {
                // The sidebar owns its rename; a restore ends it like the
                // window's own editing state.
                sidebarController_->cancelRename();
                // Nothing of the old library stays selected in the sidebar.
                sidebarController_->applyListSelection({});
                state_->applyRestoredLibrary(restored, std::move(saved));
                renderShownList();
                pruneCachedPreviews();
            });
        } else {
            io.declineRestore(shown);
        }
    }
    if (io.errorAlert()) {
        const LibraryIOCoordinator::ErrorAlert alert = *io.errorAlert();
        dialogs_.showError(this, alert.title, alert.message);
        io.clearErrorAlert();
    }
    const QString bannerText = io.banner() ? io.banner()->message : QString();
    if (bannerText != banner_->text())
        banner_->present(bannerText);
    busyOverlay_->setVisible(io.isBusy());
    placeOverlays();
    presenting_ = false;
}

void ContentView::placeOverlays()
{
    if (!banner_)
        return;
    banner_->adjustSize();
    banner_->move((detailColumn_->width() - banner_->width()) / 2, 10);
    busyOverlay_->adjustSize();
    busyOverlay_->move((width() - busyOverlay_->width()) / 2,
                       (height() - busyOverlay_->height()) / 2);
    busyOverlay_->raise();
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeOverlays();
    storeGeometry();
}

void ContentView::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    storeGeometry();
}

void ContentView::storeGeometry()
{
    // Before the window is shown its geometry is only what it was given.
    if (isVisible())
        platform_.preferences.setValue(geometryKey, saveGeometry());
}

void ContentView::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    services_.writes.setAppDataBinding(&store_);
    if (detailView_)
        appear();
}

void ContentView::appear()
{
    state_->handleAppear();
    // A load that lost something or fell back to the starter library says so
    // the first time a window shows.
    if (const LibraryLoadNotice notice = store_.takeLoadNotice(); !notice.isEmpty()) {
        QTimer::singleShot(
            0, this, [this, notice] { dialogs_.showError(this, notice.title, notice.message); });
    }
    previewWorkPending_ = true;
    update();
}

void ContentView::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    painted_ = true;
    if (columnsDue_) {
        columnsDue_ = false;
        QTimer::singleShot(0, this, &ContentView::showLibrary);
    }
    // The cards on screen ask for their own previews; the rest of the list
    // shown is rendered, and the cache pruned, once the first frame is out.
    if (!previewWorkPending_)
        return;
    previewWorkPending_ = false;
    QTimer::singleShot(0, this, [this] {
        previewsStarted_ = true;
        renderShownList();
        pruneCachedPreviews();
    });
}

void ContentView::renderShownList()
{
    const OptionalSidebarSelection selection = state_->navigation().selection();
    if (!selection || !selection->isPrompt())
        return;
    if (const Prompt* list = LibraryTree::findList(store_.value(), selection->id))
        DisplayCache::scheduleListPreviewRebuild(services_.highlighter, services_.palettes, {},
                                                 {*list}, kPreviewFontSize);
}

void ContentView::pruneCachedPreviews()
{
    const AppData& library = store_.value();
    // A prune under way for an earlier library is stopped first.
    prune_ = DisplayCache::startPrune(services_.highlighter.previewCacheFolder(), library.folders,
                                      library.loosePrompts);
}

void ContentView::commitOpenRename()
{
    if (sidebarController_)
        sidebarController_->commitRename();
}

void ContentView::closeEvent(QCloseEvent* event)
{
    // Agent writes need an open window from here on.
    if (services_.writes.appDataBinding() == &store_)
        services_.writes.setAppDataBinding(nullptr);
    QMainWindow::closeEvent(event);
}
