// Candidates are found many positions at a time, in order, by comparing the needle's
// first and last units at once; only positions where both agree are compared
// in full. One body serves both unit widths.
#include "library/UnitSearch.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace UnitSearch {

namespace {

template <class Unit> bool sameUnits(const Unit* a, const Unit* b, qsizetype count)
{
    return std::memcmp(a, b, size_t(count) * sizeof(Unit)) == 0;
}

template <class Unit>
qsizetype scalarIndexOf(const Unit* haystack, qsizetype size, const Unit* needle, qsizetype n,
                        qsizetype from)
{
    for (qsizetype i = from; i + n <= size; ++i) {
        if (haystack[i] == needle[0] && sameUnits(haystack + i, needle, n))
            return i;
    }
    return -1;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) __m256i splat32(char16_t unit)
{
    return _mm256_set1_epi16(short(unit));
}
__attribute__((target("avx2"))) __m256i splat32(char unit)
{
    return _mm256_set1_epi8(unit);
}
template <class Unit> __attribute__((target("avx2"))) __m256i equal32(__m256i a, __m256i b)
{
    if constexpr (sizeof(Unit) == 2)
        return _mm256_cmpeq_epi16(a, b);
    else
        return _mm256_cmpeq_epi8(a, b);
}
__m128i splat16(char16_t unit)
{
    return _mm_set1_epi16(short(unit));
}
__m128i splat16(char unit)
{
    return _mm_set1_epi8(unit);
}
template <class Unit> __m128i equal16(__m128i a, __m128i b)
{
    if constexpr (sizeof(Unit) == 2)
        return _mm_cmpeq_epi16(a, b);
    else
        return _mm_cmpeq_epi8(a, b);
}

// Where a block's mask of agreeing bytes (one bit per byte) says the needle
// may start: compares those positions in full. Returns the position found, or -1.
template <class Unit>
qsizetype checkBlock(unsigned mask, const Unit* haystack, qsizetype i, const Unit* needle,
                     qsizetype n)
{
    for (; mask; mask &= mask - 1) {
        const qsizetype at = i + std::countr_zero(mask) / qsizetype(sizeof(Unit));
        if constexpr (sizeof(Unit) == 2)
            mask &= mask - 1; // the unit's second byte
        if (sameUnits(haystack + at, needle, n))
            return at;
    }
    return -1;
}

// A 32-byte block of start positions at a time, on processors that have
// AVX2. Returns where the caller should go on: the first start position it
// did not check, or where the needle is, with `found` set.
template <class Unit>
__attribute__((target("avx2"))) qsizetype wideBlocks(const Unit* haystack, qsizetype size,
                                                     const Unit* needle, qsizetype n, bool& found)
{
    constexpr qsizetype perBlock = 32 / sizeof(Unit);
    const __m256i first = splat32(needle[0]);
    const __m256i last = splat32(needle[n - 1]);
    qsizetype i = 0;
    for (; i + perBlock + n - 1 <= size; i += perBlock) {
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(haystack + i));
        const __m256i ends =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(haystack + i + n - 1));
        const __m256i both =
            _mm256_and_si256(equal32<Unit>(starts, first), equal32<Unit>(ends, last));
        const qsizetype at =
            checkBlock(unsigned(_mm256_movemask_epi8(both)), haystack, i, needle, n);
        if (at >= 0) {
            found = true;
            return at;
        }
    }
    return i;
}

// A 16-byte block at a time (SSE2, part of every x86-64 processor).
template <class Unit>
qsizetype narrowBlocks(const Unit* haystack, qsizetype size, const Unit* needle, qsizetype n,
                       qsizetype i, bool& found)
{
    constexpr qsizetype perBlock = 16 / sizeof(Unit);
    const __m128i first = splat16(needle[0]);
    const __m128i last = splat16(needle[n - 1]);
    for (; i + perBlock + n - 1 <= size; i += perBlock) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i));
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i + n - 1));
        const __m128i both = _mm_and_si128(equal16<Unit>(starts, first), equal16<Unit>(ends, last));
        const qsizetype at = checkBlock(unsigned(_mm_movemask_epi8(both)), haystack, i, needle, n);
        if (at >= 0) {
            found = true;
            return at;
        }
    }
    return i;
}
#endif

template <class Unit>
qsizetype unitIndexOf(const Unit* haystack, qsizetype size, const Unit* needle, qsizetype n)
{
    if (n == 0)
        return 0;
    if (n > size)
        return -1;
    qsizetype i = 0;
#if defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    bool found = false;
    if (hasAvx2)
        i = wideBlocks(haystack, size, needle, n, found);
    if (!found)
        i = narrowBlocks(haystack, size, needle, n, i, found);
    if (found)
        return i;
#endif
    return scalarIndexOf(haystack, size, needle, n, i);
}

bool sameFolded(const char* haystack, const char* needle, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (foldedLatin1(haystack[i]) != needle[i])
            return false;
    }
    return true;
}

#if defined(__x86_64__)
// 16 bytes folded at once as foldedLatin1 folds each: A–Z and À–Þ but ×
// gain 32.
__m128i folded16(__m128i bytes)
{
    // x <= limit, unsigned: min(x, limit) == x.
    auto atMost = [](__m128i x, char limit) {
        return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(limit)), x);
    };
    const __m128i ascii = atMost(_mm_sub_epi8(bytes, _mm_set1_epi8('A')), 'Z' - 'A');
    const __m128i accented =
        _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xD7))),
                         atMost(_mm_sub_epi8(bytes, _mm_set1_epi8(char(0xC0))), char(0xDE - 0xC0)));
    return _mm_add_epi8(bytes, _mm_and_si128(_mm_or_si128(ascii, accented), _mm_set1_epi8(32)));
}

// x <= limit, unsigned, for 32 bytes at once.
__attribute__((target("avx2"))) __m256i atMost32(__m256i x, char limit)
{
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(limit)), x);
}

// folded16 for 32 bytes, on processors that have AVX2.
__attribute__((target("avx2"))) __m256i folded32(__m256i bytes)
{
    const __m256i ascii = atMost32(_mm256_sub_epi8(bytes, _mm256_set1_epi8('A')), 'Z' - 'A');
    const __m256i accented = _mm256_andnot_si256(
        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(char(0xD7))),
        atMost32(_mm256_sub_epi8(bytes, _mm256_set1_epi8(char(0xC0))), char(0xDE - 0xC0)));
    return _mm256_add_epi8(
        bytes, _mm256_and_si256(_mm256_or_si256(ascii, accented), _mm256_set1_epi8(32)));
}

// Checks the start positions a block's mask of agreeing first and last bytes
// gives. Returns the position found, or -1.
qsizetype checkFoldedBlock(unsigned mask, const char* haystack, qsizetype i, const char* needle,
                           qsizetype count)
{
    for (; mask; mask &= mask - 1) {
        const qsizetype at = i + std::countr_zero(mask);
        if (sameFolded(haystack + at, needle, count))
            return at;
    }
    return -1;
}

// 32 start positions at a time; returns where the caller should go on, or
// where the needle is, with `found` set.
__attribute__((target("avx2"))) qsizetype
foldingWideBlocks(const char* h, qsizetype size, const char* n, qsizetype count, bool& found)
{
    const __m256i first = _mm256_set1_epi8(n[0]);
    const __m256i last = _mm256_set1_epi8(n[count - 1]);
    qsizetype i = 0;
    for (; i + 32 + count - 1 <= size; i += 32) {
        const __m256i starts =
            folded32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i)));
        const __m256i ends =
            folded32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + count - 1)));
        const unsigned mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(ends, last))));
        if (const qsizetype at = checkFoldedBlock(mask, h, i, n, count); at >= 0) {
            found = true;
            return at;
        }
    }
    return i;
}
#endif

} // namespace

qsizetype indexOfFolding(QLatin1StringView haystack, QLatin1StringView needle)
{
    const char* h = haystack.data();
    const char* n = needle.data();
    const qsizetype size = haystack.size();
    const qsizetype count = needle.size();
    if (count == 0)
        return 0;
    qsizetype i = 0;
#if defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2) {
        bool found = false;
        i = foldingWideBlocks(h, size, n, count, found);
        if (found)
            return i;
    }
    const __m128i first = _mm_set1_epi8(n[0]);
    const __m128i last = _mm_set1_epi8(n[count - 1]);
    for (; i + 16 + count - 1 <= size; i += 16) {
        const __m128i starts = folded16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i)));
        const __m128i ends =
            folded16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + count - 1)));
        const unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        if (const qsizetype at = checkFoldedBlock(mask, h, i, n, count); at >= 0)
            return at;
    }
#endif
    for (; i + count <= size; ++i) {
        if (foldedLatin1(h[i]) == n[0] && sameFolded(h + i, n, count))
            return i;
    }
    return -1;
}

qsizetype indexOf(QStringView haystack, QStringView needle)
{
    return unitIndexOf(haystack.utf16(), haystack.size(), needle.utf16(), needle.size());
}

qsizetype indexOf(QLatin1StringView haystack, QLatin1StringView needle)
{
    return unitIndexOf(haystack.data(), haystack.size(), needle.data(), needle.size());
}

} // namespace UnitSearch
