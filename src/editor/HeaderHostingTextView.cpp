// The header sits in the view's top margin rather than in the document, so
// that resizing it never touches the document (and with it the undo history).
#include "editor/HeaderHostingTextView.h"

#include "editor/PastedText.h"
#include "platform/Clipboard.h"
#include "text/LineWrapFollower.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

HeaderHostingTextView::HeaderHostingTextView(QWidget* parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    setLineWrapColumnOrWidth(narrowestLayoutWidth);
    keepLayoutWidth();
    // Heard before the layout takes the change in, and before the wrap mode
    // is set for it.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // A block split or joined may hand its layout to the other part.
        for (QTextBlock block = document()->findBlock(position);
             block.isValid() && block.position() <= position + added; block = block.next())
            block.layout()->setCacheEnabled(false);
    });
    wrap_ = &LineWrapFollower::of(*this);
    // Switched by the follower, the mode would have the whole text laid out
    // at once, and the layout would then place the changed text a second
    // time. So would the scroll bar a text taller than the view needs, shown
    // only once the layout has found the text's height: it narrows the view.
    wrap_->beforeChangeSettles = [this](QTextOption::WrapMode mode) {
        if (mode != wordWrapMode() || scrollBarComesWithChange())
            holdLayoutForChange();
    };
    connect(wrap_, &LineWrapFollower::wrapModeChanged, this,
            &HeaderHostingTextView::wrapModeChanged);
    // Reported after the layout has heard of the change.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        keepCaretBlockShaped();
        if (!heldForChange_)
            return;
        heldForChange_ = false;
        endDeferredLayout();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this,
            &HeaderHostingTextView::keepCaretBlockShaped);
    shapedBlock_ = QTextCursor(document());
    shapedBlock_.setKeepPositionOnInsert(true);
}

void HeaderHostingTextView::keepCaretBlockShaped()
{
    // Qt lets go of a block's shaped text after each layout and paint, and
    // shapes the whole block again to draw the caret in it: at every blink,
    // over half a second for a line of a million Thai characters, whose
    // breaks a dictionary finds. Only the caret's block is drawn that often.
    const QTextBlock caret = textCursor().block();
    // Not yet placed while a text goes in whole.
    if (!caret.isValid())
        return;
    if (shapedBlock_.document() == document()) {
        const QTextBlock left = shapedBlock_.block();
        if (left != caret && left.layout())
            left.layout()->setCacheEnabled(false);
    }
    caret.layout()->setCacheEnabled(true);
    // Moved, never made anew: this runs in the document's reports of a
    // change, which QTextDocument::clear() makes while it holds the list of
    // the document's cursors aside. A cursor let go of then stays in the list
    // it puts back, and the document writes into its freed memory at its
    // next edit or at its end.
    if (shapedBlock_.document() != document()) {
        shapedBlock_ = QTextCursor(document());
        shapedBlock_.setKeepPositionOnInsert(true);
    }
    shapedBlock_.setPosition(caret.position());
}

void HeaderHostingTextView::beginReplacingText(QStringView text)
{
    wrap_->beginWholeText(text);
    if (!isVisible() && lineWrapMode() == FixedPixelWidth) {
        // A document with no page size is not laid out; the view gives it
        // one again once it has its width (or is shown narrower). Whether
        // the scroll bar is needed is known only then too.
        document()->setPageSize(QSizeF(0, 0));
        layoutDeferred_ = true;
        return;
    }
    keepScrollBarFor(text);
}

void HeaderHostingTextView::prepareForEdit(qsizetype from, qsizetype to, QStringView replacement)
{
    wrap_->prepareForEdit(from, to, replacement);
}

bool HeaderHostingTextView::scrollBarComesWithChange() const
{
    return verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
           !verticalScrollBar()->isVisibleTo(this) &&
           needsScrollBar(document()->characterCount() - 1, document()->blockCount());
}

void HeaderHostingTextView::holdLayoutForChange()
{
    // A text not laid out yet waits for its width anyway.
    if (layoutDeferred_)
        return;
    document()->setPageSize(QSizeF(0, 0));
    layoutDeferred_ = true;
    heldForChange_ = true;
}

void HeaderHostingTextView::keepScrollBarFor(QStringView text)
{
    keepScrollBarFor(text.size(), text.count(QLatin1Char('\n')) + 1);
}

bool HeaderHostingTextView::needsScrollBar(qsizetype characters, qsizetype lines) const
{
    // At least one line a line feed, and at least as many as the characters
    // fill at full width; a text twice the view's height will need the bar
    // whatever the exact measures.
    const QFontMetricsF metrics(document()->defaultFont());
    const double width = std::max(viewport()->width(), narrowestLayoutWidth);
    const double filledLines = double(characters) * metrics.averageCharWidth() / width;
    return std::max(double(lines), filledLines) * metrics.lineSpacing() >
           2.0 * viewport()->height();
}

void HeaderHostingTextView::keepScrollBarFor(qsizetype characters, qsizetype lines)
{
    if (needsScrollBar(characters, lines))
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void HeaderHostingTextView::endReplacingText()
{
    wrap_->endWholeText();
    if (!layoutDeferred_)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool HeaderHostingTextView::keepLayoutWidth()
{
    const LineWrapMode mode =
        viewport()->width() < narrowestLayoutWidth ? FixedPixelWidth : WidgetWidth;
    if (mode == lineWrapMode())
        return false;
    setLineWrapMode(mode);
    return true;
}

void HeaderHostingTextView::setBaseTextInsetHeight(double inset)
{
    baseTextInsetHeight_ = inset;
    updateInsets();
    layoutHeader();
}

void HeaderHostingTextView::setHorizontalTextInset(double inset)
{
    horizontalTextInset_ = inset;
    updateInsets();
}

double HeaderHostingTextView::topTextInset() const
{
    return headerHeight_ > 0 ? baseTextInsetHeight_ + headerHeight_ + 10 : baseTextInsetHeight_;
}

void HeaderHostingTextView::setHeaderView(QWidget* view, double height)
{
    if (headerView_ && headerView_ != view) {
        headerView_->hide();
        headerView_->setParent(nullptr);
        headerView_ = nullptr;
    }
    if (view && headerView_ != view) {
        view->setParent(this);
        view->show();
        headerView_ = view;
    }
    if (!view)
        height = 0;
    if (height != headerHeight_ || std::isnan(height)) {
        headerHeight_ = height;
        updateInsets();
    }
    layoutHeader();
}

void HeaderHostingTextView::layoutHeader()
{
    if (!headerView_)
        return;
    const int width = this->width();
    if (!isMeasuringHeader_) {
        isMeasuringHeader_ = true;
        double measured = headerHeight_;
        if (width > 0) {
            const int fitting = headerView_->hasHeightForWidth()
                                    ? headerView_->heightForWidth(width)
                                    : headerView_->sizeHint().height();
            measured = std::max(0, fitting);
        }
        if (std::abs(measured - headerHeight_) > 0.5) {
            headerHeight_ = measured;
            updateInsets();
        }
        isMeasuringHeader_ = false;
    }
    headerView_->setGeometry(0, int(baseTextInsetHeight_), std::max(0, width),
                             int(std::lround(headerHeight_)));
    headerView_->raise();
}

void HeaderHostingTextView::resizeEvent(QResizeEvent* event)
{
    if (layoutDeferred_ && viewport()->width() >= narrowestLayoutWidth) {
        endDeferredLayout();
    } else if (keepLayoutWidth() || layoutDeferred_) {
        // Laid out at the new width already, or not to be laid out yet: the
        // view only updates its scroll bars, as it does for a resize that
        // keeps the width.
        QResizeEvent sameWidth(event->size(), event->size());
        QTextEdit::resizeEvent(&sameWidth);
    } else {
        QTextEdit::resizeEvent(event);
    }
    layoutHeader();
}

void HeaderHostingTextView::showEvent(QShowEvent* event)
{
    // Shown narrower than the floor: laid out at the floor width after all.
    endDeferredLayout();
    QTextEdit::showEvent(event);
}

void HeaderHostingTextView::endDeferredLayout()
{
    if (!layoutDeferred_ || endingDeferredLayout_)
        return;
    // The scroll bar first, so that showing it does not lay the text out
    // again at the narrower width; it narrows the view without a layout,
    // since the document has no page size yet.
    endingDeferredLayout_ = true;
    keepScrollBarFor(document()->characterCount() - 1, document()->blockCount());
    endingDeferredLayout_ = false;
    layoutDeferred_ = false;
    if (!keepLayoutWidth())
        setLineWrapColumnOrWidth(lineWrapColumnOrWidth());
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void HeaderHostingTextView::insertFromMimeData(const QMimeData* source)
{
    // The source is read once and left alone after: an owner that serves one
    // request has left by then, and Qt's own insertion, asking again, takes
    // the first of a list of formats left empty.
    const std::optional<QString> text = pastedText(source);
    if (!text || isReadOnly())
        return;
    // As typed text goes in, in the block's and the caret's formats, with
    // its wrap mode set before it goes in. The scroll bar the text needs
    // comes in the document's report of the change, which a drop's insertion
    // makes only once the drop has ended.
    LineWrapFollower::insertText(*this, *text);
}

bool HeaderHostingTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return offersPaste(source);
}

void HeaderHostingTextView::updateInsets()
{
    // The symmetric inset of the text: the height above the first line and
    // below the last, the width on both sides.
    const int horizontal = int(std::lround(horizontalTextInset_));
    setViewportMargins(horizontal, int(std::lround(topTextInset())), horizontal,
                       int(std::lround(baseTextInsetHeight_)));
}
