// The folder tree operations.
#include "sidebar/SidebarTree.h"

#include "sidebar/SidebarDragText.h"
#include "sidebar/SidebarLabels.h"

namespace Sidebar {

std::optional<Folder> findFolder(const QUuid& id, const FolderList& folders)
{
    for (const Folder& folder : folders) {
        if (folder.id == id)
            return folder;
        if (auto found = findFolder(id, folder.subfolders))
            return found;
    }
    return std::nullopt;
}

bool containsFolder(const QUuid& id, const FolderList& folders)
{
    for (const Folder& folder : folders) {
        if (folder.id == id || containsFolder(id, folder.subfolders))
            return true;
    }
    return false;
}

std::optional<QString> promptTitle(const QUuid& id, const FolderList& folders)
{
    for (const Folder& folder : folders) {
        for (const Prompt& prompt : folder.prompts) {
            if (prompt.id == id)
                return prompt.title;
        }
        if (auto title = promptTitle(id, folder.subfolders))
            return title;
    }
    return std::nullopt;
}

bool insertFolder(const Folder& newFolder, const QUuid& target, FolderList& folders)
{
    for (Folder& folder : folders) {
        if (folder.id == target) {
            folder.subfolders.push_back(newFolder);
            return true;
        }
        if (insertFolder(newFolder, target, folder.subfolders))
            return true;
    }
    return false;
}

bool insertPrompt(const Prompt& prompt, const QUuid& target, FolderList& folders)
{
    for (Folder& folder : folders) {
        if (folder.id == target) {
            folder.prompts.push_back(prompt);
            return true;
        }
        if (insertPrompt(prompt, target, folder.subfolders))
            return true;
    }
    return false;
}

std::optional<Folder> removeFolder(const QUuid& id, FolderList& folders)
{
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        if (it->id == id) {
            Folder removed = *it;
            folders.erase(it);
            return removed;
        }
    }
    for (Folder& folder : folders) {
        if (auto removed = removeFolder(id, folder.subfolders))
            return removed;
    }
    return std::nullopt;
}

std::optional<Prompt> removePrompt(const QUuid& id, FolderList& folders)
{
    for (Folder& folder : folders) {
        for (auto it = folder.prompts.begin(); it != folder.prompts.end(); ++it) {
            if (it->id == id) {
                Prompt removed = *it;
                folder.prompts.erase(it);
                return removed;
            }
        }
        if (auto removed = removePrompt(id, folder.subfolders))
            return removed;
    }
    return std::nullopt;
}

namespace {

bool renameFolderIn(const QUuid& id, const QString& name, FolderList& folders)
{
    for (Folder& folder : folders) {
        if (folder.id == id) {
            folder.name = name;
            return true;
        }
    }
    for (Folder& folder : folders) {
        if (renameFolderIn(id, name, folder.subfolders))
            return true;
    }
    return false;
}

bool renamePromptIn(const QUuid& id, const QString& title, FolderList& folders)
{
    for (Folder& folder : folders) {
        for (Prompt& prompt : folder.prompts) {
            if (prompt.id == id) {
                prompt.title = title;
                return true;
            }
        }
        if (renamePromptIn(id, title, folder.subfolders))
            return true;
    }
    return false;
}

} // namespace

void renameFolder(const QUuid& id, const QString& name, FolderList& folders)
{
    renameFolderIn(id, name, folders);
}

void renamePrompt(const QUuid& id, const QString& title, FolderList& folders)
{
    renamePromptIn(id, title, folders);
}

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

ContentCounts contentCounts(const Folder& folder)
{
    ContentCounts counts{static_cast<int>(folder.subfolders.size()),
                         static_cast<int>(folder.prompts.size())};
    for (const Folder& sub : folder.subfolders) {
        const ContentCounts inner = contentCounts(sub);
        counts.folders += inner.folders;
        counts.lists += inner.lists;
    }
    return counts;
}

std::optional<QUuid> parentFolderID(const QUuid& promptID, const FolderList& folders)
{
    for (const Folder& folder : folders) {
        for (const Prompt& prompt : folder.prompts) {
            if (prompt.id == promptID)
                return folder.id;
        }
        if (auto parent = parentFolderID(promptID, folder.subfolders))
            return parent;
    }
    return std::nullopt;
}

std::optional<QString> currentName(const SidebarSelection& item, const AppData& library)
{
    if (item.isPrompt()) {
        for (const Prompt& prompt : library.loosePrompts) {
            if (prompt.id == item.id)
                return prompt.title;
        }
        return promptTitle(item.id, library.folders);
    }
    if (auto folder = findFolder(item.id, library.folders))
        return folder->name;
    return std::nullopt;
}

bool isInsideSelectedFolder(const QUuid& folderID, const QSet<QUuid>& selectedFolders,
                            const FolderList& folders)
{
    for (const QUuid& other : selectedFolders) {
        if (other == folderID)
            continue;
        if (auto folder = findFolder(other, folders)) {
            if (containsFolder(folderID, folder->subfolders))
                return true;
        }
    }
    return false;
}

bool isTopMost(const SidebarSelection& item, const QSet<QUuid>& selectedFolders,
               const FolderList& folders)
{
    if (item.isFolder())
        return !isInsideSelectedFolder(item.id, selectedFolders, folders);
    const std::optional<QUuid> parent = parentFolderID(item.id, folders);
    if (!parent)
        return true;
    if (selectedFolders.contains(*parent))
        return false;
    return !isInsideSelectedFolder(*parent, selectedFolders, folders);
}

SidebarSelectionSet topMostSelection(const SidebarSelectionSet& items, const FolderList& folders)
{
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

ContentCounts countKinds(const SidebarSelectionSet& items)
{
    ContentCounts counts;
    for (const SidebarSelection& item : items)
        ++(item.isFolder() ? counts.folders : counts.lists);
    return counts;
}

} // namespace

QString moveToBinLabel(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                       const FolderList& folders)
{
    const SidebarSelectionSet items = actedOnItems(row, multiSelection);
    if (items.size() == 1)
        return SidebarLabels::moveToBinLabel(true, 0, 0);
    SidebarSelectionSet all = items;
    for (const SidebarSelection& item : items) {
        if (!item.isFolder())
            continue;
        if (auto folder = findFolder(item.id, folders)) {
            for (const SidebarSelection& inner : descendants(*folder))
                all.insert(inner);
        }
    }
    const ContentCounts counts = countKinds(all);
    return SidebarLabels::moveToBinLabel(false, counts.folders, counts.lists);
}

QString dragPayload(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                    const FolderList& folders)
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
    if (multiSelection.contains(row) && multiSelection.size() > 1) {
        const ContentCounts counts = countKinds(multiSelection);
        return {counts.folders >= 1 ? folderIcon : listIcon,
                SidebarLabels::countedFolderListParts(counts.folders, counts.lists)};
    }
    const QString name = currentName(row, library).value_or(QString());
    if (row.isPrompt())
        return {listIcon, name};
    const std::optional<Folder> folder = findFolder(row.id, library.folders);
    if (!folder)
        return {folderIcon, name};
    const ContentCounts counts = contentCounts(*folder);
    if (counts.folders == 0 && counts.lists == 0)
        return {folderIcon, name};
    return {folderIcon, name + QStringLiteral(" (") +
                            SidebarLabels::countedFolderListParts(counts.folders, counts.lists) +
                            u')'};
}

} // namespace Sidebar
