// Finding, replacing and collecting across the folder tree, and putting a
// snippet back from the Bin. Pure functions of the values handed in.
#include "library/AppData.h"

#include "library/PortDetection.h"
#include "platform/Clock.h"

namespace {

std::optional<FoundSnippet> findInLists(const QUuid& id, const QList<Prompt>& lists)
{
    for (const Prompt& list : lists) {
        for (const Snippet& snippet : list.snippets) {
            if (snippet.id == id)
                return FoundSnippet{snippet, list.id, list.title};
        }
    }
    return std::nullopt;
}

// The first list with `listID` decides: true when it holds the snippet.
bool replaceInFirstList(const Snippet& snippet, const QUuid& listID, QList<Prompt>& lists)
{
    for (Prompt& list : lists) {
        if (list.id != listID)
            continue;
        for (Snippet& existing : list.snippets) {
            if (existing.id == snippet.id) {
                existing = snippet;
                return true;
            }
        }
        return false;
    }
    return false;
}

bool insertIntoList(const TrashedSnippet& entry, QList<Prompt>& lists)
{
    for (Prompt& list : lists) {
        if (list.id == entry.originPromptID) {
            const qsizetype index =
                std::min<qint64>(std::max<qint64>(entry.originIndex, 0), list.snippets.size());
            list.snippets.insert(index, entry.snippet);
            return true;
        }
    }
    return false;
}

bool restoreTrashedSnippetInFolders(const TrashedSnippet& entry, QList<Folder>& folders)
{
    for (Folder& folder : folders) {
        if (insertIntoList(entry, folder.prompts) ||
            restoreTrashedSnippetInFolders(entry, folder.subfolders))
            return true;
    }
    return false;
}

bool isValidPort(const std::optional<qint64>& port)
{
    return port && *port >= 1 && *port <= 65535;
}

} // namespace

std::optional<FoundSnippet> AppData::findSnippetInFolder(const QUuid& snippetID,
                                                         const Folder& folder)
{
    if (auto found = findInLists(snippetID, folder.prompts))
        return found;
    for (const Folder& sub : folder.subfolders) {
        if (auto found = findSnippetInFolder(snippetID, sub))
            return found;
    }
    return std::nullopt;
}

std::optional<FoundSnippet> AppData::findSnippet(const QUuid& id) const
{
    if (auto found = findInLists(id, loosePrompts))
        return found;
    for (const Folder& folder : folders) {
        if (auto found = findSnippetInFolder(id, folder))
            return found;
    }
    return std::nullopt;
}

bool AppData::replaceSnippetInFolders(const Snippet& snippet, const QUuid& listID,
                                      QList<Folder>& folders)
{
    for (Folder& folder : folders) {
        if (replaceInFirstList(snippet, listID, folder.prompts) ||
            replaceSnippetInFolders(snippet, listID, folder.subfolders))
            return true;
    }
    return false;
}

bool AppData::replaceSnippet(const Snippet& snippet, const QUuid& listID)
{
    return replaceInFirstList(snippet, listID, loosePrompts) ||
           replaceSnippetInFolders(snippet, listID, folders);
}

void AppData::collectAppPorts(const QList<Prompt>& lists, const std::optional<QUuid>& excluded,
                              QSet<int>& ports)
{
    for (const Prompt& list : lists) {
        for (const Snippet& snippet : list.snippets) {
            if ((excluded && *excluded == snippet.id) ||
                snippet.launchTarget != LaunchTarget::terminal || !snippet.appRun)
                continue;
            if (snippet.usesPortPlaceholder()) {
                if (isValidPort(snippet.appRun->port))
                    ports.insert(static_cast<int>(*snippet.appRun->port));
            } else if (const auto detected = PortDetection::detectedPort(snippet.content)) {
                ports.insert(*detected);
            } else if (isValidPort(snippet.appRun->port)) {
                ports.insert(static_cast<int>(*snippet.appRun->port));
            }
        }
    }
}

void AppData::collectAppPortsInFolders(const QList<Folder>& folders,
                                       const std::optional<QUuid>& excluded, QSet<int>& ports)
{
    for (const Folder& folder : folders) {
        collectAppPorts(folder.prompts, excluded, ports);
        collectAppPortsInFolders(folder.subfolders, excluded, ports);
    }
}

QSet<int> AppData::takenAppPorts(const std::optional<QUuid>& excluded) const
{
    QSet<int> ports;
    collectAppPorts(loosePrompts, excluded, ports);
    collectAppPortsInFolders(folders, excluded, ports);
    return ports;
}

bool restoreTrashedSnippet(const TrashedSnippet& entry, QList<Folder>& folders,
                           QList<Prompt>& loosePrompts)
{
    if (insertIntoList(entry, loosePrompts) || restoreTrashedSnippetInFolders(entry, folders))
        return false;
    Prompt list;
    list.id = QUuid::createUuid();
    list.title = entry.originPromptTitle.isEmpty() ? QStringLiteral("Restored Snippets")
                                                   : entry.originPromptTitle;
    list.snippets = {entry.snippet};
    list.createdAt = Clock::shared().now();
    loosePrompts.append(list);
    return true;
}
