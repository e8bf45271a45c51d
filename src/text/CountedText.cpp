/*
 * Formats a count by the default locale; 0 and -1 take `many`.
 */
#include "text/CountedText.h"

#include <QLocale>

namespace text {

QString counted(qint64 count, const char* one, const char* many)
{
    return QLocale().toString(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

} // namespace text
