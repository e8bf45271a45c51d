// The lookups and edits of the folder tree, each through the one walk.
#include "library/LibraryTree.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace LibraryTree {

namespace {

auto hasID(const QUuid& id)
{
    return [id](const auto& item) { return item.id == id; };
}

template <class Folders> auto* findFolderIn(Folders& folders, const QUuid& folderID)
{
    // decltype doesn't evaluate folders[0], so an empty list is fine; it gives const Folder* for a
    // const list and Folder* otherwise.
    decltype(&folders[0]) found = nullptr;
    forEachFolder(folders, [&](auto& folder) {
        if (folder.id == folderID)
            found = &folder;
        return found != nullptr;
    });
    return found;
}

// Gives -1 when the list doesn't hold the snippet, which callers test for; with a repeated id the
// first place counts.
qsizetype indexOfSnippet(const Prompt& list, const QUuid& snippetID)
{
    const auto it = std::find_if(list.snippets.cbegin(), list.snippets.cend(), hasID(snippetID));
    return it == list.snippets.cend() ? -1 : it - list.snippets.cbegin();
}

template <class Items>
std::optional<typename Items::value_type> takeByID(Items& items, const QUuid& id)
{
    const auto it = std::find_if(items.begin(), items.end(), hasID(id));
    if (it == items.end())
        return std::nullopt;
    typename Items::value_type taken = std::move(*it);
    items.erase(it);
    return taken;
}

// The array that holds the folder, a whole level scanned before any
// folder's subfolders.
QList<Folder>* levelHolding(QList<Folder>& folders, const QUuid& folderID)
{
    // Const iterators, since begin() on a non-const QList would detach a level that shares its
    // data with another copy of the library.
    if (std::any_of(folders.cbegin(), folders.cend(), hasID(folderID)))
        return &folders;
    for (Folder& folder : folders) {
        if (QList<Folder>* level = levelHolding(folder.subfolders, folderID))
            return level;
    }
    return nullptr;
}

// Whether the place is still in the library and holds the snippet: every
// index on the way down checked, since the library may have changed since
// the place was found.
bool holdsSnippet(const AppData& library, const SnippetPlace& place, const QUuid& snippetID)
{
    const QList<Prompt>* lists = &library.loosePrompts;
    const QList<Folder>* level = &library.folders;
    // No folders means a loose list. For folders {1, 0} and list 2 this ends at
    // library.folders[1].subfolders[0].prompts[2].
    for (const qsizetype folder : place.list.folders) {
        if (folder < 0 || folder >= level->size())
            return false;
        lists = &(*level)[folder].prompts;
        level = &(*level)[folder].subfolders;
    }
    if (place.list.list < 0 || place.list.list >= lists->size())
        return false;
    // A place can be in range and yet hold another snippet after an insertion or a move, so the id
    // decides.
    const QList<Snippet>& snippets = (*lists)[place.list.list].snippets;
    return place.snippet >= 0 && place.snippet < snippets.size() &&
           snippets[place.snippet].id == snippetID;
}

} // namespace

std::optional<ListPlace>
findListPlace(const AppData& library,
              const std::function<bool(const Prompt& list, const ListPlace& place)>& matches)
{
    ListPlace place;
    const auto inLists = [&](const QList<Prompt>& lists) {
        // place.list is itself the counter, so at a match it already holds the list's index.
        for (place.list = 0; place.list < lists.size(); ++place.list) {
            if (matches(lists[place.list], place))
                return true;
        }
        return false;
    };
    const std::function<bool(const QList<Folder>&)> inFolders = [&](const QList<Folder>& folders) {
        for (qsizetype f = 0; f < folders.size(); ++f) {
            // Popped again only when the folder held no match, so a match leaves the whole path
            // behind. A hit in the third list of the first subfolder of the second folder gives
            // folders {1, 0} and list 2.
            place.folders.push_back(f);
            if (inLists(folders[f].prompts) || inFolders(folders[f].subfolders))
                return true;
            place.folders.pop_back();
        }
        return false;
    };
    if (inLists(library.loosePrompts) || inFolders(library.folders))
        return place;
    return std::nullopt;
}

// Checks no index: the place must come from this library, unchanged since. The non-const
// subscripts detach just the levels on the way to the list, so other copies of the library keep
// theirs.
Prompt& listAt(AppData& library, const ListPlace& place)
{
    if (place.folders.empty())
        return library.loosePrompts[place.list];
    Folder* folder = &library.folders[place.folders.front()];
    for (size_t depth = 1; depth < place.folders.size(); ++depth)
        folder = &folder->subfolders[place.folders[depth]];
    return folder->prompts[place.list];
}

std::optional<SnippetPlace> findSnippetPlace(const AppData& library, const QUuid& snippetID)
{
    // Written anew for every list tried; the list that matches is the last one tried, so the index
    // left here is its own.
    qsizetype index = -1;
    const std::optional<ListPlace> list =
        findListPlace(library, [&](const Prompt& each, const ListPlace&) {
            index = indexOfSnippet(each, snippetID);
            return index >= 0;
        });
    if (!list)
        return std::nullopt;
    return SnippetPlace{*list, index};
}

std::optional<SnippetPlace> findSnippetPlace(const AppData& library, const QUuid& snippetID,
                                             const std::optional<SnippetPlace>& likely)
{
    // Costs only the depth of the place when the hint still holds; a stale or missing hint falls
    // back to the full walk.
    if (likely && holdsSnippet(library, *likely, snippetID))
        return likely;
    return findSnippetPlace(library, snippetID);
}

const Prompt* findList(const AppData& library, const QUuid& listID)
{
    const Prompt* found = nullptr;
    forEachList(library, [&](const Prompt& list) {
        if (list.id == listID)
            found = &list;
        return found != nullptr;
    });
    return found;
}

Prompt* findList(AppData& library, const QUuid& listID)
{
    return findListWhere(library, [&](const Prompt& list) { return list.id == listID; });
}

const Folder* findFolder(const QList<Folder>& folders, const QUuid& folderID)
{
    return findFolderIn(folders, folderID);
}

Folder* findFolder(QList<Folder>& folders, const QUuid& folderID)
{
    return findFolderIn(folders, folderID);
}

bool containsFolder(const QList<Folder>& folders, const QUuid& folderID)
{
    return findFolder(folders, folderID) != nullptr;
}

// Outermost folder first. An empty answer means that no folder holds the list: it is loose, or
// isn't there.
QList<QUuid> folderPath(const QList<Folder>& folders, const QUuid& listID)
{
    for (const Folder& folder : folders) {
        for (const Prompt& list : folder.prompts) {
            if (list.id == listID)
                return {folder.id};
        }
        QList<QUuid> inner = folderPath(folder.subfolders, listID);
        if (!inner.isEmpty()) {
            // Built on the way back up: for a list in B inside A, the inner call answers {B} and
            // this makes it {A, B}.
            inner.prepend(folder.id);
            return inner;
        }
    }
    return {};
}

std::optional<QUuid> parentFolderID(const QList<Folder>& folders, const QUuid& listID)
{
    const QList<QUuid> path = folderPath(folders, listID);
    if (path.isEmpty())
        return std::nullopt;
    return path.last();
}

std::optional<Snippet> takeSnippet(AppData& library, const QUuid& snippetID, const QUuid& listID)
{
    qsizetype index = -1;
    const std::optional<ListPlace> place =
        findListPlace(library, [&](const Prompt& list, const ListPlace&) {
            // Looks only inside the list asked for; the same snippet in another list is left
            // alone.
            index = list.id == listID ? indexOfSnippet(list, snippetID) : -1;
            return index >= 0;
        });
    if (!place)
        return std::nullopt;
    // The search went over the library as const; only now, with something to take, is it changed,
    // and the place is still exact.
    return listAt(library, *place).snippets.takeAt(index);
}

LibraryChange insertSnippet(AppData& library, const Snippet& snippet, const QUuid& listID,
                            const std::optional<QUuid>& before)
{
    Prompt* list = findList(library, listID);
    if (!list)
        return LibraryChange::none();
    // A `before` that isn't in the list counts as none, and the snippet goes to the end.
    const qsizetype index = before ? indexOfSnippet(*list, *before) : -1;
    if (index >= 0)
        list->snippets.insert(index, snippet);
    else
        list->snippets.append(snippet);
    return LibraryChange::snippetsMoved({snippet.id}, {listID});
}

SnippetMoved moveSnippet(AppData& library, const QUuid& snippetID, const QUuid& sourceListID,
                         const QUuid& targetListID, const std::optional<QUuid>& before)
{
    // Taken out before the target index is looked up, so a move within one list needs no
    // correction: in [a, b, c], a before c leaves [b, c], finds index 1 and gives [b, a, c]. A
    // snippet to go before itself ends up last.
    const std::optional<Snippet> taken = takeSnippet(library, snippetID, sourceListID);
    if (!taken)
        return {SnippetMove::notInSource, LibraryChange::none()};
    if (insertSnippet(library, *taken, targetListID, before)) {
        QList<QUuid> lists{sourceListID};
        if (targetListID != sourceListID)
            lists.append(targetListID);
        return {SnippetMove::moved, LibraryChange::snippetsMoved({snippetID}, lists)};
    }
    // Back into its list so that it isn't lost, though at the end: [a, b, c] becomes [b, c, a].
    // Hence a change is reported even for a move that failed.
    insertSnippet(library, *taken, sourceListID, std::nullopt);
    return {SnippetMove::targetMissing, LibraryChange::snippetsMoved({snippetID}, {sourceListID})};
}

std::optional<TrashedSnippet> moveSnippetToBin(AppData& library, const QUuid& snippetID,
                                               const QUuid& listID, const QDateTime& now)
{
    const Prompt* list = findList(library, listID);
    if (!list)
        return std::nullopt;
    const qsizetype index = indexOfSnippet(*list, snippetID);
    if (index < 0)
        return std::nullopt;
    // Title and index are read first, because taking the snippet changes the list `list` points to
    // and may move it.
    const QString title = list->title;
    std::optional<Snippet> taken = takeSnippet(library, snippetID, listID);
    if (!taken)
        return std::nullopt;
    // Keeps the list's id, title and the old index, so the entry still tells where the snippet was
    // after the list itself is renamed or gone.
    TrashedSnippet entry{std::move(*taken), listID, title, index, now};
    library.trashedSnippets.append(entry);
    return entry;
}

bool insertFolder(QList<Folder>& folders, const Folder& folder, const QUuid& targetID)
{
    // Nothing is changed when the target is missing, and the false lets moveFolder() put the
    // folder at the top level instead.
    Folder* target = findFolder(folders, targetID);
    if (!target)
        return false;
    target->subfolders.append(folder);
    return true;
}

bool insertPrompt(QList<Folder>& folders, const Prompt& list, const QUuid& targetID)
{
    Folder* target = findFolder(folders, targetID);
    if (!target)
        return false;
    target->prompts.append(list);
    return true;
}

std::optional<Folder> removeFolder(QList<Folder>& folders, const QUuid& folderID)
{
    QList<Folder>* level = levelHolding(folders, folderID);
    return level ? takeByID(*level, folderID) : std::nullopt;
}

std::optional<Prompt> removePrompt(QList<Folder>& folders, const QUuid& listID)
{
    std::optional<Prompt> removed;
    forEachFolder(folders, [&](Folder& folder) {
        removed = takeByID(folder.prompts, listID);
        // The walk has to stop at the first removal: another visit would assign an empty result
        // over the list taken out.
        return removed.has_value();
    });
    return removed;
}

std::optional<Prompt> takePrompt(AppData& library, const QUuid& listID)
{
    if (auto loose = takeByID(library.loosePrompts, listID))
        return loose;
    return removePrompt(library.folders, listID);
}

LibraryChange renameFolder(QList<Folder>& folders, const QUuid& folderID, const QString& name)
{
    QList<Folder>* level = levelHolding(folders, folderID);
    if (!level)
        return LibraryChange::none();
    // Dereferenced unchecked, as the level was chosen for holding this id.
    std::find_if(level->begin(), level->end(), hasID(folderID))->name = name;
    return LibraryChange::folderTreeChanged({folderID});
}

LibraryChange renamePrompt(AppData& library, const QUuid& listID, const QString& title)
{
    Prompt* list = findList(library, listID);
    if (!list)
        return LibraryChange::none();
    list->title = title;
    return LibraryChange::listsChanged({listID});
}

TreeMove movePrompt(AppData& library, const QUuid& listID, const std::optional<QUuid>& target)
{
    // Both sides are optional: a loose list has no parent, so it equals an absent target and stays
    // where it is.
    if (parentFolderID(library.folders, listID) == target)
        return TreeMove::unchanged;
    std::optional<Prompt> list = takePrompt(library, listID);
    if (!list)
        return TreeMove::unchanged;
    // A target that is gone lets the list fall through to the loose lists, so what was taken out
    // isn't dropped.
    if (target && insertPrompt(library.folders, *list, *target))
        return TreeMove::intoFolder;
    library.loosePrompts.append(*list);
    return TreeMove::toTopLevel;
}

TreeMove moveFolder(AppData& library, const QUuid& folderID, const std::optional<QUuid>& target)
{
    if (target) {
        if (*target == folderID)
            return TreeMove::unchanged;
        // Taking the folder out would take a target inside it along; insertFolder() would miss it
        // and the folder would land at the top level. So such a move is refused before anything
        // changes.
        if (const Folder* folder = findFolder(std::as_const(library.folders), folderID);
            folder && containsFolder(folder->subfolders, *target))
            return TreeMove::unchanged;
    }
    // Unlike in movePrompt(), a move to the parent it already has isn't skipped: the folder goes
    // to the end of that level.
    const std::optional<Folder> folder = removeFolder(library.folders, folderID);
    if (!folder)
        return TreeMove::unchanged;
    if (target && insertFolder(library.folders, *folder, *target))
        return TreeMove::intoFolder;
    library.folders.append(*folder);
    return TreeMove::toTopLevel;
}

LibraryChange movePromptToBin(AppData& library, const QUuid& listID)
{
    std::optional<Prompt> list = takePrompt(library, listID);
    if (!list)
        return LibraryChange::none();
    library.trashedPrompts.append(std::move(*list));
    return LibraryChange::listsChanged({listID});
}

LibraryChange moveFolderToBin(AppData& library, const QUuid& folderID)
{
    std::optional<Folder> folder = removeFolder(library.folders, folderID);
    if (!folder)
        return LibraryChange::none();
    QList<QUuid> lists;
    // The ids are collected before the folder is moved away below; its lists go to the Bin with
    // it, so the change names them too.
    const QList<Folder> taken{*folder};
    forEachListInFolders(taken, [&](const Prompt& list) { lists.append(list.id); });
    library.trashedFolders.append(std::move(*folder));
    return LibraryChange::folderTreeChanged({folderID}, lists);
}

namespace {

// Where an item of the library is, and its own fields, to tell it apart
// between two libraries.
struct Whereabouts {
    // Tells a loose list at index 0 from one at index 0 of the Bin, where path and index are the
    // same.
    bool inBin = false;
    // The folders on the way down, outermost first, and the list it is in.
    QList<QUuid> path;
    qsizetype index = -1;
    // Filled for snippets only; lists and folders leave it at its default and use the name and
    // date below. What they contain isn't compared.
    Snippet snippet;
    QString name;
    QDateTime createdAt;

    bool operator==(const Whereabouts&) const = default;
};

// Visits every folder of `folders` with its path, then its lists, then its
// subfolders, until `visit` returns something.
template <class Visit>
std::optional<Whereabouts> findInFolders(const QList<Folder>& folders, QList<QUuid>& path,
                                         bool inBin, const Visit& visit)
{
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const Folder& folder = folders[i];
        if (auto found = visit(folder, path, i, inBin))
            return found;
        // One path serves the whole walk: the folder's id is on it for its lists and subfolders
        // and comes off before the next sibling. A visitor that keeps the path needs a copy.
        path.append(folder.id);
        for (qsizetype j = 0; j < folder.prompts.size(); ++j) {
            if (auto found = visit(folder.prompts[j], path, j, inBin))
                return found;
        }
        auto found = findInFolders(folder.subfolders, path, inBin, visit);
        path.removeLast();
        if (found)
            return found;
    }
    return std::nullopt;
}

// The first item `visit` finds anywhere: the loose lists and the folder
// tree, then the Bin's lists and folders.
template <class Visit>
std::optional<Whereabouts> findAnywhere(const AppData& library, const Visit& visit)
{
    QList<QUuid> path;
    // The Bin comes second, so an id found in both is recorded at its place in the library proper.
    for (const bool inBin : {false, true}) {
        const QList<Prompt>& lists = inBin ? library.trashedPrompts : library.loosePrompts;
        for (qsizetype i = 0; i < lists.size(); ++i) {
            if (auto found = visit(lists[i], path, i, inBin))
                return found;
        }
        if (auto found =
                findInFolders(inBin ? library.trashedFolders : library.folders, path, inBin, visit))
            return found;
    }
    return std::nullopt;
}

// Where each snippet of `ids` is in `library`, in one walk: its first place,
// as findAnywhere meets them, then the Bin's loose snippets.
QHash<QUuid, Whereabouts> snippetsWhereabouts(const AppData& library, const QSet<QUuid>& ids)
{
    QHash<QUuid, Whereabouts> found;
    const auto inList = [&](const auto& item, const QList<QUuid>& path, qsizetype,
                            bool inBin) -> std::optional<Whereabouts> {
        // Folders are visited too and passed over here. A snippet of list L in folder F gets the
        // path {F, L}.
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, Prompt>) {
            for (qsizetype i = 0; i < item.snippets.size(); ++i) {
                const Snippet& snippet = item.snippets[i];
                if (ids.contains(snippet.id) && !found.contains(snippet.id))
                    found.insert(snippet.id,
                                 Whereabouts{inBin, path + QList<QUuid>{item.id}, i, snippet});
            }
        }
        // Nothing is returned even after a find, so the walk goes on and one pass collects all the
        // ids.
        return std::nullopt;
    };
    findAnywhere(library, inList);
    for (qsizetype i = 0; i < library.trashedSnippets.size(); ++i) {
        const TrashedSnippet& entry = library.trashedSnippets[i];
        // The path is the list it came from, so a snippet binned from the loose list L has {L}
        // both before and after; inBin tells the two apart.
        if (ids.contains(entry.snippet.id) && !found.contains(entry.snippet.id))
            found.insert(entry.snippet.id,
                         Whereabouts{true, {entry.originPromptID}, i, entry.snippet});
    }
    return found;
}

// The same for the lists or the folders of `ids`.
template <class Item>
QHash<QUuid, Whereabouts> itemsWhereabouts(const AppData& library, const QSet<QUuid>& ids)
{
    QHash<QUuid, Whereabouts> found;
    findAnywhere(
        library,
        [&](const auto& item, const QList<QUuid>& path, qsizetype index,
            bool inBin) -> std::optional<Whereabouts> {
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, Item>) {
                if (ids.contains(item.id) && !found.contains(item.id)) {
                    if constexpr (std::is_same_v<Item, Prompt>)
                        found.insert(
                            item.id,
                            Whereabouts{inBin, path, index, {}, item.title, item.createdAt});
                    else
                        found.insert(
                            item.id,
                            Whereabouts{inBin, path, index, {}, item.name, item.createdAt});
                }
            }
            return std::nullopt;
        });
    return found;
}

// The ids of `ids`, once each, whose whereabouts differ between the two
// libraries (`where` walks one of them for the ids it is given).
template <class Where>
QList<QUuid> differing(const QList<QUuid>& ids, const AppData& now, const AppData& then,
                       const Where& where)
{
    const QSet<QUuid> wanted(ids.begin(), ids.end());
    const QHash<QUuid, Whereabouts> inNow = where(now, wanted);
    const QHash<QUuid, Whereabouts> inThen = where(then, wanted);
    QList<QUuid> kept;
    QSet<QUuid> seen;
    for (const QUuid& id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const auto a = inNow.constFind(id);
        const auto b = inThen.constFind(id);
        const bool inBoth = a != inNow.cend() && b != inThen.cend();
        // In both libraries, the fields decide; in one alone, it differs; in neither, it doesn't.
        // A snippet made and deleted for good since `then` drops out that way.
        if (inBoth ? *a != *b : (a != inNow.cend()) != (b != inThen.cend()))
            kept.append(id);
    }
    return kept;
}

} // namespace

LibraryChange stillDiffering(const LibraryChange& change, const AppData& now, const AppData& then)
{
    // A change of the whole library can't be narrowed item by item, so the two are compared whole.
    if (change.kind == LibraryChange::Kind::replaced)
        return now == then ? LibraryChange::none() : change;
    // The copy keeps the kind, and each list of ids can only shrink. A snippet moved away and back
    // to its old index, otherwise unchanged, is left out.
    LibraryChange kept = change;
    kept.snippets = differing(change.snippets, now, then, &snippetsWhereabouts);
    kept.lists = differing(change.lists, now, then, &itemsWhereabouts<Prompt>);
    kept.folders = differing(change.folders, now, then, &itemsWhereabouts<Folder>);
    return kept;
}

} // namespace LibraryTree
