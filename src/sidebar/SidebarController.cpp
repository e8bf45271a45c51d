// The sidebar's actions over the library store and its own state.
#include "sidebar/SidebarController.h"

#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "sidebar/NavigationState.h"
#include "sidebar/SidebarDragText.h"
#include "sidebar/SnippetDragPayload.h"
#include "text/LineJoin.h"

#include <QTimer>

using SidebarTree::actedOnItems;
using SidebarTree::currentName;
using SidebarTree::topMostSelection;

namespace {

// Lists and folders dragged onto a folder or the top level.
LibraryChange treeMoveChange(const QList<SidebarSelection>& items)
{
    // Sorts the items by kind, keeping their order. A single folder among them makes it a
    // folder-tree change that also carries the lists: list A, folder F, list B gives folders F and
    // lists A, B. Lists alone, or no items, give a lists change.
    QList<QUuid> folders;
    QList<QUuid> lists;
    for (const SidebarSelection& item : items)
        (item.isPrompt() ? lists : folders).append(item.id);
    if (folders.isEmpty())
        return LibraryChange::listsChanged(lists);
    return LibraryChange::folderTreeChanged(folders, lists);
}

} // namespace

// The four services are held by reference and must outlive the controller. Changes in the store
// and the navigation state come back as stateChanged, each with the narrowest flags that cover it.
SidebarController::SidebarController(LibraryStore& store, NavigationState& navigation,
                                     Preferences& preferences, Clock& clock, QObject* parent)
    : QObject(parent), store_(store), navigation_(navigation), preferences_(preferences),
      clock_(clock)
{
    // The rows show the names and nesting of folders and lists: snippets that
    // change, come, go or move between lists leave them alone.
    connect(&store_, &LibraryStore::changed, this, [this](const LibraryChange& change) {
        if (change.kind != LibraryChange::Kind::snippetEdited &&
            change.kind != LibraryChange::Kind::snippetsMoved)
            emit stateChanged(Part::rows);
    });
    connect(&navigation_, &NavigationState::selectionChanged, this,
            &SidebarController::handleSelectionChange);
    // A search shows every folder open.
    connect(&navigation_, &NavigationState::searchTextChanged, this,
            [this] { emit stateChanged(Part::rows | Part::expansion); });
    connect(&navigation_, &NavigationState::expandedFoldersChanged, this,
            [this] { emit stateChanged(Part::expansion); });
}

const AppData& SidebarController::library() const
{
    return store_.value();
}

void SidebarController::commit(const AppData& draft, const LibraryChange& change)
{
    // The last step of an edit: the caller copies library(), alters the copy and hands it over
    // with a description of the change. The constructor's listener decides by the kind whether to
    // signal rows, so a wrong kind would leave the tree showing old rows.
    store_.commit(draft, change);
}

// ---------------------------------------------------------------- selection

void SidebarController::handleSelectionChange(const OptionalSidebarSelection& selection)
{
    // The window's selection replaces a set of at most one item: {A} becomes {B} when B is
    // selected, while {A, B} stays whole. A null selection leaves the set alone, and before
    // handleAppear() nothing is copied.
    if (appeared_ && selection && multiSelection_.size() <= 1 &&
        multiSelection_ != SidebarSelectionSet{*selection})
        setMultiSelection({*selection});
    // Sent even if the set stayed the same, because highlightedSelection() can fall back on the
    // window's selection.
    emit stateChanged(Part::selection);
}

void SidebarController::setMultiSelection(const SidebarSelectionSet& items)
{
    if (items == multiSelection_)
        return;
    multiSelection_ = items;
    emit stateChanged(Part::selection);
}

// Takes the tree's whole new selection and picks one item for the window. A newly added item wins,
// so {A} to {A, B} selects B; an emptied set clears the window's selection; otherwise it changes
// only if its item was removed, so {A, B} to {A} with B current selects A.
void SidebarController::applyListSelection(const SidebarSelectionSet& items)
{
    const SidebarSelectionSet old = multiSelection_;
    // Stored before the window's selection changes: handleSelectionChange() looks at the size of
    // this set, and with the old {A} still in place it would reduce a new {A, B} to {B}.
    setMultiSelection(items);
    SidebarSelectionSet added = items;
    added.subtract(old);
    const OptionalSidebarSelection selection = navigation_.selection();
    if (!added.isEmpty())
        navigation_.setSelection(*added.begin());
    else if (items.isEmpty())
        navigation_.setSelection(std::nullopt);
    else if (selection && !items.contains(*selection))
        navigation_.setSelection(*items.begin());
}

void SidebarController::select(const SidebarSelection& item)
{
    // Set explicitly, because handleSelectionChange() leaves a set of several items alone and the
    // window's selection by itself would not shrink it to one.
    setMultiSelection({item});
    navigation_.setSelection(item);
}

void SidebarController::handleAppear()
{
    if (const OptionalSidebarSelection selection = navigation_.selection();
        multiSelection_.isEmpty() && selection)
        setMultiSelection({*selection});
    // From here on handleSelectionChange() may copy the window's selection into the set.
    appeared_ = true;
    // By the next turn a selection may have filled the set, and then nothing is left to do.
    // Otherwise the window's selection, or failing that its last one, is selected. Passing this as
    // context drops the call if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!multiSelection_.isEmpty())
            return;
        const OptionalSidebarSelection selection = navigation_.selection();
        if (const OptionalSidebarSelection item =
                selection ? selection : navigation_.lastSelection())
            select(*item);
    });
}

SidebarSelectionSet SidebarController::highlightedSelection() const
{
    return SidebarDisplay::highlightedSelection(multiSelection_, navigation_.selection(),
                                                navigation_.lastSelection());
}

QList<SidebarSelection> SidebarController::visibleRowOrder() const
{
    return SidebarDisplay::visibleRowOrder(library(), displayState());
}

SidebarDisplay::SelectionRun SidebarController::selectionRun(const SidebarSelection& row) const
{
    return SidebarDisplay::selectionRun(row, multiSelection_, visibleRowOrder());
}

// ------------------------------------------------------ search, order, expansion

TreeOrder SidebarController::order() const
{
    return TreeOrder::load(preferences_);
}

// The value's type tells TreeOrder::store which setting to write. The controller listens to no
// signal from the preferences, so each of the three setters emits rows itself; the bottom bar's
// sort icon depends on that.
void SidebarController::setSortBy(TreeSortBy value)
{
    TreeOrder::store(preferences_, value);
    emit stateChanged(Part::rows);
}

void SidebarController::setSortOrder(TreeSortOrder value)
{
    TreeOrder::store(preferences_, value);
    emit stateChanged(Part::rows);
}

void SidebarController::setFolderPosition(TreeFolderPosition value)
{
    TreeOrder::store(preferences_, value);
    emit stateChanged(Part::rows);
}

SidebarDisplay::DisplayState SidebarController::displayState() const
{
    // Gathered afresh on each call, so the display functions work from the current search, order
    // and expansion.
    return {navigation_.searchText(), order(), navigation_.expandedFolders()};
}

bool SidebarController::isExpanded(const QUuid& folderID) const
{
    return SidebarDisplay::isExpanded(folderID, displayState());
}

void SidebarController::setExpanded(const QUuid& folderID, bool expanded)
{
    // During a search a collapse would show no effect at once, yet would alter the stored set and
    // surface when the search is cleared.
    if (navigation_.searchText().isEmpty())
        navigation_.setExpanded(folderID, expanded);
}

void SidebarController::toggleFolderExpansion(const QUuid& folderID)
{
    // Flips the stored state, not the one a search shows; during a search setExpanded() drops the
    // result.
    setExpanded(folderID, !navigation_.expandedFolders().contains(folderID));
}

void SidebarController::expandFolder(const QUuid& folderID)
{
    // Unlike setExpanded(), this also writes during a search, so a folder that has just received
    // an item is open when the search ends.
    navigation_.setExpanded(folderID, true);
}

void SidebarController::revealNewItem(const SidebarSelection& item,
                                      const std::optional<QUuid>& folderID)
{
    if (folderID) {
        // Adds to a copy and writes it back in one call, instead of one change for each enclosing
        // folder.
        QSet<QUuid> expanded = navigation_.expandedFolders();
        for (const QUuid& folder : SidebarTree::folderAndEnclosing(library().folders, *folderID))
            expanded.insert(folder);
        navigation_.setExpandedFolders(expanded);
    }
    // The item must already be committed, or it would have no row and the search would always be
    // cleared. A new "New Prompt" survives the search "new", which matches its title, but the
    // search "tax" is cleared.
    if (!navigation_.searchText().isEmpty() && !visibleRowOrder().contains(item))
        navigation_.setSearchText(QString());
}

// ------------------------------------------------------------------- rename

void SidebarController::setEditing(const OptionalSidebarSelection& item, const QString& text)
{
    const bool wasRenaming = isRenaming();
    editingSelection_ = item;
    editingText_ = text;
    emit stateChanged(Part::rename);
    // Also sent when a rename opens while another is open, though the value stays true; closing
    // when none is open sends only stateChanged.
    if (wasRenaming != isRenaming() || item)
        emit renamingChanged(isRenaming());
}

void SidebarController::setEditingText(const QString& text)
{
    // Emits nothing; the text waits here for commitRename().
    editingText_ = text;
}

bool SidebarController::handleReturnKey()
{
    // Only the window's current selection counts, not the last one, even if that is the row
    // highlighted.
    if (editingSelection_ || !navigation_.selection())
        return false;
    beginRename(navigation_.selection());
    return true;
}

void SidebarController::beginRename(const OptionalSidebarSelection& item)
{
    if (!item)
        return;
    // Stores the other item's typed name before setEditing() overwrites it. Beginning again on the
    // same item starts over from its stored name.
    if (editingSelection_ && *editingSelection_ != *item)
        commitRename();
    select(*item);
    setEditing(item, currentName(*item, library()).value_or(QString()));
}

void SidebarController::commitRename()
{
    if (!editingSelection_)
        return;
    // Copied because setEditing() below resets editingSelection_.
    const SidebarSelection item = *editingSelection_;
    // A pasted name of several lines is stored on one.
    const QString name = LineJoin::joinedLines(editingText_);
    // Cleared first, so that the field's own end-of-editing call finds nothing to do.
    setEditing(std::nullopt, QString());
    // An empty name keeps the old one: the field is already closed and nothing is committed.
    if (name.isEmpty())
        return;
    AppData draft = library();
    const LibraryChange change = item.isPrompt()
                                     ? LibraryTree::renamePrompt(draft, item.id, name)
                                     : LibraryTree::renameFolder(draft.folders, item.id, name);
    commit(draft, change);
}

void SidebarController::cancelRename()
{
    if (editingSelection_)
        setEditing(std::nullopt, QString());
}

// ------------------------------------------------------------------- create

std::optional<QUuid> SidebarController::targetFolderForNewItem() const
{
    // A selected folder takes the new item itself; a selected list passes it to the folder that
    // holds it. Null sends the item to the top level.
    const OptionalSidebarSelection selection = navigation_.selection();
    const OptionalSidebarSelection item = selection ? selection : navigation_.lastSelection();
    if (!item)
        return std::nullopt;
    if (item->isFolder())
        return item->id;
    return LibraryTree::parentFolderID(library().folders, item->id);
}

void SidebarController::addPrompt(const std::optional<QUuid>& folderID)
{
    Prompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.title = QStringLiteral("New Prompt");
    prompt.createdAt = clock_.now();
    AppData draft = library();
    // Whenever the insertion answers false, the list goes to the top level instead, so the new
    // list is in the draft either way.
    const bool inserted = folderID && LibraryTree::insertPrompt(draft.folders, prompt, *folderID);
    if (!inserted)
        draft.loosePrompts.push_back(prompt);
    // Must come before the calls below, which look the item up in library(): revealNewItem() for
    // its row and beginRename() for its name.
    commit(draft, LibraryChange::listsChanged({prompt.id}));
    const SidebarSelection item = SidebarSelection::prompt(prompt.id);
    revealNewItem(item, inserted ? folderID : std::nullopt);
    select(item);
    beginRename(item);
}

void SidebarController::addFolder(const std::optional<QUuid>& folderID)
{
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("New Folder");
    folder.createdAt = clock_.now();
    AppData draft = library();
    const bool inserted = folderID && LibraryTree::insertFolder(draft.folders, folder, *folderID);
    if (!inserted)
        draft.folders.push_back(folder);
    commit(draft, LibraryChange::folderTreeChanged({folder.id}));
    // Marked open while still empty, so whatever is put in it later shows at once.
    expandFolder(folder.id);
    const SidebarSelection item = SidebarSelection::folder(folder.id);
    revealNewItem(item, inserted ? folderID : std::nullopt);
    beginRename(item);
}

// -------------------------------------------------------------- Move to Bin

void SidebarController::moveToBin(const SidebarSelectionSet& items)
{
    AppData draft = library();
    LibraryChange change = LibraryChange::none();
    // The items are worked out once, before the first move changes the draft. Their changes are
    // merged so that the whole selection goes in a single commit.
    for (const SidebarSelection& item : topMostSelection(items, draft.folders)) {
        change = LibraryChange::merged(change, item.isPrompt()
                                                   ? LibraryTree::movePromptToBin(draft, item.id)
                                                   : LibraryTree::moveFolderToBin(draft, item.id));
    }
    commit(draft, change);
    // Cleared separately, because handleSelectionChange() ignores a null selection and the binned
    // items would otherwise stay in the set.
    setMultiSelection({});
    navigation_.setSelection(std::nullopt);
}

void SidebarController::moveItemToBin(const SidebarSelection& item)
{
    moveToBin(actedOnItems(item, multiSelection_));
}

QString SidebarController::moveToBinLabel(const SidebarSelection& item) const
{
    return SidebarTree::moveToBinLabel(item, multiSelection_, library().folders);
}

QString SidebarController::backgroundDeleteLabel() const
{
    const OptionalSidebarSelection selection = navigation_.selection();
    return selection ? moveToBinLabel(*selection) : QStringLiteral("Move to Bin");
}

void SidebarController::backgroundDelete()
{
    // The window's selection stands in only when the tree's set is empty; with neither, nothing
    // happens.
    if (!multiSelection_.isEmpty())
        moveToBin(multiSelection_);
    else if (const OptionalSidebarSelection selection = navigation_.selection())
        moveToBin({*selection});
}

// ------------------------------------------------------------ drag and drop

QString SidebarController::dragPayload(const SidebarSelection& row) const
{
    return SidebarTree::dragPayload(row, multiSelection_, library().folders);
}

SidebarTree::DragPreviewLabel SidebarController::dragPreviewLabel(const SidebarSelection& row) const
{
    return SidebarTree::dragPreviewLabel(row, multiSelection_, library());
}

void SidebarController::setDropTarget(const SidebarSelection& row, bool targeted)
{
    if (targeted) {
        if (dropTarget_ == row)
            return;
        dropTarget_ = row;
    } else {
        // Only the row it names clears it: the entry into the next row must not
        // be undone by the exit from the previous one.
        if (dropTarget_ != row)
            return;
        dropTarget_.reset();
    }
    emit stateChanged(Part::dropTarget);
}

void SidebarController::movePrompt(AppData& draft, const QUuid& promptID,
                                   const std::optional<QUuid>& target)
{
    // Changes only the draft, which the caller commits. The target is dereferenced unchecked, so
    // this relies on intoFolder being answered only when a target was given.
    if (LibraryTree::movePrompt(draft, promptID, target) == LibraryTree::TreeMove::intoFolder)
        expandFolder(*target);
}

bool SidebarController::moveFolder(AppData& draft, const QUuid& folderID,
                                   const std::optional<QUuid>& target)
{
    const LibraryTree::TreeMove move = LibraryTree::moveFolder(draft, folderID, target);
    if (move == LibraryTree::TreeMove::intoFolder)
        expandFolder(*target);
    // Lets the drop handlers refuse a folder that did not move.
    return move != LibraryTree::TreeMove::unchanged;
}

bool SidebarController::rootDrop(const QString& text)
{
    // The drop then belongs to the row; taking it here as well would send the items to the top
    // level.
    if (dropTarget_)
        return false;
    return handleRootDrop(text);
}

bool SidebarController::handleRootDrop(const QString& text)
{
    // The items move within one draft, committed once at the end. A list always makes the answer
    // true, a folder only if it moved. The last list becomes the window's selection: dropping
    // folder F with lists A and B selects B.
    AppData draft = library();
    bool answer = false;
    OptionalSidebarSelection selected;
    const QList<SidebarSelection> items = SidebarDragText::parse(text);
    for (const SidebarSelection& item : items) {
        if (item.isPrompt()) {
            movePrompt(draft, item.id, std::nullopt);
            selected = item;
            answer = true;
        } else if (moveFolder(draft, item.id, std::nullopt)) {
            answer = true;
        }
    }
    commit(draft, treeMoveChange(items));
    if (selected)
        navigation_.setSelection(selected);
    return answer;
}

bool SidebarController::handleFolderDrop(const QString& text, const QUuid& folderID)
{
    AppData draft = library();
    bool answer = false;
    OptionalSidebarSelection selected;
    const QList<SidebarSelection> items = SidebarDragText::parse(text);
    for (const SidebarSelection& item : items) {
        if (item.isPrompt()) {
            movePrompt(draft, item.id, folderID);
            // movePrompt() opens the folder only when it reports a move into it; this opens it for
            // any dropped list.
            expandFolder(folderID);
            selected = item;
            answer = true;
        } else if (moveFolder(draft, item.id, folderID)) {
            answer = true;
        }
    }
    // Committed before the selection changes, so that listeners find the list in its new place.
    commit(draft, treeMoveChange(items));
    if (selected)
        navigation_.setSelection(selected);
    return answer;
}

bool SidebarController::dropSnippetOnPrompt(const SnippetDragPayload& payload,
                                            const QUuid& promptID)
{
    // Without a handler the drop is refused. Otherwise true means only that the move was handed
    // over, as the callback reports nothing back.
    if (!moveSnippet_)
        return false;
    moveSnippet_(payload.snippetID, payload.sourcePromptID, promptID);
    return true;
}
