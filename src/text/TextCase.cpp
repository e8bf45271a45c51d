// Word capitalisation over whole code points, so that letters outside the
// Basic Multilingual Plane change case too.
#include "text/TextCase.h"

#include "text/TextUtil.h"

namespace text {

QString capitalized(const QString& s)
{
    QString out;
    out.reserve(s.size());
    bool atWordStart = true;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype width =
            (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
        const QString unit = s.mid(i, width);
        if (width == 1 && isWhitespaceOrNewline(s[i])) {
            out += unit;
            atWordStart = true;
        } else {
            out += atWordStart ? unit.toUpper() : unit.toLower();
            atWordStart = false;
        }
        i += width;
    }
    return out;
}

} // namespace text
