#include "text/LineWrapChoice.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace LineWrapChoice {

namespace {

// The finder is handed a line a window at a time: Qt finds break places in
// Thai through a dictionary whose time grows with the square of the stretch
// it is given, and a paragraph of a megabyte would take seconds, twice over
// with the layout's own pass. Only breaks found at least `windowContext`
// characters before a window's end are taken (the finder sees a word there
// whole). A window that gives no break is read again from the same start,
// twice as long, so that a run longer than a window costs a few passes over
// it, not a break of its own.
//
// Every window starts where the line does or at the last break taken before
// a letter, never inside a run. Qt gives a character of no script of its own
// (a space, a punctuation mark, an emoji, a no-break space) the script of
// the letter before it, or, at the start of the text it is handed, that of
// the letter after it; and it breaks a stretch of Thai or Myanmar, with the
// characters it takes in, by that script's own rules alone (Thai's find no
// break between two emoji, Myanmar's one between every two UTF-16 units). A
// window that started at such characters would give them the script of the
// letter after them, not the one the line gives them, and break them
// otherwise than the layout does. From a letter, the window's scripts are the
// line's. So is the dictionary's reading of a Thai stretch from a break in
// it, but for now and then a word near the break: compared over 6,000 random
// lines of up to 40,000 units mixing Thai, Myanmar, emoji, flags, spaces,
// no-break spaces, hyphens, Latin, Devanagari, Khmer and CJK, the cost
// counted here differed from that of one pass over the whole line in 2 lines,
// by 6 in 51,009 and 2 in 26,158, and the wrap mode in none.
constexpr qsizetype windowLength = 4096;
constexpr qsizetype windowContext = 256;

// A line this short is counted as one run, its breaks not looked for: at most
// 4 each, nothing beside what its characters cost, and a dictionary would
// spend more time on a text of short Thai lines than the layout does.
constexpr qsizetype shortLine = 64;

// The script of the character at `at` when it has one of its own (a letter,
// not a combining mark, which goes with its base); Common otherwise.
QChar::Script ownScriptAt(QStringView line, qsizetype at)
{
    char32_t c = line[at].unicode();
    if (QChar::isHighSurrogate(c) && at + 1 < line.size() && line[at + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(line[at], line[at + 1]);
    const QChar::Script script = QChar::script(c);
    return script <= QChar::Script_Common || QChar::isMark(c) ? QChar::Script_Common : script;
}

qint64 lineRunCost(QStringView line)
{
    // Characters of no script of their own at the line's start take the
    // script of the first letter after them: a window that ends before a
    // Thai or Myanmar letter there would break them by the common rules.
    qsizetype firstLetter = 0;
    while (firstLetter < line.size() && ownScriptAt(line, firstLetter) == QChar::Script_Common)
        ++firstLetter;
    const QChar::Script startScript =
        firstLetter < line.size() ? ownScriptAt(line, firstLetter) : QChar::Script_Common;
    const bool startHasOwnRules =
        startScript == QChar::Script_Thai || startScript == QChar::Script_Myanmar;
    qint64 cost = 0;
    qsizetype runStart = 0;
    qsizetype length = windowLength;
    std::vector<qsizetype> taken;
    for (qsizetype from = 0; from < line.size();) {
        qsizetype end = std::min(from + length, line.size());
        // A window ends after a whole character.
        if (end < line.size() && QChar::isLowSurrogate(line[end].unicode()))
            ++end;
        const bool last = end == line.size();
        if (!last && from == 0 && startHasOwnRules && end <= firstLetter) {
            length *= 2;
            continue;
        }
        const qsizetype takenUpTo = last ? end : end - windowContext;
        taken.clear();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line.data() + from, end - from);
        for (qsizetype at = breaks.toNextBoundary(); at >= 0 && from + at <= takenUpTo;
             at = breaks.toNextBoundary()) {
            // Read again from an earlier start, a window finds the breaks
            // before the last one taken again.
            if (from + at <= runStart)
                continue;
            const qint64 run = from + at - runStart;
            cost += run * run / runCostDivisor;
            runStart = from + at;
            taken.push_back(runStart);
        }
        if (last)
            break;
        // The next window starts at the last break taken before a letter.
        const auto next = std::find_if(taken.rbegin(), taken.rend(), [&](qsizetype at) {
            return ownScriptAt(line, at) != QChar::Script_Common;
        });
        if (next != taken.rend()) {
            from = *next;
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
