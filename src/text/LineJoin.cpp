#include "text/LineJoin.h"

#include "text/TextUtil.h"

#include <algorithm>

namespace LineJoin {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool hasLineBreak(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), isLineBreak);
}

QString oneLine(const QString& text, qsizetype* position)
{
    if (!hasLineBreak(text))
        return text;
    QString joined;
    joined.reserve(text.size());
    const qsizetype at = position ? *position : -1;
    // A run of breaks after a piece owes one space, paid only when another
    // piece follows. A CR LF pair is a run like any other.
    bool owesSpace = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == at)
            *position = joined.size() + (owesSpace ? 1 : 0);
        const QChar c = text[i];
        if (isLineBreak(c)) {
            owesSpace = !joined.isEmpty();
            continue;
        }
        if (owesSpace)
            joined.append(QLatin1Char(' '));
        owesSpace = false;
        joined.append(c);
    }
    if (position)
        *position = at >= text.size() ? joined.size() : std::min(*position, joined.size());
    return joined;
}

QString joinedLines(const QString& text)
{
    return text::trimmed(oneLine(text));
}

} // namespace LineJoin
