// The one walk over the library's folder tree, and the lookups and edits made
// through it. Library order: the loose lists in stored order, then the
// top-level folders in stored order, each folder's own lists before its
// subfolders, depth first. A library walk never enters the Bin; a folder
// array (the Bin's too) can be walked on its own. Lookups stop at the first
// match; moves append at the end of the receiving array. The edits of the
// library return the change they made (an empty one when they made none),
// for the commit that publishes them. An edit of a copy of the library finds
// its target by reading, then takes the one list it changes for its own:
// walking a shared copy by non-const reference would copy every list passed.
#pragma once

#include "library/AppData.h"
#include "library/LibraryChange.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace LibraryTree {

namespace detail {

// A visitor that returns nothing never stops a walk.
template <class Visit, class Item> bool visitStops(Visit& visit, Item& item)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Visit&, Item&>>) {
        visit(item);
        return false;
    } else {
        return visit(item);
    }
}

} // namespace detail

// Every folder of `folders`, each before its subfolders, until `visit`
// returns true. True when a visitor stopped the walk.
template <class Folders, class Visit> bool forEachFolder(Folders& folders, Visit&& visit)
{
    for (auto& folder : folders) {
        if (detail::visitStops(visit, folder) || forEachFolder(folder.subfolders, visit))
            return true;
    }
    return false;
}

// The lists of `folders` in library order.
template <class Folders, class Visit> bool forEachListInFolders(Folders& folders, Visit&& visit)
{
    return forEachFolder(folders, [&](auto& folder) {
        for (auto& list : folder.prompts) {
            if (detail::visitStops(visit, list))
                return true;
        }
        return false;
    });
}

// The lists of the library (not the Bin) in library order.
template <class Library, class Visit> bool forEachList(Library& library, Visit&& visit)
{
    for (auto& list : library.loosePrompts) {
        if (detail::visitStops(visit, list))
            return true;
    }
    return forEachListInFolders(library.folders, visit);
}

// Where a list is in the library: the index of each folder on the way down
// (none for a loose list) and the list's index in its array.
struct ListPlace {
    std::vector<qsizetype> folders;
    qsizetype list = -1;
};

// The place of the first list, in library order, that `matches`, told the
// place it is at. The walk reads the library only, so nothing is copied.
std::optional<ListPlace>
findListPlace(const AppData& library,
              const std::function<bool(const Prompt& list, const ListPlace& place)>& matches);
// The list at `place`, made the library's own: only it and the arrays on
// the way down to it are copied when shared, never another list's snippets.
Prompt& listAt(AppData& library, const ListPlace& place);

const Prompt* findList(const AppData& library, const QUuid& listID);
Prompt* findList(AppData& library, const QUuid& listID);

// The first list, in library order, that `matches`.
template <class Matches> Prompt* findListWhere(AppData& library, Matches matches)
{
    const std::optional<ListPlace> place =
        findListPlace(library, [&](const Prompt& list, const ListPlace&) { return matches(list); });
    return place ? &listAt(library, *place) : nullptr;
}

// Where a snippet is: its list's place and its index in that list.
struct SnippetPlace {
    ListPlace list;
    qsizetype snippet = -1;
};
// The first snippet with the id in library order.
std::optional<SnippetPlace> findSnippetPlace(const AppData& library, const QUuid& snippetID);
// The snippet at `likely` when that place still holds it, found without a
// walk; otherwise found as above. Repeated edits of one snippet (typing)
// remember where it was, and a walk would cost as much as the snippets
// before it in the library.
std::optional<SnippetPlace> findSnippetPlace(const AppData& library, const QUuid& snippetID,
                                             const std::optional<SnippetPlace>& likely);

// Applies `change` to the snippet with the id, looked for first at
// `lastPlace`, which is then set to where it was found; an empty change when
// there is none.
template <class Change>
LibraryChange changeSnippet(AppData& library, const QUuid& snippetID, Change change,
                            std::optional<SnippetPlace>& lastPlace)
{
    lastPlace = findSnippetPlace(library, snippetID, lastPlace);
    if (!lastPlace)
        return LibraryChange::none();
    Prompt& list = listAt(library, lastPlace->list);
    change(list.snippets[lastPlace->snippet]);
    return LibraryChange::snippetEdited(snippetID, list.id);
}

// Applies `change` to the first snippet with the id in library order; an
// empty change when there is none.
template <class Change>
LibraryChange changeSnippet(AppData& library, const QUuid& snippetID, Change change)
{
    std::optional<SnippetPlace> place;
    return changeSnippet(library, snippetID, std::move(change), place);
}

const Folder* findFolder(const QList<Folder>& folders, const QUuid& folderID);
Folder* findFolder(QList<Folder>& folders, const QUuid& folderID);
bool containsFolder(const QList<Folder>& folders, const QUuid& folderID);
// The folders that hold the list, outermost first; empty for a list that is
// in no folder.
QList<QUuid> folderPath(const QList<Folder>& folders, const QUuid& listID);
// The folder that directly holds the list.
std::optional<QUuid> parentFolderID(const QList<Folder>& folders, const QUuid& listID);

// Removes the snippet from the list and returns it. A list with that id that
// does not hold the snippet does not stop the walk.
std::optional<Snippet> takeSnippet(AppData& library, const QUuid& snippetID, const QUuid& listID);
// Inserts in front of `before` when that snippet is in the list, else at the
// end. Nothing changed when the list is not found.
LibraryChange insertSnippet(AppData& library, const Snippet& snippet, const QUuid& listID,
                            const std::optional<QUuid>& before);

enum class SnippetMove {
    notInSource,   // nothing changed
    moved,         // into the target list
    targetMissing, // the snippet went back to the end of its source list
};
struct SnippetMoved {
    SnippetMove outcome;
    LibraryChange change;
};
SnippetMoved moveSnippet(AppData& library, const QUuid& snippetID, const QUuid& sourceListID,
                         const QUuid& targetListID, const std::optional<QUuid>& before);
// Takes the snippet out of the list and appends a Bin entry for it, which
// remembers the list and the snippet's place in it.
std::optional<TrashedSnippet> moveSnippetToBin(AppData& library, const QUuid& snippetID,
                                               const QUuid& listID, const QDateTime& now);

// Appends to the subfolders (or the lists) of the folder with the target id,
// at any depth; false, and nothing changed, when there is none.
bool insertFolder(QList<Folder>& folders, const Folder& folder, const QUuid& targetID);
bool insertPrompt(QList<Folder>& folders, const Prompt& list, const QUuid& targetID);
// Takes the folder, with everything inside it, out of the tree. A whole level
// is scanned before any folder's subfolders.
std::optional<Folder> removeFolder(QList<Folder>& folders, const QUuid& folderID);
std::optional<Prompt> removePrompt(QList<Folder>& folders, const QUuid& listID);
// The loose lists first, then the folder tree.
std::optional<Prompt> takePrompt(AppData& library, const QUuid& listID);
// A whole level is scanned before any folder's subfolders.
LibraryChange renameFolder(QList<Folder>& folders, const QUuid& folderID, const QString& name);
// The loose lists first, then the folder tree.
LibraryChange renamePrompt(AppData& library, const QUuid& listID, const QString& title);

enum class TreeMove {
    unchanged,  // refused, not found, or already there
    intoFolder, // appended to the target folder
    toTopLevel, // appended at the top level: no target, or the target is gone
};
// A list dropped on a folder (or on the top level when there is no target).
// A list already in the target's own lists stays where it is.
TreeMove movePrompt(AppData& library, const QUuid& listID, const std::optional<QUuid>& target);
// A folder dropped on a folder (or on the top level). Refused into itself or
// into one of its own subfolders; a folder already in place is appended again.
TreeMove moveFolder(AppData& library, const QUuid& folderID, const std::optional<QUuid>& target);
// Whole lists and folders go to the Bin with everything inside; nothing
// changed when the item is nowhere in the tree.
LibraryChange movePromptToBin(AppData& library, const QUuid& listID);
LibraryChange moveFolderToBin(AppData& library, const QUuid& folderID);

// The part of `change` that still tells `now` from `then`: the snippets,
// lists and folders it names that are elsewhere (the Bin included), or hold
// other fields of their own, in one library than in the other. A list's or a
// folder's own fields leave out what it holds, which is named on its own.
LibraryChange stillDiffering(const LibraryChange& change, const AppData& now, const AppData& then);

} // namespace LibraryTree
