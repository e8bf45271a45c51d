// Drawing and updating of the card preview.
#include "editor/SnippetPreviewView.h"

#include "platform/Clipboard.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace SnippetHighlightedPreview {

View::View(QWidget* parent) : QWidget(parent), document_(std::make_unique<QTextDocument>())
{
    document_->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void View::setInputs(const Inputs& inputs)
{
    inputs_ = inputs;
    setFocusPolicy(inputs.allowsTextSelection ? Qt::ClickFocus : Qt::NoFocus);
    if (const std::optional<StyledText> rendering = cachedRendering(inputs.request)) {
        display(displayedText(*rendering, inputs.request), false);
        return;
    }
    if (shown_.isEmpty())
        display(preliminaryText(inputs.request), true);
    else
        updateGeometry(); // maxLines may have changed
    const int g = ++*generation_;
    QPointer<View> self(this);
    const Inputs captured = inputs;
    startBackgroundRender(inputs.request, generation_, g, CacheWrites::HighlightDiskAndRender,
                          [self, captured](const StyledText& rendering) {
                              if (self)
                                  self->display(displayedText(rendering, captured.request), false);
                          });
}

void View::display(const StyledText& text, bool preliminary)
{
    shown_ = text;
    preliminary_ = preliminary;
    selectionAnchor_ = selectionPosition_ = 0;
    text.fill(document_.get());
    document_->setTextWidth(width() > 0 ? width() : -1);
    updateGeometry();
    update();
    emit shownTextChanged();
}

View::VisibleLines View::visibleLines(int width) const
{
    document_->setTextWidth(width);
    VisibleLines visible;
    visible.bottom = document_->documentLayout()->documentSize().height();
    if (inputs_.maxLines <= 0)
        return visible;
    int lines = 0;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QRectF blockRect = document_->documentLayout()->blockBoundingRect(block);
        for (int i = 0; i < layout->lineCount(); ++i) {
            if (++lines < inputs_.maxLines)
                continue;
            const QTextLine line = layout->lineAt(i);
            visible.bottom = blockRect.top() + line.y() + line.height();
            visible.truncated = i + 1 < layout->lineCount() || block.next().isValid();
            visible.lastLine = QRectF(blockRect.left() + line.x(), blockRect.top() + line.y(),
                                      line.naturalTextWidth(), line.height());
            visible.lastLineAscent = line.ascent();
            visible.lastLineEnd = block.position() + line.textStart() + line.textLength();
            return visible;
        }
    }
    return visible;
}

qreal View::linesHeight(int width) const
{
    return visibleLines(width).bottom;
}

bool View::isTruncated() const
{
    return visibleLines(width()).truncated;
}

int View::heightForWidth(int width) const
{
    if (width <= 0)
        return -1;
    return int(std::ceil(linesHeight(width)));
}

QSize View::sizeHint() const
{
    const int w = width() > 2 ? width() : 300;
    return {w, heightForWidth(w)};
}

void View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    document_->setTextWidth(width());
}

void View::paintEvent(QPaintEvent*)
{
    if (preliminary_ || shown_.isEmpty())
        return;
    QPainter painter(this);
    const VisibleLines visible = visibleLines(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = QRectF(0, 0, width(), visible.bottom);
    // A cut text ends its last line with an ellipsis, drawn where the line's
    // text is clipped away.
    QRegion clip(QRectF(0, 0, width(), visible.bottom).toAlignedRect());
    QString ellipsis;
    QTextCharFormat ellipsisFormat;
    qreal ellipsisX = 0;
    if (visible.truncated) {
        ellipsis = QStringLiteral("…");
        QTextCursor at(document_.get());
        at.setPosition(std::max(0, visible.lastLineEnd - 1));
        at.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        ellipsisFormat = at.charFormat();
        const qreal ellipsisWidth =
            QFontMetricsF(ellipsisFormat.font()).horizontalAdvance(ellipsis);
        ellipsisX = std::min(visible.lastLine.right(), width() - ellipsisWidth);
        clip = QRegion(QRectF(0, 0, width(), visible.lastLine.top()).toAlignedRect())
                   .united(QRectF(0, visible.lastLine.top(), ellipsisX, visible.lastLine.height())
                               .toAlignedRect());
    }
    painter.setClipRegion(clip);
    if (selectionAnchor_ != selectionPosition_) {
        QTextCursor cursor(document_.get());
        cursor.setPosition(selectionAnchor_);
        cursor.setPosition(selectionPosition_, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setBackground(palette().brush(QPalette::Highlight));
        format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append({cursor, format});
    }
    document_->documentLayout()->draw(&painter, context);
    if (!ellipsis.isEmpty()) {
        painter.setClipping(false);
        painter.setFont(ellipsisFormat.font());
        painter.setPen(ellipsisFormat.foreground().style() != Qt::NoBrush
                           ? ellipsisFormat.foreground().color()
                           : palette().color(QPalette::Text));
        painter.drawText(QPointF(ellipsisX, visible.lastLine.top() + visible.lastLineAscent),
                         ellipsis);
    }
}

int View::hitPosition(const QPointF& point) const
{
    document_->setTextWidth(width());
    return std::max(0, document_->documentLayout()->hitTest(point, Qt::FuzzyHit));
}

void View::mousePressEvent(QMouseEvent* event)
{
    if (!inputs_.allowsTextSelection || preliminary_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    selectionAnchor_ = selectionPosition_ = hitPosition(event->position());
    update();
}

void View::mouseMoveEvent(QMouseEvent* event)
{
    if (!inputs_.allowsTextSelection || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    selectionPosition_ = hitPosition(event->position());
    update();
}

void View::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && selectionAnchor_ != selectionPosition_) {
        Clipboard::shared().setText(selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

QString View::selectedText() const
{
    QTextCursor cursor(document_.get());
    cursor.setPosition(selectionAnchor_);
    cursor.setPosition(selectionPosition_, QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace SnippetHighlightedPreview
