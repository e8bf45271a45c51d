// Candidates are found many positions at a time, in order, by comparing the needle's
// first and last units at once; only positions where both agree are compared
// in full.
#include "library/UnitSearch.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace UnitSearch {

namespace {

bool sameUnits(const QChar* a, const QChar* b, qsizetype count)
{
    return std::memcmp(a, b, size_t(count) * sizeof(QChar)) == 0;
}

qsizetype scalarIndexOf(QStringView haystack, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    for (qsizetype i = from; i + n <= haystack.size(); ++i) {
        if (haystack[i] == needle[0] && sameUnits(haystack.data() + i, needle.data(), n))
            return i;
    }
    return -1;
}

#if defined(__x86_64__)
// Sixteen start positions at a time, on processors that have AVX2. Returns
// where the caller should go on: the first start position it did not check,
// or where the needle is, with `found` set.
__attribute__((target("avx2"))) qsizetype wideBlocks(QStringView haystack, QStringView needle,
                                                     bool& found)
{
    const qsizetype n = needle.size();
    const auto* units = reinterpret_cast<const char*>(haystack.data());
    const __m256i first = _mm256_set1_epi16(short(needle.front().unicode()));
    const __m256i last = _mm256_set1_epi16(short(needle.back().unicode()));
    qsizetype i = 0;
    for (; i + 16 + n - 1 <= haystack.size(); i += 16) {
        const __m256i starts =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i * sizeof(QChar)));
        const __m256i ends = _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(units + (i + n - 1) * sizeof(QChar)));
        const __m256i both =
            _mm256_and_si256(_mm256_cmpeq_epi16(starts, first), _mm256_cmpeq_epi16(ends, last));
        // Two mask bits per unit.
        for (unsigned mask = unsigned(_mm256_movemask_epi8(both)); mask; mask &= mask - 1) {
            const int bit = std::countr_zero(mask);
            mask &= mask - 1; // the unit's second bit
            if (sameUnits(haystack.data() + i + bit / 2, needle.data(), n)) {
                found = true;
                return i + bit / 2;
            }
        }
    }
    return i;
}

// Eight start positions at a time (SSE2, part of every x86-64 processor).
qsizetype narrowBlocks(QStringView haystack, QStringView needle, qsizetype i, bool& found)
{
    const qsizetype n = needle.size();
    const auto* units = reinterpret_cast<const char*>(haystack.data());
    const __m128i first = _mm_set1_epi16(short(needle.front().unicode()));
    const __m128i last = _mm_set1_epi16(short(needle.back().unicode()));
    for (; i + 8 + n - 1 <= haystack.size(); i += 8) {
        const __m128i starts =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i * sizeof(QChar)));
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + (i + n - 1) * sizeof(QChar)));
        const __m128i both =
            _mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, last));
        for (unsigned mask = unsigned(_mm_movemask_epi8(both)); mask; mask &= mask - 1) {
            const int bit = std::countr_zero(mask);
            mask &= mask - 1;
            if (sameUnits(haystack.data() + i + bit / 2, needle.data(), n)) {
                found = true;
                return i + bit / 2;
            }
        }
    }
    return i;
}
#endif

} // namespace

qsizetype indexOf(QStringView haystack, QStringView needle)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return 0;
    if (n > haystack.size())
        return -1;
    qsizetype i = 0;
#if defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    bool found = false;
    if (hasAvx2)
        i = wideBlocks(haystack, needle, found);
    if (!found)
        i = narrowBlocks(haystack, needle, i, found);
    if (found)
        return i;
#endif
    return scalarIndexOf(haystack, needle, i);
}

} // namespace UnitSearch
