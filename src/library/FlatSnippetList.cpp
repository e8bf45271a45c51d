#include "library/FlatSnippetList.h"

#include "library/AppData.h"
#include "library/IdentifierHash.h"
#include "library/LibraryTree.h"

#include <algorithm>
#include <atomic>

namespace {

std::uint64_t newSerial()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// The very same list value: nothing in it was edited since. The block holds
// on to the list, so its snippets can't have been freed and their address
// given to other ones.
bool sameList(const Prompt& a, const Prompt& b)
{
    const bool sameSnippets =
        a.snippets.size() == b.snippets.size() &&
        (a.snippets.isEmpty() || a.snippets.constData() == b.snippets.constData());
    return sameSnippets && a.id == b.id && a.title == b.title;
}

// Snippets whose content did not change keep the texts derived for them, so
// that the first search after an edit does not derive them again. Most edits
// keep the order, so positions are tried before identifiers.
void adoptDerivedTexts(QList<FlatSnippet>& fresh, const QList<FlatSnippet>& earlier)
{
    IdentifierMap<qsizetype> earlierIndex;
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        FlatSnippet& flat = fresh[i];
        if (i < earlier.size() && earlier[i].id == flat.id) {
            flat.adoptDerivedTexts(earlier[i]);
            continue;
        }
        if (earlierIndex.empty()) {
            earlierIndex.reserve(size_t(earlier.size()));
            for (qsizetype k = 0; k < earlier.size(); ++k)
                earlierIndex.insert_or_assign(earlier[k].id, k);
        }
        if (const auto found = earlierIndex.find(flat.id); found != earlierIndex.end())
            flat.adoptDerivedTexts(earlier[found->second]);
    }
}

} // namespace

FlatSnippetList::FlatSnippetList(const AppData& library, const FlatSnippetList* earlier,
                                 const LibraryChange& change)
{
    const bool replaced = change.kind == LibraryChange::Kind::replaced;
    const IdentifierSet named(change.lists.cbegin(), change.lists.cend());
    // The earlier blocks by list, made only when a list is not where it was.
    IdentifierMap<size_t> earlierByList;
    const auto earlierBlock = [&](const Prompt& list) -> const std::shared_ptr<const Block>* {
        if (!earlier)
            return nullptr;
        if (earlierByList.empty()) {
            earlierByList.reserve(earlier->blocks_.size());
            for (size_t b = 0; b < earlier->blocks_.size(); ++b)
                earlierByList.insert_or_assign(earlier->blocks_[b]->list.id, b);
        }
        const auto found = earlierByList.find(list.id);
        return found == earlierByList.end() ? nullptr : &earlier->blocks_[found->second];
    };
    LibraryTree::forEachList(library, [&](const Prompt& list) {
        const size_t position = blocks_.size();
        // A list the change names is made again. One it leaves alone is
        // taken over at its place; found elsewhere by its id (which a damaged
        // file may give two lists), or after a replacement, it must still be
        // the very same value.
        const bool inPlace = earlier && position < earlier->blocks_.size() &&
                             earlier->blocks_[position]->list.id == list.id;
        const std::shared_ptr<const Block>* before =
            inPlace ? &earlier->blocks_[position] : earlierBlock(list);
        const bool unchanged = before && !named.contains(list.id) &&
                               ((inPlace && !replaced) || sameList((*before)->list, list));
        if (unchanged) {
            blocks_.push_back(*before);
            return;
        }
        auto block = std::make_shared<Block>();
        block->serial = newSerial();
        block->list = list;
        block->snippets.reserve(list.snippets.size());
        for (const Snippet& snippet : list.snippets)
            block->snippets.append(FlatSnippet(snippet, list.id, list.title));
        if (before)
            adoptDerivedTexts(block->snippets, (*before)->snippets);
        blocks_.push_back(std::move(block));
    });
    count();
}

FlatSnippetList::FlatSnippetList(QList<FlatSnippet> snippets)
{
    auto block = std::make_shared<Block>();
    block->serial = newSerial();
    block->snippets = std::move(snippets);
    blocks_.push_back(std::move(block));
    count();
}

void FlatSnippetList::count()
{
    starts_.reserve(blocks_.size());
    size_ = 0;
    for (const auto& block : blocks_) {
        starts_.push_back(size_);
        size_ += block->snippets.size();
    }
}

std::pair<qsizetype, qsizetype> FlatSnippetList::positionsOf(const QUuid& listID) const
{
    for (size_t b = 0; b < blocks_.size(); ++b) {
        if (blocks_[b]->list.id == listID && !blocks_[b]->snippets.isEmpty())
            return {starts_[b], starts_[b] + blocks_[b]->snippets.size()};
    }
    return {0, 0};
}

size_t FlatSnippetList::blockAt(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size_);
    // The last block starting at or before `i`; empty blocks before it start
    // at the same place.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), i);
    return size_t(after - starts_.begin()) - 1;
}

const FlatSnippet& FlatSnippetList::operator[](qsizetype i) const
{
    const size_t block = blockAt(i);
    return blocks_[block]->snippets[i - starts_[block]];
}

FlatSnippetList::const_iterator FlatSnippetList::iteratorAt(qsizetype i) const
{
    if (i >= size_)
        return end();
    const_iterator it(this, blockAt(i));
    it.inBlock_ = i - starts_[it.block_];
    it.skipEmptyBlocks();
    return it;
}

FlatSnippetList::const_iterator::const_iterator(const FlatSnippetList* list, size_t block)
    : list_(list), block_(block)
{
    skipEmptyBlocks();
}

void FlatSnippetList::const_iterator::skipEmptyBlocks()
{
    while (block_ < list_->blocks_.size() && inBlock_ >= list_->blocks_[block_]->snippets.size()) {
        ++block_;
        inBlock_ = 0;
    }
}

FlatSnippetList::const_iterator& FlatSnippetList::const_iterator::operator++()
{
    ++inBlock_;
    skipEmptyBlocks();
    return *this;
}

QList<FlatSnippet> FlatSnippetList::toList() const
{
    if (blocks_.size() == 1)
        return blocks_.front()->snippets;
    QList<FlatSnippet> out;
    out.reserve(size_);
    for (const FlatSnippet& flat : *this)
        out.append(flat);
    return out;
}

bool FlatSnippetList::operator==(const FlatSnippetList& other) const
{
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

bool FlatSnippetList::operator==(const QList<FlatSnippet>& other) const
{
    return size_ == other.size() && std::equal(begin(), end(), other.begin());
}

qsizetype FlatSnippetList::sharedBlocks(const FlatSnippetList& other) const
{
    qsizetype shared = 0;
    for (const auto& block : blocks_)
        shared += std::count(other.blocks_.begin(), other.blocks_.end(), block);
    return shared;
}

FlatSnippetList::Origin FlatSnippetList::originOf(qsizetype begin, qsizetype end) const
{
    Origin origin;
    if (begin >= end)
        return origin;
    size_t b = blockAt(begin);
    origin.offset = begin - starts_[b];
    for (; b < blocks_.size() && starts_[b] < end; ++b) {
        if (!blocks_[b]->snippets.isEmpty())
            origin.blocks.push_back(blocks_[b]->serial);
    }
    return origin;
}

bool FlatSnippetList::comesFrom(qsizetype begin, qsizetype end, const Origin& origin) const
{
    if (begin >= end || end > size_ || origin.blocks.empty())
        return false;
    size_t b = blockAt(begin);
    if (begin - starts_[b] != origin.offset)
        return false;
    size_t k = 0;
    for (; b < blocks_.size() && starts_[b] < end; ++b) {
        if (blocks_[b]->snippets.isEmpty())
            continue;
        if (k == origin.blocks.size() || blocks_[b]->serial != origin.blocks[k])
            return false;
        ++k;
    }
    return k == origin.blocks.size();
}
