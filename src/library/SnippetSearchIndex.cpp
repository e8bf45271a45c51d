#include "library/SnippetSearchIndex.h"

#include "library/BitapMatcher.h"
#include "text/TextUtil.h"

SnippetSearchIndex::TextFilter SnippetSearchIndex::TextFilter::of(QStringView text)
{
    TextFilter filter;
    char16_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        filter.units |= std::uint64_t(1) << (unit % 64);
        if (i > 0) {
            const std::uint32_t bit =
                ((std::uint32_t(previous) * 2654435761u) ^ (std::uint32_t(unit) * 40503u)) >>
                23; // 0..511
            filter.pairs[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
        previous = unit;
    }
    return filter;
}

bool SnippetSearchIndex::TextFilter::mayContain(const TextFilter& needle) const
{
    if (needle.units & ~units)
        return false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (needle.pairs[i] & ~pairs[i])
            return false;
    }
    return true;
}

SnippetSearchIndex::SnippetSearchIndex(const QList<FlatSnippet>& snippets,
                                       const SnippetSearchIndex* earlier)
{
    entries_.reserve(size_t(snippets.size()));
    // Most snapshots keep the order of the one before, so positions are tried
    // before the look-up by content.
    QHash<const QChar*, qsizetype> earlierBySource;
    if (earlier) {
        earlierBySource.reserve(earlier->size());
        for (qsizetype k = 0; k < earlier->size(); ++k)
            earlierBySource.insert(earlier->entries_[size_t(k)].source.constData(), k);
    }
    const QString* lastTitle = nullptr;
    QUuid lastList;
    for (const FlatSnippet& flat : snippets) {
        if (!lastTitle || flat.promptID != lastList || flat.promptTitle != *lastTitle) {
            titles_.push_back(appendFolded(flat.promptTitle));
            lastTitle = &flat.promptTitle;
            lastList = flat.promptID;
        }
        addEntry(flat, earlier, earlierBySource);
    }
    units_.shrink_to_fit();
}

void SnippetSearchIndex::addEntry(const FlatSnippet& flat, const SnippetSearchIndex* earlier,
                                  const QHash<const QChar*, qsizetype>& earlierBySource)
{
    const QString& content = flat.snippet.content;
    auto sameSource = [&](const Entry& e) {
        return e.source.constData() == content.constData() && e.source.size() == content.size();
    };
    Entry entry;
    entry.source = content;
    entry.title = std::uint32_t(titles_.size() - 1);
    entry.description = appendFolded(text::trimmedView(flat.snippet.description));

    const Entry* reused = nullptr;
    if (earlier) {
        const size_t position = entries_.size();
        if (position < earlier->entries_.size() && sameSource(earlier->entries_[position])) {
            reused = &earlier->entries_[position];
        } else if (const auto found = earlierBySource.constFind(content.constData());
                   found != earlierBySource.cend() &&
                   sameSource(earlier->entries_[size_t(*found)])) {
            reused = &earlier->entries_[size_t(*found)];
        }
    }
    if (reused) {
        entry.display = appendUnits(earlier->view(reused->display));
        entry.display.groups = reused->display.groups;
        entry.cardText = appendUnits(earlier->view(reused->cardText));
        entry.cardFilter = reused->cardFilter;
    } else {
        const FlatSnippet::SearchTexts texts = FlatSnippet::searchTexts(content);
        entry.display = appendFolded(texts.display);
        const QString folded = texts.cardText.toCaseFolded();
        entry.cardText = appendUnits(folded);
        entry.cardFilter = TextFilter::of(folded);
    }
    entries_.push_back(std::move(entry));
}

SnippetSearchIndex::Span SnippetSearchIndex::appendFolded(QStringView text)
{
    Span span;
    span.start = std::uint32_t(units_.size());
    BitapMatcher::appendFolded(text, false, units_);
    span.length = std::uint32_t(units_.size() - span.start);
    span.groups = BitapMatcher::unitGroups(view(span));
    return span;
}

SnippetSearchIndex::Span SnippetSearchIndex::appendUnits(QStringView units)
{
    Span span;
    span.start = std::uint32_t(units_.size());
    span.length = std::uint32_t(units.size());
    units_.insert(units_.end(), units.utf16(), units.utf16() + units.size());
    return span;
}
