#include "library/LibrarySnapshot.h"

LibrarySnapshot::LibrarySnapshot(FlatSnippetList snippets, LibraryStructure structure,
                                 const LibrarySnapshot* earlier)
    : snippets_(std::move(snippets)), structure_(std::move(structure))
{
    if (earlier) {
        // An earlier snapshot that was never searched passes on what it was lent.
        std::lock_guard lock(earlier->indexMutex_);
        earlierIndex_ = earlier->index_ ? earlier->index_ : earlier->earlierIndex_;
    }
}

std::shared_ptr<const SnippetSearchIndex> LibrarySnapshot::searchIndex() const
{
    std::lock_guard lock(indexMutex_);
    if (!index_) {
        index_ = std::make_shared<const SnippetSearchIndex>(snippets_, earlierIndex_.get());
        earlierIndex_.reset();
    }
    return index_;
}
