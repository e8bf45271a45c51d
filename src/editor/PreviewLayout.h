// The wrapped lines of a card preview's styled text at one width, as a plain
// value: at most a number of lines, a corner kept free at the top trailing
// edge for controls laid over the text, and what a view needs to draw,
// measure and select in them. A capped layout takes in only the first lines
// of its text, as far as they can fill its lines, so that a long text is
// never laid out whole.
#pragma once

#include "editor/StyledText.h"
#include "text/Regex.h"

#include <QList>
#include <QRectF>
#include <QSize>

#include <memory>
#include <optional>

class QTextDocument;

namespace SnippetHighlightedPreview {

class PreviewLayout {
public:
    struct Options {
        int maxLines = 0; // 0: no limit
        // Holds the whole text however many lines are shown: a selection is
        // copied whole.
        bool wholeText = false;
        // The lines beside the top `height` pixels end `width` pixels short of
        // the trailing edge; every line when the height is not above 0. A
        // width that is not above 0 frees nothing.
        QSize notch;
        bool operator==(const Options&) const = default;
    };
    // The last line a capped layout shows.
    struct LastLine {
        QRectF rect; // where its text lies
        qreal ascent = 0;
        int end = 0; // document position after its last character
    };

    // Lays `text` out at `width`; a width that is not above 0 lays out nothing.
    PreviewLayout(const StyledText& text, qreal width, const Options& options);
    PreviewLayout(PreviewLayout&&) noexcept;
    PreviewLayout& operator=(PreviewLayout&&) noexcept;
    ~PreviewLayout();

    qreal width() const { return width_; }
    const Options& options() const { return options_; }
    // Where the shown lines end.
    qreal height() const { return height_; }
    // More text than the shown lines hold.
    bool isTruncated() const { return truncated_; }
    // Present when the layout reaches its line limit.
    const std::optional<LastLine>& lastLine() const { return lastLine_; }
    // Where the text of each shown line lies; lines without text are left out.
    QList<QRectF> lineRects() const;
    // The part of the text laid out, and its wrapped lines.
    TextRange laidOutRange() const { return laidOut_; }
    int lineCount() const;
    // The laid-out text, for drawing, hit tests and selections; document
    // positions before textStart() hold the notch.
    QTextDocument* document() const { return document_.get(); }
    int textStart() const { return textStart_; }

private:
    void insertNotch();
    void measure();

    std::unique_ptr<QTextDocument> document_;
    qreal width_ = 0;
    Options options_;
    bool cut_ = false; // lines were left out or cut short
    TextRange laidOut_;
    int textStart_ = 0;
    qreal height_ = 0;
    bool truncated_ = false;
    std::optional<LastLine> lastLine_;
};

} // namespace SnippetHighlightedPreview
