// One-pass matchers for the Markdown steps. None of these patterns can match
// in more than one way from a given start (every repetition stops at a
// character the next piece can't take), so a failed start tells where the
// next possible one lies: after the "]" or ")" every earlier candidate would
// have reached too, or after the whitespace every line start inside it shares.
#include "editor/MarkdownMatches.h"

#include "text/TextCursors.h"
#include "text/TextUtil.h"

namespace MarkdownMatches {
namespace {

Regex::Match match(std::initializer_list<TextRange> groups)
{
    return Regex::Match{std::vector<TextRange>(groups)};
}

// The line terminators of "^": U+000A to U+000D, U+0085, U+2028, U+2029.
bool endsLine(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The first line start after the terminator at or after `from`; -1 when the
// text ends first. A CR LF pair is one terminator, and the text's end is no
// line start.
qsizetype lineStartAfter(QStringView text, qsizetype from)
{
    qsizetype t = from;
    while (t < text.size() && !endsLine(text[t]))
        ++t;
    if (t >= text.size())
        return -1;
    const qsizetype next =
        text[t] == u'\r' && t + 1 < text.size() && text[t + 1] == u'\n' ? t + 2 : t + 1;
    return next < text.size() ? next : -1;
}

// The first line start at or after `from`.
qsizetype lineStartFrom(QStringView text, qsizetype from)
{
    if (from == 0)
        return text.isEmpty() ? -1 : 0;
    if (from >= text.size())
        return -1;
    const QChar before = text[from - 1];
    const bool betweenCrAndLf = before == u'\r' && text[from] == u'\n';
    if (endsLine(before) && !betweenCrAndLf)
        return from;
    return lineStartAfter(text, from);
}

// "^(\s*)" followed by a marker that `markerLength` measures at the first
// character after the whitespace (0: no marker there). Every line start inside
// one run of whitespace meets the same marker, so a run is tried once.
template <class MarkerLength>
std::vector<Regex::Match> afterLineStartSpaces(QStringView text, MarkerLength markerLength)
{
    std::vector<Regex::Match> out;
    qsizetype start = lineStartFrom(text, 0);
    while (start >= 0) {
        qsizetype marker = start;
        while (marker < text.size() && text::isWhitespaceOrNewline(text[marker]))
            ++marker;
        if (const qsizetype length = markerLength(text.sliced(marker))) {
            out.push_back(match({{start, marker + length - start}, {start, marker - start}}));
            start = lineStartFrom(text, marker + length);
        } else {
            start = lineStartAfter(text, marker);
        }
    }
    return out;
}

// "[" at `open`, then "[^\]]*" (at least `minimum` long) to the first "]",
// "(" right after it, then "[^)]+" to the first ")". The end of the whole
// match, or where the next candidate may start when there is none.
struct Bracketed {
    bool found = false;
    qsizetype labelEnd = 0; // the "]"
    qsizetype end = 0;      // after the ")", or the resume point
};

Bracketed bracketedFrom(QStringView text, qsizetype labelStart, qsizetype minimum,
                        NextIndex& nextBracket, NextIndex& nextParen)
{
    const qsizetype close = nextBracket(labelStart);
    if (close >= text.size())
        return {false, 0, text.size()};
    // Every "[" before this "]" meets the same "]" and fails the same way.
    const Bracketed failed{false, 0, close + 1};
    if (close - labelStart < minimum || close + 1 >= text.size() || text[close + 1] != u'(')
        return failed;
    const qsizetype paren = nextParen(close + 2);
    if (paren >= text.size() || paren == close + 2)
        return failed;
    return {true, close, paren + 1};
}

template <class Opens>
std::vector<Regex::Match> bracketed(QStringView text, QStringView opening, qsizetype minimum,
                                    Opens opens)
{
    NextIndex nextBracket(text, u"]");
    NextIndex nextParen(text, u")");
    std::vector<Regex::Match> out;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(opening, from);
        if (open < 0)
            break;
        const qsizetype labelStart = open + opening.size();
        const Bracketed b = bracketedFrom(text, labelStart, minimum, nextBracket, nextParen);
        if (b.found)
            out.push_back(opens(open, b.end, TextRange{labelStart, b.labelEnd - labelStart}));
        from = b.end;
    }
    return out;
}

} // namespace

std::vector<Regex::Match> images(QStringView text)
{
    return bracketed(text, u"![", 0, [](qsizetype open, qsizetype end, TextRange label) {
        return match({{open, end - open}, label});
    });
}

std::vector<Regex::Match> links(QStringView text)
{
    return bracketed(text, u"[", 1, [](qsizetype open, qsizetype end, TextRange label) {
        return match({{open, end - open}, label});
    });
}

std::vector<Regex::Match> bareAddresses(QStringView text)
{
    NextIndex nextClose(text, u">");
    std::vector<Regex::Match> out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'<', from);
        if (open < 0)
            break;
        from = open + 1;
        const QStringView rest = text.sliced(open + 1);
        const qsizetype scheme = rest.startsWith(u"https://")  ? 8
                                 : rest.startsWith(u"http://") ? 7
                                                               : 0;
        if (scheme == 0)
            continue;
        const qsizetype close = nextClose(open + 1 + scheme);
        if (close >= text.size())
            break;
        if (close == open + 1 + scheme)
            continue;
        out.push_back(match({{open, close + 1 - open}, {open + 1, close - open - 1}}));
        from = close + 1;
    }
    return out;
}

std::vector<Regex::Match> taskItems(QStringView text)
{
    auto found = afterLineStartSpaces(text, [](QStringView at) -> qsizetype {
        const bool task = at.size() >= 6 && at.startsWith(u"- [") &&
                          (at[3] == u' ' || at[3] == u'x' || at[3] == u'X') &&
                          at.sliced(4).startsWith(u"] ");
        return task ? 6 : 0;
    });
    // Group 2 is the box's mark, three characters after the whitespace.
    for (Regex::Match& m : found)
        m.groups.push_back({m.groups[1].end() + 3, 1});
    return found;
}

std::vector<Regex::Match> bullets(QStringView text)
{
    return afterLineStartSpaces(text, [](QStringView at) -> qsizetype {
        const bool bullet =
            at.size() >= 2 && (at[0] == u'-' || at[0] == u'*' || at[0] == u'+') && at[1] == u' ';
        return bullet ? 2 : 0;
    });
}

} // namespace MarkdownMatches
