#include "text/LineWrapChoice.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace LineWrapChoice {

namespace {

// The finder is handed a line a window at a time: Qt finds break places in
// Thai through a dictionary whose time grows with the square of the stretch
// it is given, and a paragraph of a megabyte would take seconds, twice over
// with the layout's own pass. Only breaks found at least `windowContext`
// characters before a window's end are taken (the finder sees a word there
// whole). Every window starts where the line does or at the last break taken
// before it, never inside a run: the dictionary's reading of a stretch
// depends on where it starts (read from a place inside a run it may find
// breaks that the reading from the line's start has none of), and from a
// break it reads on as it does through the whole line. A window that gives
// no break is read again from the same start, twice as long, so that a run
// longer than a window costs a few passes over it, not a break of its own.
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
    qsizetype length = windowLength;
    for (qsizetype from = 0; from < line.size();) {
        qsizetype end = std::min(from + length, line.size());
        // A window ends after a whole character.
        if (end < line.size() && QChar::isLowSurrogate(line[end].unicode()))
            ++end;
        const bool last = end == line.size();
        const qsizetype takenUpTo = last ? end : end - windowContext;
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line.data() + from, end - from);
        for (qsizetype at = breaks.toNextBoundary(); at >= 0 && from + at <= takenUpTo;
             at = breaks.toNextBoundary()) {
            const qint64 run = from + at - runStart;
            cost += run * run / runCostDivisor;
            runStart = from + at;
        }
        if (last)
            break;
        if (runStart > from) {
            from = runStart;
            length = windowLength;
        } else {
            length *= 2;
        }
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
