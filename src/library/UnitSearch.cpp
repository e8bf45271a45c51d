// Candidates are found eight positions at a time by comparing the needle's
// first and last units at once (SSE2, part of every x86-64 processor); only
// positions where both agree are compared in full.
#include "library/UnitSearch.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace UnitSearch {

namespace {

bool sameUnits(const QChar* a, const QChar* b, qsizetype count)
{
    return std::memcmp(a, b, size_t(count) * sizeof(QChar)) == 0;
}

bool scalarContains(QStringView haystack, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    for (qsizetype i = from; i + n <= haystack.size(); ++i) {
        if (haystack[i] == needle[0] && sameUnits(haystack.data() + i, needle.data(), n))
            return true;
    }
    return false;
}

} // namespace

bool contains(QStringView haystack, QStringView needle)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return true;
    if (n > haystack.size())
        return false;
    qsizetype i = 0;
#if defined(__SSE2__)
    const auto* units = reinterpret_cast<const char*>(haystack.data());
    const __m128i first = _mm_set1_epi16(short(needle.front().unicode()));
    const __m128i last = _mm_set1_epi16(short(needle.back().unicode()));
    // Block i covers start positions i..i+7; its last units reach i+7+n-1.
    for (; i + 8 + n - 1 <= haystack.size(); i += 8) {
        const __m128i starts =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i * sizeof(QChar)));
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + (i + n - 1) * sizeof(QChar)));
        const __m128i both =
            _mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, last));
        // Two mask bits per unit.
        for (unsigned mask = unsigned(_mm_movemask_epi8(both)); mask; mask &= mask - 1) {
            const int bit = std::countr_zero(mask);
            mask &= mask - 1; // the unit's second bit
            if (sameUnits(haystack.data() + i + bit / 2, needle.data(), n))
                return true;
        }
    }
#endif
    return scalarContains(haystack, needle, i);
}

} // namespace UnitSearch
