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

} // namespace UnitSearch
