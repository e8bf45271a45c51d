// Bitap matching with edit errors (substitution, insertion, deletion). The
// pattern is one bit mask per character; each text character updates, in a
// handful of word operations, the column of edit distances between every
// pattern prefix and the best text stretch ending at that character (kept as
// bit vectors of the steps between rows, the bit-vector form of the Bitap
// recurrence with errors), so the cost per character does not grow with the
// number of errors allowed. The text is scanned from right to left with the
// pattern read backwards, so the stretch found at each position starts
// there: a match's score is its errors / m plus the distance of its real
// start from the expected location divided by the distance setting.
// Scores are kept as whole-number costs (the score times the piece's length
// times the distance) while a text is scanned, so that equal scores are
// equal numbers however they arose. Eight texts can be scanned at once, one
// per 32-bit lane of a vector register.
#include "library/BitapMatcher.h"

#include <QChar>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int kWordBits = 64;
// Scores are sums of fractions; treat values this close to a bound as on it.
constexpr double kEpsilon = 1e-9;

constexpr int kLanes = 8;
constexpr int kLaneBits = 32;
// The most places one lane reads; a longer window is scanned alone.
constexpr qsizetype kMaxLaneSteps = 512;
constexpr std::uint32_t kNoCost = std::numeric_limits<std::uint32_t>::max();

// What the lanes of one pass share and what each has of its own. Costs are
// as in BitapMatcher::Window.
struct Lanes {
    int length = 0; // of the piece
    int maxErrors = 0;
    int location = 0;
    int first = 0;
    int errorCost = 1;
    int steps = 0;
    // Lane l reads from position starts[l] down, one place a step; row t of
    // `masks` holds, per lane, the piece's mask of the unit it reads then.
    std::int32_t starts[kLanes] = {};
    std::int32_t lasts[kLanes] = {};
    alignas(32) std::uint32_t masks[kMaxLaneSteps * kLanes];
};

#if defined(__x86_64__)
// The scan of the scalar matchChunk, lane by lane, without its early stop:
// each lane's lowest cost, or kNoCost when no place counts.
__attribute__((target("avx2"))) void lowestCosts(const Lanes& lanes, std::uint32_t* costs)
{
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m128i lastRow = _mm_cvtsi32_si128(lanes.length - 1);
    const __m256i length = _mm256_set1_epi32(lanes.length);
    const __m256i maxErrors = _mm256_set1_epi32(lanes.maxErrors);
    const __m256i location = _mm256_set1_epi32(lanes.location);
    const __m256i first = _mm256_set1_epi32(lanes.first);
    const __m256i errorCost = _mm256_set1_epi32(lanes.errorCost);
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.lasts));
    __m256i position = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.starts));
    __m256i plus = ones;
    __m256i minus = _mm256_setzero_si256();
    __m256i errors = length;
    __m256i best = ones;
    for (int t = 0; t < lanes.steps; ++t) {
        const __m256i equal =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.masks + t * kLanes));
        const __m256i vertical = _mm256_or_si256(equal, minus);
        const __m256i horizontal = _mm256_or_si256(
            _mm256_xor_si256(_mm256_add_epi32(_mm256_and_si256(equal, plus), plus), plus), equal);
        __m256i up =
            _mm256_or_si256(minus, _mm256_andnot_si256(_mm256_or_si256(horizontal, plus), ones));
        __m256i down = _mm256_and_si256(plus, horizontal);
        errors = _mm256_add_epi32(errors, _mm256_and_si256(_mm256_srl_epi32(up, lastRow), one));
        errors = _mm256_sub_epi32(errors, _mm256_and_si256(_mm256_srl_epi32(down, lastRow), one));
        up = _mm256_slli_epi32(up, 1);
        down = _mm256_slli_epi32(down, 1);
        plus = _mm256_or_si256(down, _mm256_andnot_si256(_mm256_or_si256(vertical, up), ones));
        minus = _mm256_and_si256(up, vertical);

        const __m256i away = _mm256_abs_epi32(_mm256_sub_epi32(position, location));
        const __m256i cost = _mm256_add_epi32(_mm256_mullo_epi32(errors, errorCost),
                                              _mm256_mullo_epi32(away, length));
        const __m256i outside =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(position, last),
                                            _mm256_cmpgt_epi32(first, position)),
                            _mm256_cmpgt_epi32(errors, maxErrors));
        best = _mm256_min_epu32(best, _mm256_or_si256(cost, outside));
        position = _mm256_sub_epi32(position, one);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(costs), best);
}

bool hasLanes()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#else
void lowestCosts(const Lanes&, std::uint32_t*) {}
bool hasLanes()
{
    return false;
}
#endif

} // namespace

std::uint64_t BitapMatcher::Pattern::Chunk::otherMaskFor(char16_t c) const
{
    for (const auto& [ch, mask] : otherMasks) {
        if (ch == c)
            return mask;
    }
    return 0;
}

BitapMatcher::BitapMatcher(Options options) : options_(options)
{
    options_.threshold = std::clamp(options_.threshold, 0.0, 1.0);
    options_.distance = std::max(options_.distance, 0);
    options_.maxPatternLength = std::clamp(options_.maxPatternLength, 1, kWordBits);
}

char16_t BitapMatcher::foldOutsideAscii(char16_t c)
{
    return QChar(c).toCaseFolded().unicode();
}

std::optional<BitapMatcher::Pattern> BitapMatcher::makePattern(const QString& query) const
{
    if (query.isEmpty())
        return std::nullopt;
    Pattern pattern;
    pattern.length_ = query.size();
    // Pieces of nearly equal size, so that no piece is left with a character or
    // two that could then match nothing but an exact hit.
    const qsizetype maxLength = options_.maxPatternLength;
    const qsizetype count = (query.size() + maxLength - 1) / maxLength;
    qsizetype offset = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype length = (query.size() - offset) / (count - i);
        Pattern::Chunk chunk;
        chunk.offset = offset;
        chunk.length = int(length);
        for (int bit = 0; bit < chunk.length; ++bit) {
            const char16_t c = fold(query.at(offset + chunk.length - 1 - bit).unicode());
            const std::uint64_t flag = std::uint64_t(1) << bit;
            chunk.groupMask |= std::uint64_t(1) << (c % kWordBits);
            ++chunk.groupCounts[c % kWordBits];
            if (c < chunk.latinMasks.size()) {
                chunk.latinMasks[c] |= flag;
                continue;
            }
            auto it = std::find_if(chunk.otherMasks.begin(), chunk.otherMasks.end(),
                                   [c](const auto& entry) { return entry.first == c; });
            if (it == chunk.otherMasks.end())
                chunk.otherMasks.emplace_back(c, flag);
            else
                it->second |= flag;
        }
        pattern.chunks_.push_back(std::move(chunk));
        offset += length;
    }
    return pattern;
}

std::optional<double> BitapMatcher::match(const Pattern& pattern, QStringView text) const
{
    return matchPieces<false>(pattern, text, 0, options_.threshold);
}

std::optional<double> BitapMatcher::matchFolded(const Pattern& pattern, QStringView folded,
                                                std::uint64_t groups) const
{
    return matchPieces<true>(pattern, folded, groups, options_.threshold);
}

std::optional<double> BitapMatcher::matchFolded(const Pattern& pattern, QStringView folded,
                                                std::uint64_t groups, double threshold) const
{
    threshold = std::min(threshold, options_.threshold);
    if (threshold < 0)
        return std::nullopt;
    return matchPieces<true>(pattern, folded, groups, threshold);
}

std::optional<int> BitapMatcher::maxErrors(const Pattern& pattern, double threshold) const
{
    if (pattern.chunks_.size() != 1)
        return std::nullopt;
    return window(pattern.chunks_.front(), std::clamp(threshold, 0.0, options_.threshold))
        .maxErrors;
}

QString BitapMatcher::foldedText(QStringView text, bool caseSensitive)
{
    QString folded(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        folded[i] = QChar(fold(text[i].unicode(), caseSensitive));
    return folded;
}

void BitapMatcher::appendFolded(QStringView text, bool caseSensitive, std::vector<char16_t>& out)
{
    for (const QChar c : text)
        out.push_back(fold(c.unicode(), caseSensitive));
}

std::uint64_t BitapMatcher::unitGroups(QStringView folded)
{
    std::uint64_t groups = 0;
    for (QChar c : folded)
        groups |= std::uint64_t(1) << (c.unicode() % kWordBits);
    return groups;
}

std::int64_t BitapMatcher::Window::errorsCost(int errors) const
{
    return std::int64_t(errors) * std::max(distance, 1);
}

std::int64_t BitapMatcher::Window::awayCost(qsizetype start) const
{
    const qsizetype away = start > location ? start - location : location - start;
    // A distance of 0 makes any place but `location` cost a whole point.
    if (distance == 0)
        return away == 0 ? 0 : length;
    return std::int64_t(away) * length;
}

BitapMatcher::Window BitapMatcher::window(const Pattern::Chunk& chunk, double threshold) const
{
    Window w;
    const int m = chunk.length;
    const int distance = options_.distance;
    w.length = m;
    w.distance = distance;
    w.location = options_.location + chunk.offset;
    // A match with every character wrong says nothing about the text.
    w.maxErrors = std::min(int(std::floor(threshold * m + kEpsilon)), m - 1);
    // Only starts within `radius` of the location can score within the threshold.
    w.radius = distance == 0 ? 0 : qsizetype(std::floor(threshold * distance + kEpsilon));
    w.scale = std::int64_t(m) * std::max(distance, 1);
    w.limit = std::int64_t(std::floor((threshold + kEpsilon) * double(w.scale)));
    return w;
}

void BitapMatcher::Window::fit(qsizetype textLength)
{
    first = std::max<qsizetype>(0, location - radius);
    last = std::min<qsizetype>(textLength - 1, location + radius);
    // A match is at most length + maxErrors units long.
    end = std::min<qsizetype>(textLength, last + length + maxErrors);
}

bool BitapMatcher::mayMatch(const Pattern::Chunk& chunk, std::uint64_t groups, int maxErrors)
{
    // Every pattern character that occurs nowhere in the text costs an
    // error, so a text lacking too many of them can't match.
    int missing = 0;
    for (std::uint64_t absent = chunk.groupMask & ~groups; absent; absent &= absent - 1)
        missing += chunk.groupCounts[std::countr_zero(absent)];
    return missing <= maxErrors;
}

template <class UnitAt>
bool BitapMatcher::windowMayMatch(const Pattern::Chunk& chunk, const Window& w, UnitAt unitAt)
{
    // Each pattern character can be matched only by a character of the
    // window, each of those only once: the characters of a group the pattern
    // holds more often than the window are errors, whichever alignment wins.
    std::array<std::uint16_t, kWordBits> held{};
    if (w.end - w.first > std::numeric_limits<std::uint16_t>::max())
        return true;
    for (qsizetype j = w.first; j < w.end; ++j)
        ++held[unitAt(j) % kWordBits];
    return missingUnits(chunk, held) <= w.maxErrors;
}

int BitapMatcher::missingUnits(const Pattern::Chunk& chunk,
                               const std::array<std::uint16_t, 64>& held)
{
#if defined(__x86_64__)
    // Eight groups a step: what the piece wants beyond what the window holds,
    // never below nothing.
    __m128i sum = _mm_setzero_si128();
    for (size_t g = 0; g < held.size(); g += 8) {
        const __m128i wanted =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk.groupCounts.data() + g));
        const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held.data() + g));
        sum = _mm_add_epi16(sum, _mm_subs_epu16(wanted, there));
    }
    // At most 64 units per piece: the sums fit in 16 bits.
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 4));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 2));
    return _mm_cvtsi128_si32(sum) & 0xffff;
#else
    int missing = 0;
    for (std::uint64_t wanted = chunk.groupMask; wanted; wanted &= wanted - 1) {
        const int g = std::countr_zero(wanted);
        missing += std::max(0, int(chunk.groupCounts[g]) - int(held[g]));
    }
    return missing;
#endif
}

bool BitapMatcher::batchable(const Pattern& pattern) const
{
    return hasLanes() && pattern.chunks_.size() == 1 &&
           pattern.chunks_.front().length <= kLaneBits && options_.distance > 0 &&
           options_.distance <= (1 << 20);
}

void BitapMatcher::matchFoldedBatch(const Pattern& pattern, const QStringView* folded,
                                    const std::uint64_t* groups, qsizetype count, double threshold,
                                    std::optional<double>* scores) const
{
    threshold = std::min(threshold, options_.threshold);
    for (qsizetype k = 0; k < count; ++k)
        scores[k].reset();
    if (threshold < 0)
        return;
    if (!batchable(pattern)) {
        for (qsizetype k = 0; k < count; ++k)
            scores[k] = matchPieces<true>(pattern, folded[k], groups[k], threshold);
        return;
    }
    const Pattern::Chunk& chunk = pattern.chunks_.front();
    const Window common = window(chunk, threshold);
    Lanes lanes;
    qsizetype texts[kLanes];
    Window windows[kLanes];
    int filled = 0;
    auto run = [&] {
        lanes.length = chunk.length;
        lanes.maxErrors = common.maxErrors;
        lanes.location = int(common.location);
        // Every lane's first start is the same: it depends on no text.
        lanes.first = int(windows[0].first);
        lanes.errorCost = common.distance;
        lanes.steps = 0;
        for (int l = 0; l < kLanes; ++l) {
            const Window& w = windows[std::min(l, filled - 1)];
            lanes.steps = std::max(lanes.steps, int(w.end - w.first));
        }
        for (int l = 0; l < kLanes; ++l) {
            // Spare lanes read nothing and count nothing; the masks of the
            // others are in place up to their window's end.
            const bool used = l < filled;
            const Window& w = windows[used ? l : 0];
            const int reads = used ? int(w.end - w.first) : 0;
            lanes.starts[l] = used ? std::int32_t(w.end - 1) : std::int32_t(w.first - 1);
            lanes.lasts[l] = std::int32_t(w.last);
            for (int t = reads; t < lanes.steps; ++t)
                lanes.masks[t * kLanes + l] = 0;
        }
        std::uint32_t costs[kLanes];
        lowestCosts(lanes, costs);
        for (int l = 0; l < filled; ++l) {
            if (costs[l] != kNoCost && std::int64_t(costs[l]) <= windows[l].limit)
                scores[texts[l]] = std::clamp(windows[l].score(costs[l]), 0.0, threshold);
        }
        filled = 0;
    };
    for (qsizetype k = 0; k < count; ++k) {
        Window w = common;
        w.fit(folded[k].size());
        if (w.first > w.last || !mayMatch(chunk, groups[k], w.maxErrors))
            continue;
        if (w.end - w.first > kMaxLaneSteps) {
            scores[k] = matchPieces<true>(pattern, folded[k], groups[k], threshold);
            continue;
        }
        // The window's units are counted and their masks laid into the next
        // free lane in one pass: a text turned away leaves the lane to the next.
        const QStringView text = folded[k];
        std::array<std::uint16_t, kWordBits> held{};
        for (qsizetype t = 0; t < w.end - w.first; ++t) {
            const char16_t unit = text[w.end - 1 - t].unicode();
            ++held[unit % kWordBits];
            lanes.masks[t * kLanes + filled] = std::uint32_t(chunk.maskFor(unit));
        }
        if (missingUnits(chunk, held) > w.maxErrors)
            continue;
        texts[filled] = k;
        windows[filled] = w;
        if (++filled == kLanes)
            run();
    }
    if (filled > 0)
        run();
}

template <bool Folded>
std::optional<double> BitapMatcher::matchPieces(const Pattern& pattern, QStringView text,
                                                std::uint64_t groups, double threshold) const
{
    if (pattern.chunks_.size() == 1) {
        const std::optional<double> score =
            matchChunk<Folded>(pattern.chunks_.front(), text, groups, threshold);
        if (!score)
            return std::nullopt;
        return std::clamp(*score, 0.0, threshold);
    }
    double weighted = 0;
    for (const Pattern::Chunk& chunk : pattern.chunks_) {
        const std::optional<double> score = matchChunk<Folded>(chunk, text, groups, threshold);
        if (!score)
            return std::nullopt;
        weighted += *score * chunk.length;
    }
    if (pattern.length_ == 0)
        return std::nullopt;
    return std::clamp(weighted / double(pattern.length_), 0.0, threshold);
}

template <bool Folded>
std::optional<double> BitapMatcher::matchChunk(const Pattern::Chunk& chunk, QStringView text,
                                               std::uint64_t groups, double threshold) const
{
    auto unitAt = [&](qsizetype j) {
        const char16_t unit = text[j].unicode();
        return Folded ? unit : fold(unit);
    };
    const int m = chunk.length;
    Window w = window(chunk, threshold);
    w.fit(text.size());
    if (w.first > w.last)
        return std::nullopt;

    // Cheap next to the full pass and they turn most texts away: a folded
    // text brings the groups of all its units, a first rough sieve.
    if (Folded && !mayMatch(chunk, groups, w.maxErrors))
        return std::nullopt;
    if (!windowMayMatch(chunk, w, unitAt))
        return std::nullopt;

    // Column of edit distances between every prefix of the backwards pattern
    // and the best stretch of the backwards text ending here, that is, the
    // best stretch starting here; kept as bit vectors of +1 / -1 steps
    // between neighbouring rows. Before the window every prefix costs its length.
    std::uint64_t plus = ~std::uint64_t(0);
    std::uint64_t minus = 0;
    int errors = m; // of the whole pattern, at the current position
    const int lastRow = m - 1;

    auto step = [&](qsizetype j) {
        const std::uint64_t equal = chunk.maskFor(unitAt(j));
        const std::uint64_t vertical = equal | minus;
        const std::uint64_t horizontal = (((equal & plus) + plus) ^ plus) | equal;
        std::uint64_t stepUp = minus | ~(horizontal | plus);
        std::uint64_t stepDown = plus & horizontal;
        errors += int((stepUp >> lastRow) & 1) - int((stepDown >> lastRow) & 1);
        // A match may end anywhere: the empty prefix costs nothing at every
        // position, so no step is shifted in for it.
        stepUp <<= 1;
        stepDown <<= 1;
        plus = stepDown | ~(vertical | stepUp);
        minus = stepUp & vertical;
    };
    // Text after the last start that can score only carries the state.
    for (qsizetype j = w.end - 1; j > w.last; --j)
        step(j);

    std::int64_t best = w.limit + 1;
    for (qsizetype j = w.last; j >= w.first; --j) {
        step(j);
        if (errors <= w.maxErrors)
            best = std::min(best, w.errorsCost(errors) + w.awayCost(j));
        // Further left, starts only move away from a location behind them.
        if (j <= w.location && w.awayCost(j) >= best)
            break;
    }
    if (best > w.limit)
        return std::nullopt;
    return w.score(best);
}
