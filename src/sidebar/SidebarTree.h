// The questions the sidebar asks of the folder tree about its rows: current
// names, what lies inside a folder, the top-most items of a selection, the
// counted Move to Bin label and the drag text and preview. The tree itself
// is found and changed through LibraryTree.
#pragma once

#include "library/AppData.h"
#include "sidebar/SidebarSelection.h"

#include <optional>

namespace SidebarTree {

struct ContentCounts {
    int folders = 0;
    int lists = 0;
};

struct DragPreviewLabel {
    QString icon;
    QString title;
    friend bool operator==(const DragPreviewLabel&, const DragPreviewLabel&) = default;
};

// Every folder and list inside, at any depth; the folder itself not included.
QList<SidebarSelection> descendants(const Folder& folder);
ContentCounts contentCounts(const Folder& folder);

// The folder and the folders that hold it, outermost first; empty when it is
// not in the tree.
QList<QUuid> folderAndEnclosing(const QList<Folder>& folders, const QUuid& folderID);

// The item's name or title: loose lists first, then the folder tree.
std::optional<QString> currentName(const SidebarSelection& item, const AppData& library);
// The set without the items that lie, at any depth, inside a folder of the set.
SidebarSelectionSet topMostSelection(const SidebarSelectionSet& items,
                                     const QList<Folder>& folders);
bool isTopMost(const SidebarSelection& item, const QSet<QUuid>& selectedFolders,
               const QList<Folder>& folders);
bool isInsideSelectedFolder(const QUuid& folderID, const QSet<QUuid>& selectedFolders,
                            const QList<Folder>& folders);

// The items a row's command acts on: the multi-selection when it holds the
// row and more than one item, else the row alone.
SidebarSelectionSet actedOnItems(const SidebarSelection& row,
                                 const SidebarSelectionSet& multiSelection);
// "Move to Bin", or "Move 1 folder, 4 lists to Bin" counting everything that
// ends up in the Bin.
QString moveToBinLabel(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                       const QList<Folder>& folders);
// The drag text of a row: the items acted on, reduced to the top-most ones.
QString dragPayload(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                    const QList<Folder>& folders);
DragPreviewLabel dragPreviewLabel(const SidebarSelection& row,
                                  const SidebarSelectionSet& multiSelection,
                                  const AppData& library);

} // namespace SidebarTree
