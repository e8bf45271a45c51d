#include "editor/EditorHighlighter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

// The span of `text` from `from` to `to`, as plainText() would give it.
QString documentSpan(QTextDocument* document, int from, int to)
{
    if (to <= from)
        return QString();
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// The span over which `a` and `b`, two renderings of the same text, differ
// in style: from the first character styled differently to the end of the
// last one; empty when they style every character alike.
std::pair<qsizetype, qsizetype> changedSpan(const StyledText& a, const StyledText& b)
{
    const std::vector<StyledText::Run>& ra = a.runs();
    const std::vector<StyledText::Run>& rb = b.runs();
    if (ra.empty() || rb.empty())
        return {0, ra.empty() && rb.empty() ? 0 : std::max(a.length(), b.length())};
    // The runs of both are walked together from the front; the run that
    // ends first steps on.
    qsizetype from = -1;
    for (size_t i = 0, j = 0; i < ra.size() && j < rb.size();) {
        if (ra[i].style != rb[j].style) {
            from = std::max(ra[i].start, rb[j].start);
            break;
        }
        const qsizetype endA = ra[i].end();
        const qsizetype endB = rb[j].end();
        i += endA <= endB;
        j += endB <= endA;
    }
    if (from < 0)
        return {0, 0};
    // And from the back, the run that starts last stepping back.
    qsizetype to = a.length();
    for (size_t i = ra.size(), j = rb.size(); i > 0 && j > 0;) {
        const StyledText::Run& runA = ra[i - 1];
        const StyledText::Run& runB = rb[j - 1];
        if (runA.style != runB.style) {
            to = std::min(runA.end(), runB.end());
            break;
        }
        i -= runA.start >= runB.start;
        j -= runB.start >= runA.start;
    }
    return {from, std::max(to, from)};
}

} // namespace

EditorHighlighter::EditorHighlighter(QTextDocument* document)
    : QObject(document), document_(document)
{
    coloring_ = StyledText(plainText(document), TextStyle{});
    connect(document, &QTextDocument::contentsChange, this, &EditorHighlighter::followEdit);
}

QString EditorHighlighter::plainText(const QTextDocument* document)
{
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void EditorHighlighter::expectText(std::optional<StyledText> coloring)
{
    expected_ = std::move(coloring);
}

void EditorHighlighter::setPlainStyle(std::optional<TextStyle> style)
{
    if (style)
        style->isProse = false;
    plainStyle_ = std::move(style);
}

void EditorHighlighter::setFormatting(bool on)
{
    if (on == formatting_)
        return;
    formatting_ = on;
    formatLines(0, document_->characterCount());
}

bool EditorHighlighter::isPlain(const TextStyle& style) const
{
    if (!plainStyle_)
        return false;
    TextStyle shown = style;
    shown.isProse = false;
    return shown == *plainStyle_;
}

bool EditorHighlighter::setColoring(const StyledText& coloring)
{
    if (coloring.text() != coloring_.text())
        return false;
    const auto [from, to] = changedSpan(coloring_, coloring);
    coloring_ = coloring;
    if (to <= from || !isFormatting())
        return true;
    // Only the lines whose colours changed get their formats again, and the
    // layout hears of them once: a line at a time it would place every line
    // after each of them again.
    QTextBlock block = document_->findBlock(int(from));
    const int first = block.position();
    int end = first;
    while (block.isValid() && block.position() < to) {
        block.layout()->setFormats(blockFormats(block.position(), block.length() - 1));
        ++formattedLines_;
        end = block.position() + block.length() - 1;
        block = block.next();
    }
    document_->markContentsDirty(first, end - first);
    return true;
}

QList<QTextLayout::FormatRange> EditorHighlighter::blockFormats(qsizetype start, qsizetype length)
{
    QList<QTextLayout::FormatRange> formats;
    const qsizetype end = start + length;
    const std::vector<StyledText::Run>& runs = coloring_.runs();
    // The runs are in order: the first that reaches into the block is found
    // by halving, so a line costs the same however long the text is.
    auto run =
        std::upper_bound(runs.begin(), runs.end(), start,
                         [](qsizetype at, const StyledText::Run& r) { return at < r.end(); });
    for (; run != runs.end() && run->start < end; ++run) {
        const qsizetype from = std::max(run->start, start);
        const qsizetype to = std::min(run->end(), end);
        if (to > from && !isPlain(run->style))
            formats.append({int(from - start), int(to - from), formatOf(run->style)});
    }
    return formats;
}

const QTextCharFormat& EditorHighlighter::formatOf(const TextStyle& style)
{
    // A text has a handful of styles over thousands of runs; palette
    // changes bring new ones, so the oldest are dropped now and then.
    for (const auto& [known, format] : formats_) {
        if (known == style)
            return format;
    }
    if (formats_.size() >= 256)
        formats_.clear();
    formats_.emplace_back(style, charFormat(style));
    return formats_.back().second;
}

void EditorHighlighter::followEdit(int position, int removed, int added)
{
    // The document reports its final block separator in some changes (a
    // whole new text, a clear); the span is cut back to the text.
    const qsizetype now = document_->characterCount() - 1;
    if (expected_ && expected_->length() == now) {
        coloring_ = *std::exchange(expected_, std::nullopt);
        ++textRevision_;
    } else {
        const qsizetype before = coloring_.length();
        const qsizetype excess = std::max<qsizetype>(0, position + qsizetype(removed) - before);
        const qsizetype cutRemoved = removed - excess;
        const qsizetype cutAdded = std::max<qsizetype>(0, added - excess);
        if (position < 0 || cutRemoved < 0 || before - cutRemoved + cutAdded != now) {
            // Not a span this rendering can follow: compared whole.
            replaceSpan(0, before, plainText(document_));
        } else {
            replaceSpan(position, cutRemoved,
                        documentSpan(document_, position, int(position + cutAdded)));
        }
    }
    // Still inside the document's report of the edit: the layout hears of
    // the lines whose formats change with the edit itself, once, when the
    // report ends.
    if (formatsText && formatsText(text()) != formatting_) {
        setFormatting(!formatting_);
        return;
    }
    // A line that lost characters is formatted again too, as is the one
    // after the change (its first characters may be the change's).
    if (formatting_)
        formatLines(position, position + added + (removed > 0 ? 1 : 0));
}

void EditorHighlighter::formatLines(int from, int to)
{
    if (coloring_.length() != document_->characterCount() - 1)
        return;
    // The span of the lines whose formats changed: each is laid out again.
    int first = -1;
    int end = -1;
    for (QTextBlock block = document_->findBlock(std::max(0, from));
         block.isValid() && block.position() <= to; block = block.next()) {
        QTextLayout* layout = block.layout();
        // Off, only lines that have formats are looked at: a long text has none.
        if (!formatting_ && layout->formats().isEmpty())
            continue;
        QList<QTextLayout::FormatRange> formats;
        if (formatting_) {
            formats = blockFormats(block.position(), block.length() - 1);
            ++formattedLines_;
        }
        if (formats == layout->formats())
            continue;
        layout->setFormats(formats);
        if (first < 0)
            first = block.position();
        end = block.position() + block.length();
    }
    if (first >= 0)
        document_->markContentsDirty(first, end - first);
}

void EditorHighlighter::replaceSpan(qsizetype from, qsizetype removed, const QString& inserted)
{
    const QString& old = coloring_.text();
    // Only what really changed inside the span counts: a format change
    // reports its span with the same text, and a replacement may keep some
    // of the characters at either end.
    const qsizetype shorter = std::min(removed, inserted.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old[from + prefix] == inserted[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           old[from + removed - 1 - suffix] == inserted[inserted.size() - 1 - suffix])
        ++suffix;
    if (prefix == removed && prefix == inserted.size())
        return;
    ++textRevision_;
    const qsizetype at = from + prefix;
    const TextRange replaced{at, removed - prefix - suffix};
    const QString piece = inserted.mid(prefix, inserted.size() - prefix - suffix);
    const TextStyle style = typingStyle ? typingStyle(coloring_, at) : coloring_.styleAt(at);
    if (coloring_.isEmpty())
        coloring_ = StyledText(piece, style);
    else
        coloring_.replace(replaced, piece, style);
}
