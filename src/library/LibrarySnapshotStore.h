// The read-only copy of the library that everything outside the main window
// reads (search, menu bar, agent reads, recent list): every snippet flattened
// in library order, and the folder and list outline. The store itself is used
// on the main thread only; readers on other threads are handed its current
// immutable snapshot.
#pragma once

#include "library/LibrarySnapshot.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

struct AppData;
class LibraryStore;

class LibrarySnapshotStore : public QObject {
    Q_OBJECT
public:
    // Without a `loader`, a store that is read before anything was pushed into
    // it loads the library file itself (AppData::load).
    using Loader = std::function<AppData()>;
    explicit LibrarySnapshotStore(Loader loader = {}, QObject* parent = nullptr);

    // The process-wide store, created on first use.
    static LibrarySnapshotStore& shared();

    const QList<FlatSnippet>& snippets() const;
    const LibraryStructure& structure() const;
    // Both values and their search index, as of now. Any thread may ask.
    std::shared_ptr<const LibrarySnapshot> snapshot() const;

    // Derives both values from `library`. `snippets` is replaced and announced
    // on every call; `structure` only when it differs from the current one.
    // The new snapshot's search index is built on a worker meanwhile, so the
    // first search after a change seldom waits for it.
    void update(const AppData& library);

    // From now on this store mirrors `store`'s library: updated at once and
    // after every change `store` announces. The main window calls it when it
    // is first shown.
    void follow(LibraryStore& store);

    // Loose lists first, then each folder depth-first: its own lists before
    // its subfolders'. Each list's snippets in order; the Bin is left out.
    static QList<FlatSnippet> flatten(const AppData& library);

signals:
    void snippetsChanged();
    void structureChanged();

private:
    void loadIfNeeded() const;

    Loader loader_;
    // Set by an update or by the first read's own load; the lock is for
    // readers on other threads.
    mutable std::mutex currentMutex_;
    mutable std::shared_ptr<const LibrarySnapshot> current_;
};
