#include "text/TextUtil.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

namespace text {

bool isWhitespace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isWhitespaceOrNewline(QChar c)
{
    const char16_t u = c.unicode();
    return isWhitespace(c) || (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

namespace {
template <typename Pred> QStringView trimView(QStringView s, Pred pred)
{
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && pred(s[start]))
        ++start;
    while (end > start && pred(s[end - 1]))
        --end;
    return s.mid(start, end - start);
}
} // namespace

QString trimmed(const QString& s)
{
    return trimView(s, isWhitespaceOrNewline).toString();
}

QString trimmedWhitespace(const QString& s)
{
    return trimView(s, isWhitespace).toString();
}

QStringView trimmedView(QStringView s)
{
    return trimView(s, isWhitespaceOrNewline);
}

QString decodeUtf8(const char* data, qsizetype size)
{
    constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    qsizetype marks = 0;
    while (QByteArrayView(data + 3 * marks, size - 3 * marks).startsWith(byteOrderMark))
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(data, size);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(data + 3 * marks, size - 3 * marks);
}

QString endedSentence(const QString& s)
{
    const QStringView sentence = trimView(QStringView(s), isWhitespaceOrNewline);
    static const QString closing = QStringLiteral("\"')]\u201D\u2019\u00BB");
    static const QString ends = QStringLiteral(".!?\u2026");
    qsizetype last = sentence.size() - 1;
    while (last >= 0 && closing.contains(sentence[last]))
        --last;
    if (sentence.isEmpty() || (last >= 0 && ends.contains(sentence[last])))
        return sentence.toString();
    return sentence.toString() + QLatin1Char('.');
}

bool isBlank(QStringView s)
{
    return trimmedView(s).isEmpty();
}

bool isBlank(const CompactText& s)
{
    return s.visit([](auto view) {
        return std::all_of(view.begin(), view.end(), [](auto c) {
            if constexpr (std::is_same_v<decltype(c), QChar>)
                return isWhitespaceOrNewline(c);
            else
                return isWhitespaceOrNewline(QLatin1Char(c));
        });
    });
}

namespace {
qsizetype lineStart(const QString& s, qsizetype index)
{
    qsizetype i = std::min(index, s.size());
    while (i > 0 && !isLineTerminator(s[i - 1]))
        --i;
    // A CR LF pair is one terminator: an index between them belongs to the CR's line.
    return i;
}

// Returns {end of contents, end including terminator}.
std::pair<qsizetype, qsizetype> lineEnd(const QString& s, qsizetype index)
{
    qsizetype i = index;
    while (i < s.size() && !isLineTerminator(s[i]))
        ++i;
    const qsizetype contentsEnd = i;
    if (i < s.size()) {
        if (s[i] == QLatin1Char('\r') && i + 1 < s.size() && s[i + 1] == QLatin1Char('\n'))
            i += 2;
        else
            i += 1;
    }
    return {contentsEnd, i};
}
} // namespace

TextRange lineRange(const QString& s, qsizetype index)
{
    return lineRange(s, TextRange{index, 0});
}

TextRange lineRange(const QString& s, TextRange range)
{
    qsizetype startIndex = std::clamp<qsizetype>(range.location, 0, s.size());
    // Between the CR and LF of one terminator: the line is the CR's.
    if (startIndex > 0 && startIndex < s.size() && s[startIndex] == QLatin1Char('\n') &&
        s[startIndex - 1] == QLatin1Char('\r'))
        --startIndex;
    const qsizetype start = lineStart(s, startIndex);
    qsizetype last = std::clamp<qsizetype>(range.end(), startIndex, s.size());
    // A range that ends just after a terminator does not reach into the next line.
    if (range.length > 0 && last > startIndex && isLineTerminator(s[last - 1]))
        last -= 1;
    if (last > 0 && last < s.size() && s[last] == QLatin1Char('\n') &&
        s[last - 1] == QLatin1Char('\r'))
        --last;
    const auto [contentsEnd, end] = lineEnd(s, last);
    Q_UNUSED(contentsEnd);
    return {start, end - start};
}

namespace {

std::atomic<quint64> unitsRead{0};

struct CloseIterator {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using CharacterIterator = std::unique_ptr<UBreakIterator, CloseIterator>;

// Opening an iterator costs far more than pointing it at a text, and a
// search for a title's characters is short: each thread keeps one.
thread_local CharacterIterator spareIterator;

// The ends of the characters of the first `length` units of `s`, one after
// another. They come from ICU's character break rules: Qt's grapheme finder,
// given a text that holds Thai, Devanagari, Khmer or Myanmar anywhere, ends a
// character between every two units of an emoji, a flag or CR LF. An end
// between a high and a low surrogate is passed over whatever the rules say.
// ICU reads at most 2^31 - 1 units, more than any text the program holds.
class CharacterEnds {
public:
    CharacterEnds(QStringView s, qsizetype length)
        : s_(s.first(std::min<qsizetype>(length, std::numeric_limits<int32_t>::max()))),
          iterator_(spareIterator ? std::move(spareIterator) : open())
    {
        unitsRead.fetch_add(quint64(s_.size()), std::memory_order_relaxed);
        UErrorCode status = U_ZERO_ERROR;
        if (iterator_)
            ubrk_setText(iterator_.get(), reinterpret_cast<const UChar*>(s_.utf16()),
                         int32_t(s_.size()), &status);
        if (U_FAILURE(status))
            iterator_.reset();
    }
    ~CharacterEnds()
    {
        if (iterator_)
            spareIterator = std::move(iterator_);
    }
    CharacterEnds(const CharacterEnds&) = delete;
    CharacterEnds& operator=(const CharacterEnds&) = delete;

    // The end of the next character, or -1 after the last.
    qsizetype next()
    {
        for (;;) {
            if (iterator_) {
                const int32_t at = ubrk_next(iterator_.get());
                end_ = at == UBRK_DONE ? -1 : at;
            } else if (end_ >= 0 && end_ < s_.size()) {
                // Without ICU's rules every code point is a character.
                ++end_;
            } else {
                end_ = -1;
            }
            if (end_ <= 0 || end_ == s_.size() ||
                !(s_[end_ - 1].isHighSurrogate() && s_[end_].isLowSurrogate()))
                return end_;
        }
    }

private:
    static CharacterIterator open()
    {
        UErrorCode status = U_ZERO_ERROR;
        CharacterIterator iterator(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        return U_SUCCESS(status) ? std::move(iterator) : CharacterIterator();
    }

    QStringView s_;
    CharacterIterator iterator_;
    qsizetype end_ = 0;
};

// `least` units of `s`, or one more where the cut would part a surrogate
// pair; all of it where it is shorter.
qsizetype startWithoutPartedPair(QStringView s, qsizetype least)
{
    if (least >= s.size())
        return s.size();
    return s[least - 1].isHighSurrogate() && s[least].isLowSurrogate() ? least + 1 : least;
}

} // namespace

qsizetype firstStartWindow(QStringView s, qsizetype count)
{
    return startWithoutPartedPair(s, 4 * count + 16);
}

qsizetype nextStartWindow(QStringView s, qsizetype window)
{
    return startWithoutPartedPair(s, 2 * window);
}

qsizetype characterCount(const QString& s)
{
    CharacterEnds ends(s, s.size());
    qsizetype count = 0;
    while (ends.next() != -1)
        ++count;
    return count;
}

qsizetype charactersEnd(QStringView s, qsizetype count)
{
    if (count <= 0)
        return 0;
    // Every character is at least one unit.
    if (count >= s.size())
        return s.size();
    // Below U+0300 every unit is a character of its own, but for CR LF: a
    // start made of such units, the unit after the cut included (it must not
    // join the last one kept), needs no search.
    if (std::all_of(s.begin(), s.begin() + count + 1,
                    [](QChar c) { return c.unicode() < 0x300 && c != u'\r'; }))
        return count;
    // Whether a character ends at an index depends on the text before it and
    // on the character that starts there, never on the text after that: an
    // end found inside a window of the text's start, short of the window's
    // own end, is an end in the whole text. The window starts at a few units
    // a character and doubles while it holds too few (a cluster can be any
    // length).
    for (qsizetype window = firstStartWindow(s, count);; window = nextStartWindow(s, window)) {
        CharacterEnds ends(s, window);
        qsizetype taken = 0;
        qsizetype end = 0;
        for (qsizetype next; taken < count && (next = ends.next()) != -1;) {
            if (next == window && window < s.size())
                break;
            end = next;
            ++taken;
        }
        if (taken == count || window == s.size())
            return end;
    }
}

QString leftCharacters(const QString& s, qsizetype count)
{
    return s.left(charactersEnd(s, count));
}

QString leftUnits(const QString& s, qsizetype count)
{
    if (s.size() <= count)
        return s;
    if (count > 0 && s[count - 1].isHighSurrogate())
        --count;
    return s.left(std::max<qsizetype>(count, 0));
}

namespace {

// Whether a character starts between the code points `before` and `after`
// whatever text comes before them: no rule of ICU's joins the two (a line
// break or control on either side, or a plain character or spacing mark
// followed by one that starts a character of its own). Where it is not
// certain (a regional indicator, a joiner, an extending mark, Hangul, a
// prepended sign before the place), the rules look further back.
bool certainBoundary(char32_t before, char32_t after)
{
    const auto kind = [](char32_t c) {
        return u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    };
    const int32_t b = kind(before);
    const int32_t a = kind(after);
    if (b == U_GCB_CR)
        return a != U_GCB_LF;
    if (b == U_GCB_CONTROL || b == U_GCB_LF || a == U_GCB_CONTROL || a == U_GCB_CR || a == U_GCB_LF)
        return true;
    if (b != U_GCB_OTHER && b != U_GCB_SPACING_MARK)
        return false;
    return a != U_GCB_EXTEND && a != U_GCB_ZWJ && a != U_GCB_SPACING_MARK;
}

// The nearest place at or before `index` (inside the text) where a character
// starts whatever precedes it, from which ICU's rules find the characters
// that follow as they would from the text's start. Looks back at most a few
// thousand units (past a run of joined characters that long, the place
// reached), but through the whole of a run of regional indicators, whose
// pairs are counted from its start.
qsizetype certainStartAtOrBefore(const TextStretches& s, qsizetype index)
{
    constexpr qsizetype farthestBack = 4096;
    const qsizetype to = std::min(s.size, index + 2);
    for (qsizetype reach = 32;; reach *= 2) {
        const qsizetype from = std::max<qsizetype>(0, index - reach);
        const QString w = s.read(from, to);
        unitsRead.fetch_add(quint64(w.size()), std::memory_order_relaxed);
        qsizetype at = index - from;
        for (;;) {
            // The code point before `at` may begin before the stretch read.
            if (at < 2 && from > 0)
                break;
            if (at == 0)
                return 0;
            if (w[at - 1].isHighSurrogate() && w[at].isLowSurrogate()) {
                --at;
                continue;
            }
            const bool pairBefore =
                at >= 2 && w[at - 1].isLowSurrogate() && w[at - 2].isHighSurrogate();
            const char32_t before = pairBefore ? QChar::surrogateToUcs4(w[at - 2], w[at - 1])
                                               : char32_t(w[at - 1].unicode());
            const bool pairAfter =
                at + 1 < w.size() && w[at].isHighSurrogate() && w[at + 1].isLowSurrogate();
            const char32_t after =
                pairAfter ? QChar::surrogateToUcs4(w[at], w[at + 1]) : char32_t(w[at].unicode());
            if (certainBoundary(before, after))
                return from + at;
            const auto regional = [](char32_t c) {
                return u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK) ==
                       U_GCB_REGIONAL_INDICATOR;
            };
            if (index - (from + at) >= farthestBack && !(regional(before) && regional(after)))
                return from + at;
            at -= pairBefore ? 2 : 1;
        }
    }
}

} // namespace

TextRange characterAt(const TextStretches& s, qsizetype index)
{
    index = std::clamp<qsizetype>(index, 0, s.size);
    if (index == s.size)
        return {index, 0};
    const qsizetype from = certainStartAtOrBefore(s, index);
    // As in charactersEnd: an end found short of the window's own end is an
    // end in the whole text; the window doubles while it holds none past
    // `index`.
    for (qsizetype to = std::min(s.size, index + 16);; to = std::min(s.size, to + (to - from))) {
        const QString window = s.read(from, to);
        CharacterEnds ends(window, window.size());
        qsizetype start = 0;
        for (qsizetype end; (end = ends.next()) != -1;) {
            if (end == window.size() && to < s.size)
                break;
            if (from + end > index)
                return {from + start, end - start};
            start = end;
        }
    }
}

TextRange characterAt(QStringView s, qsizetype index)
{
    return characterAt(
        TextStretches{s.size(), [s](qsizetype from,
                                    qsizetype to) { return s.sliced(from, to - from).toString(); }},
        index);
}

quint64 characterUnitsRead()
{
    return unitsRead.load(std::memory_order_relaxed);
}

} // namespace text
