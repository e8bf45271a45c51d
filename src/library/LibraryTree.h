// The one walk over the library's folder tree, and the lookups and edits made
// through it. Library order: the loose lists in stored order, then the
// top-level folders in stored order, each folder's own lists before its
// subfolders, depth first. A library walk never enters the Bin; a folder
// array (the Bin's too) can be walked on its own. Lookups stop at the first
// match; moves append at the end of the receiving array. The edits of the
// library return the change they made (an empty one when they made none),
// for the commit that publishes them.
#pragma once

#include "library/AppData.h"
#include "library/LibraryChange.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <optional>
#include <type_traits>
#include <utility>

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

const Prompt* findList(const AppData& library, const QUuid& listID);
Prompt* findList(AppData& library, const QUuid& listID);

// The first list, in library order, that `matches`.
template <class Matches> Prompt* findListWhere(AppData& library, Matches matches)
{
    Prompt* found = nullptr;
    forEachList(library, [&](Prompt& list) {
        if (matches(std::as_const(list)))
            found = &list;
        return found != nullptr;
    });
    return found;
}

// Applies `change` to the first snippet with the id in library order; an
// empty change when there is none.
template <class Change>
LibraryChange changeSnippet(AppData& library, const QUuid& snippetID, Change change)
{
    LibraryChange made = LibraryChange::none();
    forEachList(library, [&](Prompt& list) {
        for (Snippet& snippet : list.snippets) {
            if (snippet.id == snippetID) {
                change(snippet);
                made = LibraryChange::snippetEdited(snippetID, list.id);
                return true;
            }
        }
        return false;
    });
    return made;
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

} // namespace LibraryTree
