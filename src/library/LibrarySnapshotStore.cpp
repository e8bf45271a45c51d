#include "library/LibrarySnapshotStore.h"

#include "library/LibraryStore.h"
#include "library/LibraryTree.h"

#include <QHash>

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
    builder_.setMaxThreadCount(1);
}

LibrarySnapshotStore::~LibrarySnapshotStore()
{
    builder_.waitForDone();
}

std::shared_ptr<const LibrarySnapshot> LibrarySnapshotStore::current() const
{
    std::unique_lock lock(mutex_);
    if (current_)
        return current_;
    if (building_ || ready_) {
        // The first library pushed in is on its way: wait for it rather than
        // read the file as well.
        idle_.wait(lock, [this] { return !building_; });
        return ready_ ? ready_ : current_;
    }
    // Initial values: nobody is told, since nobody could have read older ones.
    const AppData library = loader_();
    current_ =
        std::make_shared<const LibrarySnapshot>(flatten(library), LibraryStructure::build(library));
    return current_;
}

const QList<FlatSnippet>& LibrarySnapshotStore::snippets() const
{
    return current()->snippets();
}

const LibraryStructure& LibrarySnapshotStore::structure() const
{
    return current()->structure();
}

std::shared_ptr<const LibrarySnapshot> LibrarySnapshotStore::snapshot() const
{
    return current();
}

void LibrarySnapshotStore::update(const AppData& library)
{
    std::lock_guard lock(mutex_);
    next_ = library;
    nextUpdate_ = ++requested_;
    if (!building_) {
        building_ = true;
        builder_.start([this] { build(); });
    }
}

void LibrarySnapshotStore::build()
{
    for (;;) {
        AppData library;
        quint64 update = 0;
        std::shared_ptr<const LibrarySnapshot> earlier;
        {
            std::lock_guard lock(mutex_);
            if (!next_) {
                building_ = false;
                idle_.notify_all();
                return;
            }
            library = std::move(*next_);
            next_.reset();
            update = nextUpdate_;
            earlier = ready_ ? ready_ : current_;
        }
        QList<FlatSnippet> snippets = flatten(library);
        if (earlier)
            adoptDerivedTexts(snippets, earlier->snippets());
        auto made = std::make_shared<const LibrarySnapshot>(
            std::move(snippets), LibraryStructure::build(library), earlier.get());
        // Searches never wait for the index of a published snapshot.
        made->searchIndex();
        {
            std::lock_guard lock(mutex_);
            ready_ = std::move(made);
            readyUpdate_ = update;
        }
        QMetaObject::invokeMethod(this, &LibrarySnapshotStore::publish, Qt::QueuedConnection);
    }
}

void LibrarySnapshotStore::publish()
{
    std::shared_ptr<const LibrarySnapshot> made;
    std::shared_ptr<const LibrarySnapshot> before;
    quint64 update = 0;
    {
        std::lock_guard lock(mutex_);
        if (!ready_)
            return;
        made = std::exchange(ready_, nullptr);
        update = readyUpdate_;
        before = std::exchange(current_, made);
        published_ = update;
    }
    const bool structureChanged = !before || !(made->structure() == before->structure());
    // Freeing a snapshot of a large library takes a while: the builder's
    // thread does it, unless a reader still holds the snapshot.
    builder_.start([old = std::move(before)]() mutable { old.reset(); });
    emit snippetsChanged();
    if (structureChanged)
        emit this->structureChanged();

    std::vector<std::function<void()>> due;
    for (auto it = whenPublished_.begin(); it != whenPublished_.end();) {
        if (it->first > update) {
            ++it;
            continue;
        }
        due.push_back(std::move(it->second));
        it = whenPublished_.erase(it);
    }
    for (const auto& published : due)
        published();
}

void LibrarySnapshotStore::waitForUpdates()
{
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !building_; });
    }
    publish();
}

void LibrarySnapshotStore::whenCurrent(std::function<void()> published)
{
    quint64 wanted = 0;
    bool already = false;
    {
        std::lock_guard lock(mutex_);
        wanted = requested_;
        already = published_ >= wanted;
    }
    if (already)
        published();
    else
        whenPublished_.emplace_back(wanted, std::move(published));
}

void LibrarySnapshotStore::follow(LibraryStore& store)
{
    update(store.value());
    connect(&store, &LibraryStore::changed, this, [this, &store] { update(store.value()); });
}

QList<FlatSnippet> LibrarySnapshotStore::flatten(const AppData& library)
{
    // Sized at once: grown an append at a time, the list would hold up to
    // half again its size unused for as long as the snapshot lives.
    qsizetype count = 0;
    LibraryTree::forEachList(library, [&](const Prompt& list) { count += list.snippets.size(); });
    QList<FlatSnippet> out;
    out.reserve(count);
    LibraryTree::forEachList(library, [&](const Prompt& list) {
        for (const Snippet& snippet : list.snippets)
            out.append(FlatSnippet(snippet, list.id, list.title));
    });
    return out;
}
