#include "editor/LineWrapChoice.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace LineWrapChoice {

namespace {

// The finder is handed the text a window at a time: Qt finds break places in
// Thai through a dictionary whose time grows with the square of the stretch
// it is given, and a paragraph of a megabyte would take seconds, twice over
// with the layout's own pass. Only breaks found at least `windowContext`
// characters before a window's end are taken (the finder sees a word there
// whole), and the next window starts at the last one taken, so the breaks are
// the ones the whole text has; a window without one carries its run on.
constexpr qsizetype windowLength = 4096;
constexpr qsizetype windowContext = 256;

} // namespace

qint64 runCost(QStringView text)
{
    qint64 cost = 0;
    qsizetype runStart = 0;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = std::min(from + windowLength, text.size());
        if (end < text.size() && QChar::isLowSurrogate(text[end].unicode()))
            ++end;
        const bool last = end == text.size();
        const qsizetype takenUpTo = last ? end : end - windowContext;
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data() + from, end - from);
        qsizetype taken = -1;
        for (qsizetype at = breaks.toNextBoundary(); at >= 0 && from + at <= takenUpTo;
             at = breaks.toNextBoundary()) {
            const qint64 run = from + at - runStart;
            cost += run * run / runCostDivisor;
            runStart = taken = from + at;
        }
        from = last ? end : taken > from ? taken : takenUpTo;
        // A run carried on is picked up whole characters at a time.
        if (from < text.size() && QChar::isLowSurrogate(text[from].unicode()))
            --from;
    }
    return cost;
}

QTextOption::WrapMode wrapModeFor(qint64 cost, qsizetype length, QTextOption::WrapMode current)
{
    const qint64 limit = std::max<qint64>(length, leastAnywhereCost);
    const bool anywhere = current == QTextOption::WrapAnywhere ? cost > limit / 2 : cost > limit;
    return anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QTextOption::WrapMode wrapModeFor(QStringView text)
{
    return wrapModeFor(runCost(text), text.size(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

} // namespace LineWrapChoice
