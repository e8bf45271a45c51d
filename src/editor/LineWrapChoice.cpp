#include "editor/LineWrapChoice.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace LineWrapChoice {

namespace {

// The finder is handed a line a window at a time: Qt finds break places in
// Thai through a dictionary whose time grows with the square of the stretch
// it is given, and a paragraph of a megabyte would take seconds, twice over
// with the layout's own pass. Only breaks found at least `windowContext`
// characters before a window's end are taken (the finder sees a word there
// whole), and the next window starts at the last one taken, so the breaks are
// the ones the whole line has; a window without one carries its run on.
constexpr qsizetype windowLength = 4096;
constexpr qsizetype windowContext = 256;

// A line this short is counted as one run, its breaks not looked for: at most
// 4 each, nothing beside what its characters cost, and a dictionary would
// spend more time on a text of short Thai lines than the layout does.
constexpr qsizetype shortLine = 64;

qint64 lineRunCost(QStringView line)
{
    qint64 cost = 0;
    qsizetype runStart = 0;
    for (qsizetype from = 0; from < line.size();) {
        qsizetype end = std::min(from + windowLength, line.size());
        if (end < line.size() && QChar::isLowSurrogate(line[end].unicode()))
            ++end;
        const bool last = end == line.size();
        const qsizetype takenUpTo = last ? end : end - windowContext;
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line.data() + from, end - from);
        qsizetype taken = -1;
        for (qsizetype at = breaks.toNextBoundary(); at >= 0 && from + at <= takenUpTo;
             at = breaks.toNextBoundary()) {
            const qint64 run = from + at - runStart;
            cost += run * run / runCostDivisor;
            runStart = taken = from + at;
        }
        from = last ? end : taken > from ? taken : takenUpTo;
        // A run carried on is picked up whole characters at a time.
        if (from < line.size() && QChar::isLowSurrogate(line[from].unicode()))
            --from;
    }
    return cost;
}

} // namespace

qint64 runCost(QStringView text)
{
    // A line feed ends every run: each line is counted on its own.
    qint64 cost = 0;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype feed = text.indexOf(u'\n', from);
        const qsizetype end = feed < 0 ? text.size() : feed + 1;
        const qint64 length = end - from;
        cost += length <= shortLine ? length * length / runCostDivisor
                                    : lineRunCost(text.sliced(from, length));
        from = end;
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
