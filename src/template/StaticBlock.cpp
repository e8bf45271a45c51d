// Region parsing of ":::" blocks and the segment, card and description views
// built on it.
#include "template/StaticBlock.h"

#include "text/TextUtil.h"

#include <array>
#include <vector>

namespace StaticBlock {
namespace {

// Cuts text into lines, groups the lines into consecutive regions, and lets each public function
// pick regions by role. Regions cover the whole line list in order, without gaps or overlaps.
// Their line numbers index the list they were parsed from, so code that takes lines by range must
// use that same list. Blocks do not nest: the first bare closing line ends a block, whatever
// stands in between.
enum class BlockKind { literal, description, note, hide };
enum class RegionRole { live, literal, note, hidden, description };

struct Region {
    RegionRole role = RegionRole::live;
    // For a block this is the content without its fence lines; the line range below is what gives
    // the fences back.
    QString text;
    // Half-open line range in the normalised text, fence lines included.
    int firstLine = 0;
    int endLine = 0;
};

struct FenceRow {
    BlockKind kind;
    QStringList words;
};

const std::array<FenceRow, 4>& fenceTable()
{
    static const std::array<FenceRow, 4> table{{
        {BlockKind::literal,
         {QStringLiteral(":::static"), QStringLiteral(":::quillory-static"),
          QStringLiteral(":::tessary-static"), QStringLiteral(":::dorvel-static")}},
        {BlockKind::description,
         {QStringLiteral(":::description"), QStringLiteral(":::quillory-description"),
          QStringLiteral(":::tessary-description")}},
        {BlockKind::note, {QStringLiteral(":::note"), QStringLiteral(":::quillory-note")}},
        {BlockKind::hide, {QStringLiteral(":::hide")}},
    }};
    return table;
}

const QString kFenceEnd = QStringLiteral(":::");

RegionRole roleOf(BlockKind kind)
{
    switch (kind) {
    case BlockKind::literal:
        return RegionRole::literal;
    case BlockKind::description:
        return RegionRole::description;
    case BlockKind::note:
        return RegionRole::note;
    case BlockKind::hide:
        return RegionRole::hidden;
    }
    return RegionRole::live;
}

QStringList normalisedLines(const QString& text)
{
    // Only CR LF pairs are rewritten, so a lone carriage return stays inside its line. An empty
    // text still gives one empty line.
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return normalised.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
}

QStringList linesOf(const QStringList& lines, int first, int end)
{
    return lines.mid(first, end - first);
}

// A region's own text as lines; an empty text has none.
QStringList splitRegionText(const QString& text)
{
    // Splitting an empty string would give one empty line. A block holding a single blank line
    // also has empty text, so it adds no line either.
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
}

// For every line, the first closing line after it, worked out once from the
// end: a text of unclosed openings would otherwise be read again from each.
class ClosingFenceLines {
public:
    explicit ClosingFenceLines(const QStringList& lines) : next_(size_t(lines.size()), -1)
    {
        int next = -1;
        for (qsizetype k = lines.size() - 1; k >= 0; --k) {
            // Stored before line k is tested, so a closing line never finds itself: for the lines
            // a, :::, b, ::: the entries are 1, 3, 3, -1.
            next_[size_t(k)] = next;
            if (text::trimmedView(lines[k]) == kFenceEnd)
                next = int(k);
        }
    }
    std::optional<int> after(int index) const
    {
        const int k = next_[size_t(index)];
        return k < 0 ? std::nullopt : std::optional<int>(k);
    }

private:
    std::vector<int> next_;
};

std::optional<QString> oneLineBlock(const QString& line, const QStringList& words)
{
    for (const QString& word : words) {
        if (!line.startsWith(word))
            continue;
        // Only the first word the line starts with is considered.
        if (line == word || !line.endsWith(kFenceEnd) ||
            !text::isWhitespaceOrNewline(line[word.size()]))
            return std::nullopt;
        // The whitespace required after the word keeps this length at 1 or more: ":::note a :::"
        // has 13 characters, so 13 - 7 - 3 = 3 are taken and trimmed to "a".
        const QString inner =
            text::trimmedWhitespace(line.mid(word.size(), line.size() - word.size() - 3));
        if (inner.isEmpty())
            return std::nullopt;
        return inner;
    }
    return std::nullopt;
}

// Text after the word becomes the block's first content line, as in ":::note first line". A bare
// word gives nothing here, because fenceKind handles it.
std::optional<std::pair<BlockKind, QString>> openingFenceWithText(const QString& line)
{
    for (const FenceRow& row : fenceTable()) {
        for (const QString& word : row.words) {
            if (!line.startsWith(word) || line.size() == word.size() ||
                !text::isWhitespaceOrNewline(line[word.size()]))
                continue;
            const QString rest = text::trimmedWhitespace(line.mid(word.size()));
            if (!rest.isEmpty())
                return std::pair{row.kind, rest};
        }
    }
    return std::nullopt;
}

std::optional<BlockKind> fenceKind(const QString& trimmedLine)
{
    for (const FenceRow& row : fenceTable()) {
        if (row.words.contains(trimmedLine))
            return row.kind;
    }
    return std::nullopt;
}

QList<Region> regions(const QStringList& lines)
{
    QList<Region> out;
    QStringList pending;
    int pendingStart = 0;
    const int count = int(lines.size());
    const ClosingFenceLines closingFenceLine(lines);

    // Ends the current run of live lines at `upTo`, exclusive. It has to run before a block is
    // appended, or the regions would leave text order.
    auto flush = [&](int upTo) {
        if (pending.isEmpty())
            return;
        out.append({RegionRole::live, pending.join(QLatin1Char('\n')), pendingStart, upTo});
        pending.clear();
    };

    int i = 0;
    while (i < count) {
        // Fences are recognised on the trimmed line, so they may be indented; the stored lines
        // keep their indentation.
        const QString t = text::trimmed(lines[i]);

        if (const auto kind = fenceKind(t)) {
            flush(i);
            if (const auto k = closingFenceLine.after(i)) {
                out.append(
                    {roleOf(*kind), linesOf(lines, i + 1, *k).join(QLatin1Char('\n')), i, *k + 1});
                i = *k + 1;
                continue;
            }
            if (*kind == BlockKind::literal || *kind == BlockKind::description) {
                // An unclosed description is no description: it stays as literal text.
                out.append({RegionRole::literal,
                            linesOf(lines, i + 1, count).join(QLatin1Char('\n')), i, count});
                return out;
            }
            // An unclosed note or hide block is no block: its fence line and the rest of the text
            // become one live run, in which later one-line blocks are not looked for. The flush
            // after the loop emits it.
            pending = linesOf(lines, i, count);
            pendingStart = i;
            break;
        }

        // The break below leaves only the table loop, so this flag carries the result out to the
        // line loop.
        bool oneLine = false;
        for (const FenceRow& row : fenceTable()) {
            if (const auto inner = oneLineBlock(t, row.words)) {
                flush(i);
                out.append({roleOf(row.kind), *inner, i, i + 1});
                oneLine = true;
                break;
            }
        }
        if (oneLine) {
            ++i;
            continue;
        }

        // Tried after the one-line form, since ":::note a :::" would match here too, with "a :::"
        // as its text. Without a closing line further down, the line falls through and stays live.
        if (const auto opening = openingFenceWithText(t)) {
            if (const auto k = closingFenceLine.after(i)) {
                flush(i);
                QStringList content{opening->second};
                content += linesOf(lines, i + 1, *k);
                out.append({roleOf(opening->first), content.join(QLatin1Char('\n')), i, *k + 1});
                i = *k + 1;
                continue;
            }
        }

        // Set only when a run begins, so the run keeps the number of its first line.
        if (pending.isEmpty())
            pendingStart = i;
        pending.append(lines[i]);
        ++i;
    }
    flush(count);
    return out;
}

struct Entry {
    QString line;
    bool isStatic;
};

} // namespace

QList<Segment> segments(const QString& text, bool forCard)
{
    const QStringList lines = normalisedLines(text);
    QList<Entry> entries;
    bool skipLeadingBlank = false;

    for (const Region& region : regions(lines)) {
        // Unset means the region is dropped and the blank lines around it need tidying; an empty
        // list means it is kept but has no lines.
        std::optional<QStringList> kept;
        bool isStatic = false;
        switch (region.role) {
        case RegionRole::live:
            kept = linesOf(lines, region.firstLine, region.endLine);
            break;
        case RegionRole::literal:
            kept = splitRegionText(region.text);
            isStatic = true;
            break;
        case RegionRole::note:
            if (forCard)
                kept = splitRegionText(region.text);
            break;
        case RegionRole::hidden:
            if (!forCard)
                kept = splitRegionText(region.text);
            break;
        case RegionRole::description:
            break;
        }

        if (kept) {
            QStringList regionLines = *kept;
            // At most one blank line goes, and only from the first region kept after a dropped
            // block.
            if (skipLeadingBlank && !regionLines.isEmpty() && text::isBlank(regionLines.first()))
                regionLines.removeFirst();
            for (const QString& line : regionLines)
                entries.append({line, isStatic});
            skipLeadingBlank = false;
        } else if (entries.isEmpty() || !text::isBlank(entries.last().line)) {
            // No blank line before the dropped block: drop the one after it instead.
            skipLeadingBlank = true;
        } else {
            // The blank line before a dropped block goes and the one after it stays: "a", blank,
            // block, blank, "b" becomes "a", blank, "b".
            entries.removeLast();
        }
    }

    QList<Segment> out;
    QStringList current;
    bool currentIsStatic = false;
    for (const Entry& entry : entries) {
        // Neighbouring lines with the same flag share a segment even when they come from different
        // blocks, so two static blocks in a row give one segment.
        if (!current.isEmpty() && entry.isStatic != currentIsStatic) {
            out.append({current.join(QLatin1Char('\n')), currentIsStatic});
            current.clear();
        }
        currentIsStatic = entry.isStatic;
        current.append(entry.line);
    }
    if (!current.isEmpty())
        out.append({current.join(QLatin1Char('\n')), currentIsStatic});
    return out;
}

QString cardText(const QString& text)
{
    // Without blocks or carriage returns the card shows the text as it is:
    // a huge snippet is then read once, not split into lines and joined.
    if (!text.contains(kFenceEnd) && !text.contains(QLatin1Char('\r')))
        return text;
    // A segment made of one blank line has empty text; skipping it keeps the join from adding an
    // empty line.
    QStringList parts;
    for (const Segment& segment : segments(text, true)) {
        if (!segment.text.isEmpty())
            parts.append(segment.text);
    }
    return parts.join(QLatin1Char('\n'));
}

DescriptionExtraction extractDescription(const QString& text)
{
    const QStringList lines = normalisedLines(text);
    DescriptionExtraction result;
    QStringList body;
    bool skipLeadingBlank = false;

    for (const Region& region : regions(lines)) {
        if (region.role == RegionRole::description) {
            // The first description wins, even an empty one, which is why `found` is tracked apart
            // from the text. Later description blocks are still cut from the body.
            if (!result.found) {
                result.description = region.text;
                result.found = true;
            }
            if (!body.isEmpty() && text::isBlank(body.last()))
                body.removeLast();
            else
                skipLeadingBlank = true;
            continue;
        }
        // Taken by line range and not from region.text, so the other kinds of block keep their
        // fence lines in the body.
        QStringList regionLines = linesOf(lines, region.firstLine, region.endLine);
        if (skipLeadingBlank && !regionLines.isEmpty() && text::isBlank(regionLines.first()))
            regionLines.removeFirst();
        body += regionLines;
        skipLeadingBlank = false;
    }
    result.body = body.join(QLatin1Char('\n'));
    return result;
}

std::set<int> staticLineIndexes(const QString& text)
{
    std::set<int> out;
    // Indexes count from 0. Turning CR LF into a newline does not change the line count, so they
    // fit the original text as well. Hidden blocks are left out.
    for (const Region& region : regions(normalisedLines(text))) {
        if (region.role == RegionRole::literal || region.role == RegionRole::note ||
            region.role == RegionRole::description) {
            for (int line = region.firstLine; line < region.endLine; ++line)
                out.insert(line);
        }
    }
    return out;
}

} // namespace StaticBlock
