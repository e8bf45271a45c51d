// Search-and-edit operations on the nested folder tree, and the questions the
// sidebar asks of it (parent folder, current name, top-most items, counted
// labels, drag preview). All walk depth-first in stored order and stop at the
// first match. The top level's loose lists are never part of a folder tree:
// callers that take a whole library search them first.
#pragma once

#include "library/AppData.h"
#include "sidebar/SidebarSelection.h"

#include <optional>

namespace Sidebar {

using FolderList = QList<Folder>;
using PromptList = QList<Prompt>;

struct ContentCounts {
    int folders = 0;
    int lists = 0;
};

struct DragPreviewLabel {
    QString icon;
    QString title;
    friend bool operator==(const DragPreviewLabel&, const DragPreviewLabel&) = default;
};

std::optional<Folder> findFolder(const QUuid& id, const FolderList& folders);
bool containsFolder(const QUuid& id, const FolderList& folders);
std::optional<QString> promptTitle(const QUuid& id, const FolderList& folders);
// Appends to the target's subfolders (or lists); false, nothing changed, when
// no folder has the target id.
bool insertFolder(const Folder& folder, const QUuid& target, FolderList& folders);
bool insertPrompt(const Prompt& prompt, const QUuid& target, FolderList& folders);
// A whole level is scanned before any folder's subfolders.
std::optional<Folder> removeFolder(const QUuid& id, FolderList& folders);
std::optional<Prompt> removePrompt(const QUuid& id, FolderList& folders);
void renameFolder(const QUuid& id, const QString& name, FolderList& folders);
void renamePrompt(const QUuid& id, const QString& title, FolderList& folders);
// Every folder and list inside, at any depth; the folder itself not included.
QList<SidebarSelection> descendants(const Folder& folder);
ContentCounts contentCounts(const Folder& folder);
// The folder that directly holds the list; nothing for a loose or unknown list.
std::optional<QUuid> parentFolderID(const QUuid& promptID, const FolderList& folders);

// The item's name or title: loose lists first, then the folder tree.
std::optional<QString> currentName(const SidebarSelection& item, const AppData& library);
// The set without the items that lie, at any depth, inside a folder of the set.
SidebarSelectionSet topMostSelection(const SidebarSelectionSet& items, const FolderList& folders);
bool isTopMost(const SidebarSelection& item, const QSet<QUuid>& selectedFolders,
               const FolderList& folders);
bool isInsideSelectedFolder(const QUuid& folderID, const QSet<QUuid>& selectedFolders,
                            const FolderList& folders);

// The items a row's command acts on: the multi-selection when it holds the
// row and more than one item, else the row alone.
SidebarSelectionSet actedOnItems(const SidebarSelection& row,
                                 const SidebarSelectionSet& multiSelection);
// "Move to Bin", or "Move 1 folder, 4 lists to Bin" counting everything that
// ends up in the Bin.
QString moveToBinLabel(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                       const FolderList& folders);
// The drag text of a row: the items acted on, reduced to the top-most ones.
QString dragPayload(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                    const FolderList& folders);
DragPreviewLabel dragPreviewLabel(const SidebarSelection& row,
                                  const SidebarSelectionSet& multiSelection,
                                  const AppData& library);

} // namespace Sidebar
