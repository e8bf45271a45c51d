#include "library/SnippetSearchIndex.h"

#include "library/BitapMatcher.h"
#include "library/UnitSearch.h"
#include "text/TextUtil.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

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

// The very same text: the buffers are shared, so nothing was edited.
bool sameText(const QString& a, const QString& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

bool sameText(const CompactText& a, const CompactText& b)
{
    return a.isSharedWith(b);
}

// Which of a part's snippets hold what: for each unit group (code % 64) and
// then for each bucket of runs, a row of one bit per snippet, set when its
// texts hold units of the group or runs of the bucket. Read a row at a
// time, they tell for all of the part's snippets at once which can contain
// a needle.
class Rows {
public:
    using Set = SnippetSearchIndex::Set;
    static constexpr size_t wordsPerSet = SnippetSearchIndex::wordsPerSet;

    Rows() = default;
    // Two buckets for every unit of the part's average snippet, as a power of
    // two, and no more than `mostBuckets`: a snippet of tens of thousands of
    // units fills nearly every bucket whatever their number, and a part
    // sized after one of megabytes would hold gigabytes of bits.
    static constexpr size_t mostBuckets = size_t(1) << 16;
    Rows(size_t units, qsizetype snippets)
        : buckets_(std::min(mostBuckets,
                            std::bit_ceil(std::max<size_t>(
                                64, 2 * units / size_t(std::max<qsizetype>(snippets, 1)))))),
          bits_(size_t(unitRows + buckets_) * wordsPerSet, 0)
    {
    }

    bool sameShape(const Rows& other) const { return buckets_ == other.buckets_; }

    template <class View> void add(qsizetype k, View text)
    {
        const size_t word = size_t(k) / 64;
        const std::uint64_t bit = std::uint64_t(1) << (k % 64);
        for (std::uint64_t units = unitsOf(text); units; units &= units - 1)
            row(std::uint32_t(std::countr_zero(units)))[word] |= bit;
        forEachRun(text, [&](std::uint32_t run) { row(runRow(run))[word] |= bit; });
    }

    // Adds the bits of `from`'s snippet `fromK` to the k-th snippet's; the
    // rows are of the same shape.
    void copy(qsizetype k, const Rows& from, qsizetype fromK)
    {
        const size_t word = size_t(k) / 64;
        const size_t fromWord = size_t(fromK) / 64;
        for (std::uint32_t r = 0; r < unitRows + buckets_; ++r)
            row(r)[word] |= ((from.row(r)[fromWord] >> (fromK % 64)) & 1) << (k % 64);
    }

    void clear(qsizetype k)
    {
        const std::uint64_t kept = ~(std::uint64_t(1) << (k % 64));
        for (std::uint32_t r = 0; r < unitRows + buckets_; ++r)
            row(r)[size_t(k) / 64] &= kept;
    }

    // The snippets whose texts hold every unit group and every run of `needle`.
    Set mayContain(const SnippetSearchIndex::Needle& needle) const
    {
        Set set;
        set.words.fill(~std::uint64_t(0));
        auto keep = [&](std::uint32_t r) {
            const std::uint64_t* bits = row(r);
            for (size_t w = 0; w < wordsPerSet; ++w)
                set.words[w] &= bits[w];
        };
        for (std::uint64_t groups = needle.units; groups; groups &= groups - 1)
            keep(std::uint32_t(std::countr_zero(groups)));
        for (const std::uint32_t run : needle.runs)
            keep(runRow(run));
        return set;
    }

    // The snippets whose texts hold at least `length - maxErrors` of the
    // sketch's units, counted with their number in the pattern, and at least
    // `places - 3 * maxErrors` of its runs of three (a run is counted at each
    // place of the pattern it stands at), all snippets at once with counters
    // kept a bit of each in a word.
    Set mayMatch(const SnippetSearchIndex::Sketch& sketch, int maxErrors) const
    {
        if (sketch.length >= (1 << Counters::bits)) {
            Set all;
            all.words.fill(~std::uint64_t(0));
            return all;
        }
        Counters units;
        for (const auto& [group, count] : sketch.groups)
            units.add(row(group), count);
        Set set = units.atLeast(sketch.length - maxErrors);
        const int runs = int(sketch.triples.size()) - 3 * maxErrors;
        if (runs > 0) {
            Counters held;
            for (const std::uint32_t triple : sketch.triples)
                held.add(row(runRow(triple)), 1);
            const Set enough = held.atLeast(runs);
            for (size_t w = 0; w < wordsPerSet; ++w)
                set.words[w] &= enough.words[w];
        }
        return set;
    }

private:
    static constexpr std::uint32_t unitRows = 64;

    // A count per snippet, each of its bits in a word of its own, up to 63:
    // a row of bits is added to all of a part's counts in a few word
    // operations, the words of a row side by side in one vector.
    struct Counters {
        static constexpr int bits = 6;
        using Words =
            std::uint64_t __attribute__((vector_size(sizeof(std::uint64_t) * wordsPerSet)));
        std::array<Words, bits> planes{};

        // Adds `weight` to the count of every snippet whose bit `row` sets.
        void add(const std::uint64_t* row, int weight)
        {
            Words bitsOfRow;
            std::memcpy(&bitsOfRow, row, sizeof(bitsOfRow));
            // No count can carry past the bits of all the weights added.
            total_ += weight;
            const int used = std::min(bits, int(std::bit_width(unsigned(total_))));
            for (int from = 0; from < used; ++from) {
                if (!((weight >> from) & 1))
                    continue;
                Words carry = bitsOfRow;
                for (int p = from; p < used; ++p) {
                    const Words next = planes[size_t(p)] & carry;
                    planes[size_t(p)] ^= carry;
                    carry = next;
                }
            }
        }

        // The snippets counted at least `n`.
        Set atLeast(int n) const
        {
            Set set;
            if (n <= 0) {
                set.words.fill(~std::uint64_t(0));
                return set;
            }
            if (n >= (1 << bits))
                return set;
            Words above{};
            Words equal = ~Words{};
            for (int p = bits - 1; p >= 0; --p) {
                const Words plane = planes[size_t(p)];
                if ((n >> p) & 1) {
                    equal &= plane;
                } else {
                    above |= equal & plane;
                    equal &= ~plane;
                }
            }
            const Words result = above | equal;
            std::memcpy(set.words.data(), &result, sizeof(result));
            return set;
        }

    private:
        int total_ = 0;
    };

    std::uint64_t* row(std::uint32_t r) { return bits_.data() + size_t(r) * wordsPerSet; }
    const std::uint64_t* row(std::uint32_t r) const
    {
        return bits_.data() + size_t(r) * wordsPerSet;
    }
    std::uint32_t runRow(std::uint32_t run) const { return unitRows + (run & (buckets_ - 1)); }

    std::uint32_t buckets_ = 64;
    std::vector<std::uint64_t> bits_;
};

} // namespace

// The texts of `partSize` neighbouring snippets (fewer in the last part).
class SnippetSearchIndex::Part {
public:
    // One folded text: where it lies in its buffer and the unit groups
    // (code % 64) the matcher uses to turn texts away early.
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        std::uint64_t groups = 0;
    };

    // Where a snippet's folded card text is: in cardLatin1_, in cardUnits_,
    // or, most often, nowhere of the index's own: the card text is the
    // content itself, held in Latin-1 without a µ, and is folded as it is
    // read, saving a copy of most of the library's text.
    enum class Card : std::uint8_t { latin1, wide, content };

    struct Entry {
        // The texts they were made from (sharing their buffers), which tell
        // whether the snippet is still the one they describe.
        CompactText source;
        QString descriptionSource;
        Span cardText;
        std::uint32_t title = 0;
        Card card = Card::latin1;
    };

    // A run of snippets of one list.
    struct Title {
        QUuid list;
        QString source;
        Span folded;
    };

    Part(const FlatSnippetList& snippets, qsizetype begin, qsizetype end, qsizetype number,
         Lender* lender);

    // Whether the snippets from `begin` to `end` are those this part was made from.
    bool describes(const FlatSnippetList& snippets, qsizetype begin, qsizetype end) const;

    QStringView view(const Span& span) const { return view(units_, span); }
    // The k-th snippet's description or display text.
    const Span& span(Texts which, qsizetype k) const
    {
        return (which == Texts::description ? descriptions_ : displays_)[size_t(k)];
    }
    QStringView text(Texts which, qsizetype k) const
    {
        return view(which == Texts::description ? descriptionUnits_ : displayUnits_,
                    span(which, k));
    }
    QStringView description(qsizetype k) const { return text(Texts::description, k); }
    QStringView display(qsizetype k) const { return text(Texts::display, k); }
    QStringView cardView(const Span& span) const
    {
        return QStringView(cardUnits_.data() + span.start, qsizetype(span.length));
    }
    QLatin1StringView cardLatin1View(const Span& span) const
    {
        return QLatin1StringView(cardLatin1_.data() + span.start, qsizetype(span.length));
    }

    const Entry& entry(qsizetype k) const { return entries_[size_t(k)]; }
    qsizetype size() const { return qsizetype(entries_.size()); }
    // Unique over the parts of an index.
    qsizetype titleNumber(qsizetype k) const { return firstTitle_ + entry(k).title; }
    const Title& title(qsizetype k) const { return titles_[entry(k).title]; }
    // The rows of all three texts of a snippet, of its description and of its
    // display text.
    const Rows& rows(Texts texts) const { return rows_[size_t(texts)]; }

private:
    static QStringView view(const std::vector<char16_t>& buffer, const Span& span)
    {
        return QStringView(buffer.data() + span.start, qsizetype(span.length));
    }
    static Span appendFolded(QStringView text, std::vector<char16_t>& buffer);
    static Span appendUnits(QStringView units, std::vector<char16_t>& buffer);
    // Keeps the card text of the entry's content: the content itself when
    // it is one, else a copy of it folded, narrow when that fits.
    void setCardText(Entry& entry, const QString& cardText);
    Span appendLatin1(QLatin1StringView units);
    static constexpr Texts allTexts[] = {Texts::all, Texts::description, Texts::display};
    Rows& rowsOf(Texts texts) { return rows_[size_t(texts)]; }
    // Sets the k-th entry's bits in the rows of `texts`, its description and
    // display text being in place.
    void addRuns(Texts texts, const Entry& entry, qsizetype k);
    // `previous`: the earlier part at this place, whose rows of each kind
    // this one started from where `startedFrom` says so.
    void addEntry(const FlatSnippet& flat, qsizetype position, Lender* lender, const Part* previous,
                  const std::array<bool, 3>& startedFrom);

    qsizetype firstTitle_ = 0;
    // The blocks of the snapshot this part was made from.
    FlatSnippetList::Origin origin_;
    // The short texts, which every search reads, apart from the card texts,
    // which few do; the descriptions and the display texts each in a row of
    // their own, as a search scans them one after the other.
    std::vector<char16_t> units_; // the titles
    std::vector<char16_t> descriptionUnits_;
    std::vector<char16_t> displayUnits_;
    std::vector<Span> descriptions_;
    std::vector<Span> displays_;
    std::vector<char> cardLatin1_;
    std::vector<char16_t> cardUnits_;
    std::vector<Entry> entries_;
    std::vector<Title> titles_;
    std::array<Rows, 3> rows_;
};

// Finds, for a snippet of a new index, the entry of the earlier index made
// from the same content: at the same position, as after most edits, or a few
// places away, as after an insertion or a removal; else by its text's buffer,
// looked up in a table made only once enough snippets were not found nearby
// (an edited snippet is found nowhere, and the table would cost more than
// deriving its texts).
class SnippetSearchIndex::Lender {
public:
    explicit Lender(const SnippetSearchIndex& earlier) : earlier_(earlier) {}

    struct Found {
        const Part* part = nullptr;
        const Part::Entry* entry = nullptr;
        qsizetype k = 0; // of the entry in its part
    };

    // The earlier index's part `p`, if it had one.
    const Part* partAt(qsizetype p) const
    {
        return p < qsizetype(earlier_.parts_.size()) ? earlier_.parts_[size_t(p)].get() : nullptr;
    }

    Found find(qsizetype position, const CompactText& content)
    {
        for (qsizetype away = 0; away <= nearby; ++away) {
            for (const qsizetype i : {position - away, position + away}) {
                if (i < 0 || i >= earlier_.size())
                    continue;
                if (const Found at = entryAt(i); sameText(at.entry->source, content))
                    return at;
            }
        }
        if (missed_.fetch_add(1, std::memory_order_relaxed) < missesBeforeTable)
            return {};
        std::call_once(tableMade_, [this] {
            bySource_.reserve(earlier_.size());
            for (qsizetype i = 0; i < earlier_.size(); ++i)
                bySource_.insert(entryAt(i).entry->source.buffer(), i);
        });
        if (const auto found = bySource_.constFind(content.buffer()); found != bySource_.cend()) {
            if (const Found at = entryAt(*found); sameText(at.entry->source, content))
                return at;
        }
        return {};
    }

private:
    static constexpr qsizetype nearby = 8;
    static constexpr int missesBeforeTable = 64;

    Found entryAt(qsizetype i) const
    {
        const Part& part = earlier_.part(i);
        return {&part, &part.entry(i % partSize), i % partSize};
    }

    const SnippetSearchIndex& earlier_;
    std::atomic<int> missed_{0};
    std::once_flag tableMade_;
    QHash<const void*, qsizetype> bySource_;
};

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

SnippetSearchIndex::Sketch SnippetSearchIndex::Sketch::of(QStringView folded)
{
    Sketch sketch;
    sketch.length = int(folded.size());
    for (const QChar c : folded) {
        const std::uint32_t group = c.unicode() % 64;
        auto it = std::find_if(sketch.groups.begin(), sketch.groups.end(),
                               [group](const auto& entry) { return entry.first == group; });
        if (it == sketch.groups.end())
            sketch.groups.emplace_back(group, 1);
        else
            ++it->second;
    }
    for (qsizetype i = 2; i < folded.size(); ++i)
        sketch.triples.push_back(
            tripleHash(folded[i - 2].unicode(), folded[i - 1].unicode(), folded[i].unicode()));
    return sketch;
}

SnippetSearchIndex::SnippetSearchIndex(const FlatSnippetList& snippets,
                                       const SnippetSearchIndex* earlier,
                                       std::shared_ptr<SearchHelpers> helpers,
                                       const LibraryChange& change)
    : size_(snippets.size()), helpers_(std::move(helpers))
{
    if (!helpers_)
        helpers_ = earlier ? earlier->helpers_ : std::make_shared<SearchHelpers>();
    const qsizetype count = (size_ + partSize - 1) / partSize;
    parts_.resize(size_t(count));
    // Edits inside lists leave every snippet at its position: a part that
    // holds none of the edited lists' snippets is the very part it was.
    const bool byChange =
        earlier && earlier->size_ == size_ && change.kind == LibraryChange::Kind::snippetEdited;
    std::vector<bool> edited(byChange ? size_t(count) : 0);
    for (const QUuid& list : byChange ? change.lists : QList<QUuid>()) {
        const auto [begin, end] = snippets.positionsOf(list);
        for (qsizetype p = begin / partSize; begin < end && p <= (end - 1) / partSize; ++p)
            edited[size_t(p)] = true;
    }
    std::vector<qsizetype> toBuild;
    for (qsizetype p = 0; p < count; ++p) {
        const bool unchanged =
            byChange ? !edited[size_t(p)]
                     : earlier && p < qsizetype(earlier->parts_.size()) &&
                           earlier->parts_[size_t(p)]->describes(
                               snippets, p * partSize, std::min(size_, (p + 1) * partSize));
        if (unchanged) {
            parts_[size_t(p)] = earlier->parts_[size_t(p)];
        } else {
            toBuild.push_back(p);
        }
    }
    std::optional<Lender> lender;
    if (earlier)
        lender.emplace(*earlier);
    ChunkQueue queue(qsizetype(toBuild.size()));
    helpers_->together(qsizetype(toBuild.size()) - 1, [&] {
        for (qsizetype c; (c = queue.take()) >= 0;) {
            const qsizetype p = toBuild[size_t(c)];
            parts_[size_t(p)] = std::make_shared<const Part>(snippets, p * partSize,
                                                             std::min(size_, (p + 1) * partSize), p,
                                                             lender ? &*lender : nullptr);
        }
    });
}

SnippetSearchIndex::~SnippetSearchIndex() = default;

qsizetype SnippetSearchIndex::sharedParts(const SnippetSearchIndex& other) const
{
    qsizetype shared = 0;
    for (size_t p = 0; p < std::min(parts_.size(), other.parts_.size()); ++p)
        shared += parts_[p] == other.parts_[p] ? 1 : 0;
    return shared;
}

QStringView SnippetSearchIndex::description(qsizetype i) const
{
    return part(i).description(i % partSize);
}

QStringView SnippetSearchIndex::display(qsizetype i) const
{
    return part(i).display(i % partSize);
}

void SnippetSearchIndex::texts(Texts which, const qsizetype* snippets, qsizetype count,
                               QStringView* texts, std::uint64_t* groups) const
{
    for (qsizetype k = 0; k < count; ++k) {
        const Part& p = part(snippets[k]);
        texts[k] = p.text(which, snippets[k] % partSize);
        groups[k] = p.span(which, snippets[k] % partSize).groups;
    }
}

qsizetype SnippetSearchIndex::titleNumber(qsizetype i) const
{
    return part(i).titleNumber(i % partSize);
}

QStringView SnippetSearchIndex::title(qsizetype i) const
{
    const Part& p = part(i);
    return p.view(p.title(i % partSize).folded);
}

std::uint64_t SnippetSearchIndex::titleGroups(qsizetype i) const
{
    return part(i).title(i % partSize).folded.groups;
}

SnippetSearchIndex::Set SnippetSearchIndex::mayContain(qsizetype i, const Needle& needle,
                                                       Texts texts) const
{
    Set set = part(i).rows(texts).mayContain(needle);
    set.first = i - i % partSize;
    return set;
}

SnippetSearchIndex::Set SnippetSearchIndex::mayMatch(qsizetype i, const Sketch& sketch,
                                                     int maxErrors, Texts texts) const
{
    const Part& p = part(i);
    Set set = p.rows(texts).mayMatch(sketch, maxErrors);
    set.first = i - i % partSize;
    // Past the part's last snippet there are only counts of nothing.
    for (qsizetype k = p.size(); k < partSize; ++k)
        set.words[size_t(k) / 64] &= ~(std::uint64_t(1) << (k % 64));
    return set;
}

bool SnippetSearchIndex::cardTextContains(qsizetype i, const Needle& needle) const
{
    const Part& p = part(i);
    const Part::Entry& entry = p.entry(i % partSize);
    if (entry.card == Part::Card::wide)
        return UnitSearch::contains(p.cardView(entry.cardText), needle.text);
    // A needle with a unit beyond Latin-1 can't be in a text without one.
    if (!needle.latin1)
        return false;
    const QLatin1StringView units(*needle.latin1);
    if (entry.card == Part::Card::content)
        return UnitSearch::indexOfFolding(entry.source.latin1(), units) >= 0;
    return UnitSearch::contains(p.cardLatin1View(entry.cardText), units);
}

SnippetSearchIndex::Part::Part(const FlatSnippetList& snippets, qsizetype begin, qsizetype end,
                               qsizetype number, Lender* lender)
    : firstTitle_(number * (partSize + 1)), origin_(snippets.originOf(begin, end))
{
    entries_.reserve(size_t(end - begin));
    // Room for all of it at once: growing the buffers step by step would
    // copy the part's text over and over.
    size_t titleUnits = 0;
    size_t descriptionUnits = 0;
    size_t displayUnits = 0;
    size_t cardUnits = 0;
    size_t wideCardUnits = 0;
    qsizetype described = 0;
    const FlatSnippetList::const_iterator first = snippets.iteratorAt(begin);
    auto at = first;
    for (qsizetype i = begin; i < end; ++i, ++at) {
        const FlatSnippet& flat = *at;
        titleUnits += size_t(flat.promptTitle.size());
        descriptionUnits += size_t(flat.snippet.description.size());
        described += flat.snippet.description.isEmpty() ? 0 : 1;
        cardUnits += size_t(flat.snippet.content.size());
        if (!flat.snippet.content.isLatin1())
            wideCardUnits += size_t(flat.snippet.content.size());
        displayUnits +=
            size_t(std::min(flat.snippet.content.size(), FlatSnippet::SearchTexts::displayLength));
    }
    const qsizetype count = end - begin;
    rowsOf(Texts::all) = Rows(descriptionUnits + displayUnits + cardUnits, count);
    // Most snippets have no description: the rows are made for those that do.
    rowsOf(Texts::description) = Rows(descriptionUnits, described);
    rowsOf(Texts::display) = Rows(displayUnits, count);
    // After an edit the part at the same place usually still has rows of the
    // same shape: their bits serve every snippet still the one they describe.
    const Part* previous = lender ? lender->partAt(number) : nullptr;
    std::array<bool, 3> startedFrom{};
    for (const Texts texts : allTexts) {
        if (previous && previous->rows(texts).sameShape(rows(texts))) {
            rowsOf(texts) = previous->rows(texts);
            startedFrom[size_t(texts)] = true;
        }
    }
    // Most card texts are their snippets' contents and take no room here: the
    // Latin-1 buffer grows as it goes. A wide card text is about as long as
    // its content, and a few long ones would be copied over and over while
    // their buffer grows.
    cardUnits_.reserve(wideCardUnits);
    units_.reserve(titleUnits);
    descriptionUnits_.reserve(descriptionUnits);
    // A display text is at most so many characters, two units each at worst.
    displayUnits_.reserve(size_t(end - begin) * 2 * FlatSnippet::SearchTexts::displayLength);
    descriptions_.reserve(size_t(end - begin));
    displays_.reserve(size_t(end - begin));
    at = first;
    for (qsizetype i = begin; i < end; ++i, ++at) {
        const FlatSnippet& flat = *at;
        if (titles_.empty() || flat.promptID != titles_.back().list ||
            flat.promptTitle != titles_.back().source)
            titles_.push_back(
                {flat.promptID, flat.promptTitle, appendFolded(flat.promptTitle, units_)});
        addEntry(flat, i, lender, previous, startedFrom);
    }
    for (const Texts texts : allTexts) {
        for (qsizetype k = size(); startedFrom[size_t(texts)] && k < previous->size(); ++k)
            rowsOf(texts).clear(k);
    }
    shrink(units_);
    shrink(descriptionUnits_);
    shrink(displayUnits_);
    shrink(cardLatin1_);
    shrink(cardUnits_);
}

bool SnippetSearchIndex::Part::describes(const FlatSnippetList& snippets, qsizetype begin,
                                         qsizetype end) const
{
    if (end - begin != size())
        return false;
    // After an edit most parts still read the very blocks they were made
    // from, which tells without visiting their snippets.
    if (snippets.comesFrom(begin, end, origin_))
        return true;
    // The same list and title at every position number the titles the same way.
    auto at = snippets.iteratorAt(begin);
    for (qsizetype k = 0; k < size(); ++k, ++at) {
        const FlatSnippet& flat = *at;
        const Entry& e = entries_[size_t(k)];
        const Title& t = titles_[e.title];
        if (!sameText(e.source, flat.snippet.content) || t.list != flat.promptID ||
            (!sameText(e.descriptionSource, flat.snippet.description) &&
             e.descriptionSource != flat.snippet.description) ||
            (!sameText(t.source, flat.promptTitle) && t.source != flat.promptTitle))
            return false;
    }
    return true;
}

void SnippetSearchIndex::Part::addEntry(const FlatSnippet& flat, qsizetype position, Lender* lender,
                                        const Part* previous,
                                        const std::array<bool, 3>& startedFrom)
{
    const CompactText& content = flat.snippet.content;
    Entry entry;
    entry.source = content;
    entry.descriptionSource = flat.snippet.description;
    entry.title = std::uint32_t(titles_.size() - 1);
    descriptions_.push_back(
        appendFolded(text::trimmedView(flat.snippet.description), descriptionUnits_));

    const Lender::Found reused = lender ? lender->find(position, content) : Lender::Found{};
    if (reused.entry) {
        const Part& from = *reused.part;
        displays_.push_back(appendUnits(from.display(reused.k), displayUnits_));
        displays_.back().groups = from.span(Texts::display, reused.k).groups;
        entry.card = reused.entry->card;
        if (entry.card == Card::latin1)
            entry.cardText = appendLatin1(from.cardLatin1View(reused.entry->cardText));
        else if (entry.card == Card::wide)
            entry.cardText = appendUnits(from.cardView(reused.entry->cardText), cardUnits_);
    } else {
        const FlatSnippet::SearchTexts texts = FlatSnippet::searchTexts(content.toString());
        displays_.push_back(appendFolded(texts.display, displayUnits_));
        setCardText(entry, texts.cardText);
    }
    const qsizetype k = qsizetype(entries_.size());
    const bool sameTexts = reused.entry && description(k) == reused.part->description(reused.k);
    const bool inPlace = sameTexts && reused.part == previous && reused.k == k;
    for (const Texts texts : allTexts) {
        const bool taken = startedFrom[size_t(texts)];
        if (taken && inPlace)
            continue;
        // What was taken over at this place is another snippet's.
        if (taken)
            rowsOf(texts).clear(k);
        if (sameTexts && reused.part->rows(texts).sameShape(rows(texts)))
            rowsOf(texts).copy(k, reused.part->rows(texts), reused.k);
        else
            addRuns(texts, entry, k);
    }
    entries_.push_back(std::move(entry));
}

void SnippetSearchIndex::Part::addRuns(Texts texts, const Entry& entry, qsizetype k)
{
    Rows& rows = rowsOf(texts);
    if (texts != Texts::display)
        rows.add(k, description(k));
    if (texts != Texts::description)
        rows.add(k, display(k));
    if (texts != Texts::all)
        return;
    switch (entry.card) {
    case Card::latin1:
        rows.add(k, cardLatin1View(entry.cardText));
        break;
    case Card::wide:
        rows.add(k, cardView(entry.cardText));
        break;
    case Card::content: {
        QByteArray folded(entry.source.latin1().data(), entry.source.size());
        std::transform(folded.begin(), folded.end(), folded.begin(), UnitSearch::foldedLatin1);
        rows.add(k, QLatin1StringView(folded));
        break;
    }
    }
}

void SnippetSearchIndex::Part::setCardText(Entry& entry, const QString& cardText)
{
    const QLatin1StringView content = entry.source.latin1();
    if (entry.source.isLatin1() && !content.contains(QChar(0xB5)) && entry.source == cardText) {
        entry.card = Card::content;
        return;
    }
    const QString folded = cardText.toCaseFolded();
    entry.card = fitsLatin1(folded) ? Card::latin1 : Card::wide;
    if (entry.card == Card::wide) {
        entry.cardText = appendUnits(folded, cardUnits_);
        return;
    }
    entry.cardText.start = std::uint32_t(cardLatin1_.size());
    entry.cardText.length = std::uint32_t(folded.size());
    for (const QChar c : folded)
        cardLatin1_.push_back(char(c.unicode()));
}

SnippetSearchIndex::Part::Span SnippetSearchIndex::Part::appendLatin1(QLatin1StringView units)
{
    Span span;
    span.start = std::uint32_t(cardLatin1_.size());
    span.length = std::uint32_t(units.size());
    cardLatin1_.insert(cardLatin1_.end(), units.data(), units.data() + units.size());
    return span;
}

SnippetSearchIndex::Part::Span SnippetSearchIndex::Part::appendFolded(QStringView text,
                                                                      std::vector<char16_t>& buffer)
{
    Span span;
    span.start = std::uint32_t(buffer.size());
    BitapMatcher::appendFolded(text, false, buffer);
    span.length = std::uint32_t(buffer.size() - span.start);
    span.groups = BitapMatcher::unitGroups(view(buffer, span));
    return span;
}

SnippetSearchIndex::Part::Span SnippetSearchIndex::Part::appendUnits(QStringView units,
                                                                     std::vector<char16_t>& buffer)
{
    Span span;
    span.start = std::uint32_t(buffer.size());
    span.length = std::uint32_t(units.size());
    buffer.insert(buffer.end(), units.utf16(), units.utf16() + units.size());
    return span;
}
