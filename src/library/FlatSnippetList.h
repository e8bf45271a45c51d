// The snippets of one snapshot in library order, kept as one shared block per
// list: a snapshot made after an edit shares the block of every list the
// edit's change leaves alone, so an edit costs its own list, and the blocks
// outlive the snapshot only while a later one still uses them.
// Immutable once made; reads by position find the block by a binary search.
#pragma once

#include "library/FlatSnippet.h"
#include "library/LibraryChange.h"
#include "library/Prompt.h"

#include <QList>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

struct AppData;

class FlatSnippetList {
public:
    // The snippets of one list, with the list value they were made from.
    struct Block {
        Prompt list;
        QList<FlatSnippet> snippets;
        // Never the same for two blocks made in one run.
        std::uint64_t serial = 0;
    };

    // Where the snippets of a stretch of positions come from: the blocks
    // that hold them and the place of the first in its block. A later list
    // with the same origin for a stretch holds the very same snippets there,
    // which it can tell without looking at one of them.
    struct Origin {
        std::vector<std::uint64_t> blocks;
        qsizetype offset = 0;
    };

    FlatSnippetList() = default;
    // Loose lists first, then each folder depth-first: its own lists before
    // its subfolders'. Each list's snippets in order; the Bin is left out.
    // `change` says what differs between `library` and the library `earlier`
    // was made from: the blocks of the lists it does not name are shared,
    // those it names are made again. After a replacement, a block is shared
    // only while its list is still the very value it was made from. Snippets
    // of the lists made again keep the texts derived for them in `earlier`.
    explicit FlatSnippetList(const AppData& library, const FlatSnippetList* earlier = nullptr,
                             const LibraryChange& change = LibraryChange::replacedWhole());
    // One block holding `snippets`, for readers that build their own.
    FlatSnippetList(QList<FlatSnippet> snippets);
    FlatSnippetList(std::initializer_list<FlatSnippet> snippets)
        : FlatSnippetList(QList<FlatSnippet>(snippets))
    {
    }

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const FlatSnippet& operator[](qsizetype i) const;
    const FlatSnippet& at(qsizetype i) const { return (*this)[i]; }
    const FlatSnippet& first() const { return (*this)[0]; }
    const FlatSnippet& last() const { return (*this)[size_ - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FlatSnippet;
        using difference_type = std::ptrdiff_t;
        using pointer = const FlatSnippet*;
        using reference = const FlatSnippet&;

        const_iterator() = default;
        reference operator*() const { return (*list_->blocks_[block_]).snippets[inBlock_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const
        {
            return block_ == other.block_ && inBlock_ == other.inBlock_;
        }

    private:
        friend class FlatSnippetList;
        const_iterator(const FlatSnippetList* list, size_t block);
        void skipEmptyBlocks();

        const FlatSnippetList* list_ = nullptr;
        size_t block_ = 0;
        qsizetype inBlock_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, blocks_.size()); }
    // At position `i` (end() at size()).
    const_iterator iteratorAt(qsizetype i) const;

    QList<FlatSnippet> toList() const;
    bool operator==(const FlatSnippetList& other) const;
    bool operator==(const QList<FlatSnippet>& other) const;

    // How many blocks this list shares with `other`.
    qsizetype sharedBlocks(const FlatSnippetList& other) const;
    // The positions of the list's snippets, from the first to past the last;
    // empty for a list that is not here or holds no snippet.
    std::pair<qsizetype, qsizetype> positionsOf(const QUuid& listID) const;

    // The origin of the snippets from `begin` to `end`, and whether those of
    // this list come from `origin`.
    Origin originOf(qsizetype begin, qsizetype end) const;
    bool comesFrom(qsizetype begin, qsizetype end, const Origin& origin) const;

private:
    void count();
    // The block that holds position `i`.
    size_t blockAt(qsizetype i) const;

    std::vector<std::shared_ptr<const Block>> blocks_;
    // Where each block starts, by position.
    std::vector<qsizetype> starts_;
    qsizetype size_ = 0;
};
