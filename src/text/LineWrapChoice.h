// Where a text view may break a long line. Qt's line breaker, told to break
// at word boundaries, walks to the next place the line-breaking rules allow a
// break before falling back to breaking anywhere, and it does so for every
// line a run without such a place fills: a run costs the layout about the
// square of its length (a 64 KB hex dump, or 64 KB of words joined by
// no-break spaces, about half a second; a megabyte minutes). The cost of a
// text's runs is set against what laying the text out costs anyway, and a
// text whose runs would cost more is wrapped anywhere, which is linear; the
// text itself is never changed.
#pragma once

#include <QStringView>
#include <QTextOption>

namespace LineWrapChoice {

// In characters' worth of layout: a run of r characters between two places
// the line-breaking rules allow a break costs r * r / runCostDivisor beyond
// the layout of its characters. Measured at the narrowest widths a text is
// laid out at, where each run fills the most lines.
inline constexpr qint64 runCostDivisor = 1'000;

// Below this cost word wrapping stays, whatever the text's length: a prompt
// holding one long link keeps its words whole. About 30 ms of layout.
inline constexpr qint64 leastAnywhereCost = 100'000;

// What the runs of `text` cost the layout beyond its characters when it is
// wrapped at word boundaries. Breaks are found by the rules Qt's layout
// breaks by (QTextBoundaryFinder in line mode), a window of a line at a
// time; a line feed ends every run.
qint64 runCost(QStringView text);

// The wrap mode for a text of `length` characters whose runs cost `cost`,
// shown in `current` until now. A text is wrapped anywhere once its runs
// would cost more than its characters (and more than `leastAnywhereCost`),
// and at word boundaries again once they cost at most half that, so that
// typing at the line between the two does not lay the whole text out again
// at every key.
QTextOption::WrapMode wrapModeFor(qint64 cost, qsizetype length, QTextOption::WrapMode current);

// The wrap mode for a view given `text` whole.
QTextOption::WrapMode wrapModeFor(QStringView text);

} // namespace LineWrapChoice
