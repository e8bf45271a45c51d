// The Bin's row order and selection runs.
#include "sidebar/BinOrder.h"

#include <algorithm>
#include <numeric>
#include <vector>

// Newest deletion first: the comparison is written with its sides swapped. The sort is stable, so
// snippets deleted at the same moment keep the library's order. The argument is left as it was.
QList<TrashedSnippet> sortTrashedSnippets(const QList<TrashedSnippet>& snippets)
{
    QList<TrashedSnippet> sorted = snippets;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const TrashedSnippet& a, const TrashedSnippet& b) { return b.deletedAt < a.deletedAt; });
    return sorted;
}

namespace BinOrder {

using SidebarDisplay::sortedFolders;
using SidebarDisplay::sortedPrompts;

// Looks only in the outermost trashed list of the entry's own kind, so a folder or list inside a
// trashed folder gives false. Each call walks that list; for many entries topLevelEntrySet() is
// cheaper.
bool isTopLevelTrashItem(const TrashSelection& entry, const AppData& library)
{
    switch (entry.kind) {
    case TrashSelection::Kind::folder:
        return std::any_of(library.trashedFolders.begin(), library.trashedFolders.end(),
                           [&](const Folder& f) { return f.id == entry.id; });
    case TrashSelection::Kind::prompt:
        return std::any_of(library.trashedPrompts.begin(), library.trashedPrompts.end(),
                           [&](const Prompt& p) { return p.id == entry.id; });
    case TrashSelection::Kind::snippet:
        return std::any_of(library.trashedSnippets.begin(), library.trashedSnippets.end(),
                           [&](const TrashedSnippet& t) { return t.snippet.id == entry.id; });
    }
    return false;
}

namespace {

// Decides whether folders stand before or after lists, at the top level and inside each open
// folder alike.
QList<TrashSelection> joinByPosition(const QList<TrashSelection>& folderPart,
                                     const QList<TrashSelection>& listPart, const TreeOrder& order)
{
    return order.foldersFirst() ? folderPart + listPart : listPart + folderPart;
}

QList<TrashSelection> promptEntries(const QList<Prompt>& prompts, const TreeOrder& order)
{
    QList<TrashSelection> entries;
    for (const Prompt& prompt : sortedPrompts(prompts, order))
        entries.append(TrashSelection::prompt(prompt.id));
    return entries;
}

// In the order of sortTrashedSnippets, sorting places rather than the
// entries themselves: a Shift-click asks for this order in a Bin of thousands.
QList<TrashSelection> snippetEntries(const AppData& library)
{
    const QList<TrashedSnippet>& snippets = library.trashedSnippets;
    std::vector<qsizetype> places(size_t(snippets.size()));
    std::iota(places.begin(), places.end(), 0);
    // The same comparison and stability as in sortTrashedSnippets(); the two must change together.
    // Deletion times 3, 9, 9 turn the places 0, 1, 2 into 1, 2, 0.
    std::stable_sort(places.begin(), places.end(), [&](qsizetype a, qsizetype b) {
        return snippets[b].deletedAt < snippets[a].deletedAt;
    });
    QList<TrashSelection> entries;
    entries.reserve(snippets.size());
    for (const qsizetype place : places)
        entries.append(TrashSelection::snippet(snippets[place].snippet.id));
    return entries;
}

} // namespace

// A folder's own row followed by what shows below it, found by calling itself for each subfolder.
// An open folder A holding a closed folder B and a list p gives A, B, p with folders first, else
// A, p, B.
QList<TrashSelection> trashFolderEntries(const Folder& folder, const QSet<QUuid>& expanded,
                                         const TreeOrder& order)
{
    QList<TrashSelection> entries{TrashSelection::folder(folder.id)};
    // A closed folder hides everything below it, even subfolders that are themselves in the
    // expanded set; these show as open again once it is opened.
    if (!expanded.contains(folder.id))
        return entries;
    QList<TrashSelection> subfolderPart;
    for (const Folder& sub : sortedFolders(folder.subfolders, order))
        subfolderPart += trashFolderEntries(sub, expanded, order);
    return entries + joinByPosition(subfolderPart, promptEntries(folder.prompts, order), order);
}

QList<TrashSelection> visibleTrashEntries(const AppData& library, const QSet<QUuid>& expanded,
                                          const TreeOrder& order)
{
    QList<TrashSelection> folderPart;
    for (const Folder& folder : sortedFolders(library.trashedFolders, order))
        folderPart += trashFolderEntries(folder, expanded, order);
    // The tree's order moves only folders and lists; snippets come last in either case.
    return joinByPosition(folderPart, promptEntries(library.trashedPrompts, order), order) +
           snippetEntries(library);
}

QList<TrashSelection> topLevelTrashEntries(const AppData& library, const TreeOrder& order)
{
    // With no folder expanded, each trashed folder gives its own row alone, so just the top level
    // remains.
    return visibleTrashEntries(library, {}, order);
}

// Tells whether a run of selected entries begins and ends at this one. With rows A, B, C, D and B
// and C selected, B gives true and false, C false and true. An entry that is not selected, or not
// at the top level, gets the default value.
SidebarDisplay::SelectionRun trashSelectionRun(const TrashSelection& entry,
                                               const TrashSelectionSet& selection,
                                               const AppData& library, const TreeOrder& order)
{
    if (!selection.contains(entry))
        return {};
    // Neighbours are taken from the top level alone: two selected folders still form one run when
    // the first is open and its children are shown between them.
    const QList<TrashSelection> rows = topLevelTrashEntries(library, order);
    const qsizetype index = rows.indexOf(entry);
    if (index < 0)
        return {};
    // The tests for the first and last row come first, so no index outside the list is read.
    return {index == 0 || !selection.contains(rows[index - 1]),
            index == rows.size() - 1 || !selection.contains(rows[index + 1])};
}

namespace {

// Every top-level entry of the Bin, for questions asked of many entries at
// once: one pass over the Bin, not one per entry.
TrashSelectionSet topLevelEntrySet(const AppData& library)
{
    TrashSelectionSet inBin;
    inBin.reserve(library.trashedFolders.size() + library.trashedPrompts.size() +
                  library.trashedSnippets.size());
    for (const Folder& folder : library.trashedFolders)
        inBin.insert(TrashSelection::folder(folder.id));
    for (const Prompt& prompt : library.trashedPrompts)
        inBin.insert(TrashSelection::prompt(prompt.id));
    for (const TrashedSnippet& entry : library.trashedSnippets)
        inBin.insert(TrashSelection::snippet(entry.snippet.id));
    return inBin;
}

} // namespace

// Keeps the order of the given entries, and any repeats among them, and drops those no longer at
// the Bin's top level.
QList<TrashSelection> topLevelAmong(const QList<TrashSelection>& entries, const AppData& library)
{
    const TrashSelectionSet inBin = topLevelEntrySet(library);
    QList<TrashSelection> topLevel;
    topLevel.reserve(entries.size());
    for (const TrashSelection& entry : entries) {
        if (inBin.contains(entry))
            topLevel.append(entry);
    }
    return topLevel;
}

int topLevelCount(const TrashSelectionSet& selection, const AppData& library)
{
    if (selection.isEmpty())
        return 0;
    // For a single entry, the usual result of a plain click, a search of one list is enough and no
    // set of the whole Bin is built.
    if (selection.size() == 1)
        return isTopLevelTrashItem(*selection.begin(), library) ? 1 : 0;
    // Asked after every click.
    const TrashSelectionSet inBin = topLevelEntrySet(library);
    // Counts only entries still at the top level, so a selection that names something already gone
    // from the Bin does not raise the number.
    return static_cast<int>(
        std::count_if(selection.begin(), selection.end(),
                      [&](const TrashSelection& entry) { return inBin.contains(entry); }));
}

} // namespace BinOrder
