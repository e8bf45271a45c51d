#include "editor/LineWrapChoice.h"

#include <algorithm>

namespace LineWrapChoice {

bool hasUnbrokenRun(QStringView text, qsizetype from, qsizetype to)
{
    const qsizetype size = text.size();
    if (to < 0 || to > size)
        to = size;
    from = std::clamp<qsizetype>(from, 0, to);
    // A run that reaches into the span from either side counts whole.
    qsizetype start = from;
    while (start > 0 && from - start <= longestWordWrappedRun && !text[start - 1].isSpace())
        --start;
    qsizetype end = to;
    while (end < size && end - to <= longestWordWrappedRun && !text[end].isSpace())
        ++end;
    qsizetype run = 0;
    for (qsizetype i = start; i < end; ++i) {
        run = text[i].isSpace() ? 0 : run + 1;
        if (run > longestWordWrappedRun)
            return true;
    }
    return false;
}

QTextOption::WrapMode wrapModeFor(QStringView text)
{
    return hasUnbrokenRun(text) ? QTextOption::WrapAnywhere
                                : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace LineWrapChoice
