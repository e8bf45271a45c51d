// Coloured snippet text as the previews and the highlighter pass it around:
// a QString and a list of contiguous style runs covering it, in UTF-16
// offsets. It is a plain value (no QFont, no QTextDocument), so it can be
// built on the highlighter thread, cached and stored on disk; the drawing code
// turns it into a QTextDocument on the GUI thread.
#pragma once

#include "editor/DisplayColor.h"
#include "text/Regex.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <optional>
#include <utility>
#include <vector>

class QTextDocument;

struct FontStyle {
    bool monospaced = false;
    double pointSize = 14; // a run without a font counts as the 14-point system font
    bool bold = false;
    bool italic = false;

    bool operator==(const FontStyle&) const = default;
};

struct TextStyle {
    FontStyle font;
    std::optional<DisplayColor> foreground;
    std::optional<DisplayColor> background;
    // Text outside code fences: the palette leaves it alone, the prose grey
    // colours exactly these runs.
    bool isProse = false;
    bool underline = false;
    bool strikethrough = false;
    // The run is the one-character stand-in of a horizontal rule.
    bool horizontalRule = false;

    bool operator==(const TextStyle&) const = default;
};

class StyledText {
public:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        TextStyle style;
        qsizetype end() const { return start + length; }
        bool operator==(const Run&) const = default;
    };

    StyledText() = default;
    StyledText(const QString& text, const TextStyle& style);

    const QString& text() const { return text_; }
    qsizetype length() const { return text_.size(); }
    bool isEmpty() const { return text_.isEmpty(); }
    // Maximal runs of equal style, in order, covering the whole text.
    const std::vector<Run>& runs() const { return runs_; }

    // Whole-text paragraph settings (extra space between lines, fixed line height).
    std::optional<double> lineSpacing;
    std::optional<double> lineHeight;

    void append(const QString& text, const TextStyle& style);
    void append(const StyledText& other);
    // The part of `other` inside `range` (clipped to it), with its styles.
    void append(const StyledText& other, TextRange range);

    // The style at `position`, clamped into the text; a default style for empty text.
    TextStyle styleAt(qsizetype position) const;
    // The run holding `position` (clamped), with its full extent.
    Run runAt(qsizetype position) const;

    // Calls `change` on the style of every piece of `range` (clipped to the text).
    template <class Fn> void modify(TextRange range, Fn change)
    {
        if (!clip(range))
            return;
        const size_t first = splitAt(range.location);
        const size_t last = splitAt(range.end());
        for (size_t i = first; i < last; ++i)
            change(runs_[i].style);
        coalesce(first == 0 ? 0 : first - 1, last + 1);
    }
    // `change` on the style of every character inside at least one of
    // `ranges` (clipped to the text), once each, in one pass however many
    // ranges there are.
    template <class Fn> void modifyAll(const std::vector<TextRange>& ranges, Fn change)
    {
        // Made only for a range to mark: a long text without any would
        // otherwise have a mark per character made and cleared for nothing.
        std::vector<int> covered;
        for (TextRange range : ranges) {
            if (!clip(range))
                continue;
            if (covered.empty())
                covered.assign(size_t(text_.size()), 0);
            std::fill(covered.begin() + range.location, covered.begin() + range.end(), 1);
        }
        if (covered.empty())
            return;
        rebuildRuns(covered, [&](TextStyle& style, int mark) {
            if (mark)
                change(style);
        });
    }
    void setForeground(TextRange range, const DisplayColor& color);
    // setForeground for each (range, colour) in order, a later one winning
    // where they overlap, in one pass over the text.
    void setForegrounds(const std::vector<std::pair<TextRange, DisplayColor>>& paints);
    // Replaces `range` with `replacement` in one style; the range is clipped.
    void replace(TextRange range, const QString& replacement, const TextStyle& style);
    void replace(TextRange range, const StyledText& replacement);

    // Fills `document`, on the GUI thread, with this text and its formats
    // (replacing what it had): every line, or at most `maxLines` lines when
    // that is above 0. True when lines were left out.
    bool fill(QTextDocument* document, int maxLines = 0) const;

    bool operator==(const StyledText&) const = default;

private:
    bool clip(TextRange& range) const;
    // Splits the run holding `position`; the index of the run that starts there
    // (the run count for the end of the text).
    size_t splitAt(qsizetype position);
    // Merges equal neighbours among runs [from, to).
    void coalesce(size_t from, size_t to);
    // The runs cut where `marks` (one per character) changes, each piece's
    // style passed through `change` with its mark, equal neighbours merged.
    template <class Fn> void rebuildRuns(const std::vector<int>& marks, Fn change)
    {
        std::vector<Run> rebuilt;
        for (const Run& run : runs_) {
            qsizetype piece = run.start;
            while (piece < run.end()) {
                const int mark = marks[size_t(piece)];
                qsizetype end = piece + 1;
                while (end < run.end() && marks[size_t(end)] == mark)
                    ++end;
                TextStyle style = run.style;
                change(style, mark);
                if (!rebuilt.empty() && rebuilt.back().style == style)
                    rebuilt.back().length += end - piece;
                else
                    rebuilt.push_back({piece, end - piece, std::move(style)});
                piece = end;
            }
        }
        runs_ = std::move(rebuilt);
    }

    QString text_;
    std::vector<Run> runs_;
};

// The Qt character format of one style (font family "monospace" for fixed pitch).
QTextCharFormat charFormat(const TextStyle& style);
