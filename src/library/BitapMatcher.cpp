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
#include "library/BitapMatcher.h"

#include <QChar>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr int kWordBits = 64;
// Scores are sums of fractions; treat values this close to a bound as on it.
constexpr double kEpsilon = 1e-9;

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

template <bool Folded>
std::optional<double> BitapMatcher::matchPieces(const Pattern& pattern, QStringView text,
                                                std::uint64_t groups, double threshold) const
{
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
    const qsizetype location = options_.location + chunk.offset;
    const double distance = options_.distance;

    auto proximity = [&](qsizetype start) {
        const qsizetype away = start > location ? start - location : location - start;
        if (distance == 0)
            return away == 0 ? 0.0 : 1.0;
        return double(away) / distance;
    };

    // A match with every character wrong says nothing about the text.
    const int maxErrors = std::min(int(std::floor(threshold * m + kEpsilon)), m - 1);
    const qsizetype radius =
        distance == 0 ? 0 : qsizetype(std::floor(threshold * distance + kEpsilon));
    // Only starts within `radius` of the location can score within the
    // threshold, and a match is at most m + maxErrors units long.
    const qsizetype first = std::max<qsizetype>(0, location - radius);
    const qsizetype last = std::min<qsizetype>(text.size() - 1, location + radius);
    if (first > last)
        return std::nullopt;
    const qsizetype end = std::min<qsizetype>(text.size(), last + m + maxErrors);

    // Every pattern character that occurs nowhere in the window costs an
    // error, so a window lacking too many of them can't match. Cheap next to
    // the full pass and it turns most texts away. A folded text brings the
    // groups of all its units, which serve as well, only less sharply.
    std::uint64_t windowGroups = groups;
    if (!Folded) {
        for (qsizetype j = first; j < end; ++j)
            windowGroups |= std::uint64_t(1) << (unitAt(j) % kWordBits);
    }
    int missing = 0;
    for (std::uint64_t absent = chunk.groupMask & ~windowGroups; absent; absent &= absent - 1)
        missing += chunk.groupCounts[std::countr_zero(absent)];
    if (missing > maxErrors)
        return std::nullopt;

    // Column of edit distances between every prefix of the backwards pattern
    // and the best stretch of the backwards text ending here, that is, the
    // best stretch starting here; kept as bit vectors of +1 / -1 steps
    // between neighbouring rows. Before the window every prefix costs its length.
    std::uint64_t plus = ~std::uint64_t(0);
    std::uint64_t minus = 0;
    int errors = m; // of the whole pattern, at the current position
    const std::uint64_t lastBit = std::uint64_t(1) << (m - 1);

    auto step = [&](qsizetype j) {
        const std::uint64_t equal = chunk.maskFor(unitAt(j));
        const std::uint64_t vertical = equal | minus;
        const std::uint64_t horizontal = (((equal & plus) + plus) ^ plus) | equal;
        std::uint64_t stepUp = minus | ~(horizontal | plus);
        std::uint64_t stepDown = plus & horizontal;
        if (stepUp & lastBit)
            ++errors;
        else if (stepDown & lastBit)
            --errors;
        // A match may end anywhere: the empty prefix costs nothing at every
        // position, so no step is shifted in for it.
        stepUp <<= 1;
        stepDown <<= 1;
        plus = stepDown | ~(vertical | stepUp);
        minus = stepUp & vertical;
    };
    // Text after the last start that can score only carries the state.
    for (qsizetype j = end - 1; j > last; --j)
        step(j);

    double best = threshold + kEpsilon;
    bool found = false;
    for (qsizetype j = last; j >= first; --j) {
        step(j);
        if (errors <= maxErrors) {
            const double score = double(errors) / m + proximity(j);
            if (score <= best) {
                best = score;
                found = true;
            }
        }
        // Further left, starts only move away from a location behind them.
        if (j <= location && proximity(j) >= best)
            break;
    }
    if (!found)
        return std::nullopt;
    return std::max(best, 0.0);
}
