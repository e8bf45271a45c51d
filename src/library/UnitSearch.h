// Exact substring test over UTF-16 units or Latin-1 bytes, the inner loop of
// the search's substring fallback: both sides are already case-folded, so a
// plain unit-by-unit comparison is all that is left, and it runs over the
// whole library's text on every query.
#pragma once

#include <QLatin1StringView>
#include <QStringView>

namespace UnitSearch {

// Where `needle` first occurs in `haystack`, or -1.
qsizetype indexOf(QStringView haystack, QStringView needle);
qsizetype indexOf(QLatin1StringView haystack, QLatin1StringView needle);
inline bool contains(QStringView haystack, QStringView needle)
{
    return indexOf(haystack, needle) >= 0;
}
inline bool contains(QLatin1StringView haystack, QLatin1StringView needle)
{
    return indexOf(haystack, needle) >= 0;
}

// A Latin-1 character case-folded as QString::toCaseFolded folds it, for
// every one but µ, which folds beyond Latin-1 (to the Greek mu) and is given
// back as it is.
constexpr char foldedLatin1(char c)
{
    const auto u = static_cast<unsigned char>(c);
    const bool upper = (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7);
    return upper ? char(u + 32) : c;
}

// Where `needle` first occurs in `haystack` case-folded with foldedLatin1,
// without a folded copy of the haystack: for texts kept as they were written.
// Equal to indexOf on the folded haystack when it holds no µ.
qsizetype indexOfFolding(QLatin1StringView haystack, QLatin1StringView needle);

} // namespace UnitSearch
