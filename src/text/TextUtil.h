// Character sets, trimming, line ranges and user-perceived characters, with
// the same meaning everywhere in the program.
#pragma once

#include "text/CompactText.h"
#include "text/Regex.h"

#include <QString>
#include <QStringView>

#include <functional>

namespace text {

// Spaces and tabs: Unicode Zs plus U+0009.
bool isWhitespace(QChar c);
// Whitespace plus line and paragraph breaks (U+000A-U+000D, U+0085, U+2028, U+2029).
bool isWhitespaceOrNewline(QChar c);
// The characters that end a line: U+000A, U+000D, U+0085, U+2028, U+2029 (CR LF counts as one).
bool isLineTerminator(QChar c);

// Trimming at both ends with either set.
QString trimmed(const QString& s);           // whitespace and newlines
QString trimmedWhitespace(const QString& s); // whitespace only, newlines kept
QStringView trimmedView(QStringView s);
bool isBlank(QStringView s); // empty after trimming whitespace and newlines
bool isBlank(const CompactText& s);
inline bool isBlank(const QString& s)
{
    return isBlank(QStringView(s));
}

// UTF-8 as text, every character kept: QString::fromUtf8 passes over a
// U+FEFF at the start as a byte order mark, where a file's string holds it as
// a character of the text.
QString decodeUtf8(const char* data, qsizetype size);

// `s` as a sentence another may follow: with a full stop at its end unless
// it ends in one already (or in ! ? …, a closing quote or bracket after
// one); trailing white space dropped. An empty text stays empty.
QString endedSentence(const QString& s);

// The line containing `index`, with its terminator: [start of line, after its terminator).
TextRange lineRange(const QString& s, qsizetype index);
// The smallest run of whole lines that covers `range`, terminators included.
TextRange lineRange(const QString& s, TextRange range);

// User-perceived characters (grapheme clusters).
qsizetype characterCount(const QString& s);
// Where the first `count` characters of `s` end: the index just after them,
// or s.size() when it holds no more. Reads the text only a little past that
// index, however long it is.
qsizetype charactersEnd(QStringView s, qsizetype count);
// The windows over a text's start that a search for its first `count`
// characters reads, one after another while a window holds too few: a few
// units a character first, then twice the last, each ending where it parts
// no surrogate pair, the last one the whole of `s`.
qsizetype firstStartWindow(QStringView s, qsizetype count);
qsizetype nextStartWindow(QStringView s, qsizetype window);
// The first `count` characters, never cutting a cluster; reads as little of
// `s` as charactersEnd.
QString leftCharacters(const QString& s, qsizetype count);
// The first `count` UTF-16 units of `s`, one fewer where the cut would part
// a surrogate pair: the start of a text too long to read for characters,
// where a cluster cut short does not matter.
QString leftUnits(const QString& s, qsizetype count);
// A text read a stretch at a time: a document too long to copy whole for a
// question about one place in it. `read` gives its units from `from` to `to`.
struct TextStretches {
    qsizetype size = 0;
    std::function<QString(qsizetype from, qsizetype to)> read;
};
// The character that starts at `index` or holds it: from where it starts (at
// `index` or before) to where it ends. Empty at the end of the text. Reads
// the text only around `index`, however long it is.
TextRange characterAt(const TextStretches& s, qsizetype index);
TextRange characterAt(QStringView s, qsizetype index);
// How many units of text the searches for characters above have read in
// this process so far: what tells a search of a text's start from one that
// read the whole text.
quint64 characterUnitsRead();

} // namespace text
