// Finding, replacing and collecting across the folder tree, and putting a
// snippet back from the Bin. Pure functions of the values handed in.
#include "library/AppData.h"

#include "library/LibraryTree.h"
#include "library/PortDetection.h"

namespace {

bool isValidPort(const std::optional<qint64>& port)
{
    return port && *port >= 1 && *port <= 65535;
}

} // namespace

std::optional<FoundSnippet> AppData::findSnippet(const QUuid& id) const
{
    std::optional<FoundSnippet> found;
    LibraryTree::forEachList(*this, [&](const Prompt& list) {
        for (const Snippet& snippet : list.snippets) {
            if (snippet.id == id) {
                found = FoundSnippet{snippet, list.id, list.title};
                return true;
            }
        }
        return false;
    });
    return found;
}

bool AppData::replaceSnippet(const Snippet& snippet, const QUuid& listID)
{
    // Within the loose lists, and within each folder's own lists, only the
    // first list with the id is looked at.
    auto replaceInFirstList = [&](QList<Prompt>& lists) {
        const auto list = std::find_if(lists.begin(), lists.end(),
                                       [&](const Prompt& p) { return p.id == listID; });
        if (list == lists.end())
            return false;
        const auto existing = std::find_if(list->snippets.begin(), list->snippets.end(),
                                           [&](const Snippet& s) { return s.id == snippet.id; });
        if (existing == list->snippets.end())
            return false;
        *existing = snippet;
        return true;
    };
    return replaceInFirstList(loosePrompts) ||
           LibraryTree::forEachFolder(
               folders, [&](Folder& folder) { return replaceInFirstList(folder.prompts); });
}

namespace {

void collectListPorts(const Prompt& list, const std::optional<QUuid>& excluded, QSet<int>& ports)
{
    for (const Snippet& snippet : list.snippets) {
        if ((excluded && *excluded == snippet.id) ||
            snippet.launchTarget != LaunchTarget::terminal || !snippet.appRun)
            continue;
        if (snippet.usesPortPlaceholder()) {
            if (isValidPort(snippet.appRun->port))
                ports.insert(static_cast<int>(*snippet.appRun->port));
        } else if (const auto detected = PortDetection::detectedPort(snippet.content.toString())) {
            ports.insert(*detected);
        } else if (isValidPort(snippet.appRun->port)) {
            ports.insert(static_cast<int>(*snippet.appRun->port));
        }
    }
}

} // namespace

void AppData::collectAppPorts(const QList<Prompt>& lists, const std::optional<QUuid>& excluded,
                              QSet<int>& ports)
{
    for (const Prompt& list : lists)
        collectListPorts(list, excluded, ports);
}

void AppData::collectAppPortsInFolders(const QList<Folder>& folders,
                                       const std::optional<QUuid>& excluded, QSet<int>& ports)
{
    LibraryTree::forEachListInFolders(
        folders, [&](const Prompt& list) { collectListPorts(list, excluded, ports); });
}

QSet<int> AppData::takenAppPorts(const std::optional<QUuid>& excluded) const
{
    QSet<int> ports;
    collectAppPorts(loosePrompts, excluded, ports);
    collectAppPortsInFolders(folders, excluded, ports);
    return ports;
}

bool restoreTrashedSnippet(const TrashedSnippet& entry, AppData& library, const QDateTime& now)
{
    if (Prompt* origin = LibraryTree::findList(library, entry.originPromptID)) {
        const qsizetype index =
            std::min<qint64>(std::max<qint64>(entry.originIndex, 0), origin->snippets.size());
        origin->snippets.insert(index, entry.snippet);
        return false;
    }
    Prompt list;
    list.id = QUuid::createUuid();
    list.title = entry.originPromptTitle.isEmpty() ? QStringLiteral("Restored Snippets")
                                                   : entry.originPromptTitle;
    list.snippets = {entry.snippet};
    list.createdAt = now;
    library.loosePrompts.append(list);
    return true;
}
