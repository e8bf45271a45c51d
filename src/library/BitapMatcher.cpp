// Bitap matching with up to k edit errors (substitution, insertion, deletion).
// State word R[d] has bit i set when the first i+1 pattern characters match a
// text stretch ending at the current position with at most d errors; a set bit
// m-1 is a whole match. The match's start is estimated as end - m + 1.
#include "library/BitapMatcher.h"

#include <QChar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWordBits = 64;
// Scores are sums of fractions; treat values this close to a bound as on it.
constexpr double kEpsilon = 1e-9;

} // namespace

std::uint64_t BitapMatcher::Pattern::Chunk::maskFor(char16_t c) const
{
    if (c < latinMasks.size())
        return latinMasks[c];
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

char16_t BitapMatcher::fold(char16_t c) const
{
    if (options_.caseSensitive)
        return c;
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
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
            const char16_t c = fold(query.at(offset + bit).unicode());
            const std::uint64_t flag = std::uint64_t(1) << bit;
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
    double weighted = 0;
    for (const Pattern::Chunk& chunk : pattern.chunks_) {
        const std::optional<double> score = matchChunk(chunk, text);
        if (!score)
            return std::nullopt;
        weighted += *score * chunk.length;
    }
    if (pattern.length_ == 0)
        return std::nullopt;
    return std::clamp(weighted / double(pattern.length_), 0.0, options_.threshold);
}

std::optional<double> BitapMatcher::matchChunk(const Pattern::Chunk& chunk, QStringView text) const
{
    const int m = chunk.length;
    const qsizetype n = text.size();
    const qsizetype location = options_.location + chunk.offset;
    const double distance = options_.distance;
    const double threshold = options_.threshold;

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
    // Insertions can make a match begin up to maxErrors before its estimated start.
    const qsizetype begin = std::max<qsizetype>(0, location - radius - maxErrors);
    const qsizetype end = std::min<qsizetype>(n, location + radius + m);

    std::array<std::uint64_t, kWordBits> state{};
    for (int d = 0; d <= maxErrors; ++d)
        state[d] = (std::uint64_t(1) << d) - 1; // the first d characters deleted
    const std::uint64_t matchBit = std::uint64_t(1) << (m - 1);

    double best = threshold + kEpsilon;
    bool found = false;
    int levels = maxErrors; // levels above this cannot beat `best`
    for (qsizetype j = begin; j < end; ++j) {
        const qsizetype start = std::max<qsizetype>(0, j - m + 1);
        if (start > location && proximity(start) > best)
            break;
        const std::uint64_t mask = chunk.maskFor(fold(text[j].unicode()));
        std::uint64_t previousLevelBefore = state[0];
        state[0] = ((state[0] << 1) | 1) & mask;
        for (int d = 1; d <= levels; ++d) {
            const std::uint64_t before = state[d];
            state[d] = (((before << 1) | 1) & mask)       // match
                       | ((previousLevelBefore << 1) | 1) // substitution
                       | previousLevelBefore              // extra text character
                       | ((state[d - 1] << 1) | 1);       // missing pattern character
            previousLevelBefore = before;
        }
        for (int d = 0; d <= levels; ++d) {
            if (!(state[d] & matchBit))
                continue;
            const double score = double(d) / m + proximity(start);
            if (score <= best) {
                best = score;
                found = true;
                levels = std::min(levels, int(std::floor(best * m + kEpsilon)));
            }
            break;
        }
        if (found && best <= 0)
            break;
    }
    if (!found)
        return std::nullopt;
    return std::max(best, 0.0);
}
