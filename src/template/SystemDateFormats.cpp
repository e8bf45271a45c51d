// ICU date formatting. A formatter is opened per call: that is cheap next to a
// copy, and it picks up locale and time-zone changes without any cache to
// invalidate.
#include "template/SystemDateFormats.h"

#include <QTimeZone>

#include <unicode/udat.h>

#include <memory>

namespace SystemDateFormats {
namespace {

// Each public function picks a locale and a style or pattern and hands them to one shared
// formatting routine, which opens an ICU formatter, formats and closes it. An ICU failure gives an
// empty string, not an error.
const char* const kPosixLocale = "en_US_POSIX";

// The locale the user's environment asks dates to be shown in, as an ICU id.
QByteArray userLocaleId()
{
    // The first variable that is not empty decides; later ones are not consulted.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        QByteArray value = qgetenv(variable);
        if (value.isEmpty())
            continue;
        // Drops the encoding and modifier, which are not part of the locale name used here:
        // "de_DE.UTF-8" and "de_DE@euro" both become "de_DE".
        const qsizetype cut = value.indexOf('.') >= 0 ? value.indexOf('.') : value.indexOf('@');
        if (cut >= 0)
            value.truncate(cut);
        if (value.isEmpty() || value == "C" || value == "POSIX")
            return kPosixLocale;
        return value;
    }
    return kPosixLocale;
}

struct FormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};

QString format(const QDateTime& at, const char* locale, UDateFormatStyle timeStyle,
               UDateFormatStyle dateStyle, const QString& pattern = {})
{
    // Held in a variable because udat_open reads its UTF-16 data through a raw pointer. An empty
    // id is passed as null, which makes ICU use its default zone.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, FormatCloser> formatter(
        udat_open(timeStyle, dateStyle, locale,
                  zone.isEmpty() ? nullptr : reinterpret_cast<const UChar*>(zone.utf16()),
                  zone.isEmpty() ? 0 : int32_t(zone.size()),
                  pattern.isEmpty() ? nullptr : reinterpret_cast<const UChar*>(pattern.utf16()),
                  pattern.isEmpty() ? 0 : int32_t(pattern.size()), &status));
    if (U_FAILURE(status) || !formatter)
        return {};

    const UDate when = UDate(at.toMSecsSinceEpoch());
    QString out(64, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    int32_t length = udat_format(formatter.get(), when, reinterpret_cast<UChar*>(out.data()),
                                 int32_t(out.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the full length needed, so a second call is enough. The status
        // must be reset first, because ICU functions do nothing when they are handed a failure
        // code.
        out.resize(length);
        status = U_ZERO_ERROR;
        length = udat_format(formatter.get(), when, reinterpret_cast<UChar*>(out.data()),
                             int32_t(out.size()), nullptr, &status);
    }
    if (U_FAILURE(status))
        return {};
    // The buffer is larger than most results, and what lies past `length` is uninitialised.
    out.truncate(length);
    return out;
}

} // namespace

QString mediumTime(const QDateTime& at)
{
    // The temporary locale id lives until the end of this full expression, so the pointer stays
    // valid during the call.
    return format(at, userLocaleId().constData(), UDAT_MEDIUM, UDAT_NONE);
}

QString mediumDate(const QDateTime& at)
{
    return format(at, userLocaleId().constData(), UDAT_NONE, UDAT_MEDIUM);
}

QString mediumDateTime(const QDateTime& at)
{
    return format(at, userLocaleId().constData(), UDAT_MEDIUM, UDAT_MEDIUM);
}

QString twelveHourTime(const QDateTime& at)
{
    return format(at, userLocaleId().constData(), UDAT_PATTERN, UDAT_PATTERN,
                  QStringLiteral("h:mm:ss a"));
}

QString posixPattern(const QDateTime& at, const QString& pattern)
{
    return format(at, kPosixLocale, UDAT_PATTERN, UDAT_PATTERN, pattern);
}

QString iso8601WithMilliseconds(const QDateTime& at)
{
    return posixPattern(at, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSXXXXX"));
}

} // namespace SystemDateFormats
