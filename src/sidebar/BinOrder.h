// The order of the Bin's rows and which of them can be acted on. Only
// top-level entries (a folder, list or snippet that is itself in the Bin) can
// be selected, restored or deleted; the contents of a trashed folder are shown
// for reference and travel with it.
#pragma once

#include "sidebar/SidebarDisplay.h"
#include "sidebar/TrashSelection.h"

// Newest deletion first; equal dates keep their stored order.
QList<TrashedSnippet> sortTrashedSnippets(const QList<TrashedSnippet>& snippets);

namespace BinOrder {

bool isTopLevelTrashItem(const TrashSelection& entry, const AppData& library);
// The folder's own entry, then (when expanded) its contents in tree order.
QList<TrashSelection> trashFolderEntries(const Folder& folder, const QSet<QUuid>& expanded,
                                         const TreeOrder& order);
// The popover's rows from top to bottom.
QList<TrashSelection> visibleTrashEntries(const AppData& library, const QSet<QUuid>& expanded,
                                          const TreeOrder& order);
// As the rows, but every trashed folder without its contents.
QList<TrashSelection> topLevelTrashEntries(const AppData& library, const TreeOrder& order);
// Neighbours are taken among top-level entries only.
SidebarDisplay::SelectionRun trashSelectionRun(const TrashSelection& entry,
                                               const TrashSelectionSet& selection,
                                               const AppData& library, const TreeOrder& order);
// The entries of `entries` that are top-level entries of the Bin, in their order.
QList<TrashSelection> topLevelAmong(const QList<TrashSelection>& entries, const AppData& library);
// How many entries of the selection are still top-level entries of the Bin.
int topLevelCount(const TrashSelectionSet& selection, const AppData& library);

} // namespace BinOrder
