/*
 * Carries search work from one snapshot to the next: construction only picks which older index to
 * borrow, and the first searchIndex() call builds from it.
 */
#include "library/LibrarySnapshot.h"

LibrarySnapshot::LibrarySnapshot(FlatSnippetList snippets, LibraryStructure structure,
                                 const LibrarySnapshot* earlier, const LibraryChange& change)
    : snippets_(std::move(snippets)), structure_(std::move(structure))
{
    if (!earlier)
        return;
    // Another thread may be in earlier's searchIndex(), changing the pointers read here.
    std::lock_guard lock(earlier->indexMutex_);
    if (earlier->index_) {
        earlierIndex_ = earlier->index_;
        sinceEarlierIndex_ = change;
    } else if (earlier->earlierIndex_) {
        // An earlier snapshot that was never searched passes on what it was
        // lent, and what changed since.
        earlierIndex_ = earlier->earlierIndex_;
        // If A was indexed and B never was, C borrows A's index and needs both steps, A to B and B
        // to C.
        sinceEarlierIndex_ = LibraryChange::merged(earlier->sinceEarlierIndex_, change);
    }
}

std::shared_ptr<const SnippetSearchIndex> LibrarySnapshot::searchIndex() const
{
    std::lock_guard lock(indexMutex_);
    if (!index_) {
        index_ = std::make_shared<const SnippetSearchIndex>(snippets_, earlierIndex_.get(), nullptr,
                                                            sinceEarlierIndex_);
        // Later snapshots now borrow index_ instead.
        earlierIndex_.reset();
    }
    return index_;
}
