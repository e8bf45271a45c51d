// The Bin's actions over the library store and its own state.
#include "sidebar/BinController.h"

#include "library/LibraryStore.h"
#include "platform/Clock.h"

#include <algorithm>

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

// What the Bin's entries are found by: a folder's or list's own id, a snippet entry's snippet's.
constexpr auto ownID = [](const auto& item) { return item.id; };
constexpr auto entrySnippetID = [](const TrashedSnippet& entry) { return entry.snippet.id; };

// Takes out of `list`, in one pass, the first element with each id of `ids`
// (as `idOf` reads it) and answers them in the list's order.
template <class List, class IdOf>
QList<typename List::value_type> takeFirstOfEach(List& list, const QSet<QUuid>& ids, IdOf idOf)
{
    QList<typename List::value_type> taken;
    if (ids.isEmpty())
        return taken;
    QSet<QUuid> found;
    List kept;
    for (const auto& item : std::as_const(list)) {
        const QUuid id = idOf(item);
        if (ids.contains(id) && !found.contains(id)) {
            found.insert(id);
            taken.append(item);
        } else {
            kept.append(item);
        }
    }
    if (!taken.isEmpty())
        list = kept;
    return taken;
}

template <class List> QList<QUuid> idsOf(const List& items)
{
    QList<QUuid> ids;
    ids.reserve(items.size());
    for (const auto& item : items)
        ids.append(item.id);
    return ids;
}

QSet<QUuid>& idsOfKind(QSet<QUuid>& folders, QSet<QUuid>& prompts, QSet<QUuid>& snippets,
                       const TrashSelection& entry)
{
    switch (entry.kind) {
    case TrashSelection::Kind::folder:
        return folders;
    case TrashSelection::Kind::prompt:
        return prompts;
    case TrashSelection::Kind::snippet:
        break;
    }
    return snippets;
}

// A snippet back from the Bin: in the list it came from, or in the new loose
// list made for it.
LibraryChange restoreSnippet(const TrashedSnippet& entry, AppData& draft, const QDateTime& now)
{
    if (!restoreTrashedSnippet(entry, draft, now))
        return LibraryChange::snippetsMoved({entry.snippet.id}, {entry.originPromptID});
    const QUuid made = draft.loosePrompts.last().id;
    return LibraryChange::merged(LibraryChange::listsChanged({made}),
                                 LibraryChange::snippetsMoved({entry.snippet.id}, {made}));
}

// Entries deleted from the Bin for good.
LibraryChange binChange(const QList<QUuid>& folders, const QList<QUuid>& lists,
                        const QList<QUuid>& snippets)
{
    LibraryChange change = LibraryChange::none();
    if (!folders.isEmpty())
        change = LibraryChange::folderTreeChanged(folders, lists);
    else if (!lists.isEmpty())
        change = LibraryChange::listsChanged(lists);
    if (!snippets.isEmpty())
        change = LibraryChange::merged(change, LibraryChange::snippetsMoved(snippets, {}));
    return change;
}

} // namespace

BinController::BinController(LibraryStore& store, Preferences& preferences, const Clock& clock,
                             QObject* parent)
    : QObject(parent), store_(store), preferences_(preferences), clock_(clock)
{
    if (store_.isLoaded())
        binMayDiffer();
    connect(&store_, &LibraryStore::changed, this, [this](const LibraryChange& change) {
        if (change.changesBin() && binMayDiffer())
            emit stateChanged(Part::content);
    });
}

// An edit copies only the lists it changes, and the copies kept here hold
// the ones seen last shared: a Bin list that still shares them is the same,
// one that does not may differ. Nothing is kept of a library still loading
// (asking for it would wait for it) until its first change.
bool BinController::binMayDiffer()
{
    const AppData& data = library();
    if (seenBin_ && data.trashedFolders.isSharedWith(seenFolders_) &&
        data.trashedPrompts.isSharedWith(seenPrompts_) &&
        data.trashedSnippets.isSharedWith(seenSnippets_))
        return false;
    seenBin_ = true;
    seenFolders_ = data.trashedFolders;
    seenPrompts_ = data.trashedPrompts;
    seenSnippets_ = data.trashedSnippets;
    return true;
}

const AppData& BinController::library() const
{
    return store_.value();
}

TreeOrder BinController::order() const
{
    return TreeOrder::load(preferences_);
}

bool BinController::hasTrashedItems() const
{
    const AppData& data = library();
    return !data.trashedFolders.isEmpty() || !data.trashedPrompts.isEmpty() ||
           !data.trashedSnippets.isEmpty();
}

void BinController::setShowTrash(bool shown)
{
    if (shown == showTrash_)
        return;
    showTrash_ = shown;
    emit stateChanged(Part::shown);
}

QList<TrashSelection> BinController::visibleTrashEntries() const
{
    return BinOrder::visibleTrashEntries(library(), trashExpandedFolders_, order());
}

SidebarDisplay::SelectionRun BinController::trashSelectionRun(const TrashSelection& entry) const
{
    return BinOrder::trashSelectionRun(entry, trashMultiSelection_, library(), order());
}

bool BinController::isTopLevelTrashItem(const TrashSelection& entry) const
{
    return BinOrder::isTopLevelTrashItem(entry, library());
}

int BinController::selectedTopLevelTrashCount() const
{
    return BinOrder::topLevelCount(trashMultiSelection_, library());
}

void BinController::setTrashSelection(const TrashSelectionSet& entries)
{
    TrashSelectionSet changed;
    for (const TrashSelection& entry : entries) {
        if (!trashMultiSelection_.contains(entry))
            changed.insert(entry);
    }
    for (const TrashSelection& entry : std::as_const(trashMultiSelection_)) {
        if (!entries.contains(entry))
            changed.insert(entry);
    }
    trashMultiSelection_ = entries;
    if (!changed.isEmpty())
        emit trashSelectionChanged(changed);
    emit stateChanged(Part::selection);
}

// A row that leaves the Bin leaves the selection with it.
void BinController::removeFromTrashSelection(const TrashSelection& entry)
{
    TrashSelectionSet entries = trashMultiSelection_;
    entries.remove(entry);
    setTrashSelection(entries);
}

void BinController::selectTrashItem(const TrashSelection& entry)
{
    trashRangeAnchor_ = entry;
    setTrashSelection({entry});
}

void BinController::toggleTrashItem(const TrashSelection& entry)
{
    TrashSelectionSet entries = trashMultiSelection_;
    if (!entries.remove(entry))
        entries.insert(entry);
    setTrashSelection(entries);
}

void BinController::extendTrashSelection(const TrashSelection& entry)
{
    const QList<TrashSelection> actionable =
        BinOrder::topLevelAmong(visibleTrashEntries(), library());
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

void BinController::toggleTrashFolderExpansion(const QUuid& folderID)
{
    if (!trashExpandedFolders_.remove(folderID))
        trashExpandedFolders_.insert(folderID);
    emit stateChanged(Part::expansion);
}

void BinController::restoreSelectedTrashItems()
{
    QSet<QUuid> folderIDs, promptIDs, snippetIDs;
    for (const TrashSelection& entry : std::as_const(trashMultiSelection_))
        idsOfKind(folderIDs, promptIDs, snippetIDs, entry).insert(entry.id);
    AppData draft = library();
    // Each id takes the first entry of the Bin that has it, in the Bin's order.
    const QList<Prompt> lists = takeFirstOfEach(draft.trashedPrompts, promptIDs, ownID);
    const QList<Folder> folders = takeFirstOfEach(draft.trashedFolders, folderIDs, ownID);
    draft.loosePrompts.append(lists);
    draft.folders.append(folders);
    // A snippet takes the first entry too, and the others with its id go.
    const QList<TrashedSnippet> snippets =
        takeFirstOfEach(draft.trashedSnippets, snippetIDs, entrySnippetID);
    removeAll(draft.trashedSnippets,
              [&](const TrashedSnippet& entry) { return snippetIDs.contains(entry.snippet.id); });
    // Newest deletion first, as the Bin shows them: each goes back into a
    // list as it was before the ones deleted after it, so snippets deleted
    // from one list come back in their old order.
    const QList<TrashedSnippet> inOrder = sortTrashedSnippets(snippets);
    const QList<QUuid> made = restoreTrashedSnippets(inOrder, draft, clock_.now());

    LibraryChange change = LibraryChange::none();
    if (!folders.isEmpty())
        change = LibraryChange::folderTreeChanged(idsOf(folders));
    if (!lists.isEmpty() || !made.isEmpty())
        change = LibraryChange::merged(change, LibraryChange::listsChanged(idsOf(lists) + made));
    if (!inOrder.isEmpty()) {
        QList<QUuid> restored, into;
        QSet<QUuid> intoSeen;
        for (const TrashedSnippet& entry : inOrder) {
            restored.append(entry.snippet.id);
            if (!intoSeen.contains(entry.originPromptID)) {
                intoSeen.insert(entry.originPromptID);
                into.append(entry.originPromptID);
            }
        }
        change = LibraryChange::merged(change, LibraryChange::snippetsMoved(restored, into + made));
    }
    store_.commit(draft, change);
    setTrashSelection({});
}

void BinController::deleteSelectedTrashItems()
{
    QSet<QUuid> folderIDs, promptIDs, snippetIDs;
    for (const TrashSelection& entry : std::as_const(trashMultiSelection_))
        idsOfKind(folderIDs, promptIDs, snippetIDs, entry).insert(entry.id);
    AppData draft = library();
    removeAll(draft.trashedPrompts, [&](const Prompt& p) { return promptIDs.contains(p.id); });
    removeAll(draft.trashedFolders, [&](const Folder& f) { return folderIDs.contains(f.id); });
    removeAll(draft.trashedSnippets,
              [&](const TrashedSnippet& t) { return snippetIDs.contains(t.snippet.id); });
    store_.commit(draft, binChange(folderIDs.values(), promptIDs.values(), snippetIDs.values()));
    setTrashSelection({});
}

// The single-entry actions act on what is in the Bin now, found by id, not on
// the copy a row was built from: a row that outlived its entry (restored or
// deleted another way) must not bring back a second item with the same id.
void BinController::restoreSnippetFromBin(const QUuid& snippetID)
{
    AppData draft = library();
    auto found = std::find_if(draft.trashedSnippets.begin(), draft.trashedSnippets.end(),
                              holdsSnippet(snippetID));
    if (found != draft.trashedSnippets.end()) {
        const TrashedSnippet entry = *found;
        removeAll(draft.trashedSnippets, holdsSnippet(snippetID));
        const LibraryChange change = restoreSnippet(entry, draft, clock_.now());
        store_.commit(draft, change);
    }
    removeFromTrashSelection(TrashSelection::snippet(snippetID));
}

void BinController::restoreTrashedFolder(const QUuid& folderID)
{
    AppData draft = library();
    if (auto folder = takeFirst(draft.trashedFolders, hasID(folderID))) {
        removeAll(draft.trashedFolders, hasID(folderID));
        draft.folders.push_back(*folder);
        store_.commit(draft, LibraryChange::folderTreeChanged({folderID}));
    }
    removeFromTrashSelection(TrashSelection::folder(folderID));
}

void BinController::restoreTrashedList(const QUuid& promptID)
{
    AppData draft = library();
    if (auto prompt = takeFirst(draft.trashedPrompts, hasID(promptID))) {
        removeAll(draft.trashedPrompts, hasID(promptID));
        draft.loosePrompts.push_back(*prompt);
        store_.commit(draft, LibraryChange::listsChanged({promptID}));
    }
    removeFromTrashSelection(TrashSelection::prompt(promptID));
}

void BinController::deleteTrashedFolder(const QUuid& folderID)
{
    AppData draft = library();
    removeAll(draft.trashedFolders, hasID(folderID));
    store_.commit(draft, LibraryChange::folderTreeChanged({folderID}));
    removeFromTrashSelection(TrashSelection::folder(folderID));
}

void BinController::deleteTrashedList(const QUuid& promptID)
{
    AppData draft = library();
    removeAll(draft.trashedPrompts, hasID(promptID));
    store_.commit(draft, LibraryChange::listsChanged({promptID}));
    removeFromTrashSelection(TrashSelection::prompt(promptID));
}

void BinController::deleteTrashedSnippet(const QUuid& snippetID)
{
    AppData draft = library();
    removeAll(draft.trashedSnippets, holdsSnippet(snippetID));
    store_.commit(draft, LibraryChange::snippetsMoved({snippetID}, {}));
    removeFromTrashSelection(TrashSelection::snippet(snippetID));
}

void BinController::emptyBin()
{
    AppData draft = library();
    QList<QUuid> folders, lists, snippets;
    for (const Folder& folder : draft.trashedFolders)
        folders.append(folder.id);
    for (const Prompt& list : draft.trashedPrompts)
        lists.append(list.id);
    for (const TrashedSnippet& entry : draft.trashedSnippets)
        snippets.append(entry.snippet.id);
    draft.trashedFolders.clear();
    draft.trashedPrompts.clear();
    draft.trashedSnippets.clear();
    store_.commit(draft, binChange(folders, lists, snippets));
    setTrashSelection({});
}
