// One state of the library as its readers see it: every snippet flattened in
// library order, the folder and list outline, and the search index over the
// snippets. Immutable once made, so a reader on any thread may hold it while
// the library moves on.
#pragma once

#include "library/FlatSnippetList.h"
#include "library/LibraryChange.h"
#include "library/LibraryStructure.h"
#include "library/SnippetSearchIndex.h"

#include <QList>

#include <memory>
#include <mutex>

class LibrarySnapshot {
public:
    LibrarySnapshot() = default;
    // The search index of `earlier`, when it has one, lends this snapshot's
    // index the texts of unchanged snippets; `change` says what differs
    // from the library `earlier` was made from.
    explicit LibrarySnapshot(FlatSnippetList snippets, LibraryStructure structure = {},
                             const LibrarySnapshot* earlier = nullptr,
                             const LibraryChange& change = LibraryChange::replacedWhole());

    const FlatSnippetList& snippets() const { return snippets_; }
    const LibraryStructure& structure() const { return structure_; }

    // Built by the first reader that needs it; readers that come meanwhile
    // wait for that one build.
    std::shared_ptr<const SnippetSearchIndex> searchIndex() const;

private:
    FlatSnippetList snippets_;
    LibraryStructure structure_;
    mutable std::mutex indexMutex_;
    mutable std::shared_ptr<const SnippetSearchIndex> index_;
    // Dropped once index_ is built from it; with what changed since the
    // library it was made from.
    mutable std::shared_ptr<const SnippetSearchIndex> earlierIndex_;
    LibraryChange sinceEarlierIndex_ = LibraryChange::replacedWhole();
};
