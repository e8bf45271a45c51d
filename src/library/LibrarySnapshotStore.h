// The read-only copy of the library that everything outside the main window
// reads (search, menu bar, agent reads, recent list): every snippet flattened
// in library order, and the folder and list outline. A new snapshot is made
// on a worker, so a change of the library costs the main thread nothing that
// grows with the library; readers keep the current snapshot until the new
// one, search index included, is published on the main thread. The store
// itself is used on the main thread only; readers on other threads are
// handed its current immutable snapshot.
#pragma once

#include "library/AppData.h"
#include "library/LibraryChange.h"
#include "library/LibrarySnapshot.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class LibraryStore;

class LibrarySnapshotStore : public QObject {
    Q_OBJECT
public:
    // A store that is read before anything was pushed into it takes the
    // library `loader` gives.
    using Loader = std::function<AppData()>;
    explicit LibrarySnapshotStore(Loader loader, QObject* parent = nullptr);
    ~LibrarySnapshotStore() override;

    const FlatSnippetList& snippets() const;
    // Both values and their search index, as of now. Any thread may ask.
    std::shared_ptr<const LibrarySnapshot> snapshot() const;
    // The same, unless the first library is still on its way (being loaded,
    // or made into a snapshot): then nothing, at once; snippetsChanged()
    // comes once it is published.
    std::shared_ptr<const LibrarySnapshot> snapshotUnlessLoading() const;

    // Derives both values from `library` on a worker and returns at once;
    // `change` says what differs from the library of the update before, and
    // decides which lists and parts of the index are made again.
    // When they are ready they are published on this store's thread:
    // `snippets` is replaced and announced, `structure` only when it may
    // differ from the current one. Updates that come while one is being made
    // are folded into one, of the newest library and all their changes.
    void update(const AppData& library,
                const LibraryChange& change = LibraryChange::replacedWhole());
    // Blocks until everything passed to update() so far is published.
    void waitForUpdates();
    // Calls `published` on this store's thread once everything passed to
    // update() so far is published: at once when it already is.
    void whenCurrent(std::function<void()> published);
    // From now on whenCurrent() calls back at once, and those that wait are
    // called now: at the program's end nobody reads the snapshots any more,
    // and what waits for one of a large library may be cut off by the end.
    void endWaits();

    // From now on this store mirrors `store`'s library: updated at once (or
    // once `store` has loaded it) and after every change `store` announces.
    void follow(LibraryStore& store);

    // Loose lists first, then each folder depth-first: its own lists before
    // its subfolders'. Each list's snippets in order; the Bin is left out.
    static QList<FlatSnippet> flatten(const AppData& library);

signals:
    // `change` says what differs from the snapshot published before: every
    // change folded into this one, so that a reader can pass over what it
    // does not show.
    void snippetsChanged(const LibraryChange& change);
    void structureChanged();

private:
    std::shared_ptr<const LibrarySnapshot> current() const;
    void build();
    void publish();

    Loader loader_;
    // Guards everything below; builds and loads run without it.
    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    mutable std::shared_ptr<const LibrarySnapshot> current_;
    // The newest library no build has taken yet, what changed since the
    // library of the last build, and the number of its update.
    std::optional<AppData> next_;
    LibraryChange nextChange_ = LibraryChange::none();
    quint64 nextUpdate_ = 0;
    // Whether a build has taken an update yet.
    bool updated_ = false;
    bool building_ = false;
    // Made and waiting to be published, with the number of its update.
    std::shared_ptr<const LibrarySnapshot> ready_;
    quint64 readyUpdate_ = 0;
    // What differs between the published snapshot and `ready_`: a snapshot
    // made over one not yet published carries that one's change too.
    LibraryChange readyChange_ = LibraryChange::none();
    quint64 requested_ = 0;
    quint64 published_ = 0;
    std::vector<std::pair<quint64, std::function<void()>>> whenPublished_;
    bool waitsEnded_ = false;
    // One build at a time, each starting from the snapshot made before it.
    QThreadPool builder_;
};
