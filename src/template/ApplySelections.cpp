// Answers in, text without choice or label tokens out. Each token gives one
// edit; edits of lines left blank become whole-line removals; removals and the
// remaining edits are clipped against each other so that no character is
// removed twice, then applied; a clean-up tidies the empty lines the removals
// left, without touching static blocks or code fences.
#include "template/ApplySelections.h"

#include "template/StaticBlock.h"
#include "template/TripleQuoteSegment.h"
#include "text/TextCursors.h"
#include "text/TextUtil.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace VariableOptionScanner {

namespace {

struct Edit {
    TextRange range;
    QString replacement;
    bool removesBlankLine = false;
};

bool isBlankChar(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The replacement of every option token, keyed by the token's start offset.
QHash<qsizetype, QString> replacementTable(const Grouping& grouping, const ChoiceAnswers& answers)
{
    QHash<qsizetype, QString> table;
    for (qsizetype g = 0; g < grouping.groups.size(); ++g) {
        const QSet<int> chosen = answers.value(static_cast<int>(g));
        const QList<VariableOption>& options = grouping.groups.at(g).options;
        for (qsizetype j = 0; j < options.size(); ++j) {
            const VariableOption& option = options.at(j);
            table.insert(option.range.location,
                         chosen.contains(static_cast<int>(j)) ? option.pasteText : QString());
        }
    }
    return table;
}

// A chosen option that begins its line after indentation is pulled onto the end
// of the previous line, taking the line break and the indentation with it.
qsizetype chosenEditStart(const QString& text, qsizetype previousEnd, qsizetype start)
{
    qsizetype p = start;
    while (p > 0 && isBlankChar(text.at(p - 1)))
        --p;
    if (p <= previousEnd || p == 0 || text.at(p - 1) != u'\n')
        return start;
    const qsizetype lineFeed = p - 1;
    if (lineFeed > previousEnd && lineFeed > 0 && text.at(lineFeed - 1) == u'\r')
        return lineFeed - 1;
    return lineFeed;
}

// A removed token takes the blanks before it and, when it began its line, the
// line break and the previous line's trailing blanks, never reaching back past
// the end of the previous token.
qsizetype removedEditStart(const QString& text, qsizetype previousEnd, qsizetype start)
{
    qsizetype p = start;
    while (p > previousEnd && isBlankChar(text.at(p - 1)))
        --p;
    if (p > previousEnd && text.at(p - 1) == u'\n') {
        --p;
        if (p - 1 >= previousEnd && p > 0 && text.at(p - 1) == u'\r')
            --p;
        while (p > previousEnd && isBlankChar(text.at(p - 1)))
            --p;
    }
    return p;
}

QList<Edit> editsFor(const QString& text, const QList<Found>& founds,
                     const QHash<qsizetype, QString>& table)
{
    QList<Edit> edits;
    for (qsizetype k = 0; k < founds.size(); ++k) {
        const Found& f = founds.at(k);
        const bool label = f.token.inputType == VariableInputType::label;
        if (!label && !isChoiceType(f.token.inputType))
            continue;
        const QString replacement = label ? QString() : table.value(f.range.location);
        const qsizetype previousEnd = k > 0 ? founds.at(k - 1).range.end() : 0;
        const qsizetype w = f.range.location;

        Edit edit;
        edit.replacement = replacement;
        if (f.isAloneOnItsLine) {
            edit.range = f.range;
            edit.removesBlankLine = replacement.isEmpty();
        } else {
            const qsizetype start = replacement.isEmpty() ? removedEditStart(text, previousEnd, w)
                                                          : chosenEditStart(text, previousEnd, w);
            edit.range = {start, f.range.end() - start};
        }
        edits.append(edit);
    }
    return edits;
}

// Whether line `line` ends up blank once every edit that starts on it has
// replaced, in order, each copy of its text in the line. A replacement that
// finds no copy changes nothing, so an edit is skipped when its text is known
// to be gone from the line since the line last changed: a line of many equal
// tokens is then read a few times, not once per token.
bool endsUpBlank(const QString& text, TextRange line, const QList<Edit>& edits, qsizetype first)
{
    QString s = text.mid(line.location, line.length);
    QSet<QString> gone;
    for (qsizetype k = first; k < edits.size() && line.contains(edits.at(k).range.location); ++k) {
        const Edit& edit = edits.at(k);
        const QString copy = text.mid(edit.range.location, edit.range.length);
        if (gone.contains(copy))
            continue;
        const QString before = s;
        s.replace(copy, edit.replacement);
        if (s != before)
            gone.clear();
        if (!s.contains(copy))
            gone.insert(copy);
    }
    return text::isBlank(s);
}

// The lines that end up blank once the edits starting on them are applied.
// Edits start in text order (each at or after the end of the token before its
// own), so the edits of a line are a run found by a cursor, and each line is
// examined once.
std::vector<TextRange> removedLines(const QString& text, const QList<Edit>& edits)
{
    std::set<std::pair<qsizetype, qsizetype>> removed;
    LineCursor lines(text);
    TextRange examined;
    qsizetype firstOnLine = 0;
    for (const Edit& edit : edits) {
        if (!edit.removesBlankLine)
            continue;
        const TextRange line = lines.linesOf(edit.range);
        if (line == examined)
            continue;
        examined = line;
        while (firstOnLine < edits.size() && edits.at(firstOnLine).range.location < line.location)
            ++firstOnLine;
        if (!endsUpBlank(text, line, edits, firstOnLine))
            continue;
        // The last line of a text without a final break takes the previous break instead.
        if (!text.mid(line.location, line.length).endsWith(u'\n') && line.location != 0)
            removed.insert({line.location - 1, line.length + 1});
        else
            removed.insert({line.location, line.length});
    }

    std::vector<TextRange> merged;
    for (const auto& [location, length] : removed) {
        const TextRange range{location, length};
        if (!merged.empty() && merged.back().end() >= range.location) {
            merged.back().length =
                std::max(merged.back().end(), range.end()) - merged.back().location;
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

// Sorted ranges that never overlap: an edit that begins inside a removed line
// (the line break before a token whose line stays) keeps only its part after
// that line, and an edit wholly inside a removed line goes with the line.
std::vector<Edit> finalEdits(const QList<Edit>& edits, const std::vector<TextRange>& removed)
{
    std::vector<Edit> all;
    for (const TextRange& r : removed)
        all.push_back({r, QString(), false});
    for (const Edit& e : edits)
        all.push_back(e);
    std::stable_sort(all.begin(), all.end(), [](const Edit& a, const Edit& b) {
        if (a.range.location != b.range.location)
            return a.range.location < b.range.location;
        return a.range.end() > b.range.end();
    });

    std::vector<Edit> clipped;
    qsizetype coveredTo = 0;
    for (Edit e : all) {
        if (e.range.location < coveredTo) {
            if (e.range.end() <= coveredTo)
                continue;
            e.range = {coveredTo, e.range.end() - coveredTo};
        }
        coveredTo = std::max(coveredTo, e.range.end());
        clipped.push_back(e);
    }
    return clipped;
}

QString applyEdits(const QString& text, const std::vector<Edit>& edits)
{
    QString out;
    out.reserve(text.size());
    qsizetype position = 0;
    for (const Edit& e : edits) {
        out += QStringView(text).mid(position, e.range.location - position);
        out += e.replacement;
        position = e.range.end();
    }
    out += QStringView(text).mid(position);
    return out;
}

// How much of a parsed code segment the clean-up must leave alone: a closed
// block up to its closing fence, an unclosed one to its end (its empty lines
// are code). A segment of one line holds no line break the clean-up could change.
std::optional<qsizetype> codeBlockSpanLength(const TripleQuoteSegment& segment)
{
    if (!segment.isCode)
        return std::nullopt;
    QStringView body(segment.content);
    if (body.endsWith(u'\n'))
        body.chop(1);
    const qsizetype lastBreak = body.lastIndexOf(u'\n');
    if (lastBreak < 0)
        return std::nullopt;
    const bool closed = text::trimmedWhitespace(body.mid(lastBreak + 1).toString()) == u"```";
    return closed ? body.size() : segment.content.size();
}

// Spans of `text` that the clean-up leaves as written: static, note and
// description blocks with their fence lines, and code blocks in the live text
// between them with their fence lines. Each span ends before its last line's
// break, so runs of empty lines next to a block stay outside it.
std::vector<TextRange> verbatimSpans(const QString& text)
{
    std::vector<qsizetype> lineStarts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n')
            lineStarts.push_back(i + 1);
    }
    const int lineCount = static_cast<int>(lineStarts.size());
    const auto start = [&](int line) { return lineStarts[static_cast<size_t>(line)]; };
    const auto contentEnd = [&](int line) {
        return line + 1 < lineCount ? start(line + 1) - 1 : text.size();
    };

    const std::set<int> staticLines = StaticBlock::staticLineIndexes(text);
    std::vector<TextRange> spans;
    int line = 0;
    while (line < lineCount) {
        const bool isStatic = staticLines.count(line) > 0;
        int last = line;
        while (last + 1 < lineCount && (staticLines.count(last + 1) > 0) == isStatic)
            ++last;
        const qsizetype runStart = start(line);
        const qsizetype runEnd = contentEnd(last);
        if (isStatic) {
            spans.push_back({runStart, runEnd - runStart});
        } else {
            qsizetype offset = runStart;
            for (const TripleQuoteSegment& segment :
                 parseCodeFenceSegments(text.mid(runStart, runEnd - runStart))) {
                if (const std::optional<qsizetype> length = codeBlockSpanLength(segment))
                    spans.push_back({offset, *length});
                offset += segment.content.size();
            }
        }
        line = last + 1;
    }
    return spans;
}

QString cleanedUp(const QString& text)
{
    static const Regex leadingBreaks(QStringLiteral("^\\n+"));
    static const Regex emptyLineRuns(QStringLiteral("\\n{3,}"));

    const std::vector<TextRange> spans = verbatimSpans(text);
    QString out;
    qsizetype position = 0;
    const auto cleanPiece = [&](qsizetype end) {
        QString piece = text.mid(position, end - position);
        if (position == 0)
            piece = leadingBreaks.replace(piece, QString());
        piece = emptyLineRuns.replace(piece, QStringLiteral("\n\n"));
        // What "\s+$" removes: the whitespace at the very end.
        if (end == text.size()) {
            qsizetype kept = piece.size();
            while (kept > 0 && text::isWhitespaceOrNewline(piece.at(kept - 1)))
                --kept;
            piece.truncate(kept);
        }
        out += piece;
    };
    for (const TextRange& span : spans) {
        cleanPiece(span.location);
        out += QStringView(text).mid(span.location, span.length);
        position = span.end();
    }
    cleanPiece(text.size());
    return out;
}

} // namespace

QString applySelections(const QString& text, const ChoiceAnswers& answers)
{
    const QList<Found> founds = scan(text);
    const bool hasControls = std::any_of(founds.begin(), founds.end(), [](const Found& f) {
        return isChoiceType(f.token.inputType) || f.token.inputType == VariableInputType::label;
    });
    if (!hasControls)
        return text;

    const QList<Edit> edits =
        editsFor(text, founds, replacementTable(groups(founds, text), answers));
    const std::vector<TextRange> removed = removedLines(text, edits);
    const QString result = applyEdits(text, finalEdits(edits, removed));
    return removed.empty() ? result : cleanedUp(result);
}

} // namespace VariableOptionScanner
