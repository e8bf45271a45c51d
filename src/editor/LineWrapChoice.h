// Where a text view may break a long line. Qt's line breaker, told to break
// at word boundaries, walks to the end of a run with no place to break it
// before falling back to breaking anywhere, and it does so for every line the
// run fills: a hex dump or a run of one character costs the square of its
// length (a 64 KB one about half a second, a megabyte minutes). A text holding
// a run longer than any line is wrapped anywhere instead, which is linear;
// the text itself is never changed.
#pragma once

#include <QStringView>
#include <QTextOption>

namespace LineWrapChoice {

// Runs of non-space characters up to this long keep word wrapping: laying one
// out at word boundaries costs a few milliseconds, and no line is that wide.
inline constexpr qsizetype longestWordWrappedRun = 10'000;

// True when the characters from `from` to `to` of `text` lie in a run of more
// than `longestWordWrappedRun` characters without white space (a whole text
// by default). It reads no further than that run on either side, so checking
// an edit costs what the edit inserted, not the length of the text.
bool hasUnbrokenRun(QStringView text, qsizetype from = 0, qsizetype to = -1);

// The wrap mode for a view showing `text`.
QTextOption::WrapMode wrapModeFor(QStringView text);

} // namespace LineWrapChoice
