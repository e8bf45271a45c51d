// The tree's filter, order and rows.
#include "sidebar/SidebarDisplay.h"

namespace SidebarDisplay {

// Turns the library and a display state into the rows of the tree. Each level is filtered by the
// search text and then sorted, and two functions that call each other walk down through the open
// folders to give one flat list in display order. selectionRun() uses such a list to find where a
// block of selected rows begins and ends. Nothing is stored between calls and the filters return
// copies, so the library passed in is never altered.
bool matchesSearch(const QString& name, const QString& searchText)
{
    return name.contains(searchText, Qt::CaseInsensitive);
}

PromptList sortedPrompts(const PromptList& prompts, const TreeOrder& order)
{
    // treeSorted() also serves folders, so the two accessors tell it where a list keeps its name
    // and its date.
    return treeSorted(
        prompts, order, [](const Prompt& p) { return p.title; },
        [](const Prompt& p) { return p.createdAt; });
}

FolderList sortedFolders(const FolderList& folders, const TreeOrder& order)
{
    return treeSorted(
        folders, order, [](const Folder& f) { return f.name; },
        [](const Folder& f) { return f.createdAt; });
}

PromptList filteredLoosePrompts(const PromptList& prompts, const QString& searchText)
{
    // An empty text would match every title, so the lists go back whole.
    if (searchText.isEmpty())
        return prompts;
    PromptList matching;
    for (const Prompt& prompt : prompts) {
        if (matchesSearch(prompt.title, searchText))
            matching.push_back(prompt);
    }
    return matching;
}

// Works from the bottom up: a folder stays if its own name matches or anything inside it is kept.
// A matching name does not bring its contents along: searching "tax" keeps folder Taxes but drops
// its list Rent, while folder Home stays with only its list Tax Forms.
std::optional<Folder> filteredFolder(const Folder& folder, const QString& searchText)
{
    const bool nameMatches = matchesSearch(folder.name, searchText);
    PromptList prompts = filteredLoosePrompts(folder.prompts, searchText);
    FolderList subfolders;
    for (const Folder& sub : folder.subfolders) {
        if (auto kept = filteredFolder(sub, searchText))
            subfolders.push_back(*kept);
    }
    if (!nameMatches && prompts.empty() && subfolders.empty())
        return std::nullopt;
    // Copies the folder so that its id, name and date survive, then swaps in the filtered
    // contents.
    Folder shown = folder;
    shown.prompts = std::move(prompts);
    shown.subfolders = std::move(subfolders);
    return shown;
}

FolderList filteredFolders(const FolderList& folders, const QString& searchText)
{
    if (searchText.isEmpty())
        return folders;
    FolderList kept;
    for (const Folder& folder : folders) {
        if (auto shown = filteredFolder(folder, searchText))
            kept.push_back(*shown);
    }
    return kept;
}

FolderList visibleSubfolders(const Folder& folder, const DisplayState& state)
{
    // During a search the folder may already be filtered; filtering it again gives the same
    // result, so callers can pass either kind.
    return sortedFolders(filteredFolders(folder.subfolders, state.searchText), state.order);
}

PromptList visiblePrompts(const Folder& folder, const DisplayState& state)
{
    return sortedPrompts(filteredLoosePrompts(folder.prompts, state.searchText), state.order);
}

FolderList visibleTopFolders(const AppData& library, const DisplayState& state)
{
    return sortedFolders(filteredFolders(library.folders, state.searchText), state.order);
}

PromptList visibleLoosePrompts(const AppData& library, const DisplayState& state)
{
    return sortedPrompts(filteredLoosePrompts(library.loosePrompts, state.searchText), state.order);
}

bool isExpanded(const QUuid& folderID, const DisplayState& state)
{
    return state.isSearching() || state.expandedFolders.contains(folderID);
}

namespace {

// Declared ahead because this and appendFolderRows() call each other.
void appendRows(const FolderList& folders, const PromptList& prompts, const DisplayState& state,
                QList<SidebarSelection>& rows);

void appendFolderRows(const FolderList& folders, const DisplayState& state,
                      QList<SidebarSelection>& rows)
{
    for (const Folder& folder : folders) {
        rows.append(SidebarSelection::folder(folder.id));
        // A closed folder contributes only its own row; an open one is followed directly by its
        // contents.
        if (isExpanded(folder.id, state))
            appendRows(visibleSubfolders(folder, state), visiblePrompts(folder, state), state,
                       rows);
    }
}

void appendRows(const FolderList& folders, const PromptList& prompts, const DisplayState& state,
                QList<SidebarSelection>& rows)
{
    auto appendPrompts = [&] {
        for (const Prompt& prompt : prompts)
            rows.append(SidebarSelection::prompt(prompt.id));
    };
    // Applies at every depth. With an open folder F holding list X, and a loose list A, folders
    // first gives F, X, A; otherwise the rows are A, F, X.
    if (state.order.foldersFirst()) {
        appendFolderRows(folders, state, rows);
        appendPrompts();
    } else {
        appendPrompts();
        appendFolderRows(folders, state, rows);
    }
}

} // namespace

QList<SidebarSelection> visibleRowOrder(const AppData& library, const DisplayState& state)
{
    QList<SidebarSelection> rows;
    appendRows(visibleTopFolders(library, state), visibleLoosePrompts(library, state), state, rows);
    return rows;
}

SelectionRun selectionRun(const SidebarSelection& row, const SidebarSelectionSet& multiSelection,
                          const QList<SidebarSelection>& rowOrder)
{
    if (!multiSelection.contains(row))
        return {};
    const qsizetype index = rowOrder.indexOf(row);
    // A selected row can be missing from the order, inside a closed folder or hidden by the
    // search; it then belongs to no run.
    if (index < 0)
        return {};
    // The flags say whether the row starts and ends its run. With rows A, B, C, D and B, C
    // selected, B gives true, false and C gives false, true; a row selected alone gives true,
    // true. The index tests come first so that the neighbours are never read out of range.
    return {index == 0 || !multiSelection.contains(rowOrder[index - 1]),
            index == rowOrder.size() - 1 || !multiSelection.contains(rowOrder[index + 1])};
}

SidebarSelectionSet highlightedSelection(const SidebarSelectionSet& multiSelection,
                                         const OptionalSidebarSelection& selection,
                                         const OptionalSidebarSelection& lastSelection)
{
    // The tree's own set wins, then the window's selection, then its last one, so a row can stay
    // highlighted when nothing is selected.
    if (!multiSelection.isEmpty())
        return multiSelection;
    if (selection)
        return {*selection};
    if (lastSelection)
        return {*lastSelection};
    return {};
}

} // namespace SidebarDisplay
