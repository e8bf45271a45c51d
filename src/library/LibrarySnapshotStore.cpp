#include "library/LibrarySnapshotStore.h"

#include "library/AppData.h"
#include "library/LibraryStore.h"
#include "library/LibraryTree.h"

#include <QHash>
#include <QThreadPool>

namespace {

// Snippets whose content did not change keep the texts derived for them, so
// that the first search after an edit does not derive every text again. Most
// updates keep the order, so positions are tried before identifiers.
void adoptDerivedTexts(QList<FlatSnippet>& fresh, const QList<FlatSnippet>& earlier)
{
    QHash<QUuid, qsizetype> earlierIndex;
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        FlatSnippet& flat = fresh[i];
        if (i < earlier.size() && earlier[i].id == flat.id) {
            flat.adoptDerivedTexts(earlier[i]);
            continue;
        }
        if (earlierIndex.isEmpty()) {
            earlierIndex.reserve(earlier.size());
            for (qsizetype k = 0; k < earlier.size(); ++k)
                earlierIndex.insert(earlier[k].id, k);
        }
        if (const auto found = earlierIndex.constFind(flat.id); found != earlierIndex.cend())
            flat.adoptDerivedTexts(earlier[*found]);
    }
}

} // namespace

LibrarySnapshotStore::LibrarySnapshotStore(Loader loader, QObject* parent)
    : QObject(parent), loader_(std::move(loader))
{
}

LibrarySnapshotStore& LibrarySnapshotStore::shared()
{
    static LibrarySnapshotStore* store = new LibrarySnapshotStore();
    return *store;
}

void LibrarySnapshotStore::loadIfNeeded() const
{
    std::lock_guard lock(currentMutex_);
    if (current_)
        return;
    // Initial values: nobody is told, since nobody could have read older ones.
    const AppData library = loader_ ? loader_() : AppData::load(QDateTime::currentDateTime());
    current_ =
        std::make_shared<const LibrarySnapshot>(flatten(library), LibraryStructure::build(library));
}

const QList<FlatSnippet>& LibrarySnapshotStore::snippets() const
{
    loadIfNeeded();
    return current_->snippets();
}

const LibraryStructure& LibrarySnapshotStore::structure() const
{
    loadIfNeeded();
    return current_->structure();
}

std::shared_ptr<const LibrarySnapshot> LibrarySnapshotStore::snapshot() const
{
    loadIfNeeded();
    std::lock_guard lock(currentMutex_);
    return current_;
}

void LibrarySnapshotStore::update(const AppData& library)
{
    const std::shared_ptr<const LibrarySnapshot> earlier = [this] {
        std::lock_guard lock(currentMutex_);
        return current_;
    }();
    QList<FlatSnippet> snippets = flatten(library);
    if (earlier)
        adoptDerivedTexts(snippets, earlier->snippets());
    LibraryStructure structure = LibraryStructure::build(library);
    const bool structureChanged = !earlier || !(structure == earlier->structure());
    auto next = std::make_shared<const LibrarySnapshot>(std::move(snippets), std::move(structure),
                                                        earlier.get());
    {
        std::lock_guard lock(currentMutex_);
        current_ = next;
    }
    QThreadPool::globalInstance()->start([next] { next->searchIndex(); });
    emit snippetsChanged();
    if (structureChanged)
        emit this->structureChanged();
}

void LibrarySnapshotStore::follow(LibraryStore& store)
{
    update(store.value());
    connect(&store, &LibraryStore::changed, this, [this, &store] { update(store.value()); });
}

QList<FlatSnippet> LibrarySnapshotStore::flatten(const AppData& library)
{
    QList<FlatSnippet> out;
    LibraryTree::forEachList(library, [&](const Prompt& list) {
        for (const Snippet& snippet : list.snippets)
            out.append(FlatSnippet(snippet, list.id, list.title));
    });
    return out;
}
