// Date and time texts of the system variables, formatted by ICU: the medium
// styles in the user's locale and fixed patterns in en_US_POSIX, all in the
// current time zone.
#pragma once

#include <QDateTime>
#include <QString>

namespace SystemDateFormats {

// Medium styles and the 12-hour pattern follow the user's current locale
// (LC_ALL, LC_TIME, LANG), read again on every call.
QString mediumTime(const QDateTime& at);
QString mediumDate(const QDateTime& at);
QString mediumDateTime(const QDateTime& at);
QString twelveHourTime(const QDateTime& at);

// A Unicode date pattern such as "yyyy-MM-dd" in en_US_POSIX.
QString posixPattern(const QDateTime& at, const QString& pattern);
// RFC 3339 with milliseconds: "+02:00" style offsets, "Z" at offset zero.
QString iso8601WithMilliseconds(const QDateTime& at);

} // namespace SystemDateFormats
