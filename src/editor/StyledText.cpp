// Run bookkeeping for StyledText and its conversion to Qt text formats.
#include "editor/StyledText.h"
#include "platform/Appearance.h"

#include "editor/HorizontalRule.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

// Keeps a string and its style runs in step: the runs start at 0, touch each other, are not empty
// and differ in style from their neighbours. Text grows through append, which joins equal styles
// as it goes. Edits inside the text split runs at the range's two ends, change the pieces and then
// merge equal neighbours, while setForegrounds marks characters and rebuilds the list once. At the
// end of the path, fill copies the runs into a QTextDocument, with charFormat translating each
// style.
StyledText::StyledText(const QString& text, const TextStyle& style)
{
    append(text, style);
}

void StyledText::append(const QString& text, const TextStyle& style)
{
    if (text.isEmpty())
        return;
    // When the style equals the last run's, that run just grows. Otherwise the new run starts at
    // the old text size, which is why text_ is extended only afterwards.
    if (!runs_.empty() && runs_.back().style == style)
        runs_.back().length += text.size();
    else
        runs_.push_back({text_.size(), text.size(), style});
    text_ += text;
}

void StyledText::append(const StyledText& other)
{
    // Going through the other append joins the first copied run to our last one when their styles
    // match.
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
    // Runs exist only when there is text, so the upper bound is at least 0. With runs starting at
    // 0, 5 and 9, position 5 makes upper_bound return the run at 9, and the one before it is the
    // holder. The first run starts at 0, so there is one before.
    position = std::clamp<qsizetype>(position, 0, text_.size() - 1);
    auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                               [](qsizetype p, const Run& run) { return p < run.start; });
    return *(it - 1);
}

void StyledText::setForeground(TextRange range, const DisplayColor& color)
{
    modify(range, [&](TextStyle& style) { style.foreground = color; });
}

void StyledText::setForegrounds(const std::vector<std::pair<TextRange, DisplayColor>>& paints)
{
    // The paint that ends up on each character, then the runs rebuilt; no
    // paint, no mark per character.
    std::vector<int> paintOf;
    for (size_t i = 0; i < paints.size(); ++i) {
        TextRange range = paints[i].first;
        if (!clip(range))
            continue;
        if (paintOf.empty())
            paintOf.assign(size_t(text_.size()), -1);
        // Marks hold the index of the paint, and later paints overwrite earlier ones: paint 0 on
        // [0, 6) and paint 1 on [4, 8) leave 0 on characters 0 to 3 and 1 on 4 to 7.
        std::fill(paintOf.begin() + range.location, paintOf.begin() + range.end(), int(i));
    }
    if (paintOf.empty())
        return;
    rebuildRuns(paintOf, [&](TextStyle& style, int paint) {
        if (paint >= 0)
            style.foreground = paints[size_t(paint)].second;
    });
}

void StyledText::replace(TextRange range, const QString& replacement, const TextStyle& style)
{
    replace(range, StyledText(replacement, style));
}

void StyledText::replace(TextRange range, const StyledText& replacement)
{
    // Clamped here and not with clip(), which refuses an empty range: a length of 0 is a plain
    // insertion at the location.
    range.location = std::clamp<qsizetype>(range.location, 0, text_.size());
    range.length = std::clamp<qsizetype>(range.length, 0, text_.size() - range.location);
    // After both splits no run crosses an end of the range, so the loop can sort whole runs into
    // before and after and drop those inside. Replacing {3, 4} in a single run of 10 with 2
    // characters gives runs of 3, 4 and 3; the middle one goes, delta is -2 and the last run moves
    // from 7 to 5.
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
    std::erase_if(runs_, [](const Run& run) { return run.length <= 0; });
    // Both seams can now have equal styles on either side, so the whole list is merged.
    coalesce(0, runs_.size());
}

// Narrows the range in place: {-2, 5} becomes {0, 3} in a text of 10. When nothing is left it
// returns false and leaves the range as it was, so callers must stop there.
bool StyledText::clip(TextRange& range) const
{
    const qsizetype start = std::max<qsizetype>(range.location, 0);
    const qsizetype end = std::min<qsizetype>(range.end(), text_.size());
    if (end <= start)
        return false;
    range = {start, end - start};
    return true;
}

void StyledText::append(const StyledText& other, TextRange range)
{
    if (!other.clip(range))
        return;
    auto run = std::upper_bound(other.runs_.begin(), other.runs_.end(), range.location,
                                [](qsizetype p, const Run& r) { return p < r.start; });
    // upper_bound lands one past the run holding the start, so step back to it. For runs [0, 4)
    // and [4, 9) and range {2, 4}, the loop appends [2, 4) and then [4, 6).
    if (run != other.runs_.begin())
        --run;
    for (; run != other.runs_.end() && run->start < range.end(); ++run) {
        const qsizetype start = std::max(run->start, range.location);
        const qsizetype end = std::min(run->end(), range.end());
        if (end > start)
            append(other.text_.mid(start, end - start), run->style);
    }
}

// Adds a run only when the position falls inside one: splitting [0, 4), [4, 10) at 6 gives a third
// run and returns 2. The two halves have equal styles, so the caller has to coalesce afterwards.
// Later indexes shift, so modify splits the start of its range before the end.
size_t StyledText::splitAt(qsizetype position)
{
    auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                               [](qsizetype p, const Run& run) { return p < run.start; });
    if (it == runs_.begin())
        return 0;
    Run& holder = *(it - 1);
    if (holder.start == position)
        return size_t(it - 1 - runs_.begin());
    if (position >= holder.end())
        return size_t(it - runs_.begin());
    // The tail is measured before the holder is shortened, because holder.end() depends on its
    // length.
    Run tail{position, holder.end() - position, holder.style};
    holder.length = position - holder.start;
    // Insert first: it may reallocate, so begin() is read afterwards.
    const auto inserted = runs_.insert(it, tail);
    return size_t(inserted - runs_.begin());
}

void StyledText::coalesce(size_t from, size_t to)
{
    // modify passes one past its last run, which can be beyond the list.
    to = std::min(to, runs_.size());
    if (to <= from + 1)
        return;
    // `out` is the last run kept, and each later run either extends it or moves into the slot
    // after it. Styles A A B B end as A B with out at 1, and slots 2 and 3 are erased. A merged
    // run keeps its first part's start, so no offsets change.
    size_t out = from;
    for (size_t i = from + 1; i < to; ++i) {
        if (runs_[i].style == runs_[out].style) {
            runs_[out].length += runs_[i].length;
        } else {
            ++out;
            if (out != i)
                runs_[out] = std::move(runs_[i]);
        }
    }
    runs_.erase(runs_.begin() + qsizetype(out + 1), runs_.begin() + qsizetype(to));
}

QTextCharFormat charFormat(const TextStyle& style)
{
    QTextCharFormat format;
    if (style.font.monospaced) {
        format.setFontFamilies({QStringLiteral("monospace")});
        format.setFontFixedPitch(true);
        format.setFontStyleHint(QFont::Monospace);
    }
    format.setFontPointSize(Appearance::qtPointSize(style.font.pointSize));
    format.setFontWeight(style.font.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.font.italic);
    // A missing colour stays unset in the format, so the document's own default applies.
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

bool StyledText::fill(QTextDocument* document, int maxLines) const
{
    // The clear inside the edit: the layout takes the whole as a new
    // document and lays it out a screen at a time.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    document->clear();
    HorizontalRule::registerWith(document);
    QTextBlockFormat block;
    // Extra spacing wins when both settings are present.
    if (lineSpacing)
        block.setLineHeight(*lineSpacing, QTextBlockFormat::LineDistanceHeight);
    else if (lineHeight)
        block.setLineHeight(*lineHeight, QTextBlockFormat::FixedHeight);
    // The cleared document already has its first block, which insertBlock never touches, so it
    // gets the format here.
    cursor.setBlockFormat(block);
    int lines = 1;
    for (const Run& run : runs_) {
        const QTextCharFormat format = charFormat(run.style);
        const QString piece = text_.mid(run.start, run.length);
        // The cursor makes each line feed a block break with the block's
        // format and the run's own, as below: a run of many lines goes in
        // at once, a fifth less work for a long text. It would take a
        // carriage return before a line feed as part of the break.
        if (maxLines <= 0 && !piece.contains(QLatin1Char('\r'))) {
            cursor.insertText(piece, format);
            continue;
        }
        qsizetype from = 0;
        // Line feeds become block breaks so that every line keeps the paragraph format.
        for (qsizetype i = 0; i <= piece.size(); ++i) {
            // The step at i == size stands for the end of the run and writes out what follows the
            // last line feed.
            if (i == piece.size() || piece[i] == QLatin1Char('\n')) {
                if (i > from)
                    cursor.insertText(piece.mid(from, i - from), format);
                if (i < piece.size()) {
                    // Stops at the feed that would open one line too many: "a\nb\nc" with maxLines
                    // 2 ends at the second feed. The edit block has to be closed on this way out
                    // too.
                    if (maxLines > 0 && lines == maxLines) {
                        cursor.endEditBlock();
                        return true;
                    }
                    cursor.insertBlock(block, format);
                    ++lines;
                }
                from = i + 1;
            }
        }
    }
    cursor.endEditBlock();
    return false;
}
