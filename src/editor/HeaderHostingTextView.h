// A rich text view holding plain text that carries one header widget (the
// snippet's description row) in its top margin, above the first line, and
// keeps the text's top inset in step with the header's height. It never lays
// its text out narrower than `narrowestLayoutWidth`, and a text put in while
// it is hidden and not yet given its width waits for that width (or for being
// shown) before it is laid out. Its wrap mode follows every change of its
// text (LineWrapFollower), and the text is laid out once in its new mode; a
// change that makes the text need the vertical scroll bar has it before the
// text is laid out. A paste reads the clipboard once and goes in as typed
// text does. The block that holds the caret keeps its shaped text, so that
// the caret's blink does not shape a long paragraph again twice a second.
#pragma once

#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

class LineWrapFollower;

class HeaderHostingTextView : public QTextEdit {
    Q_OBJECT

public:
    // In pixels. A view not yet given its size (a page of a stack that has
    // not been shown) is a few pixels wide: laid out a character or two a
    // line, a long paragraph would take minutes, only to be laid out again
    // once the view has its width.
    static constexpr int narrowestLayoutWidth = 240;

    explicit HeaderHostingTextView(QWidget* parent = nullptr);

    // Around putting `text` in place of the document's text, so that it is
    // laid out once: the wrap mode is set for it (a change of mode empties
    // the document first, since the change lays out again whatever the
    // document holds), and a text certain to need the vertical scroll bar has
    // it from the start, where showing it only once the text is laid out
    // would narrow the view and have the text laid out again.
    void beginReplacingText(QStringView text);
    void endReplacingText();
    // Before `replacement` goes in for the characters from `from` to `to`: a
    // change that will need wrapping anywhere switches now, while the layout
    // holds only the text around it, so the new text is laid out once. The
    // change itself settles the mode either way once it is in.
    void prepareForEdit(qsizetype from, qsizetype to, QStringView replacement);

    // Margin above the header (and above the text when there is none).
    double baseTextInsetHeight() const { return baseTextInsetHeight_; }
    void setBaseTextInsetHeight(double inset);
    double horizontalTextInset() const { return horizontalTextInset_; }
    void setHorizontalTextInset(double inset);

    // Installs, replaces or removes (null) the header; the caller keeps
    // ownership of a header it removes.
    void setHeaderView(QWidget* view, double height);
    QWidget* headerView() const { return headerView_; }
    double headerHeight() const { return headerHeight_; }
    // The text's top inset: the base, plus the header and a 10-point gap.
    double topTextInset() const;

    // Measures the header again and places it.
    void layoutHeader();

signals:
    void wrapModeChanged(QTextOption::WrapMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // From the formats alone: Qt's own check reads the text, which uses up
    // an owner that serves one request before the paste asks for it.
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    // Has the block that holds the caret keep its shaped text between
    // layouts and paints, and the block the caret left let go of it.
    void keepCaretBlockShaped();
    // Inside the document's report of a change: the layout, which hears of
    // the change after the report, lays nothing out until the report has
    // ended, and then the whole text once, as a new text.
    void holdLayoutForChange();
    void updateInsets();
    // True when the switch laid the text out again.
    bool keepLayoutWidth();
    // Lays out the text left unlaid out while hidden, once, at the width
    // the view has now, with the scroll bar it will need from the start.
    void endDeferredLayout();
    // Whether a text of `characters` in `lines` (split at line feeds) alone
    // is certain to need the vertical scroll bar.
    bool needsScrollBar(qsizetype characters, qsizetype lines) const;
    // In the document's report of a change: the text now needs the scroll
    // bar, which the view does not show yet.
    bool scrollBarComesWithChange() const;
    // Shows the vertical scroll bar now if a text of `characters` in `lines`
    // alone will need it.
    void keepScrollBarFor(qsizetype characters, qsizetype lines);
    void keepScrollBarFor(QStringView text);

    double baseTextInsetHeight_ = 0;
    double horizontalTextInset_ = 0;
    QPointer<QWidget> headerView_;
    double headerHeight_ = 0;
    bool isMeasuringHeader_ = false;
    LineWrapFollower* wrap_ = nullptr;
    // A text put in while the view was hidden and not yet given its width
    // is not laid out until the view has a width to show it at: laid out at
    // the floor width first, a long text would be laid out twice.
    bool layoutDeferred_ = false;
    bool endingDeferredLayout_ = false;
    // The layout waits for the end of the document's report of a change.
    bool heldForChange_ = false;
    // At the start of the block whose layout keeps its shaped text; it
    // follows the block through edits before it.
    QTextCursor shapedBlock_;
};
