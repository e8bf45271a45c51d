// The read-only copy of the library that everything outside the main window
// reads (search, menu bar, agent reads, recent list): every snippet flattened
// in library order, and the folder and list outline. Main thread only.
#pragma once

#include "library/FlatSnippet.h"
#include "library/LibraryStructure.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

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

    // Derives both values from `library`. `snippets` is replaced and announced
    // on every call; `structure` only when it differs from the current one.
    void update(const AppData& library);

    // From now on this store mirrors `store`'s library: updated at once and
    // after every change `store` announces. The main window calls it when it
    // is first shown.
    void follow(LibraryStore& store);

    // Whether every snippet's search texts are made. After an update they are
    // made a few milliseconds at a time while the event loop is idle, so that
    // the first search after a start or a large change need not make them all.
    bool searchTextsReady() const { return prepared_ >= snippets_.size(); }

    // Loose lists first, then each folder depth-first: its own lists before
    // its subfolders'. Each list's snippets in order; the Bin is left out.
    static QList<FlatSnippet> flatten(const AppData& library);

signals:
    void snippetsChanged();
    void structureChanged();

private:
    void loadIfNeeded() const;
    void prepareSearchTexts();

    Loader loader_;
    // Set once values exist, by an update or by the first read's own load.
    mutable bool hasLibrary_ = false;
    mutable QList<FlatSnippet> snippets_;
    mutable LibraryStructure structure_;
    QTimer preparer_;
    qsizetype prepared_ = 0;
};
