// The header sits in the view's top margin rather than in the document, so
// that resizing it never touches the document (and with it the undo history).
#include "editor/HeaderHostingTextView.h"

#include "editor/LineWrapChoice.h"

#include <QFontMetricsF>
#include <QMimeData>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

HeaderHostingTextView::HeaderHostingTextView(QWidget* parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    setLineWrapColumnOrWidth(narrowestLayoutWidth);
    keepLayoutWidth();
}

void HeaderHostingTextView::beginReplacingText(QStringView text)
{
    const QTextOption::WrapMode mode = LineWrapChoice::wrapModeFor(text);
    if (mode != wordWrapMode()) {
        document()->clear();
        setWordWrapMode(mode);
    }
    keepScrollBarFor(text);
}

void HeaderHostingTextView::keepScrollBarFor(QStringView text)
{
    // At least one line a line feed, and at least as many as the characters
    // fill at full width; a text twice the view's height will need the bar
    // whatever the exact measures.
    const QFontMetricsF metrics(document()->defaultFont());
    const double width = std::max(viewport()->width(), narrowestLayoutWidth);
    const double filledLines = double(text.size()) * metrics.averageCharWidth() / width;
    const double lines = std::max(double(text.count(QLatin1Char('\n')) + 1), filledLines);
    if (lines * metrics.lineSpacing() > 2.0 * viewport()->height())
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void HeaderHostingTextView::endReplacingText()
{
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
    if (keepLayoutWidth()) {
        // Laid out at the new width already: the view only updates its
        // scroll bars, as it does for a resize that keeps the width.
        QResizeEvent sameWidth(event->size(), event->size());
        QTextEdit::resizeEvent(&sameWidth);
    } else {
        QTextEdit::resizeEvent(event);
    }
    layoutHeader();
}

void HeaderHostingTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // Both set before the text goes in, or a long paste is laid out twice:
    // switched after, as an edit that joins two runs is, the wrap mode lays
    // out again, and so does the scroll bar showing up.
    const QString text = source->text();
    if (wordWrapMode() != QTextOption::WrapAnywhere && LineWrapChoice::hasUnbrokenRun(text))
        setWordWrapMode(QTextOption::WrapAnywhere);
    keepScrollBarFor(text);
    QTextEdit::insertFromMimeData(source);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void HeaderHostingTextView::updateInsets()
{
    // The symmetric inset of the text: the height above the first line and
    // below the last, the width on both sides.
    const int horizontal = int(std::lround(horizontalTextInset_));
    setViewportMargins(horizontal, int(std::lround(topTextInset())), horizontal,
                       int(std::lround(baseTextInsetHeight_)));
}
