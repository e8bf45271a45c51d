#include "library/SnippetSearchIndex.h"

#include "library/BitapMatcher.h"
#include "library/UnitSearch.h"
#include "text/TextUtil.h"

#include <algorithm>
#include <bit>

namespace {

std::uint32_t pairHash(char16_t a, char16_t b)
{
    return (std::uint32_t(a) * 2654435761u) ^ (std::uint32_t(b) * 40503u);
}

std::uint32_t tripleHash(char16_t a, char16_t b, char16_t c)
{
    return (pairHash(a, b) ^ (std::uint32_t(c) * 2246822519u)) * 3266489917u;
}

bool fitsLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
}

template <class View> std::uint64_t unitsOf(View text)
{
    std::uint64_t units = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        units |= std::uint64_t(1) << (text[i].unicode() % 64);
    return units;
}

// Calls `run` with the hash of every pair and every triple of neighbouring units.
template <class View, class F> void forEachRun(View text, F&& run)
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        run(pairHash(text[i - 1].unicode(), text[i].unicode()));
        if (i >= 2)
            run(tripleHash(text[i - 2].unicode(), text[i - 1].unicode(), text[i].unicode()));
    }
}

// Gives back room that was reserved and not used, unless little is left
// over: a copy of the buffer costs more than that room.
template <class T> void shrink(std::vector<T>& buffer)
{
    if (buffer.capacity() - buffer.size() > buffer.size() / 8)
        buffer.shrink_to_fit();
}

} // namespace

SnippetSearchIndex::Needle SnippetSearchIndex::Needle::of(const QString& text)
{
    Needle needle;
    needle.text = text;
    if (fitsLatin1(text))
        needle.latin1 = text.toLatin1();
    needle.units = unitsOf(QStringView(text));
    if (text.size() == 2)
        needle.runs.push_back(pairHash(text[0].unicode(), text[1].unicode()));
    for (qsizetype i = 2; i < text.size(); ++i)
        needle.runs.push_back(
            tripleHash(text[i - 2].unicode(), text[i - 1].unicode(), text[i].unicode()));
    return needle;
}

bool SnippetSearchIndex::mayContain(qsizetype i, const Needle& needle) const
{
    const Entry& entry = entries_[size_t(i)];
    if (needle.units & ~entry.units)
        return false;
    const std::uint64_t* words = runs_.data() + entry.runsStart;
    const std::uint32_t mask = entry.runWords * 64 - 1;
    for (const std::uint32_t run : needle.runs) {
        const std::uint32_t bit = run & mask;
        if (!(words[bit / 64] & (std::uint64_t(1) << (bit % 64))))
            return false;
    }
    return true;
}

bool SnippetSearchIndex::cardTextContains(qsizetype i, const Needle& needle) const
{
    const Entry& entry = entries_[size_t(i)];
    if (!entry.cardIsLatin1)
        return UnitSearch::contains(cardView(entry.cardText), needle.text);
    // A needle with a unit beyond Latin-1 can't be in a text without one.
    return needle.latin1 &&
           UnitSearch::contains(cardLatin1View(entry.cardText), QLatin1StringView(*needle.latin1));
}

SnippetSearchIndex::SnippetSearchIndex(const QList<FlatSnippet>& snippets,
                                       const SnippetSearchIndex* earlier)
{
    entries_.reserve(size_t(snippets.size()));
    // Room for all of it at once: growing the buffers step by step would
    // copy the whole library's text over and over. An edit changes little,
    // and whatever room is left over stays with the index until the next
    // one, so the earlier index's sizes get a small margin.
    if (earlier) {
        const auto roomAfter = [](size_t size) { return size + size / 64 + 64; };
        units_.reserve(roomAfter(earlier->units_.size()));
        cardLatin1_.reserve(roomAfter(earlier->cardLatin1_.size()));
        cardUnits_.reserve(roomAfter(earlier->cardUnits_.size()));
        runs_.reserve(roomAfter(earlier->runs_.size()));
    } else {
        size_t shortUnits = 0;
        size_t cardUnits = 0;
        for (const FlatSnippet& flat : snippets) {
            shortUnits += size_t(flat.snippet.description.size() + flat.promptTitle.size()) +
                          2 * FlatSnippet::SearchTexts::displayLength;
            cardUnits += size_t(flat.snippet.content.size());
        }
        // Most card texts fit in Latin-1; the others' buffer grows as it goes.
        units_.reserve(shortUnits);
        cardLatin1_.reserve(cardUnits);
    }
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
    shrink(units_);
    shrink(cardLatin1_);
    shrink(cardUnits_);
    shrink(runs_);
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
        entry.display = appendUnits(earlier->view(reused->display), units_);
        entry.display.groups = reused->display.groups;
        entry.cardIsLatin1 = reused->cardIsLatin1;
        entry.cardText = reused->cardIsLatin1
                             ? appendLatin1(earlier->cardLatin1View(reused->cardText))
                             : appendUnits(earlier->cardView(reused->cardText), cardUnits_);
    } else {
        const FlatSnippet::SearchTexts texts = FlatSnippet::searchTexts(content);
        entry.display = appendFolded(texts.display);
        setCardText(entry, texts.cardText.toCaseFolded());
    }
    if (reused && view(entry.description) == earlier->view(reused->description)) {
        entry.units = reused->units;
        entry.runWords = reused->runWords;
        entry.runsStart = std::uint32_t(runs_.size());
        const std::uint64_t* words = earlier->runs_.data() + reused->runsStart;
        runs_.insert(runs_.end(), words, words + reused->runWords);
    } else {
        addRuns(entry);
    }
    entries_.push_back(std::move(entry));
}

void SnippetSearchIndex::addRuns(Entry& entry)
{
    const std::uint32_t length =
        entry.description.length + entry.display.length + entry.cardText.length;
    entry.runWords = std::bit_ceil(std::max<std::uint32_t>(1, length * 2 / 64));
    entry.runsStart = std::uint32_t(runs_.size());
    runs_.resize(runs_.size() + entry.runWords);
    std::uint64_t* words = runs_.data() + entry.runsStart;
    const std::uint32_t mask = entry.runWords * 64 - 1;
    const auto add = [&](auto text) {
        entry.units |= unitsOf(text);
        forEachRun(text, [&](std::uint32_t run) {
            const std::uint32_t bit = run & mask;
            words[bit / 64] |= std::uint64_t(1) << (bit % 64);
        });
    };
    add(view(entry.description));
    add(view(entry.display));
    if (entry.cardIsLatin1)
        add(cardLatin1View(entry.cardText));
    else
        add(cardView(entry.cardText));
}

void SnippetSearchIndex::setCardText(Entry& entry, QStringView folded)
{
    entry.cardIsLatin1 = fitsLatin1(folded);
    if (!entry.cardIsLatin1) {
        entry.cardText = appendUnits(folded, cardUnits_);
        return;
    }
    entry.cardText.start = std::uint32_t(cardLatin1_.size());
    entry.cardText.length = std::uint32_t(folded.size());
    for (const QChar c : folded)
        cardLatin1_.push_back(char(c.unicode()));
}

SnippetSearchIndex::Span SnippetSearchIndex::appendLatin1(QLatin1StringView units)
{
    Span span;
    span.start = std::uint32_t(cardLatin1_.size());
    span.length = std::uint32_t(units.size());
    cardLatin1_.insert(cardLatin1_.end(), units.data(), units.data() + units.size());
    return span;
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

SnippetSearchIndex::Span SnippetSearchIndex::appendUnits(QStringView units,
                                                         std::vector<char16_t>& buffer)
{
    Span span;
    span.start = std::uint32_t(buffer.size());
    span.length = std::uint32_t(units.size());
    buffer.insert(buffer.end(), units.utf16(), units.utf16() + units.size());
    return span;
}
