// What the tree shows: the search filter, the tree order of folders and lists,
// the rows from top to bottom, and which selected rows join into one run.
// Nothing here changes the stored library; the filter and sort run again each
// time the tree is built.
#pragma once

#include "sidebar/SidebarTree.h"
#include "sidebar/TreeOrder.h"

namespace SidebarDisplay {

using FolderList = QList<Folder>;
using PromptList = QList<Prompt>;

// What the filter and the row order depend on besides the library.
struct DisplayState {
    QString searchText; // not trimmed: a single space is a search for a space
    TreeOrder order;
    QSet<QUuid> expandedFolders;

    bool isSearching() const { return !searchText.isEmpty(); }
};

// Case-insensitive containment, as the search filter tests names.
bool matchesSearch(const QString& name, const QString& searchText);

PromptList sortedPrompts(const PromptList& prompts, const TreeOrder& order);
FolderList sortedFolders(const FolderList& folders, const TreeOrder& order);

PromptList filteredLoosePrompts(const PromptList& prompts, const QString& searchText);
FolderList filteredFolders(const FolderList& folders, const QString& searchText);
// A folder found by its own name alone shows without children.
std::optional<Folder> filteredFolder(const Folder& folder, const QString& searchText);

// A folder's children as its disclosure shows them, filtered and sorted.
FolderList visibleSubfolders(const Folder& folder, const DisplayState& state);
PromptList visiblePrompts(const Folder& folder, const DisplayState& state);
// The top level as the tree shows it (filtered and sorted).
FolderList visibleTopFolders(const AppData& library, const DisplayState& state);
PromptList visibleLoosePrompts(const AppData& library, const DisplayState& state);

// While a search is active every folder is shown open.
bool isExpanded(const QUuid& folderID, const DisplayState& state);

// The rows from top to bottom, children of open folders included.
QList<SidebarSelection> visibleRowOrder(const AppData& library, const DisplayState& state);

struct SelectionRun {
    bool topFree = true;
    bool bottomFree = true;
    friend bool operator==(const SelectionRun&, const SelectionRun&) = default;
};
SelectionRun selectionRun(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                          const QList<SidebarSelection>& rowOrder);

// The rows drawn as selected: the multi-selection, else the single selection,
// else the last selection.
SidebarSelectionSet highlightedSelection(const SidebarSelectionSet& multiSelection,
                                         const OptionalSidebarSelection& selection,
                                         const OptionalSidebarSelection& lastSelection);

} // namespace SidebarDisplay
