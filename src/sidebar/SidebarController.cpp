// The sidebar's actions over the library store and its own state.
#include "sidebar/SidebarController.h"

#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "sidebar/SidebarDragText.h"
#include "sidebar/SnippetDragPayload.h"
#include "text/TextUtil.h"

#include <QTimer>

#include <algorithm>

using SidebarTree::actedOnItems;
using SidebarTree::currentName;
using SidebarTree::topMostSelection;

namespace {

template <class List, class Pred>
std::optional<typename List::value_type> takeFirst(List& list, Pred pred)
{
    auto it = std::find_if(list.begin(), list.end(), pred);
    if (it == list.end())
        return std::nullopt;
    typename List::value_type taken = *it;
    list.erase(it);
    return taken;
}

template <class List, class Pred> void removeAll(List& list, Pred pred)
{
    list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

auto hasID(const QUuid& id)
{
    return [id](const auto& item) { return item.id == id; };
}

auto holdsSnippet(const QUuid& id)
{
    return [id](const TrashedSnippet& entry) { return entry.snippet.id == id; };
}

} // namespace

SidebarController::SidebarController(LibraryStore& store, Preferences& preferences, Clock& clock,
                                     QObject* parent)
    : QObject(parent), store_(store), preferences_(preferences), clock_(clock)
{
    connect(&store_, &LibraryStore::changed, this, &SidebarController::stateChanged);
}

const AppData& SidebarController::library() const
{
    return store_.value();
}

void SidebarController::commit(const AppData& draft)
{
    store_.commit(draft);
}

// ---------------------------------------------------------------- selection

void SidebarController::setSelection(const OptionalSidebarSelection& selection)
{
    if (selection == selection_)
        return;
    setSelectionInternal(selection);
    // Changes from outside flow back into the tree's multi-selection, unless
    // the tree holds several items.
    if (appeared_ && selection && multiSelection_.size() <= 1 &&
        multiSelection_ != SidebarSelectionSet{*selection})
        setMultiSelection({*selection});
}

void SidebarController::setSelectionInternal(const OptionalSidebarSelection& selection)
{
    if (selection == selection_)
        return;
    selection_ = selection;
    if (selection && selection->isPrompt())
        lastSelection_ = selection;
    emit selectionChanged(selection_);
    emit stateChanged();
}

void SidebarController::setLastSelection(const OptionalSidebarSelection& selection)
{
    lastSelection_ = selection;
    emit stateChanged();
}

void SidebarController::setMultiSelection(const SidebarSelectionSet& items)
{
    if (items == multiSelection_)
        return;
    multiSelection_ = items;
    emit stateChanged();
}

void SidebarController::applyListSelection(const SidebarSelectionSet& items)
{
    const SidebarSelectionSet old = multiSelection_;
    setMultiSelection(items);
    SidebarSelectionSet added = items;
    added.subtract(old);
    if (!added.isEmpty())
        setSelectionInternal(*added.begin());
    else if (items.isEmpty())
        setSelectionInternal(std::nullopt);
    else if (selection_ && !items.contains(*selection_))
        setSelectionInternal(*items.begin());
}

void SidebarController::select(const SidebarSelection& item)
{
    setMultiSelection({item});
    setSelectionInternal(item);
}

void SidebarController::handleAppear()
{
    if (multiSelection_.isEmpty() && selection_)
        setMultiSelection({*selection_});
    appeared_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!multiSelection_.isEmpty())
            return;
        if (const OptionalSidebarSelection item = selection_ ? selection_ : lastSelection_)
            select(*item);
    });
}

SidebarSelectionSet SidebarController::highlightedSelection() const
{
    return SidebarDisplay::highlightedSelection(multiSelection_, selection_, lastSelection_);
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

void SidebarController::setSearchText(const QString& text)
{
    if (text == searchText_)
        return;
    searchText_ = text;
    emit stateChanged();
}

void SidebarController::setExpandedFolders(const QSet<QUuid>& folders)
{
    if (folders == expandedFolders_)
        return;
    expandedFolders_ = folders;
    emit stateChanged();
}

TreeOrder SidebarController::order() const
{
    return TreeOrder::load(preferences_);
}

void SidebarController::setSortBy(TreeSortBy value)
{
    TreeOrder::store(preferences_, value);
    emit stateChanged();
}

void SidebarController::setSortOrder(TreeSortOrder value)
{
    TreeOrder::store(preferences_, value);
    emit stateChanged();
}

void SidebarController::setFolderPosition(TreeFolderPosition value)
{
    TreeOrder::store(preferences_, value);
    emit stateChanged();
}

SidebarDisplay::DisplayState SidebarController::displayState() const
{
    return {searchText_, order(), expandedFolders_};
}

bool SidebarController::isExpanded(const QUuid& folderID) const
{
    return SidebarDisplay::isExpanded(folderID, displayState());
}

void SidebarController::setExpanded(const QUuid& folderID, bool expanded)
{
    if (!searchText_.isEmpty() || expandedFolders_.contains(folderID) == expanded)
        return;
    if (expanded)
        expandedFolders_.insert(folderID);
    else
        expandedFolders_.remove(folderID);
    emit stateChanged();
}

void SidebarController::toggleFolderExpansion(const QUuid& folderID)
{
    if (searchText_.isEmpty())
        setExpanded(folderID, !expandedFolders_.contains(folderID));
}

void SidebarController::expandFolder(const QUuid& folderID)
{
    if (!expandedFolders_.contains(folderID)) {
        expandedFolders_.insert(folderID);
        emit stateChanged();
    }
}

// ------------------------------------------------------------------- rename

void SidebarController::setEditing(const OptionalSidebarSelection& item, const QString& text)
{
    const bool wasRenaming = isRenaming();
    editingSelection_ = item;
    editingText_ = text;
    emit stateChanged();
    if (wasRenaming != isRenaming() || item)
        emit renamingChanged(isRenaming());
}

void SidebarController::setEditingText(const QString& text)
{
    editingText_ = text;
}

bool SidebarController::handleReturnKey()
{
    if (editingSelection_ || !selection_)
        return false;
    beginRename(selection_);
    return true;
}

void SidebarController::beginRename(const OptionalSidebarSelection& item)
{
    if (!item)
        return;
    if (editingSelection_ && *editingSelection_ != *item)
        commitRename();
    select(*item);
    setEditing(item, currentName(*item, library()).value_or(QString()));
}

void SidebarController::commitRename()
{
    if (!editingSelection_)
        return;
    const SidebarSelection item = *editingSelection_;
    const QString name = text::trimmed(editingText_);
    // Cleared first, so that the field's own end-of-editing call finds nothing to do.
    setEditing(std::nullopt, QString());
    if (name.isEmpty())
        return;
    AppData draft = library();
    if (item.isPrompt())
        LibraryTree::renamePrompt(draft, item.id, name);
    else
        LibraryTree::renameFolder(draft.folders, item.id, name);
    commit(draft);
}

void SidebarController::cancelRename()
{
    if (editingSelection_)
        setEditing(std::nullopt, QString());
}

// ------------------------------------------------------------------- create

std::optional<QUuid> SidebarController::targetFolderForNewItem() const
{
    const OptionalSidebarSelection item = selection_ ? selection_ : lastSelection_;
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
    const bool inserted = folderID && LibraryTree::insertPrompt(draft.folders, prompt, *folderID);
    if (!inserted)
        draft.loosePrompts.push_back(prompt);
    commit(draft);
    if (inserted)
        expandFolder(*folderID);
    const SidebarSelection item = SidebarSelection::prompt(prompt.id);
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
    commit(draft);
    if (inserted)
        expandFolder(*folderID);
    expandFolder(folder.id);
    beginRename(SidebarSelection::folder(folder.id));
}

// -------------------------------------------------------------- Move to Bin

void SidebarController::moveToBin(const SidebarSelectionSet& items)
{
    AppData draft = library();
    for (const SidebarSelection& item : topMostSelection(items, draft.folders)) {
        if (item.isPrompt())
            LibraryTree::movePromptToBin(draft, item.id);
        else
            LibraryTree::moveFolderToBin(draft, item.id);
    }
    commit(draft);
    setMultiSelection({});
    setSelectionInternal(std::nullopt);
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
    return selection_ ? moveToBinLabel(*selection_) : QStringLiteral("Move to Bin");
}

void SidebarController::backgroundDelete()
{
    if (!multiSelection_.isEmpty())
        moveToBin(multiSelection_);
    else if (selection_)
        moveToBin({*selection_});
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
    emit stateChanged();
}

void SidebarController::movePrompt(AppData& draft, const QUuid& promptID,
                                   const std::optional<QUuid>& target)
{
    if (LibraryTree::movePrompt(draft, promptID, target) == LibraryTree::TreeMove::intoFolder)
        expandFolder(*target);
}

bool SidebarController::moveFolder(AppData& draft, const QUuid& folderID,
                                   const std::optional<QUuid>& target)
{
    const LibraryTree::TreeMove move = LibraryTree::moveFolder(draft, folderID, target);
    if (move == LibraryTree::TreeMove::intoFolder)
        expandFolder(*target);
    return move != LibraryTree::TreeMove::unchanged;
}

bool SidebarController::rootDrop(const QString& text)
{
    if (dropTarget_)
        return false;
    return handleRootDrop(text);
}

bool SidebarController::handleRootDrop(const QString& text)
{
    AppData draft = library();
    bool answer = false;
    OptionalSidebarSelection selected;
    for (const SidebarSelection& item : SidebarDragText::parse(text)) {
        if (item.isPrompt()) {
            movePrompt(draft, item.id, std::nullopt);
            selected = item;
            answer = true;
        } else if (moveFolder(draft, item.id, std::nullopt)) {
            answer = true;
        }
    }
    commit(draft);
    if (selected)
        setSelection(selected);
    return answer;
}

bool SidebarController::handleFolderDrop(const QString& text, const QUuid& folderID)
{
    AppData draft = library();
    bool answer = false;
    OptionalSidebarSelection selected;
    for (const SidebarSelection& item : SidebarDragText::parse(text)) {
        if (item.isPrompt()) {
            movePrompt(draft, item.id, folderID);
            expandFolder(folderID);
            selected = item;
            answer = true;
        } else if (moveFolder(draft, item.id, folderID)) {
            answer = true;
        }
    }
    commit(draft);
    if (selected)
        setSelection(selected);
    return answer;
}

bool SidebarController::dropSnippetOnPrompt(const SnippetDragPayload& payload,
                                            const QUuid& promptID)
{
    if (!moveSnippet_)
        return false;
    moveSnippet_(payload.snippetID, payload.sourcePromptID, promptID);
    return true;
}

// ------------------------------------------------------------------ the Bin

bool SidebarController::hasTrashedItems() const
{
    const AppData& data = library();
    return !data.trashedFolders.isEmpty() || !data.trashedPrompts.isEmpty() ||
           !data.trashedSnippets.isEmpty();
}

void SidebarController::setShowTrash(bool shown)
{
    if (shown == showTrash_)
        return;
    showTrash_ = shown;
    emit stateChanged();
}

QList<TrashSelection> SidebarController::visibleTrashEntries() const
{
    return BinOrder::visibleTrashEntries(library(), trashExpandedFolders_, order());
}

SidebarDisplay::SelectionRun SidebarController::trashSelectionRun(const TrashSelection& entry) const
{
    return BinOrder::trashSelectionRun(entry, trashMultiSelection_, library(), order());
}

bool SidebarController::isTopLevelTrashItem(const TrashSelection& entry) const
{
    return BinOrder::isTopLevelTrashItem(entry, library());
}

int SidebarController::selectedTopLevelTrashCount() const
{
    return BinOrder::topLevelCount(trashMultiSelection_, library());
}

void SidebarController::setTrashSelection(const TrashSelectionSet& entries)
{
    trashMultiSelection_ = entries;
    emit stateChanged();
}

// A row that leaves the Bin leaves the selection with it.
void SidebarController::removeFromTrashSelection(const TrashSelection& entry)
{
    TrashSelectionSet entries = trashMultiSelection_;
    entries.remove(entry);
    setTrashSelection(entries);
}

void SidebarController::selectTrashItem(const TrashSelection& entry)
{
    trashRangeAnchor_ = entry;
    setTrashSelection({entry});
}

void SidebarController::toggleTrashItem(const TrashSelection& entry)
{
    TrashSelectionSet entries = trashMultiSelection_;
    if (!entries.remove(entry))
        entries.insert(entry);
    setTrashSelection(entries);
}

void SidebarController::extendTrashSelection(const TrashSelection& entry)
{
    QList<TrashSelection> actionable;
    for (const TrashSelection& visible : visibleTrashEntries()) {
        if (isTopLevelTrashItem(visible))
            actionable.append(visible);
    }
    std::optional<TrashSelection> start = trashRangeAnchor_;
    if (!start && !actionable.isEmpty())
        start = actionable.first();
    const qsizetype from = start ? actionable.indexOf(*start) : -1;
    const qsizetype to = actionable.indexOf(entry);
    if (from < 0 || to < 0) {
        selectTrashItem(entry);
        return;
    }
    const QList<TrashSelection> range = actionable.mid(std::min(from, to), std::abs(to - from) + 1);
    setTrashSelection(TrashSelectionSet(range.begin(), range.end()));
}

void SidebarController::toggleTrashFolderExpansion(const QUuid& folderID)
{
    if (!trashExpandedFolders_.remove(folderID))
        trashExpandedFolders_.insert(folderID);
    emit stateChanged();
}

void SidebarController::restoreSelectedTrashItems()
{
    AppData draft = library();
    const TrashSelectionSet entries = trashMultiSelection_;
    for (const TrashSelection& entry : entries) {
        if (entry.kind == TrashSelection::Kind::prompt) {
            if (auto prompt = takeFirst(draft.trashedPrompts, hasID(entry.id)))
                draft.loosePrompts.push_back(*prompt);
        } else if (entry.kind == TrashSelection::Kind::folder) {
            if (auto folder = takeFirst(draft.trashedFolders, hasID(entry.id)))
                draft.folders.push_back(*folder);
        }
    }
    for (const TrashSelection& entry : entries) {
        if (entry.kind != TrashSelection::Kind::snippet)
            continue;
        auto found = std::find_if(draft.trashedSnippets.begin(), draft.trashedSnippets.end(),
                                  holdsSnippet(entry.id));
        if (found == draft.trashedSnippets.end())
            continue;
        const TrashedSnippet restored = *found;
        removeAll(draft.trashedSnippets, holdsSnippet(entry.id));
        restoreTrashedSnippet(restored, draft, clock_.now());
    }
    commit(draft);
    setTrashSelection({});
}

void SidebarController::deleteSelectedTrashItems()
{
    QSet<QUuid> folderIDs, promptIDs, snippetIDs;
    for (const TrashSelection& entry : trashMultiSelection_) {
        switch (entry.kind) {
        case TrashSelection::Kind::folder:
            folderIDs.insert(entry.id);
            break;
        case TrashSelection::Kind::prompt:
            promptIDs.insert(entry.id);
            break;
        case TrashSelection::Kind::snippet:
            snippetIDs.insert(entry.id);
            break;
        }
    }
    AppData draft = library();
    removeAll(draft.trashedPrompts, [&](const Prompt& p) { return promptIDs.contains(p.id); });
    removeAll(draft.trashedFolders, [&](const Folder& f) { return folderIDs.contains(f.id); });
    removeAll(draft.trashedSnippets,
              [&](const TrashedSnippet& t) { return snippetIDs.contains(t.snippet.id); });
    commit(draft);
    setTrashSelection({});
}

// The single-entry actions act on what is in the Bin now, found by id, not on
// the copy a row was built from: a row that outlived its entry (restored or
// deleted another way) must not bring back a second item with the same id.
void SidebarController::restoreSnippetFromBin(const QUuid& snippetID)
{
    AppData draft = library();
    auto found = std::find_if(draft.trashedSnippets.begin(), draft.trashedSnippets.end(),
                              holdsSnippet(snippetID));
    if (found != draft.trashedSnippets.end()) {
        const TrashedSnippet entry = *found;
        removeAll(draft.trashedSnippets, holdsSnippet(snippetID));
        restoreTrashedSnippet(entry, draft, clock_.now());
        commit(draft);
    }
    removeFromTrashSelection(TrashSelection::snippet(snippetID));
}

void SidebarController::restoreTrashedFolder(const QUuid& folderID)
{
    AppData draft = library();
    if (auto folder = takeFirst(draft.trashedFolders, hasID(folderID))) {
        removeAll(draft.trashedFolders, hasID(folderID));
        draft.folders.push_back(*folder);
        commit(draft);
    }
    removeFromTrashSelection(TrashSelection::folder(folderID));
}

void SidebarController::restoreTrashedList(const QUuid& promptID)
{
    AppData draft = library();
    if (auto prompt = takeFirst(draft.trashedPrompts, hasID(promptID))) {
        removeAll(draft.trashedPrompts, hasID(promptID));
        draft.loosePrompts.push_back(*prompt);
        commit(draft);
    }
    removeFromTrashSelection(TrashSelection::prompt(promptID));
}

void SidebarController::deleteTrashedFolder(const QUuid& folderID)
{
    AppData draft = library();
    removeAll(draft.trashedFolders, hasID(folderID));
    commit(draft);
    removeFromTrashSelection(TrashSelection::folder(folderID));
}

void SidebarController::deleteTrashedList(const QUuid& promptID)
{
    AppData draft = library();
    removeAll(draft.trashedPrompts, hasID(promptID));
    commit(draft);
    removeFromTrashSelection(TrashSelection::prompt(promptID));
}

void SidebarController::deleteTrashedSnippet(const QUuid& snippetID)
{
    AppData draft = library();
    removeAll(draft.trashedSnippets, holdsSnippet(snippetID));
    commit(draft);
    removeFromTrashSelection(TrashSelection::snippet(snippetID));
}

void SidebarController::emptyBin()
{
    AppData draft = library();
    draft.trashedFolders.clear();
    draft.trashedPrompts.clear();
    draft.trashedSnippets.clear();
    commit(draft);
    setTrashSelection({});
}
