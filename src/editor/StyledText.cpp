// Run bookkeeping for StyledText and its conversion to Qt text formats.
#include "editor/StyledText.h"

#include "editor/HorizontalRule.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

StyledText::StyledText(const QString& text, const TextStyle& style)
{
    append(text, style);
}

void StyledText::append(const QString& text, const TextStyle& style)
{
    if (text.isEmpty())
        return;
    if (!runs_.empty() && runs_.back().style == style)
        runs_.back().length += text.size();
    else
        runs_.push_back({text_.size(), text.size(), style});
    text_ += text;
}

void StyledText::append(const StyledText& other)
{
    for (const Run& run : other.runs_)
        append(other.text_.mid(run.start, run.length), run.style);
}

TextStyle StyledText::styleAt(qsizetype position) const
{
    if (runs_.empty())
        return {};
    return runAt(position).style;
}

StyledText::Run StyledText::runAt(qsizetype position) const
{
    if (runs_.empty())
        return {};
    position = std::clamp<qsizetype>(position, 0, text_.size() - 1);
    auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                               [](qsizetype p, const Run& run) { return p < run.start; });
    return *(it - 1);
}

void StyledText::setForeground(TextRange range, const DisplayColor& color)
{
    modify(range, [&](TextStyle& style) { style.foreground = color; });
}

void StyledText::replace(TextRange range, const QString& replacement, const TextStyle& style)
{
    replace(range, StyledText(replacement, style));
}

void StyledText::replace(TextRange range, const StyledText& replacement)
{
    range.location = std::clamp<qsizetype>(range.location, 0, text_.size());
    range.length = std::clamp<qsizetype>(range.length, 0, text_.size() - range.location);
    splitAt(range.location);
    splitAt(range.end());
    std::vector<Run> before, after;
    for (const Run& run : runs_) {
        if (run.end() <= range.location)
            before.push_back(run);
        else if (run.start >= range.end())
            after.push_back(run);
    }
    const qsizetype delta = replacement.length() - range.length;
    text_.replace(range.location, range.length, replacement.text_);
    runs_ = std::move(before);
    for (Run run : replacement.runs_) {
        run.start += range.location;
        runs_.push_back(run);
    }
    for (Run run : after) {
        run.start += delta;
        runs_.push_back(run);
    }
    coalesce();
}

bool StyledText::clip(TextRange& range) const
{
    const qsizetype start = std::max<qsizetype>(range.location, 0);
    const qsizetype end = std::min<qsizetype>(range.end(), text_.size());
    if (end <= start)
        return false;
    range = {start, end - start};
    return true;
}

void StyledText::splitAt(qsizetype position)
{
    auto it = std::find_if(runs_.begin(), runs_.end(), [&](const Run& run) {
        return run.start < position && position < run.end();
    });
    if (it == runs_.end())
        return;
    Run tail{position, it->end() - position, it->style};
    it->length = position - it->start;
    runs_.insert(it + 1, tail);
}

void StyledText::coalesce()
{
    std::vector<Run> merged;
    merged.reserve(runs_.size());
    for (const Run& run : runs_) {
        if (run.length <= 0)
            continue;
        if (!merged.empty() && merged.back().style == run.style)
            merged.back().length += run.length;
        else
            merged.push_back(run);
    }
    runs_ = std::move(merged);
}

QTextCharFormat charFormat(const TextStyle& style)
{
    QTextCharFormat format;
    if (style.font.monospaced) {
        format.setFontFamilies({QStringLiteral("monospace")});
        format.setFontFixedPitch(true);
        format.setFontStyleHint(QFont::Monospace);
    }
    format.setFontPointSize(style.font.pointSize);
    format.setFontWeight(style.font.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.font.italic);
    if (style.foreground)
        format.setForeground(style.foreground->toQColor());
    if (style.background)
        format.setBackground(style.background->toQColor());
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.strikethrough);
    if (style.horizontalRule)
        format.setObjectType(HorizontalRule::objectType);
    return format;
}

QList<QTextLayout::FormatRange> StyledText::formatRanges() const
{
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(qsizetype(runs_.size()));
    for (const Run& run : runs_)
        ranges.append({int(run.start), int(run.length), charFormat(run.style)});
    return ranges;
}

void StyledText::fill(QTextDocument* document) const
{
    document->clear();
    HorizontalRule::registerWith(document);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    QTextBlockFormat block;
    if (lineSpacing)
        block.setLineHeight(*lineSpacing, QTextBlockFormat::LineDistanceHeight);
    else if (lineHeight)
        block.setLineHeight(*lineHeight, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    for (const Run& run : runs_) {
        const QTextCharFormat format = charFormat(run.style);
        const QString piece = text_.mid(run.start, run.length);
        qsizetype from = 0;
        // Line feeds become block breaks so that every line keeps the paragraph format.
        for (qsizetype i = 0; i <= piece.size(); ++i) {
            if (i == piece.size() || piece[i] == QLatin1Char('\n')) {
                if (i > from)
                    cursor.insertText(piece.mid(from, i - from), format);
                if (i < piece.size())
                    cursor.insertBlock(block, format);
                from = i + 1;
            }
        }
    }
    cursor.endEditBlock();
}
