/*
 * Turns what the main window asks for into commits on the library store, and keeps the detail
 * pane's editing state in step with them. An edit usually copies the store's value, changes the
 * copy through LibraryTree and commits it with the change that came back, or returns early when
 * nothing changed. Opening and closing the editor goes through setEditing(), which also decides
 * what becomes of a snippet emptied while it was edited. Deletions go onto the undo stack as
 * commands, and a library change made outside those commands drops the steps that could be redone.
 * Selecting a list stores it for the next launch and closes the editor, so code that sets the
 * selection sets off both.
 */
#include "app/MainWindowState.h"

#include "app/LibraryEdits.h"
#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "template/VariableToken.h"
#include "text/TextUtil.h"

#include <utility>

MainWindowState::MainWindowState(LibraryStore& store, Preferences& preferences, Clock& clock,
                                 QObject* parent)
    : QObject(parent), store_(store), preferences_(preferences), clock_(clock), deletionUndo_(clock)
{
    connect(&navigation_, &NavigationState::selectionChanged, this,
            &MainWindowState::rememberSelection);
    // The undo steps commit to the same store and so raise this signal too. Without the check, an
    // undo or redo with further steps still to redo would drop them while the stack is at work.
    connect(&store_, &LibraryStore::changed, this, [this] {
        if (!deletionUndo_.isCommitting())
            endRedo();
    });
    // Only this exact text hides the sidebar. A setting that is unset or holds something else
    // leaves the default, all columns.
    if (preferences_.string(columnVisibilityKey) == QLatin1String("detailOnly"))
        columnVisibility_ = ColumnVisibility::detailOnly;
}

namespace {

// Pushed to end the redo steps: a command that is obsolete from the start
// takes the steps above the stack's index with it and stays out itself.
class EndOfRedo final : public QUndoCommand {
public:
    EndOfRedo() { setObsolete(true); }
};

} // namespace

void MainWindowState::endRedo()
{
    // With nothing to redo there is nothing to drop, so the stack is left alone.
    if (undoStack_.canRedo())
        undoStack_.push(new EndOfRedo);
}

void MainWindowState::toggleSidebar()
{
    // Read before the member changes. From `all`, the member becomes detailOnly and "detailOnly"
    // is stored, which the constructor reads at the next launch.
    const bool hide = columnVisibility_ == ColumnVisibility::all;
    columnVisibility_ = hide ? ColumnVisibility::detailOnly : ColumnVisibility::all;
    preferences_.setValue(columnVisibilityKey,
                          hide ? QStringLiteral("detailOnly") : QStringLiteral("all"));
    emit columnVisibilityChanged(columnVisibility_);
}

// A selected folder doesn't count as a list: the last selection answers instead. The identifier is
// not looked up in the library, so the list may be gone already; selectedPage() is the one that
// checks.
std::optional<QUuid> MainWindowState::selectedListID() const
{
    if (const OptionalSidebarSelection selection = navigation_.selection();
        selection && selection->isPrompt())
        return selection->id;
    if (const OptionalSidebarSelection last = navigation_.lastSelection(); last && last->isPrompt())
        return last->id;
    return std::nullopt;
}

// The pointer leads into the store's current value. Use it before the next commit and don't keep
// it.
const Prompt* MainWindowState::selectedPage() const
{
    const std::optional<QUuid> id = selectedListID();
    return id ? LibraryTree::findList(store_.value(), *id) : nullptr;
}

void MainWindowState::setOpenEditorInViewMode(bool viewMode)
{
    // An unchanged mode sends no signal. The mode is set here and not through setEditing(),
    // because switching it doesn't end the editing and must not settle an emptied snippet.
    if (viewMode == openEditorInViewMode_)
        return;
    openEditorInViewMode_ = viewMode;
    emit editingChanged();
}

void MainWindowState::setEditing(std::optional<Snippet> snippet, bool viewMode, bool editing)
{
    // True only when the snippet that was emptied is the one being edited from now on. With A
    // emptied, opening B or closing the editor records A's removal as an undo step; opening A
    // again keeps it pending, so that typing can still put it back.
    const bool editsTheEmptied =
        editing && snippet && emptied_ && snippet->id == emptied_->snippet.id;
    if (emptied_ && !editsTheEmptied)
        recordEmptiedRemoval();
    editingSnippet_ = std::move(snippet);
    openEditorInViewMode_ = viewMode;
    isEditingSnippet_ = editing;
    emit editingChanged();
}

// Needs emptied_ to hold a snippet, as both callers check. The member is emptied before the push,
// so whatever the push sets off finds nothing left to record a second time.
void MainWindowState::recordEmptiedRemoval()
{
    deletionUndo_.setLibrary(&store_);
    undoStack_.push(
        new RemoveEmptiedSnippetCommand(deletionUndo_, *std::exchange(emptied_, std::nullopt)));
}

void MainWindowState::removeEmptiedSnippet(const QUuid& snippetID)
{
    // Only one emptied snippet is held at a time. An earlier one gets its undo step before this
    // one takes its place.
    if (emptied_ && emptied_->snippet.id != snippetID)
        recordEmptiedRemoval();
    deletionUndo_.setLibrary(&store_);
    std::optional<SnippetDeletionUndoController::Removed> removed =
        deletionUndo_.removeSnippet(snippetID);
    // Nothing was taken out, so emptied_ stays as it is. A repeated blank autosave thus keeps the
    // text held from the first one.
    if (!removed)
        return;
    // Set before the editor closes: setEditing() then finds it and records the removal at once. A
    // snippet just written in the editor has no editingSnippet_, so its editor stays open and its
    // removal stays pending.
    emptied_ = std::move(removed);
    // Opened from its card, it was the editor's snippet: the editor closes.
    if (editingSnippet_ && editingSnippet_->id == snippetID)
        setEditing(std::nullopt, false, false);
}

// Needs emptied_ to hold the snippet, which autoSaveSnippet() checks. Only the text and the
// description are new; the rest comes from what the removal kept. No undo step is pushed, so
// emptying a snippet and writing into it again leaves none behind.
std::optional<Snippet> MainWindowState::putBackEmptied(const QString& content,
                                                       const QString& description)
{
    SnippetDeletionUndoController::Removed back = *std::exchange(emptied_, std::nullopt);
    back.snippet.content = content;
    back.snippet.description = description;
    deletionUndo_.setLibrary(&store_);
    if (!deletionUndo_.putBack(back))
        return std::nullopt;
    emit snippetContentStored(back.snippet.id, content);
    return back.snippet;
}

void MainWindowState::showCreateSnippet()
{
    // Editing without a snippet is the state for writing a new one.
    if (canCreateSnippet())
        setEditing(std::nullopt, false, true);
}

// Nothing is being edited after this, so an emptied snippet still pending becomes an undo step
// here.
void MainWindowState::finishEditing()
{
    setEditing(std::nullopt, false, false);
}

QSet<int> MainWindowState::takenAppPorts(const std::optional<QUuid>& snippetID) const
{
    return store_.value().takenAppPorts(snippetID);
}

void MainWindowState::rememberSelection(const OptionalSidebarSelection& selection)
{
    // A folder or a cleared selection neither replaces the remembered list nor closes the editor.
    if (!selection || selection->isFolder())
        return;
    preferences_.setValue(lastSelectedListKey,
                          selection->id.toString(QUuid::WithoutBraces).toUpper());
    // The editor closes only for a list that is in the library.
    if (LibraryTree::findList(store_.value(), selection->id))
        setEditing(std::nullopt, false, false);
}

void MainWindowState::restoreSelection()
{
    // A selection made already wins, and a last selection is enough to stop here. A caller that
    // wants a fresh choice has to reset the navigation first.
    if (navigation_.selection() || navigation_.lastSelection())
        return;
    const AppData& library = store_.value();
    std::optional<QUuid> candidate;
    // A missing or malformed setting parses to a null identifier and falls through to the first
    // list, as does a list that has since been deleted.
    const QUuid stored(preferences_.string(lastSelectedListKey));
    if (!stored.isNull() && LibraryTree::findList(library, stored))
        candidate = stored;
    else
        candidate = firstListInTreeOrder(library.folders, library.loosePrompts,
                                         TreeOrder::load(preferences_));
    if (!candidate)
        return;
    // Adds the folders around the list to those already expanded, so that its row isn't hidden in
    // a closed folder when it is selected.
    QSet<QUuid> expanded = navigation_.expandedFolders();
    for (const QUuid& folder : LibraryTree::folderPath(library.folders, *candidate))
        expanded.insert(folder);
    navigation_.setExpandedFolders(expanded);
    // The change of selection runs rememberSelection(), so a list chosen as the fallback is stored
    // as the last one too.
    navigation_.setSelection(SidebarSelection::prompt(*candidate));
}

// Searches depth first, sorting each level by the same order. With folders on top, an empty folder
// A, a folder B holding list x, and a loose list y, A yields nothing and B yields x. With folders
// on the bottom the answer is y, and the folders are searched only when a level has no lists.
std::optional<QUuid> MainWindowState::firstListInTreeOrder(const QList<Folder>& folders,
                                                           const QList<Prompt>& lists,
                                                           const TreeOrder& order)
{
    const QList<Folder> sortedFolders = treeSorted(
        folders, order, [](const Folder& f) { return f.name; },
        [](const Folder& f) { return f.createdAt; });
    const QList<Prompt> sortedLists = treeSorted(
        lists, order, [](const Prompt& p) { return p.title; },
        [](const Prompt& p) { return p.createdAt; });
    auto fromFolders = [&]() -> std::optional<QUuid> {
        for (const Folder& folder : sortedFolders) {
            if (auto found = firstListInTreeOrder(folder.subfolders, folder.prompts, order))
                return found;
        }
        return std::nullopt;
    };
    if (order.folderPosition == TreeFolderPosition::foldersOnBottom) {
        if (!sortedLists.isEmpty())
            return sortedLists.first().id;
        return fromFolders();
    }
    if (auto found = fromFolders())
        return found;
    if (!sortedLists.isEmpty())
        return sortedLists.first().id;
    return std::nullopt;
}

void MainWindowState::handleAppear()
{
    deletionUndo_.setLibrary(&store_);
    restoreSelection();
}

void MainWindowState::applyRestoredLibrary(const AppData& restored,
                                           LibraryStore::SaveCallback saved)
{
    // The restored library replaces the one the emptied snippet and the
    // undo steps were in.
    emptied_.reset();
    undoStack_.clear();
    // emptied_ is empty by now. Otherwise closing the editor would push a step about the old
    // library onto the stack just cleared.
    setEditing(std::nullopt, false, false);
    // Has to come before restoreSelection(), which returns at once while there is a selection or a
    // last one.
    navigation_.reset();
    store_.commit(restored, std::move(saved));
    // A pane without a list would say "Create your first list" beside the
    // restored lists: one is shown, as when the window first appears.
    restoreSelection();
}

std::optional<Snippet> MainWindowState::createSnippet(const QString& content)
{
    const std::optional<QUuid> listID = selectedListID();
    if (!listID)
        return std::nullopt;
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    const LibraryEdits::ContentAndDescription parts =
        LibraryEdits::takeOutDescription(content, QString());
    snippet.content = parts.content;
    snippet.description = parts.description;
    // Tested after the description is taken out, so a text that holds nothing else makes no
    // snippet.
    if (text::isBlank(snippet.content))
        return std::nullopt;
    // The edit works on a copy; the store sees nothing until the commit.
    AppData library = store_.value();
    const LibraryChange change =
        LibraryTree::insertSnippet(library, snippet, *listID, std::nullopt);
    // The selected list's identifier may outlive the list, in which case there is nowhere to
    // insert and nothing is committed.
    if (!change)
        return std::nullopt;
    store_.commit(library, change);
    emit snippetContentStored(snippet.id, parts.content);
    return snippet;
}

std::optional<Snippet> MainWindowState::autoSaveSnippet(const QUuid& snippetID,
                                                        const QString& content,
                                                        const QString& description)
{
    const LibraryEdits::ContentAndDescription parts =
        LibraryEdits::takeOutDescription(content, LibraryEdits::normalizedDescription(description));
    if (text::isBlank(parts.content)) {
        removeEmptiedSnippet(snippetID);
        return std::nullopt;
    }
    // Written again after it was emptied: back where it was.
    if (emptied_ && emptied_->snippet.id == snippetID)
        return putBackEmptied(parts.content, parts.description);
    AppData library = store_.value();
    // Looked up wherever the snippet is now: an agent or another window
    // may have moved it since the editor opened.
    std::optional<Snippet> stored;
    const LibraryChange change = LibraryTree::changeSnippet(
        library, snippetID,
        [&](Snippet& s) {
            // Only these two fields are replaced in the stored snippet, so changes made elsewhere
            // to its other fields survive the autosave.
            s.content = parts.content;
            s.description = parts.description;
            stored = s;
        },
        autoSavedPlace_);
    // Without a change the snippet wasn't stored: no commit, no signal, and the caller gets
    // nothing.
    if (!change)
        return std::nullopt;
    store_.commit(library, change);
    emit snippetContentStored(snippetID, parts.content);
    return stored;
}

void MainWindowState::editSnippet(const Snippet& snippet, bool openInViewMode)
{
    // The caller's copy may be older than the library's, so the stored one is preferred. A snippet
    // that isn't in the library, such as one just emptied, opens as it was passed.
    const std::optional<FoundSnippet> stored = store_.value().findSnippet(snippet.id);
    setEditing(stored ? stored->snippet : snippet, openInViewMode, true);
}

void MainWindowState::deleteSnippet(const QUuid& snippetID)
{
    const Prompt* list = selectedPage();
    if (!list)
        return;
    // Checked first so that a snippet not in this list leaves no step in the undo history.
    const bool inList = std::any_of(list->snippets.begin(), list->snippets.end(),
                                    [&](const Snippet& s) { return s.id == snippetID; });
    if (!inList)
        return;
    deletionUndo_.setLibrary(&store_);
    // The stack runs the command as it is pushed, and that run changes the library. `list` points
    // into the library and must not be used after this.
    undoStack_.push(new MoveToBinCommand(deletionUndo_, snippetID, list->id));
}

void MainWindowState::moveSnippet(const QUuid& snippetID, const QUuid& fromListID,
                                  const QUuid& toListID, const std::optional<QUuid>& before)
{
    // Dropped in front of itself: nothing would move.
    if (fromListID == toListID && before == snippetID)
        return;
    AppData library = store_.value();
    const LibraryTree::SnippetMoved move =
        LibraryTree::moveSnippet(library, snippetID, fromListID, toListID, before);
    if (move.outcome == LibraryTree::SnippetMove::notInSource)
        return;
    store_.commit(library, move.change);
    // The window follows a snippet only into another list. Setting the selection also closes the
    // editor, through rememberSelection().
    if (move.outcome == LibraryTree::SnippetMove::moved && toListID != fromListID)
        navigation_.setSelection(SidebarSelection::prompt(toListID));
}

void MainWindowState::setLaunchTarget(const QUuid& snippetID,
                                      const std::optional<LaunchTarget>& target)
{
    store_.edit([&](AppData& library) {
        return LibraryTree::changeSnippet(library, snippetID,
                                          [&](Snippet& s) { s.launchTarget = target; });
    });
    // The editor holds its own copy of the snippet, which the commit doesn't touch. Without this
    // it would go on showing the old target.
    if (editingSnippet_ && editingSnippet_->id == snippetID) {
        editingSnippet_->launchTarget = target;
        emit editingChanged();
    }
}

void MainWindowState::setAppRun(const QUuid& snippetID, const std::optional<AppRun>& appRun)
{
    store_.edit([&](AppData& library) {
        return LibraryTree::changeSnippet(library, snippetID,
                                          [&](Snippet& s) { s.appRun = appRun; });
    });
    // The copy is changed in place and not through setEditing(), which would set the editor's mode
    // anew and could settle an emptied snippet.
    if (editingSnippet_ && editingSnippet_->id == snippetID) {
        editingSnippet_->appRun = appRun;
        emit editingChanged();
    }
}

void MainWindowState::markReviewed(const QUuid& snippetID)
{
    store_.edit([&](AppData& library) {
        return LibraryTree::changeSnippet(library, snippetID,
                                          [](Snippet& s) { s.needsReview = false; });
    });
    if (editingSnippet_ && editingSnippet_->id == snippetID) {
        editingSnippet_->needsReview = false;
        emit editingChanged();
    }
}

void MainWindowState::registerCustomVariable(const QUuid& snippetID, const QString& tokenBody)
{
    const VariableToken token = VariableToken::parse(tokenBody);
    // A token that names no input type registers its variable as text.
    const VariableInputType type = token.inputType.value_or(VariableInputType::text);
    store_.edit([&](AppData& library) {
        return LibraryTree::changeSnippet(library, snippetID,
                                          [&](Snippet& s) { s.setInputType(type, token.name); });
    });
}
