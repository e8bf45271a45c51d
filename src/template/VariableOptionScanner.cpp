// Scanning, grouping and the fill form's blocks and panels.
#include "template/VariableOptionScanner.h"

#include "template/StaticBlock.h"
#include "template/TokenScanner.h"
#include "text/TextCursors.h"
#include "text/TextUtil.h"

#include <algorithm>
#include <vector>

// Turns a snippet's text into the panels of its fill form. The scan lists the tokens with their
// line numbers, grouping joins neighbouring choice tokens and claims the labels above them, and
// the positioned blocks add free-standing headings and text fields. The last step sorts these
// blocks by offset and cuts them into panels at blank lines. The stages share the offsets and line
// numbers of the same text, so the founds passed to grouping must come from a scan of that very
// text.
FillSheetBlock FillSheetBlock::textFields(const QStringList& keys)
{
    FillSheetBlock b;
    b.kind = Kind::textFields;
    b.keys = keys;
    return b;
}

// The index must be the group's position in the full list of groups, because ChoiceAnswers is
// keyed by it.
FillSheetBlock FillSheetBlock::options(int index, const VariableOptionGroup& group)
{
    FillSheetBlock b;
    b.kind = Kind::options;
    b.index = index;
    b.group = group;
    return b;
}

FillSheetBlock FillSheetBlock::heading(const QString& title)
{
    FillSheetBlock b;
    b.kind = Kind::heading;
    b.title = title;
    return b;
}

bool containsNonWhitespace(QStringView string)
{
    return std::any_of(string.begin(), string.end(),
                       [](QChar c) { return !text::isWhitespaceOrNewline(c); });
}

namespace VariableOptionScanner {

namespace {

// Whether a token is alone on its line: the line (every line terminator
// counts, the terminator included) is blank once every copy of the token's
// text is taken out of it. The first and last characters left after trimming
// must then belong to removed copies, so only the token that opens the
// trimmed line can be alone there: each line is examined once, for that
// token.
class AloneOnLine {
public:
    // Keeps a reference to the text, which must therefore outlive this object.
    explicit AloneOnLine(const QString& text) : text_(text), lines_(text) {}

    bool operator()(TextRange token)
    {
        const TextRange line = lines_.linesOf(token);
        // Tokens on the same line share one examination; the result is recomputed only when the
        // line changes.
        if (line != line_)
            examine(line);
        // Compares text, not position, so on the line "{{a}} {{a}}" both tokens count as alone.
        return alone_ && QStringView(text_).sliced(token.location, token.length) == lineToken_;
    }

private:
    void examine(TextRange line)
    {
        line_ = line;
        alone_ = false;
        const QStringView trimmed =
            text::trimmedView(QStringView(text_).sliced(line.location, line.length));
        if (!trimmed.startsWith(u"{{"))
            return;
        // The search starts after the two opening braces.
        const qsizetype close = trimmed.indexOf(u"}}", 2);
        if (close < 0)
            return;
        lineToken_ = trimmed.first(close + 2).toString();
        // The cheap test of the line's end comes first and avoids copying most mixed lines. "{{a}}
        // {{b}}" fails it, while "{{a}} x {{a}}" passes it and is rejected because "x" is left
        // after the removal.
        alone_ = trimmed.endsWith(lineToken_) &&
                 text::isBlank(text_.mid(line.location, line.length).remove(lineToken_));
    }

    const QString& text_;
    LineCursor lines_;
    TextRange line_;
    QString lineToken_;
    bool alone_ = false;
};

bool isLabel(const Found& found)
{
    return found.token.inputType == VariableInputType::label;
}

QStringView between(const QString& text, qsizetype from, qsizetype to)
{
    // A negative length would make mid() return the whole rest of the text, so it is clamped to
    // zero.
    return QStringView(text).mid(from, std::max<qsizetype>(0, to - from));
}

// The previous token touches the next one when only whitespace separates them
// and no blank line lies between their lines.
bool touches(const Found& previous, const Found& next, const QString& text,
             const QStringList& lines)
{
    return !containsNonWhitespace(between(text, previous.range.end(), next.range.location)) &&
           !hasBlankLineBetween(previous.lineNumber, next.lineNumber, lines);
}

// The candidate is the token just before `found` in text order: founds never
// overlap, so it is the last one that ends at or before `found` starts.
std::optional<Found> labelBefore(const Found& found, const QList<Found>& founds,
                                 const QString& text, const QStringList& lines)
{
    // The binary search needs founds in text order without overlaps. The token itself is never
    // picked, because it ends after its own start.
    const auto after = std::partition_point(founds.begin(), founds.end(), [&](const Found& f) {
        return f.range.end() <= found.range.location;
    });
    if (after == founds.begin())
        return std::nullopt;
    // Only the direct neighbour is considered: any other token between a label and `found` breaks
    // the link.
    const Found& candidate = *(after - 1);
    if (!isLabel(candidate) || !touches(candidate, found, text, lines))
        return std::nullopt;
    return candidate;
}

} // namespace

bool isChoiceType(std::optional<VariableInputType> type)
{
    return type == VariableInputType::radio || type == VariableInputType::select ||
           type == VariableInputType::checkbox || type == VariableInputType::toggle;
}

// Splitting always gives at least one line, even for empty text, and a final "\n" adds an empty
// last line. The indexes agree with the line numbers of scan(), which also advance only at "\n".
QStringList scanLines(const QString& text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
}

QList<Found> scan(const QString& text)
{
    // One entry per UTF-16 unit plus one, so every line lookup is a table read.
    std::vector<int> lineOf(static_cast<size_t>(text.size()) + 1);
    int line = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // Stored before the increment, so a "\n" belongs to the line it ends: "a\nb" gives 0, 0,
        // 1, 1, the last entry being the end position.
        lineOf[static_cast<size_t>(i)] = line;
        if (i < text.size() && text.at(i) == u'\n')
            ++line;
    }
    const std::set<int> staticLines = StaticBlock::staticLineIndexes(text);
    AloneOnLine aloneOnLine(text);

    QList<Found> founds;
    for (const TokenMatch& match : TokenScanner::tokens(text)) {
        const TextRange range = match.range;
        const int firstLine = lineOf[static_cast<size_t>(range.location)];
        // The line where the token starts decides whether it is dropped.
        if (staticLines.count(firstLine))
            continue;
        const int lastLine = lineOf[static_cast<size_t>(range.end() - 1)];

        Found found;
        found.range = range;
        found.token = VariableToken::parse(text.mid(match.body.location, match.body.length));
        found.lineNumber = firstLine;
        // A token that spans several lines is never alone, and the line examination is skipped for
        // it.
        found.isAloneOnItsLine = firstLine == lastLine && aloneOnLine(range);
        founds.append(found);
    }
    return founds;
}

// A single choice token is enough, since groups() builds a group even from one option.
bool hasChoices(const QString& text)
{
    const QList<Found> founds = scan(text);
    return std::any_of(founds.begin(), founds.end(),
                       [](const Found& f) { return isChoiceType(f.token.inputType); });
}

bool hasBlankLineBetween(int fromLine, int toLine, const QStringList& lines)
{
    if (fromLine + 1 >= toLine)
        return false;
    for (int i = fromLine + 1; i < toLine && i < lines.size(); ++i) {
        if (text::trimmedWhitespace(lines.at(i)).isEmpty())
            return true;
    }
    return false;
}

std::optional<Found> precedingLabel(const Found& found, const QList<Found>& founds,
                                    const QString& text)
{
    return labelBefore(found, founds, text, scanLines(text));
}

// Walks the tokens once, taking the longest run of touching tokens of one choice type as a group.
// Two radios followed directly by a select become two groups, and the select gets no label because
// the token before it is a radio.
Grouping groups(const QList<Found>& founds, const QString& text)
{
    const QStringList lines = scanLines(text);
    Grouping result;
    qsizetype i = 0;
    while (i < founds.size()) {
        const Found& first = founds.at(i);
        if (!isChoiceType(first.token.inputType)) {
            ++i;
            continue;
        }
        const VariableInputType type = *first.token.inputType;
        qsizetype next = i + 1;
        // Each token is compared with the one just before it, not with the first, so a run can
        // extend over many lines.
        while (next < founds.size() && founds.at(next).token.inputType == type &&
               touches(founds.at(next - 1), founds.at(next), text, lines))
            ++next;

        VariableOptionGroup group;
        group.type = type;
        for (qsizetype k = i; k < next; ++k) {
            const VariableToken& token = founds.at(k).token;
            // An empty "<< >>" still counts as copy text, so the paste text is then empty and does
            // not fall back to the name.
            group.options.append(
                {founds.at(k).range, token.name, token.copyText.value_or(token.name)});
        }
        group.startLine = first.lineNumber;
        group.endLine = founds.at(next - 1).lineNumber;
        if (const std::optional<Found> label = labelBefore(first, founds, text, lines)) {
            group.label = label->token.name;
            result.usedLabelStarts.insert(label->range.location);
            // The same search runs again from the label, so two stacked labels become heading and
            // label. Both offsets are recorded to keep them from also appearing as free-standing
            // headings.
            if (const std::optional<Found> heading = labelBefore(*label, founds, text, lines)) {
                group.heading = heading->token.name;
                result.usedLabelStarts.insert(heading->range.location);
            }
        }
        result.groups.append(group);
        i = next;
    }
    return result;
}

// Blocks are appended by kind, headings first, then text fields, then options, so the result is
// not in text order; fillSheetBlocks() sorts it.
QList<PositionedBlock> positionedBlocks(const QString& text)
{
    const QList<Found> founds = scan(text);
    const Grouping grouping = groups(founds, text);
    const QStringList lines = scanLines(text);
    // Worked out once per line: many labels can stand on one line above the
    // same long line.
    std::vector<bool> blank;
    blank.reserve(size_t(lines.size()));
    for (const QString& line : lines)
        blank.push_back(text::trimmedWhitespace(line).isEmpty());

    QList<PositionedBlock> blocks;
    for (const Found& f : founds) {
        const int below = f.lineNumber + 1;
        // A heading needs a non-blank line directly below it, so a label on the last line or above
        // a blank line gives no block.
        if (isLabel(f) && f.isAloneOnItsLine &&
            !grouping.usedLabelStarts.contains(f.range.location) && below < lines.size() &&
            !blank[size_t(below)])
            blocks.append({f.range.location, f.lineNumber, f.lineNumber,
                           FillSheetBlock::heading(f.token.name)});
    }

    QSet<QString> seenKeys;
    for (const Found& f : founds) {
        const std::optional<VariableInputType> type = f.token.inputType;
        // Tokens without a type are asked as text fields too; labels and choice tokens are left to
        // the other two loops.
        if (type && type != VariableInputType::text && type != VariableInputType::textarea)
            continue;
        const QString key = normalizeVariableKey(f.token.name);
        // One field serves all tokens with the same key and stands where the first occurs: "First
        // Name" and "first name" share "first_name".
        if (seenKeys.contains(key))
            continue;
        seenKeys.insert(key);
        blocks.append(
            {f.range.location, f.lineNumber, f.lineNumber, FillSheetBlock::textFields({key})});
    }

    for (qsizetype i = 0; i < grouping.groups.size(); ++i) {
        const VariableOptionGroup& g = grouping.groups.at(i);
        if (g.options.isEmpty())
            continue;
        // The block is placed at its first option, not at its label, which travels inside the
        // group.
        blocks.append({g.options.first().range.location, g.startLine, g.endLine,
                       FillSheetBlock::options(static_cast<int>(i), g)});
    }
    return blocks;
}

QList<QList<FillSheetBlock>> fillSheetBlocks(const QString& text)
{
    const QStringList lines = scanLines(text);
    QList<PositionedBlock> blocks = positionedBlocks(text);
    // Sorting must precede the panel split, which compares each block only with its predecessor.
    std::stable_sort(
        blocks.begin(), blocks.end(),
        [](const PositionedBlock& a, const PositionedBlock& b) { return a.start < b.start; });

    QList<QList<FillSheetBlock>> panels;
    QList<FillSheetBlock> current;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0 && hasBlankLineBetween(blocks.at(i - 1).endLine, blocks.at(i).startLine, lines) &&
            !current.isEmpty()) {
            panels.append(current);
            current.clear();
        }
        current.append(blocks.at(i).block);
    }
    if (!current.isEmpty())
        panels.append(current);
    return panels;
}

} // namespace VariableOptionScanner
