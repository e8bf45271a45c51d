// The compact, read-only, styled preview of one snippet on a card: the
// snippet's card text coloured by the shared highlighter, palette and
// Markdown applied, and for a while after a copy the filled-in values. Shown
// at once from the caches; on a miss, an invisible stand-in of the right
// height (or the previous rendering) stays until the background render lands.
// Wraps at whatever width it gets; at most `maxLines` lines (0: no limit).
// With allowsTextSelection the text can be selected with the mouse and copied;
// otherwise mouse presses go to the card underneath.
//
// The lines themselves are a PreviewLayout, made for the view's width, line
// limit and notch; this widget asks for renders, draws, fades and selects.
#pragma once

#include "editor/PreviewLayout.h"
#include "editor/PreviewRendering.h"
#include "text/Regex.h"

#include <QImage>
#include <QWidget>

#include <optional>

class Clipboard;

namespace SnippetHighlightedPreview {

class View : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        PreviewRequest request;
        int maxLines = 0;
        bool allowsTextSelection = false;
        bool operator==(const Inputs&) const = default;
    };

    // Renders on `highlighter`; a selection is copied to `clipboard`.
    View(SharedHighlighter& highlighter, Clipboard& clipboard, QWidget* parent = nullptr);
    ~View() override;

    // Shows the rendering of `inputs` (the view's update step).
    void setInputs(const Inputs& inputs);
    // Fades the last shown line out (a capped card).
    void setFadesOut(bool fades);
    // Keeps the top trailing corner free for controls laid over the view:
    // the lines beside its top `height` pixels end `width` pixels short of
    // the trailing edge, every line when the height is not above 0. A width
    // that is not above 0 frees nothing.
    void setTrailingNotch(const QSize& notch);
    // Where the shown lines' text lies, in the view's coordinates.
    QList<QRectF> lineRects() const;
    const Inputs& inputs() const { return inputs_; }

    // Background renders started so far.
    int generation() const { return generation_->load(); }
    // What the view draws (after styling); empty before the first update.
    const StyledText& shownText() const { return shown_; }
    // The text selected with the mouse (allowsTextSelection), lines joined by "\n".
    QString selectedText() const;
    bool isPreliminary() const { return preliminary_; }
    // More text than maxLines lines: the last shown line ends in "…".
    bool isTruncated() const;

    // The part of the shown text laid out now, and its wrapped lines.
    TextRange laidOutRange() const;
    int laidOutLineCount() const;

    // The height of at most maxLines wrapped lines at `width`; -1 for a width
    // that is not above 0.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

signals:
    // A new text is shown (a rendering or the stand-in).
    void shownTextChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void display(const StyledText& text, bool preliminary);
    void drawText(QPainter& painter) const;
    // The layout of the shown text at `width` with the view's line limit
    // and notch, made again only when one of them changed.
    const PreviewLayout& layoutAt(int width) const;
    int hitPosition(const QPointF& point) const;

    SharedHighlighter& highlighter_;
    Clipboard& clipboard_;
    Inputs inputs_;
    PreviewKeyMemo keys_;
    // The view's place in the render queue: a newer render replaces an older one.
    const SharedHighlighter::Key renderKey_ = SharedHighlighter::newKey();
    Generation generation_ = std::make_shared<std::atomic<int>>(0);
    StyledText shown_;
    bool preliminary_ = false;
    // A memo of layoutAt: the last layout asked for.
    mutable std::optional<PreviewLayout> layout_;
    QSize notch_;
    bool fadesOut_ = false;
    QImage faded_; // the faded picture of the text, while it is current
    // Document positions of the mouse selection; equal when nothing is selected.
    int selectionAnchor_ = 0;
    int selectionPosition_ = 0;
};

} // namespace SnippetHighlightedPreview
