// The scan keeps only the best `limit` snippets found so far and uses them to
// skip work: a field whose weight can't lift the snippet into them is not
// matched, the matcher is asked only for scores good enough to get in, and
// the substring test runs only while a substring hit could still get in.
// Descriptions, which can score the most, are all matched first, so that
// their best raise the bar before the other fields are looked at.
// The library is cut into chunks that idle cores take on one by one; every
// chunk keeps its own best, they share the lowest score that is sure to be
// beaten, and the chunks' best are merged in snapshot order at the end, so
// the result does not depend on how the work was shared out.
#include "library/SnippetSearch.h"

#include "library/RecentSnippetsStore.h"
#include "library/SnippetSearchIndex.h"
#include "library/UnitSearch.h"
#include "text/TextUtil.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr double descriptionWeight = 1.4;
constexpr double substringScore = 0.5;
// Scores are sums of fractions; a bound this close still lets a score in.
constexpr double slack = 1e-9;
// A query of words ranks by how many it holds first: its key is the count
// times this, plus the score, which never reaches it. A word is found
// exactly, never fuzzily: the count is what ranks first.
constexpr double perWord = 2;
// Snippets whose fields are matched together, one block at a time, against
// the floor of the block's start.
constexpr qsizetype blockSize = 16;

// One thing to look for: the whole query, or one of its words.
struct Term {
    std::optional<BitapMatcher::Pattern> pattern;
    QString folded; // case-folded, for the substring test on the card text
    SnippetSearchIndex::Needle needle;
    // Folded as the matcher folds, like the index's descriptions and titles;
    // its own needle only where that differs from the case folding.
    QString matcherFolded;
    std::optional<SnippetSearchIndex::Needle> matcherNeedle;

    explicit Term(const QString& text)
        : pattern(snippetMatcher().makePattern(text)), folded(text.toCaseFolded()),
          needle(SnippetSearchIndex::Needle::of(folded)),
          matcherFolded(BitapMatcher::foldedText(text, false))
    {
        if (matcherFolded != folded)
            matcherNeedle = SnippetSearchIndex::Needle::of(matcherFolded);
    }
};

bool isWordUnit(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == u'_';
}

// The distinct words of `query` (letter case aside), in the order they first come.
QStringList queryWords(const QString& query)
{
    QStringList words;
    QStringList folded;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        const bool inWord = i < query.size() && isWordUnit(query[i]);
        if (inWord && start < 0)
            start = i;
        if (inWord || start < 0)
            continue;
        const QString word = query.mid(start, i - start);
        start = -1;
        const QString key = word.toCaseFolded();
        if (!folded.contains(key)) {
            folded.append(key);
            words.append(word);
        }
    }
    return words;
}

double keyOf(const SnippetHit& hit)
{
    return hit.words * perWord + hit.score;
}

bool ranksBefore(const SnippetHit& a, const SnippetHit& b)
{
    if (a.words != b.words)
        return a.words > b.words;
    if (a.score != b.score)
        return a.score > b.score;
    return a.index < b.index;
}

// The best hits of one chunk, scanned in snapshot order.
class BestHits {
public:
    explicit BestHits(size_t limit) : limit_(limit) {}

    // A snippet later in the chunk must rank above this to get in.
    double floor() const { return hits_.size() < limit_ ? -1 : keyOf(hits_.back()); }
    bool full() const { return hits_.size() >= limit_; }

    void offer(const SnippetHit& hit)
    {
        if (full() && !ranksBefore(hit, hits_.back()))
            return;
        hits_.insert(std::upper_bound(hits_.begin(), hits_.end(), hit, ranksBefore), hit);
        if (hits_.size() > limit_)
            hits_.pop_back();
    }

    std::vector<SnippetHit> take() { return std::move(hits_); }

private:
    size_t limit_;
    std::vector<SnippetHit> hits_;
};

// A list's title is matched once for all its snippets that follow each other.
struct TitleMemo {
    qsizetype title = -1;
    double threshold = 0; // what it was matched within
    std::optional<double> score;
};

// Which snippets of the part looked at last may hold a word, found for the
// whole part at once.
struct PartMemo {
    qsizetype part = -1;
    // Those whose card text may hold it (case-folded), and for a word, those
    // whose description or display text may (folded as the matcher folds).
    SnippetSearchIndex::Set cardText;
    SnippetSearchIndex::Set description;
    SnippetSearchIndex::Set display;
};

// For a query of words: the most each snippet of the part looked at last
// may reach, from how many of the words it may hold and the best field each
// may be in, found from the part's rows and titles for all its snippets at
// once.
struct PartWords {
    qsizetype part = -1;
    std::array<double, SnippetSearchIndex::partSize> most{};
    double partMost = 0;
    // Per word, how well each snippet's list title holds it; -1 where it
    // does not.
    std::vector<std::array<double, SnippetSearchIndex::partSize>> titled;
};

// What one snippet holds of one word of a query of words, as far as it was
// looked at.
struct WordFound {
    bool held = false;
    double score = 0;
    // What may still change it: the short fields (description and display
    // text, which may hold the word anywhere) or the card text (which may lift
    // it to a substring hit).
    enum class Left { nothing, shortFields, cardText } left = Left::nothing;
    // While the short fields are left: the most they can give, the
    // description's weight when it may hold the word, else the display's 1.
    double shortFieldsBest = 0;

    bool mayBeHeld() const { return held || left != Left::nothing; }
    double mayScore(double substringScore) const
    {
        switch (left) {
        case Left::shortFields:
            return std::max(score, shortFieldsBest);
        case Left::cardText:
            return std::max(score, substringScore);
        case Left::nothing:
            break;
        }
        return score;
    }
};

class Scan {
public:
    Scan(const SnippetSearchIndex& index, const QString& query, size_t limit)
        : index_(index), matcher_(snippetMatcher()), limit_(limit)
    {
        const qsizetype longest = matcher_.options().maxPatternLength;
        const QStringList words = query.size() > longest ? queryWords(query) : QStringList();
        byWords_ = !words.isEmpty();
        if (byWords_) {
            // Longer words are rarer: looked for first, their absence rules a
            // snippet out sooner.
            for (const QString& word : words)
                terms_.emplace_back(word);
            std::stable_sort(terms_.begin(), terms_.end(), [](const Term& a, const Term& b) {
                return a.folded.size() > b.folded.size();
            });
        } else {
            terms_.emplace_back(query);
            sketch_ = SnippetSearchIndex::Sketch::of(terms_.front().matcherFolded);
            descriptions_.assign(size_t(index.size()), -1);
        }
    }

    bool byWords() const { return byWords_; }

    // The descriptions alone, before anything else: they can score the
    // most, so their best raise the floor before the other fields are
    // looked at. A description that can't reach the floor counts as none.
    void describe(qsizetype begin, qsizetype end, BestHits& best)
    {
        using Index = SnippetSearchIndex;
        for (qsizetype part = begin; part < end;) {
            const qsizetype partEnd = std::min(end, (part / Index::partSize + 1) * Index::partSize);
            // The floor only rises: nothing further on can get in either.
            if (!reach(best).allows(descriptionWeight))
                return;
            // Most descriptions of the part are ruled out at once, the
            // empty ones among them.
            const Index::Set may = mayScore(part, Index::Texts::description, descriptionWeight,
                                            reach(best).floor() - slack);
            std::array<qsizetype, Index::partSize> picked;
            const qsizetype count = members(may, part, partEnd, picked.data());
            for (qsizetype j = 0; j < count; j += blockSize) {
                const qsizetype n = std::min(blockSize, count - j);
                const Reach r = reach(best);
                if (!r.allows(descriptionWeight))
                    return;
                std::optional<double> scores[blockSize];
                fields(picked.data() + j, n, Index::Texts::description, descriptionWeight,
                       r.floor() - slack, scores);
                for (qsizetype k = 0; k < n; ++k) {
                    if (!scores[k])
                        continue;
                    const qsizetype i = picked[size_t(j + k)];
                    descriptions_[size_t(i)] = *scores[k];
                    if (reach(best).allows(*scores[k]))
                        best.offer({i, 0, *scores[k]});
                    if (best.full())
                        raiseFloor(best.floor());
                }
            }
            part = partEnd;
        }
    }

    // One participant's share: its BestHits and memos go on from one of its
    // chunks to the next, which always lies further on in the snapshot.
    struct Share {
        BestHits best;
        std::vector<TitleMemo> titles;
        std::vector<PartMemo> parts;
        // For a query of words: what each word was found to be.
        std::vector<WordFound> words;
        PartWords partWords;
        // For a whole query: the snippets of one part whose display text may
        // score, `part` being its number.
        struct {
            qsizetype part = -1;
            SnippetSearchIndex::Set may;
        } displays;
    };
    Share share() const
    {
        return {BestHits(limit_),
                std::vector<TitleMemo>(terms_.size()),
                std::vector<PartMemo>(terms_.size()),
                {},
                {},
                {}};
    }

    void run(qsizetype begin, qsizetype end, Share& share)
    {
        BestHits& best = share.best;
        if (byWords_) {
            // Once the best hold many of the words, most snippets can't hold
            // enough of them: they, or their whole part, are passed over
            // before any word is looked for in them.
            for (qsizetype i = begin; i < end;) {
                const PartWords& may = wordsOf(i, share);
                const qsizetype partEnd =
                    std::min(end, (may.part + 1) * SnippetSearchIndex::partSize);
                if (!reach(best).allows(may.partMost)) {
                    i = partEnd;
                    continue;
                }
                for (; i < partEnd; ++i) {
                    if (!reach(best).allows(may.most[size_t(i % SnippetSearchIndex::partSize)]))
                        continue;
                    scoreWords(i, best, share);
                    if (best.full())
                        raiseFloor(best.floor());
                }
            }
            return;
        }
        using Index = SnippetSearchIndex;
        for (qsizetype i = begin; i < end; i += blockSize) {
            const qsizetype count = std::min(blockSize, end - i);
            const Reach r = reach(best);
            if (!r.allows(1)) {
                // Only a description can lift a snippet above the floor, and
                // then no other field matters: its score is known.
                for (qsizetype k = i; k < i + count; ++k) {
                    const double described = descriptions_[size_t(k)];
                    if (described < 0 || !reach(best).allows(described))
                        continue;
                    best.offer({k, 0, described});
                    if (best.full())
                        raiseFloor(best.floor());
                }
                continue;
            }
            std::optional<double> displays[blockSize];
            if (r.allows(descriptionWeight) && 1 > r.floor() - slack) {
                qsizetype picked[blockSize];
                qsizetype n = 0;
                for (qsizetype k = 0; k < count; ++k) {
                    if (share.displays.part != (i + k) / Index::partSize) {
                        share.displays.part = (i + k) / Index::partSize;
                        share.displays.may =
                            mayScore(i + k, Index::Texts::display, 1, r.floor() - slack);
                    }
                    if (share.displays.may.has(i + k))
                        picked[n++] = i + k;
                }
                std::optional<double> found[blockSize];
                fields(picked, n, Index::Texts::display, 1, r.floor() - slack, found);
                for (qsizetype j = 0; j < n; ++j)
                    displays[picked[j] - i] = found[j];
            }
            for (qsizetype k = 0; k < count; ++k) {
                scoreQuery(i + k, best, share.titles.front(), share.parts.front(), displays[k]);
                if (best.full())
                    raiseFloor(best.floor());
            }
        }
    }

private:
    // What a snippet must reach to have a chance: no less than the shared
    // floor (the best of another chunk may lie after it) and more than this
    // chunk's own (whose best all come before it).
    struct Reach {
        double shared;
        double local;
        bool allows(double score) const { return score >= shared && score > local; }
        double floor() const { return std::max(shared, local); }
    };

    Reach reach(const BestHits& best) const
    {
        return {floor_.load(std::memory_order_relaxed), best.floor()};
    }

    void raiseFloor(double floor)
    {
        double current = floor_.load(std::memory_order_relaxed);
        while (floor > current &&
               !floor_.compare_exchange_weak(current, floor, std::memory_order_relaxed)) {
        }
    }

    // The snippets of the part holding snippet `i` whose `field`, of
    // `weight`, may score better than `atLeast`: the others can't match
    // with the errors that allows. A pattern of several pieces rules out none.
    SnippetSearchIndex::Set mayScore(qsizetype i, SnippetSearchIndex::Texts field, double weight,
                                     double atLeast) const
    {
        const std::optional<int> errors = matcher_.maxErrors(
            *terms_.front().pattern, 1 - std::max(atLeast, 0.0) / weight + slack);
        if (errors)
            return index_.mayMatch(i, sketch_, *errors, field);
        SnippetSearchIndex::Set all;
        all.first = i - i % SnippetSearchIndex::partSize;
        all.words.fill(~std::uint64_t(0));
        return all;
    }

    // The snippets of `set` from `begin` to `end`, in order, into `out`; how many.
    static qsizetype members(const SnippetSearchIndex::Set& set, qsizetype begin, qsizetype end,
                             qsizetype* out)
    {
        qsizetype n = 0;
        for (size_t w = 0; w < SnippetSearchIndex::wordsPerSet; ++w) {
            for (std::uint64_t bits = set.words[w]; bits; bits &= bits - 1) {
                const qsizetype i = set.first + qsizetype(w * 64) + std::countr_zero(bits);
                if (i >= begin && i < end)
                    out[n++] = i;
            }
        }
        return n;
    }

    // The scores of one field of `count` snippets, the k-th `snippets[k]`,
    // matched together, where they can be better than `atLeast`. The floor
    // of the block's start may let in a score that a snippet's own turn
    // would not have asked for; it is the same score, and it stays under
    // the floor.
    void fields(const qsizetype* snippets, qsizetype count, SnippetSearchIndex::Texts field,
                double weight, double atLeast, std::optional<double>* scores) const
    {
        if (weight <= atLeast)
            return;
        QStringView all[blockSize];
        std::uint64_t allGroups[blockSize];
        index_.texts(field, snippets, count, all, allGroups);
        QStringView texts[blockSize];
        std::uint64_t textGroups[blockSize];
        qsizetype places[blockSize];
        qsizetype n = 0;
        for (qsizetype k = 0; k < count; ++k) {
            if (all[k].isEmpty())
                continue;
            texts[n] = all[k];
            textGroups[n] = allGroups[k];
            places[n++] = k;
        }
        std::optional<double> found[blockSize];
        matcher_.matchFoldedBatch(*terms_.front().pattern, texts, textGroups, n,
                                  1 - std::max(atLeast, 0.0) / weight + slack, found);
        for (qsizetype j = 0; j < n; ++j) {
            if (found[j])
                scores[places[j]] = (1 - *found[j]) * weight;
        }
    }

    std::optional<double> titleScore(const Term& term, qsizetype i, double atLeast,
                                     TitleMemo& memo) const
    {
        const double threshold = 1 - std::max(atLeast, 0.0) + slack;
        if (memo.title != index_.titleNumber(i) || memo.threshold < threshold) {
            memo.title = index_.titleNumber(i);
            memo.threshold = threshold;
            memo.score = matcher_.matchFolded(*term.pattern, index_.title(i), index_.titleGroups(i),
                                              threshold);
        }
        if (!memo.score || *memo.score > threshold)
            return std::nullopt;
        return 1 - *memo.score;
    }

    // What the memo says of the part that holds snippet `i`, found anew
    // when it is another part.
    // The short fields only for a word.
    const PartMemo& partOf(const Term& term, qsizetype i, PartMemo& part) const
    {
        if (part.part == i / SnippetSearchIndex::partSize)
            return part;
        using Texts = SnippetSearchIndex::Texts;
        part.part = i / SnippetSearchIndex::partSize;
        part.cardText = index_.mayContain(i, term.needle);
        if (byWords_) {
            const SnippetSearchIndex::Needle& folded =
                term.matcherNeedle ? *term.matcherNeedle : term.needle;
            part.description = index_.mayContain(i, folded, Texts::description);
            part.display = index_.mayContain(i, folded, Texts::display);
        }
        return part;
    }

    // What each snippet of the part holding `i` may reach: every word its
    // description, display or card text may contain, or its list title does,
    // counts as held, scoring what firstLook() allows it.
    const PartWords& wordsOf(qsizetype i, Share& share) const
    {
        using Index = SnippetSearchIndex;
        PartWords& memo = share.partWords;
        if (memo.part == i / Index::partSize)
            return memo;
        memo.part = i / Index::partSize;
        const qsizetype first = memo.part * Index::partSize;
        const qsizetype size = std::min(Index::partSize, index_.size() - first);
        // The part's runs of snippets of one list: where each starts.
        std::vector<qsizetype> runs;
        for (qsizetype k = 0; k < size; ++k) {
            if (k == 0 || index_.titleNumber(first + k) != index_.titleNumber(first + k - 1))
                runs.push_back(k);
        }
        runs.push_back(size);
        std::array<int, Index::partSize> words{};
        std::array<double, Index::partSize> sums{};
        memo.titled.resize(terms_.size());
        for (size_t t = 0; t < terms_.size(); ++t) {
            const PartMemo& part = partOf(terms_[t], i, share.parts[t]);
            std::array<double, Index::partSize>& titled = memo.titled[t];
            Index::Set may = part.cardText;
            for (size_t w = 0; w < Index::wordsPerSet; ++w)
                may.words[w] |= part.description.words[w] | part.display.words[w];
            for (size_t r = 0; r + 1 < runs.size(); ++r) {
                const WordFound inTitle = exactly(terms_[t], index_.title(first + runs[r]), 1);
                std::fill(titled.begin() + runs[r], titled.begin() + runs[r + 1],
                          inTitle.held ? inTitle.score : -1);
                if (!inTitle.held)
                    continue;
                for (qsizetype k = runs[r]; k < runs[r + 1]; ++k)
                    may.words[size_t(k) / 64] |= std::uint64_t(1) << (k % 64);
            }
            for (size_t w = 0; w < Index::wordsPerSet; ++w) {
                for (std::uint64_t bits = may.words[w]; bits; bits &= bits - 1) {
                    const size_t k = w * 64 + size_t(std::countr_zero(bits));
                    const qsizetype at = first + qsizetype(k);
                    double score = titled[k];
                    if (part.description.has(at))
                        score = std::max(score, descriptionWeight);
                    else if (part.display.has(at))
                        score = std::max(score, 1.0);
                    else if (part.cardText.has(at))
                        score = std::max(score, substringScore);
                    ++words[k];
                    sums[k] += score;
                }
            }
        }
        memo.partMost = -1;
        for (size_t k = 0; k < size_t(size); ++k) {
            memo.most[k] = words[k] * perWord + sums[k] / double(terms_.size()) + slack;
            memo.partMost = std::max(memo.partMost, memo.most[k]);
        }
        return memo;
    }

    bool contains(const Term& term, qsizetype i, PartMemo& part) const
    {
        return partOf(term, i, part).cardText.has(i) && index_.cardTextContains(i, term.needle);
    }

    // The best score of one term over the three fields and the substring
    // test, counting only what could reach `atLeast`; nothing when none could.
    std::optional<double> termScore(const Term& term, qsizetype i, double atLeast, TitleMemo& title,
                                    PartMemo& part, const std::optional<double>& display) const
    {
        double score = 0;
        bool matched = false;
        auto take = [&](const std::optional<double>& s) {
            if (s) {
                matched = true;
                score = std::max(score, *s);
            }
        };
        if (const double described = descriptions_[size_t(i)]; described >= 0)
            take(described);
        if (score < 1 && 1 > atLeast)
            take(titleScore(term, i, atLeast, title));
        if (score < 1)
            take(display);
        if (score < substringScore && substringScore > atLeast - slack && contains(term, i, part)) {
            score = substringScore;
            matched = true;
        }
        if (!matched)
            return std::nullopt;
        return score;
    }

    void scoreQuery(qsizetype i, BestHits& best, TitleMemo& title, PartMemo& part,
                    const std::optional<double>& display) const
    {
        const Reach r = reach(best);
        if (!r.allows(descriptionWeight))
            return;
        // Only scores that reach the floor matter; one exactly on a local
        // floor can't get in, but that is left to the offer.
        const auto score = termScore(terms_.front(), i, r.floor() - slack, title, part, display);
        if (score && r.allows(*score))
            best.offer({i, 0, *score});
    }

    // Whether the snippet holds the word (its description, list title or card
    // text contains it) and how well: as the fuzzy search scores an exact
    // match where the word first occurs, or 0.5 when only the card text
    // beyond the display holds it. Looked at in three steps, each costlier
    // than the one before: the list title (`titled`, as wordsOf() found it)
    // and whether the snippet's texts can hold the word at all, then the
    // short fields, then the card text.
    WordFound firstLook(const Term& term, qsizetype i, double titled, PartMemo& part) const
    {
        WordFound found{titled >= 0, std::max(titled, 0.0)};
        // Most words of a long query are in few snippets, and in fewer short
        // fields: the others are turned away here, before any text is
        // searched, and the best a word may still give is known.
        const PartMemo& memo = partOf(term, i, part);
        if (memo.description.has(i) || memo.display.has(i)) {
            found.left = WordFound::Left::shortFields;
            found.shortFieldsBest = memo.description.has(i) ? descriptionWeight : 1;
        } else if (found.score < substringScore && memo.cardText.has(i)) {
            found.left = WordFound::Left::cardText;
        }
        return found;
    }

    void lookFurther(const Term& term, qsizetype i, const PartMemo& part, WordFound& found) const
    {
        if (found.left == WordFound::Left::shortFields) {
            auto take = [&](const WordFound& other) {
                found.held = found.held || other.held;
                found.score = std::max(found.score, other.score);
            };
            if (part.description.has(i))
                take(exactly(term, index_.description(i), descriptionWeight));
            if (part.display.has(i))
                take(exactly(term, index_.display(i), 1));
            found.left = found.score < substringScore && part.cardText.has(i)
                             ? WordFound::Left::cardText
                             : WordFound::Left::nothing;
            return;
        }
        found.left = WordFound::Left::nothing;
        if (index_.cardTextContains(i, term.needle))
            found = {true, substringScore};
    }

    WordFound exactly(const Term& term, QStringView text, double weight) const
    {
        const BitapMatcher::Options& options = matcher_.options();
        const qsizetype at = UnitSearch::indexOf(text, term.matcherFolded);
        if (at < 0)
            return {};
        const double away = double(at - options.location) / options.distance;
        return {true, away <= options.threshold + slack ? (1 - away) * weight : 0};
    }

    // Every word is looked at step by step, all of them a step at a time,
    // and the snippet is dropped as soon as even the best it could still
    // reach stays out. Reads what wordsOf() found for the snippet's part.
    void scoreWords(qsizetype i, BestHits& best, Share& share)
    {
        const Reach r = reach(best);
        const qsizetype count = qsizetype(terms_.size());
        std::vector<WordFound>& found = share.words;
        found.resize(size_t(count));
        int words = 0;
        double sum = 0;
        auto tally = [&](const WordFound& f, int sign) {
            words += sign * (f.mayBeHeld() ? 1 : 0);
            sum += sign * f.mayScore(substringScore);
        };
        // Words not looked at yet count as held at full weight.
        auto couldGetIn = [&](qsizetype unseen = 0) {
            return r.allows((words + unseen) * perWord +
                            (sum + double(unseen) * descriptionWeight) / double(count) + slack);
        };
        for (qsizetype t = 0; t < count; ++t) {
            if (!couldGetIn(count - t))
                return;
            found[size_t(t)] = firstLook(
                terms_[size_t(t)], i,
                share.partWords.titled[size_t(t)][size_t(i % SnippetSearchIndex::partSize)],
                share.parts[size_t(t)]);
            tally(found[size_t(t)], 1);
        }
        for (const WordFound::Left step :
             {WordFound::Left::shortFields, WordFound::Left::cardText}) {
            for (qsizetype t = 0; t < count; ++t) {
                WordFound& f = found[size_t(t)];
                if (f.left != step)
                    continue;
                if (!couldGetIn())
                    return;
                tally(f, -1);
                lookFurther(terms_[size_t(t)], i, share.parts[size_t(t)], f);
                tally(f, 1);
            }
        }
        // Summed in the words' order, whatever order they were settled in.
        double total = 0;
        for (const WordFound& f : found)
            total += f.held ? f.score : 0;
        const SnippetHit hit{i, words, total / double(count)};
        if (words > 0 && r.allows(keyOf(hit))) {
            best.offer(hit);
            shareKey(keyOf(hit));
        }
    }

    // For a query of words, whose snippets are each scored once, by the one
    // participant that scans them: the floor they share is the lowest of the
    // best keys found by all of them together, which rises sooner than the
    // highest of each one's own lowest.
    void shareKey(double key)
    {
        // It can't raise the floor: enough keys found are above it.
        if (key < floor_.load(std::memory_order_relaxed))
            return;
        std::lock_guard lock(keysMutex_);
        keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), key, std::greater<>()), key);
        if (keys_.size() > limit_)
            keys_.pop_back();
        if (keys_.size() == limit_)
            raiseFloor(keys_.back());
    }

    const SnippetSearchIndex& index_;
    const BitapMatcher& matcher_;
    size_t limit_;
    bool byWords_ = false;
    std::vector<Term> terms_;
    // For a whole query: what a text must hold to match it with few errors.
    SnippetSearchIndex::Sketch sketch_;
    // For a whole query: each snippet's description score, -1 for none.
    std::vector<double> descriptions_;
    std::atomic<double> floor_{-1};
    // For a query of words: the best keys any participant found, best first.
    std::mutex keysMutex_;
    std::vector<double> keys_;
};

} // namespace

const BitapMatcher& snippetMatcher()
{
    static const BitapMatcher matcher([] {
        BitapMatcher::Options options;
        options.location = 0;
        options.distance = 100;
        options.threshold = 0.4;
        options.maxPatternLength = 32;
        options.caseSensitive = false;
        return options;
    }());
    return matcher;
}

std::vector<SnippetHit> scoreSnippets(const LibrarySnapshot& snapshot, const QString& query,
                                      qsizetype limit, qsizetype chunk)
{
    if (limit <= 0)
        return {};
    const std::shared_ptr<const SnippetSearchIndex> index = snapshot.searchIndex();
    const qsizetype size = index->size();
    Scan scan(*index, query, size_t(std::min(limit, size)));
    chunk = std::max<qsizetype>(chunk, 1);
    const qsizetype chunks = (size + chunk - 1) / chunk;
    SearchHelpers& helpers = index->helpers();
    const SearchHelpers::Running running = helpers.searchStarts();
    const qsizetype helpersWanted = running.now() == 1 ? chunks - 1 : 0;
    // Helpers leave once another search starts, which then has the cores:
    // side by side, each search on its own thread keeps them busy, and one
    // spread over all of them would only lengthen the others'.
    const std::thread::id caller = std::this_thread::get_id();
    auto mayTake = [&] { return std::this_thread::get_id() == caller || running.alone(); };
    auto bounds = [&](qsizetype c) {
        return std::pair(c * chunk, std::min(size, (c + 1) * chunk));
    };
    if (!scan.byWords()) {
        ChunkQueue queue(chunks);
        helpers.together(helpersWanted, [&] {
            BestHits best(size_t(std::min(limit, size)));
            for (qsizetype c; mayTake() && (c = queue.take()) >= 0;) {
                const auto [begin, end] = bounds(c);
                scan.describe(begin, end, best);
            }
        });
    }
    std::mutex mutex;
    std::vector<SnippetHit> hits;
    ChunkQueue queue(chunks);
    helpers.together(helpersWanted, [&] {
        auto share = scan.share();
        for (qsizetype c; mayTake() && (c = queue.take()) >= 0;) {
            const auto [begin, end] = bounds(c);
            scan.run(begin, end, share);
        }
        const std::vector<SnippetHit> found = share.best.take();
        std::lock_guard lock(mutex);
        hits.insert(hits.end(), found.begin(), found.end());
    });
    std::sort(hits.begin(), hits.end(), ranksBefore);
    if (hits.size() > size_t(limit))
        hits.resize(size_t(limit));
    return hits;
}

QList<FlatSnippet> rankSnippets(const LibrarySnapshot& snapshot, const QString& query,
                                qsizetype limit)
{
    QList<FlatSnippet> out;
    for (const SnippetHit& hit : scoreSnippets(snapshot, query, limit))
        out.append(snapshot.snippets()[hit.index]);
    return out;
}

QList<FlatSnippet> searchSnippets(const LibrarySnapshot& snapshot, const QString& query,
                                  qsizetype limit, const RecentSnippetsStore& recents)
{
    const QString trimmed = text::trimmed(query);
    if (trimmed.isEmpty())
        return recents.recentSnippets(snapshot.snippets(), limit);
    return rankSnippets(snapshot, trimmed, limit);
}
