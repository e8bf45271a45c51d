// The library's dates: seconds since 2001-01-01 00:00:00 UTC in the library
// file, ISO 8601 texts in archives, and the one reading rule that accepts both.
// Calendar dates follow the Julian calendar before 15 October 1582 and the
// Gregorian one from then on, so the distant-past date reads and writes as
// 0001-01-01T00:00:00Z as the program's archives have always held it.
#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace LibraryDate {

// 1 January of year 1: -63114076800 seconds from the reference date; the value
// of a missing creation or deletion date.
QDateTime distantPast();

double secondsSinceReferenceDate(const QDateTime& date);
QDateTime fromSecondsSinceReferenceDate(double seconds);

// "2025-03-07T14:25:30Z": UTC, whole seconds (the fraction dropped).
QString iso8601String(const QDateTime& date);
// Full date with dashes, "T", full time with colons, optional fractional
// seconds, then "Z" or a numeric offset (+01:00 or +0100). None otherwise.
std::optional<QDateTime> parseIso8601(const QString& text);

// The description of a date value that is neither a number nor an ISO 8601 text.
inline constexpr const char* unrecognizedDateEncoding = "Unrecognized date encoding";

} // namespace LibraryDate

// A JSON number is seconds after the reference date; a JSON string is an ISO
// 8601 date-time, tried with and then without fractional seconds. Anything
// else gives none (the "Unrecognized date encoding" decoding failure).
std::optional<QDateTime> decodeFlexibleDate(const QJsonValue& value);
