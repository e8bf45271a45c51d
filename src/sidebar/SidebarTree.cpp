// The sidebar's questions about its rows, answered from the folder tree.
#include "sidebar/SidebarTree.h"

#include "library/LibraryTree.h"
#include "sidebar/SidebarDragText.h"
#include "sidebar/SidebarLabels.h"

namespace SidebarTree {

// Goes depth first: each subfolder is followed at once by everything below it, and the folder's
// own lists come last. A folder holding subfolder B (with list x) and list y gives B, x, y.
QList<SidebarSelection> descendants(const Folder& folder)
{
    QList<SidebarSelection> items;
    for (const Folder& sub : folder.subfolders) {
        items.append(SidebarSelection::folder(sub.id));
        items.append(descendants(sub));
    }
    for (const Prompt& prompt : folder.prompts)
        items.append(SidebarSelection::prompt(prompt.id));
    return items;
}

// The walk is handed the subfolders alone, so the folder's own lists go into the starting value
// and the folder itself is not counted. With 2 lists of its own and one subfolder holding 3, the
// result is 1 folder and 5 lists.
ContentCounts contentCounts(const Folder& folder)
{
    ContentCounts counts{0, static_cast<int>(folder.prompts.size())};
    LibraryTree::forEachFolder(folder.subfolders, [&](const Folder& sub) {
        ++counts.folders;
        counts.lists += static_cast<int>(sub.prompts.size());
    });
    return counts;
}

// An item that is not found gives nullopt, which callers can tell apart from an item whose name is
// empty.
std::optional<QString> currentName(const SidebarSelection& item, const AppData& library)
{
    if (item.isPrompt()) {
        if (const Prompt* list = LibraryTree::findList(library, item.id))
            return list->title;
        return std::nullopt;
    }
    if (const Folder* folder = LibraryTree::findFolder(library.folders, item.id))
        return folder->name;
    return std::nullopt;
}

// The path is built on the way back up: the match returns a list of one id, and each call around
// it puts its own folder in front. For C inside B inside A that gives C, then B C, then A B C. A
// hit holds at least one id, so an empty result means "not in this branch".
QList<QUuid> folderAndEnclosing(const QList<Folder>& folders, const QUuid& folderID)
{
    for (const Folder& folder : folders) {
        if (folder.id == folderID)
            return {folder.id};
        QList<QUuid> inner = folderAndEnclosing(folder.subfolders, folderID);
        if (!inner.isEmpty()) {
            inner.prepend(folder.id);
            return inner;
        }
    }
    return {};
}

// A folder does not lie inside itself, so its own id is skipped. Selected ids that are not found
// in the tree have no effect.
bool isInsideSelectedFolder(const QUuid& folderID, const QSet<QUuid>& selectedFolders,
                            const QList<Folder>& folders)
{
    for (const QUuid& other : selectedFolders) {
        if (other == folderID)
            continue;
        if (const Folder* folder = LibraryTree::findFolder(folders, other)) {
            if (LibraryTree::containsFolder(folder->subfolders, folderID))
                return true;
        }
    }
    return false;
}

bool isTopMost(const SidebarSelection& item, const QSet<QUuid>& selectedFolders,
               const QList<Folder>& folders)
{
    if (item.isFolder())
        return !isInsideSelectedFolder(item.id, selectedFolders, folders);
    // A list is judged by the folder that holds it; a loose list has none and is top-most whatever
    // is selected.
    const std::optional<QUuid> parent = LibraryTree::parentFolderID(folders, item.id);
    if (!parent)
        return true;
    // The parent needs this check of its own, because isInsideSelectedFolder leaves out the very
    // folder it is asked about.
    if (selectedFolders.contains(*parent))
        return false;
    return !isInsideSelectedFolder(*parent, selectedFolders, folders);
}

SidebarSelectionSet topMostSelection(const SidebarSelectionSet& items, const QList<Folder>& folders)
{
    // The selected folders are gathered in a pass of their own, since the set has no useful order
    // and an item can be judged only once all of them are known.
    QSet<QUuid> selectedFolders;
    for (const SidebarSelection& item : items) {
        if (item.isFolder())
            selectedFolders.insert(item.id);
    }
    SidebarSelectionSet topMost;
    for (const SidebarSelection& item : items) {
        if (isTopMost(item, selectedFolders, folders))
            topMost.insert(item);
    }
    return topMost;
}

SidebarSelectionSet actedOnItems(const SidebarSelection& row,
                                 const SidebarSelectionSet& multiSelection)
{
    if (multiSelection.contains(row) && multiSelection.size() > 1)
        return multiSelection;
    return {row};
}

namespace {

// Counts just the items handed in; what a folder holds is not looked up.
ContentCounts countKinds(const SidebarSelectionSet& items)
{
    ContentCounts counts;
    for (const SidebarSelection& item : items)
        ++(item.isFolder() ? counts.folders : counts.lists);
    return counts;
}

} // namespace

QString moveToBinLabel(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                       const QList<Folder>& folders)
{
    const SidebarSelectionSet items = actedOnItems(row, multiSelection);
    if (items.size() == 1)
        return SidebarLabels::moveToBinLabel(true, 0, 0);
    // A set, so that a list selected together with its folder counts once. A selected folder with
    // two lists, one of them selected too, gives 1 folder and 2 lists.
    SidebarSelectionSet all = items;
    for (const SidebarSelection& item : items) {
        if (!item.isFolder())
            continue;
        if (const Folder* folder = LibraryTree::findFolder(folders, item.id)) {
            for (const SidebarSelection& inner : descendants(*folder))
                all.insert(inner);
        }
    }
    const ContentCounts counts = countKinds(all);
    return SidebarLabels::moveToBinLabel(false, counts.folders, counts.lists);
}

QString dragPayload(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                    const QList<Folder>& folders)
{
    const SidebarSelectionSet dragged =
        multiSelection.contains(row) ? multiSelection : SidebarSelectionSet{row};
    return SidebarDragText::join(topMostSelection(dragged, folders));
}

DragPreviewLabel dragPreviewLabel(const SidebarSelection& row,
                                  const SidebarSelectionSet& multiSelection, const AppData& library)
{
    const QString folderIcon = QStringLiteral("folder");
    const QString listIcon = QStringLiteral("list.bullet");
    // For several items the badge counts the selected ones alone, unlike moveToBinLabel, which
    // adds their contents. One folder among them is enough for the folder icon.
    if (multiSelection.contains(row) && multiSelection.size() > 1) {
        const ContentCounts counts = countKinds(multiSelection);
        return {counts.folders >= 1 ? folderIcon : listIcon,
                SidebarLabels::countedFolderListParts(counts.folders, counts.lists)};
    }
    const QString name = currentName(row, library).value_or(QString());
    if (row.isPrompt())
        return {listIcon, name};
    const Folder* folder = LibraryTree::findFolder(library.folders, row.id);
    if (!folder)
        return {folderIcon, name};
    // A single folder shows its contents after its name; an empty one shows the bare name.
    const ContentCounts counts = contentCounts(*folder);
    if (counts.folders == 0 && counts.lists == 0)
        return {folderIcon, name};
    return {folderIcon, name + QStringLiteral(" (") +
                            SidebarLabels::countedFolderListParts(counts.folders, counts.lists) +
                            u')'};
}

} // namespace SidebarTree
