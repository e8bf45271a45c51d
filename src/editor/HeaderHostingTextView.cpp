// The header sits in the view's top margin rather than in the document, so
// that resizing it never touches the document (and with it the undo history).
#include "editor/HeaderHostingTextView.h"

#include "editor/PastedText.h"
#include "platform/Clipboard.h"
#include "text/LineWrapChoice.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace {

// A block's share of its view's run cost, as of the text it was counted
// for. Known by the text itself, not by the block's revision: an undo and a
// redo both set a block's revision back to the one it had before the step,
// so a redone paste would pass for the text its undo left.
class BlockRunCost : public QTextBlockUserData {
public:
    BlockRunCost(std::shared_ptr<qint64> total, qint64 cost, const QString& text)
        : cost(cost), length(text.size()), hash(qHash(text)), total_(std::move(total))
    {
        *total_ += cost;
    }
    ~BlockRunCost() override { *total_ -= cost; }

    bool countedFor(const QString& text) const
    {
        return text.size() == length && qHash(text) == hash;
    }

    const qint64 cost;
    const qsizetype length;
    const size_t hash;

private:
    std::shared_ptr<qint64> total_;
};

} // namespace

HeaderHostingTextView::HeaderHostingTextView(QWidget* parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    setLineWrapColumnOrWidth(narrowestLayoutWidth);
    keepLayoutWidth();
    // Heard before the layout takes the change in, whatever else listens, so
    // the changed text is laid out in the mode it needs from the start.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // A block split or joined may hand its layout to the other part.
        for (QTextBlock block = document()->findBlock(position);
             block.isValid() && block.position() <= position + added; block = block.next())
            block.layout()->setCacheEnabled(false);
        followChange(position, added);
    });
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
    if (!shapedBlock_.isNull() && shapedBlock_.document() == document()) {
        const QTextBlock left = shapedBlock_.block();
        if (left != caret && left.layout())
            left.layout()->setCacheEnabled(false);
    }
    caret.layout()->setCacheEnabled(true);
    shapedBlock_ = QTextCursor(caret);
    shapedBlock_.setKeepPositionOnInsert(true);
}

void HeaderHostingTextView::beginReplacingText(QStringView text)
{
    replacingText_ = true;
    blocksCounted_ = false;
    const QTextOption::WrapMode mode = LineWrapChoice::wrapModeFor(text);
    if (mode != wordWrapMode()) {
        document()->clear();
        setWrapMode(mode);
    }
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
    if (const std::optional<qint64> cost = costAfterEdit(from, to, replacement))
        setWrapMode(LineWrapChoice::wrapModeFor(
            *cost, document()->characterCount() - 1 - (to - from) + replacement.size(),
            wordWrapMode()));
}

std::optional<qint64> HeaderHostingTextView::costAfterEdit(qsizetype from, qsizetype to,
                                                           QStringView replacement)
{
    if (wordWrapMode() == QTextOption::WrapAnywhere)
        return std::nullopt;
    if (!blocksCounted_) {
        countBlocks(0, document()->characterCount());
        blocksCounted_ = true;
    }
    const QTextBlock first = document()->findBlock(int(from));
    const QTextBlock last = document()->findBlock(int(to));
    qint64 replaced = 0;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (const auto* counted = static_cast<const BlockRunCost*>(block.userData()))
            replaced += counted->cost;
        if (block == last)
            break;
    }
    const QString joined = first.text().left(from - first.position()) + replacement.toString() +
                           last.text().mid(to - last.position());
    return *runCostTotal_ - replaced + LineWrapChoice::runCost(joined);
}

void HeaderHostingTextView::followChange(int position, int added)
{
    if (replacingText_)
        return;
    qint64 cost = 0;
    if (pastedCost_) {
        // Decided on as a whole before it went in; its blocks are counted
        // at the next edit, as those of a whole new text are.
        blocksCounted_ = false;
        cost = *pastedCost_;
    } else if (blocksCounted_) {
        countBlocks(position, position + added);
        cost = *runCostTotal_;
    } else {
        countBlocks(0, document()->characterCount());
        blocksCounted_ = true;
        cost = *runCostTotal_;
    }
    const QTextOption::WrapMode mode =
        LineWrapChoice::wrapModeFor(cost, document()->characterCount() - 1, wordWrapMode());
    // Switched here, the mode would have the whole text laid out at once,
    // and the layout would then place the changed text a second time. So
    // would the scroll bar a text taller than the view needs, shown only
    // once the layout has found the text's height: it narrows the view.
    if (mode != wordWrapMode() || scrollBarComesWithChange())
        holdLayoutForChange();
    setWrapMode(mode);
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

void HeaderHostingTextView::countBlocks(int from, int to)
{
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const auto* counted = static_cast<const BlockRunCost*>(block.userData());
        const QString text = block.text();
        if (counted && counted->countedFor(text))
            continue;
        block.setUserData(new BlockRunCost(runCostTotal_, LineWrapChoice::runCost(text), text));
    }
}

void HeaderHostingTextView::setWrapMode(QTextOption::WrapMode mode)
{
    if (mode == wordWrapMode())
        return;
    setWordWrapMode(mode);
    emit wrapModeChanged(mode);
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
    replacingText_ = false;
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
    // Set before the text goes in, while the layout holds only the text
    // around it: switched after, the wrap mode would lay the text out again.
    // The scroll bar the text needs comes in the document's report of the
    // change, which a drop's insertion makes only once the drop has ended.
    const QTextCursor at = textCursor();
    pastedCost_ = costAfterEdit(at.selectionStart(), at.selectionEnd(), *text);
    if (pastedCost_) {
        setWrapMode(LineWrapChoice::wrapModeFor(*pastedCost_,
                                                document()->characterCount() - 1 -
                                                    (at.selectionEnd() - at.selectionStart()) +
                                                    text->size(),
                                                wordWrapMode()));
    }
    // As typed text goes in: in the block's and the caret's formats.
    insertPlainText(*text);
    pastedCost_.reset();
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
