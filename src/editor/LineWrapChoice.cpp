#include "editor/LineWrapChoice.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace LineWrapChoice {

qint64 runCost(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data(), text.size());
    qint64 cost = 0;
    qsizetype start = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        const qint64 run = at - start;
        cost += run * run / runCostDivisor;
        start = at;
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
