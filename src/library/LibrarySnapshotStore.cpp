#include "library/LibrarySnapshotStore.h"

#include "library/LibraryStore.h"

#include <utility>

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
    const auto waitForBuild = [&] {
        idle_.wait(lock, [this] { return !building_; });
        return ready_ ? ready_ : current_;
    };
    if (current_)
        return current_;
    if (building_ || ready_) {
        // The first library pushed in is on its way: wait for it rather than
        // read the file as well.
        return waitForBuild();
    }
    // The loader may wait a second for the library file; update() on the
    // main thread must not wait with it, so the lock is let go meanwhile.
    lock.unlock();
    const AppData library = loader_();
    auto made = std::make_shared<const LibrarySnapshot>(FlatSnippetList(library),
                                                        LibraryStructure::build(library));
    lock.lock();
    if (current_)
        return current_;
    if (building_ || ready_)
        return waitForBuild();
    // Initial values: nobody is told, since nobody could have read older ones.
    current_ = std::move(made);
    return current_;
}

const FlatSnippetList& LibrarySnapshotStore::snippets() const
{
    return current()->snippets();
}

std::shared_ptr<const LibrarySnapshot> LibrarySnapshotStore::snapshot() const
{
    return current();
}

std::shared_ptr<const LibrarySnapshot> LibrarySnapshotStore::snapshotUnlessLoading() const
{
    {
        const std::lock_guard lock(mutex_);
        if (current_)
            return current_;
        if (building_ || ready_ || requested_ > 0)
            return nullptr;
    }
    return current();
}

void LibrarySnapshotStore::update(const AppData& library, const LibraryChange& change)
{
    std::lock_guard lock(mutex_);
    next_ = library;
    nextChange_ = LibraryChange::merged(nextChange_, change);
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
        LibraryChange change;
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
            change = std::exchange(nextChange_, LibraryChange::none());
            update = nextUpdate_;
            earlier = ready_ ? ready_ : current_;
            // Initial values read through the loader were made from a
            // library no change was told against.
            if (!updated_)
                change = LibraryChange::replacedWhole();
            updated_ = true;
        }
        // An edit inside snippets leaves the outline, counts included, as it was.
        LibraryStructure structure = earlier && !change.changesOutline()
                                         ? earlier->structure()
                                         : LibraryStructure::build(library);
        auto made = std::make_shared<const LibrarySnapshot>(
            FlatSnippetList(library, earlier ? &earlier->snippets() : nullptr, change),
            std::move(structure), earlier.get(), change);
        // Searches never wait for the index of a published snapshot.
        made->searchIndex();
        {
            std::lock_guard lock(mutex_);
            ready_ = std::move(made);
            readyUpdate_ = update;
            readyChange_ = LibraryChange::merged(readyChange_, change);
        }
        QMetaObject::invokeMethod(this, &LibrarySnapshotStore::publish, Qt::QueuedConnection);
    }
}

void LibrarySnapshotStore::publish()
{
    std::shared_ptr<const LibrarySnapshot> made;
    std::shared_ptr<const LibrarySnapshot> before;
    quint64 update = 0;
    LibraryChange change;
    {
        std::lock_guard lock(mutex_);
        if (!ready_)
            return;
        made = std::exchange(ready_, nullptr);
        change = std::exchange(readyChange_, LibraryChange::none());
        update = readyUpdate_;
        before = std::exchange(current_, made);
        published_ = update;
    }
    const bool structureChanged = !before || !(made->structure() == before->structure());
    // The first snapshot published replaces whatever a reader assumed.
    if (!before)
        change = LibraryChange::replacedWhole();
    // Freeing a snapshot of a large library takes a while: the builder's
    // thread does it, unless a reader still holds the snapshot.
    builder_.start([old = std::move(before)]() mutable { old.reset(); });
    emit snippetsChanged(change);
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
    if (already || waitsEnded_)
        published();
    else
        whenPublished_.emplace_back(wanted, std::move(published));
}

void LibrarySnapshotStore::endWaits()
{
    waitsEnded_ = true;
    for (const auto& waiting : std::exchange(whenPublished_, {}))
        waiting.second();
}

void LibrarySnapshotStore::follow(LibraryStore& store)
{
    if (store.isLoaded()) {
        update(store.value());
    } else {
        // Whoever asks to hear when the snapshot is current hears it once the
        // loaded library is published; a reader that can't wait for that
        // waits for the library through the loader.
        {
            std::lock_guard lock(mutex_);
            ++requested_;
        }
        connect(&store, &LibraryStore::loaded, this, [this, &store] { update(store.value()); });
    }
    connect(&store, &LibraryStore::changed, this,
            [this, &store](const LibraryChange& change) { update(store.value(), change); });
}

QList<FlatSnippet> LibrarySnapshotStore::flatten(const AppData& library)
{
    return FlatSnippetList(library).toList();
}
