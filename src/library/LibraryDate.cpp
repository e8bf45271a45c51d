// Date conversions by hand over the Julian/Gregorian calendar, so that
// dates before 1582 read and write as the archives have always held them.
#include "library/LibraryDate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 msPerDay = 86400000;
constexpr qint64 referenceDateMs = 978307200000; // 2001-01-01T00:00:00Z since 1970
// Days from 1970-01-01 to the Gregorian 1582-10-15, the first Gregorian day.
constexpr qint64 gregorianCutoverDay = -141427;

// Division rounding down, where C++ rounds toward zero. One millisecond before 1970 must fall on
// day -1, but -1 / 86400000 is 0; the correction subtracts 1 when there is a remainder and the
// signs differ.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

struct CivilDate {
    qint64 year;
    int month;
    int day;
};

bool isGregorianDate(qint64 y, int m, int d)
{
    return y > 1582 || (y == 1582 && (m > 10 || (m == 10 && d >= 15)));
}

// Days since 1970-01-01 of a date, with years counted from March so that the
// leap day comes last.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // January and February count as months 10 and 11 of the year before.
    y -= m <= 2;
    // Day of the March-based year, from 0: 1 March gives 0 and 1 January gives 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // The calendar is chosen by the civil year, so the shift made above is undone for the test.
    if (isGregorianDate(y + (m <= 2), m, d)) {
        const qint64 era = floorDiv(y, 400);
        const qint64 yoe = y - era * 400;
        // 400 Gregorian years have 146097 days, and 719468 moves the zero from 1 March of year 0
        // to 1970-01-01. That date itself has era 4, yoe 369 and doy 306, which add up to 719468
        // and give 0.
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    }
    const qint64 era = floorDiv(y, 4);
    const qint64 yoe = y - era * 4;
    // Four Julian years have 1461 days. 4 October 1582 gives 578042 - 719470 = -141428, the day
    // just before gregorianCutoverDay, so the day count runs on without a gap across the change of
    // calendar.
    return era * 1461 + yoe * 365 + doy - 719470;
}

CivilDate civilFromDays(qint64 z)
{
    qint64 y = 0;
    qint64 doy = 0;
    if (z >= gregorianCutoverDay) {
        z += 719468;
        const qint64 era = floorDiv(z, 146097);
        const qint64 doe = z - era * 146097;
        // The leap days are taken out before dividing by 365. Otherwise the last day of a 400-year
        // era, doe 146096, would give year 400 instead of 399.
        const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        y = yoe + era * 400;
        doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    } else {
        z += 719470;
        const qint64 era = floorDiv(z, 1461);
        const qint64 doe = z - era * 1461;
        // The same correction for four years: the leap day, doe 1460, must stay in year 3, while
        // 1460 / 365 would be 4.
        const qint64 yoe = (doe - doe / 1460) / 365;
        y = yoe + era * 4;
        doy = doe - 365 * yoe;
    }
    // Months from March, 0 to 11. A doy of 306 gives 10, which becomes month 1 and day 1.
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {y + (m <= 2), m, d};
}

int daysInMonth(qint64 y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m != 2)
        return days[m - 1];
    // Julian years before 1582 are leap whenever 4 divides them, so 29 February 1500 is a valid
    // date here.
    const bool leap = y < 1582 ? y % 4 == 0 : (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0));
    return leap ? 29 : 28;
}

// Reads exactly `count` ASCII digits at `pos`.
bool readDigits(const QString& s, qsizetype& pos, int count, int& value)
{
    if (pos + count > s.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s.at(pos + i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    // The position moves only once all digits have been read, so a failed read leaves it where it
    // was.
    pos += count;
    return true;
}

bool expect(const QString& s, qsizetype& pos, char c)
{
    if (pos >= s.size() || s.at(pos) != QLatin1Char(c))
        return false;
    ++pos;
    return true;
}

std::optional<QDateTime> parseIso8601(const QString& s, bool withFraction)
{
    qsizetype pos = 0;
    int year, month, day, hour, minute, second;
    if (!readDigits(s, pos, 4, year) || !expect(s, pos, '-') || !readDigits(s, pos, 2, month) ||
        !expect(s, pos, '-') || !readDigits(s, pos, 2, day) || !expect(s, pos, 'T') ||
        !readDigits(s, pos, 2, hour) || !expect(s, pos, ':') || !readDigits(s, pos, 2, minute) ||
        !expect(s, pos, ':') || !readDigits(s, pos, 2, second))
        return std::nullopt;
    qint64 fractionMs = 0;
    if (withFraction) {
        // The point is required in this mode. In the other mode a point is refused further down,
        // being neither "Z" nor a sign.
        if (!expect(s, pos, '.'))
            return std::nullopt;
        const qsizetype start = pos;
        double fraction = 0;
        double scale = 0.1;
        while (pos < s.size() && s.at(pos) >= QLatin1Char('0') && s.at(pos) <= QLatin1Char('9')) {
            fraction += (s.at(pos).unicode() - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start)
            return std::nullopt;
        // Rounding may give 1000, as for .9996; the sum below then carries it into the next
        // second.
        fractionMs = std::llround(fraction * 1000);
    }
    qint64 offsetSeconds = 0;
    if (pos < s.size() && s.at(pos) == QLatin1Char('Z')) {
        ++pos;
    } else if (pos < s.size() && (s.at(pos) == QLatin1Char('+') || s.at(pos) == QLatin1Char('-'))) {
        const int sign = s.at(pos) == QLatin1Char('-') ? -1 : 1;
        ++pos;
        int oh, om;
        if (!readDigits(s, pos, 2, oh))
            return std::nullopt;
        // The result is ignored on purpose: the colon is optional, and expect leaves the position
        // alone when there is none.
        expect(s, pos, ':');
        if (!readDigits(s, pos, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    // The month is checked first because daysInMonth uses it as an index. A leap second, written
    // as 60, is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    const qint64 days = daysFromCivil(year, month, day);
    // The offset is subtracted to reach UTC: 14:25:30+01:00 is 13:25:30Z.
    const qint64 ms =
        days * msPerDay + (hour * 3600 + minute * 60 + second - offsetSeconds) * 1000 + fractionMs;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

namespace LibraryDate {

QDateTime distantPast()
{
    return fromSecondsSinceReferenceDate(-63114076800.0);
}

double secondsSinceReferenceDate(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMs) / 1000.0;
}

QDateTime fromSecondsSinceReferenceDate(double seconds)
{
    // Archives hold four-digit years: a moment outside years 1 to 9999 reads
    // as the nearest one they can hold, so that every library that loads can
    // be backed up and restored (and no count overflows on the way).
    constexpr double earliest = -63114076800.0; // 0001-01-01T00:00:00Z
    constexpr double latest = 252423993599.999; // 9999-12-31T23:59:59.999Z
    return QDateTime::fromMSecsSinceEpoch(
        referenceDateMs + std::llround(std::clamp(seconds, earliest, latest) * 1000.0), Qt::UTC);
}

QString iso8601String(const QDateTime& date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    // Rounding down keeps the second of the day from being negative before 1970: -1 ms is day -1,
    // second 86399, written 23:59:59.
    const qint64 days = floorDiv(ms, msPerDay);
    const qint64 secondOfDay = (ms - days * msPerDay) / 1000;
    const CivilDate c = civilFromDays(days);
    return QString::asprintf(
        "%04lld-%02d-%02dT%02lld:%02lld:%02lldZ", static_cast<long long>(c.year), c.month, c.day,
        static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
        static_cast<long long>(secondOfDay % 60));
}

std::optional<QDateTime> parseIso8601(const QString& text)
{
    // The leading :: picks the two-argument function above, which this one's name hides inside the
    // namespace.
    if (auto d = ::parseIso8601(text, true))
        return d;
    return ::parseIso8601(text, false);
}

} // namespace LibraryDate

std::optional<QDateTime> decodeFlexibleDate(const QJsonValue& value)
{
    // A number always gives a date, since one out of range is clamped.
    if (value.isDouble())
        return LibraryDate::fromSecondsSinceReferenceDate(value.toDouble());
    if (value.isString())
        return LibraryDate::parseIso8601(value.toString());
    return std::nullopt;
}
