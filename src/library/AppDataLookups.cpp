// Finding, replacing and collecting across the folder tree, and putting a
// snippet back from the Bin. Pure functions of the values handed in.
#include "library/AppData.h"

#include "library/LibraryTree.h"
#include "library/PortDetection.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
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

namespace {

// Where a restored snippet goes in a list of `size` snippets.
qsizetype restoredIndex(const TrashedSnippet& entry, qsizetype size)
{
    return std::min<qint64>(std::max<qint64>(entry.originIndex, 0), size);
}

// The new loose list of a snippet whose list is gone.
Prompt restoredList(const TrashedSnippet& entry, const QDateTime& now)
{
    Prompt list;
    list.id = QUuid::createUuid();
    list.title = entry.originPromptTitle.isEmpty() ? QStringLiteral("Restored Snippets")
                                                   : entry.originPromptTitle;
    list.snippets = {entry.snippet};
    list.createdAt = now;
    return list;
}

// The free places among `size`, a count of them for each range a Fenwick
// tree keeps, so that the k-th free place is found and taken in log(size).
class FreePlaces {
public:
    explicit FreePlaces(qsizetype size) : tree_(size_t(size) + 1, 0)
    {
        for (qsizetype i = 1; i <= size; ++i) {
            tree_[size_t(i)] += 1;
            if (const qsizetype up = i + (i & -i); up <= size)
                tree_[size_t(up)] += tree_[size_t(i)];
        }
    }

    // Takes the k-th free place (from 0) and answers it.
    qsizetype take(qsizetype k)
    {
        qsizetype at = 0;
        for (qsizetype step = std::bit_floor(tree_.size() - 1); step > 0; step /= 2) {
            if (at + step < qsizetype(tree_.size()) && tree_[size_t(at + step)] <= k) {
                at += step;
                k -= tree_[size_t(at)];
            }
        }
        for (qsizetype i = at + 1; i < qsizetype(tree_.size()); i += i & -i)
            tree_[size_t(i)] -= 1;
        return at;
    }

private:
    std::vector<qsizetype> tree_;
};

// `snippets` after inserting each entry's snippet in turn at its index,
// clamped to the size the list has by then. Read backwards, each insertion
// decides the place of its snippet among the places the later ones left
// free: the list is made once, not moved along at every insertion.
QList<Snippet> withInserted(const QList<Snippet>& snippets,
                            const std::vector<const TrashedSnippet*>& entries)
{
    const qsizetype size = snippets.size() + qsizetype(entries.size());
    std::vector<qsizetype> place(static_cast<size_t>(size));
    FreePlaces free(size);
    for (qsizetype k = qsizetype(entries.size()) - 1; k >= 0; --k) {
        const qsizetype sizeBefore = snippets.size() + k;
        place[size_t(sizeBefore)] = free.take(restoredIndex(*entries[size_t(k)], sizeBefore));
    }
    // The snippets already there keep their order in the places left.
    for (qsizetype i = snippets.size() - 1; i >= 0; --i)
        place[size_t(i)] = free.take(i);
    std::vector<const Snippet*> at(static_cast<size_t>(size));
    for (qsizetype i = 0; i < snippets.size(); ++i)
        at[size_t(place[size_t(i)])] = &snippets[i];
    for (size_t k = 0; k < entries.size(); ++k)
        at[size_t(place[size_t(snippets.size()) + k])] = &entries[k]->snippet;
    QList<Snippet> out;
    out.reserve(size);
    for (const Snippet* snippet : at)
        out.append(*snippet);
    return out;
}

} // namespace

bool restoreTrashedSnippet(const TrashedSnippet& entry, AppData& library, const QDateTime& now)
{
    if (Prompt* origin = LibraryTree::findList(library, entry.originPromptID)) {
        origin->snippets.insert(restoredIndex(entry, origin->snippets.size()), entry.snippet);
        return false;
    }
    library.loosePrompts.append(restoredList(entry, now));
    return true;
}

QList<QUuid> restoreTrashedSnippets(const QList<TrashedSnippet>& entries, AppData& library,
                                    const QDateTime& now)
{
    QSet<QUuid> wanted;
    for (const TrashedSnippet& entry : entries)
        wanted.insert(entry.originPromptID);
    // The first list of each id, in library order, as a search for each would find it.
    QHash<QUuid, LibraryTree::ListPlace> origins;
    LibraryTree::findListPlace(library, [&](const Prompt& list, const LibraryTree::ListPlace& at) {
        if (wanted.contains(list.id) && !origins.contains(list.id))
            origins.insert(list.id, at);
        return false;
    });
    // A new list has an id of its own, so no later entry finds it: made
    // lists can wait for the end, and found lists do not move meanwhile.
    QHash<QUuid, std::vector<const TrashedSnippet*>> into;
    QList<QUuid> order;
    QList<Prompt> made;
    for (const TrashedSnippet& entry : entries) {
        if (!origins.contains(entry.originPromptID)) {
            made.append(restoredList(entry, now));
            continue;
        }
        auto& taken = into[entry.originPromptID];
        if (taken.empty())
            order.append(entry.originPromptID);
        taken.push_back(&entry);
    }
    for (const QUuid& id : std::as_const(order)) {
        Prompt& origin = LibraryTree::listAt(library, origins.value(id));
        origin.snippets = withInserted(origin.snippets, into.value(id));
    }
    QList<QUuid> madeIDs;
    for (const Prompt& list : std::as_const(made))
        madeIDs.append(list.id);
    library.loosePrompts.append(made);
    return madeIDs;
}
