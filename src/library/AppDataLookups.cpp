// Finding, replacing and collecting across the folder tree, and putting a
// snippet back from the Bin. Pure functions of the values handed in.
#include "library/AppData.h"

#include "library/LibraryTree.h"
#include "library/PortDetection.h"

#include <algorithm>
#include <vector>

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
    // first list with the id is looked at: the array that holds it is
    // passed over once its first such list does not hold the snippet.
    std::optional<std::vector<qsizetype>> passedOver;
    qsizetype index = -1;
    const std::optional<LibraryTree::ListPlace> place = LibraryTree::findListPlace(
        *this, [&](const Prompt& list, const LibraryTree::ListPlace& at) {
            if (list.id != listID || (passedOver && *passedOver == at.folders))
                return false;
            const auto found = std::find_if(list.snippets.cbegin(), list.snippets.cend(),
                                            [&](const Snippet& s) { return s.id == snippet.id; });
            if (found != list.snippets.cend()) {
                index = found - list.snippets.cbegin();
                return true;
            }
            passedOver = at.folders;
            return false;
        });
    if (!place)
        return false;
    LibraryTree::listAt(*this, *place).snippets[index] = snippet;
    return true;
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
