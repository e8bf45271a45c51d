// Drawing and updating of the card preview.
#include "editor/SnippetHighlightedPreviewView.h"

#include "platform/Clipboard.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace SnippetHighlightedPreview {

// The view starts empty: setInputs supplies the text, display stores it, and layoutAt builds its
// lines only when a size or a painting needs them.
View::View(SharedHighlighter& highlighter, Clipboard& clipboard, QWidget* parent)
    : QWidget(parent), highlighter_(highlighter), clipboard_(clipboard)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

View::~View()
{
    // A card that scrolled away does not keep the queue busy.
    highlighter_.cancel(renderKey_);
}

void View::setInputs(const Inputs& inputs)
{
    inputs_ = inputs;
    setFocusPolicy(inputs.allowsTextSelection ? Qt::ClickFocus : Qt::NoFocus);
    const PreviewKeys& keys = keys_.keysFor(inputs.request);
    // Longer content skips the cache lookup and goes through the background render each time.
    if (inputs.request.content.size() <= longTextLength) {
        if (const std::optional<StyledText> rendering =
                cachedRendering(highlighter_.previewCache(), inputs.request, keys)) {
            display(displayedText(*rendering, inputs.request), false);
            return;
        }
    }
    if (shown_.isEmpty())
        display(preliminaryText(inputs.request), true);
    else
        updateGeometry(); // maxLines may have changed
    const int g = ++*generation_;
    QPointer<View> self(this);
    startBackgroundRender(
        highlighter_, renderKey_, inputs.request, keys, generation_, g,
        CacheWrites::HighlightDiskAndRender,
        [self, request = inputs.request](const StyledText&, const StyledText& shown) {
            // A later text shown from the caches meanwhile
            // is what the card holds now.
            if (self && self->inputs_.request == request)
                self->display(shown, false);
        });
}

// Whatever was derived from the old text goes at once: selection positions, layout and faded
// picture would otherwise describe text that is no longer shown. The signal comes last, when the
// view's state is consistent again.
void View::display(const StyledText& text, bool preliminary)
{
    shown_ = text;
    preliminary_ = preliminary;
    selectionAnchor_ = selectionPosition_ = 0;
    // Laid out when it is first measured or drawn, at the width of that moment.
    layout_.reset();
    faded_ = QImage();
    updateGeometry();
    update();
    emit shownTextChanged();
}

// Keeps one layout and rebuilds it when width or options differ; the text is not compared, so
// display has to reset it. Asking for the height at 300 in a view 280 wide replaces the 280
// layout, and the next paint builds that again. The returned reference holds only until such a
// replacement.
const PreviewLayout& View::layoutAt(int width) const
{
    const PreviewLayout::Options options{inputs_.maxLines, inputs_.allowsTextSelection, notch_};
    if (!layout_ || layout_->width() != width || !(layout_->options() == options))
        layout_.emplace(shown_, width, options);
    return *layout_;
}

void View::setTrailingNotch(const QSize& notch)
{
    if (notch == notch_)
        return;
    notch_ = notch;
    // The notch is among the options layoutAt compares, so the layout renews itself; the picture
    // is checked by size alone and must be dropped by hand.
    faded_ = QImage();
    updateGeometry();
    update();
}

QList<QRectF> View::lineRects() const
{
    QList<QRectF> rects = layoutAt(width()).lineRects();
    // The layout can reach below a view given less height. With tops at 0, 20 and 40 and a height
    // of 40, the third line goes, while a partly visible one stays.
    while (!rects.isEmpty() && rects.last().top() >= height())
        rects.removeLast();
    return rects;
}

bool View::isTruncated() const
{
    return layoutAt(width()).isTruncated();
}

int View::heightForWidth(int width) const
{
    if (width <= 0)
        return -1;
    return int(std::ceil(layoutAt(width).height()));
}

QSize View::sizeHint() const
{
    // Before it has a width the view lays nothing out: its layout asks
    // heightForWidth once the width is known.
    if (width() <= 2)
        return {300, fontMetrics().height()};
    return {width(), heightForWidth(width())};
}

void View::setFadesOut(bool fades)
{
    if (fades == fadesOut_)
        return;
    fadesOut_ = fades;
    faded_ = QImage();
    update();
}

void View::paintEvent(QPaintEvent*)
{
    if (preliminary_ || shown_.isEmpty())
        return;
    QPainter painter(this);
    if (!fadesOut_) {
        drawText(painter);
        return;
    }
    // The last line fades out, kept legible. The faded picture is kept until
    // the text, the size or the selection changes, so that moving the card
    // draws it again at the cost of one image.
    const qreal ratio = devicePixelRatioF();
    // Compared in device pixels: a 200 by 60 view at ratio 1.5 needs a 300 by 90 image, so a move
    // to a screen with another ratio also renews it.
    if (faded_.isNull() || faded_.size() != size() * ratio) {
        faded_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        faded_.setDevicePixelRatio(ratio);
        faded_.fill(Qt::transparent);
        QPainter image(&faded_);
        drawText(image);
        const std::optional<PreviewLayout::LastLine>& last = layoutAt(width()).lastLine();
        const QRectF lastLine = last ? last->rect : QRectF();
        const qreal from = last ? lastLine.top() : 0.6 * height();
        // White above the last line's top leaves those lines as they are; a last line from 40 to
        // 60 falls from full opacity to 90/255, about 35 percent, at its bottom. The end stays at
        // least one pixel below the start, so the gradient has a length.
        QLinearGradient mask(0, from, 0, std::max<qreal>(from + 1, lastLine.bottom()));
        mask.setColorAt(0, Qt::white);
        mask.setColorAt(1.0, QColor(255, 255, 255, 90));
        // Keeps the drawn text and multiplies its alpha by the mask's; the mask's colour plays no
        // part.
        image.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        image.fillRect(rect(), mask);
    }
    painter.drawImage(0, 0, faded_);
}

void View::drawText(QPainter& painter) const
{
    const PreviewLayout& layout = layoutAt(width());
    QTextDocument* document = layout.document();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = QRectF(0, 0, width(), layout.height());
    // A cut text ends its last line with an ellipsis, drawn where the line's
    // text is clipped away.
    QRegion clip(QRectF(0, 0, width(), layout.height()).toAlignedRect());
    QString ellipsis;
    QTextCharFormat ellipsisFormat;
    qreal ellipsisX = 0;
    const std::optional<PreviewLayout::LastLine>& last = layout.lastLine();
    if (layout.isTruncated() && last) {
        ellipsis = QStringLiteral("…");
        QTextCursor at(document);
        // charFormat describes the character before the cursor, so for an end of 12 the cursor
        // goes to 11 and then 12 to read character 11. The ellipsis thus takes the font and colour
        // of the line's last character.
        at.setPosition(std::max(0, last->end - 1));
        at.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        ellipsisFormat = at.charFormat();
        const qreal ellipsisWidth =
            QFontMetricsF(ellipsisFormat.font()).horizontalAdvance(ellipsis);
        // Follows the text where there is room: in a width of 200 with an ellipsis 10 wide, a line
        // ending at 120 puts it at 120, and one ending at 196 puts it at 190, over the clipped end
        // of the text.
        ellipsisX = std::min(last->rect.right(), width() - ellipsisWidth);
        clip = QRegion(QRectF(0, 0, width(), last->rect.top()).toAlignedRect())
                   .united(
                       QRectF(0, last->rect.top(), ellipsisX, last->rect.height()).toAlignedRect());
    }
    painter.setClipRegion(clip);
    if (selectionAnchor_ != selectionPosition_) {
        QTextCursor cursor(document);
        cursor.setPosition(selectionAnchor_);
        cursor.setPosition(selectionPosition_, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setBackground(palette().brush(QPalette::Highlight));
        format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append({cursor, format});
    }
    document->documentLayout()->draw(&painter, context);
    if (!ellipsis.isEmpty()) {
        painter.setClipping(false);
        painter.setFont(ellipsisFormat.font());
        painter.setPen(ellipsisFormat.foreground().style() != Qt::NoBrush
                           ? ellipsisFormat.foreground().color()
                           : palette().color(QPalette::Text));
        painter.drawText(QPointF(ellipsisX, last->rect.top() + last->ascent), ellipsis);
    }
}

int View::hitPosition(const QPointF& point) const
{
    return std::max(0,
                    layoutAt(width()).document()->documentLayout()->hitTest(point, Qt::FuzzyHit));
}

void View::mousePressEvent(QMouseEvent* event)
{
    if (!inputs_.allowsTextSelection || preliminary_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Both ends meet at the pressed spot, which also clears an earlier selection.
    selectionAnchor_ = selectionPosition_ = hitPosition(event->position());
    faded_ = QImage();
    update();
}

void View::mouseMoveEvent(QMouseEvent* event)
{
    if (!inputs_.allowsTextSelection || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    selectionPosition_ = hitPosition(event->position());
    faded_ = QImage();
    update();
}

void View::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && selectionAnchor_ != selectionPosition_) {
        clipboard_.setText(selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

// Qt separates paragraphs with U+2029 in a cursor's text, while copied text needs plain newlines.
// The anchor may lie after the position, so a backward drag works too.
QString View::selectedText() const
{
    QTextCursor cursor(layoutAt(width()).document());
    cursor.setPosition(selectionAnchor_);
    cursor.setPosition(selectionPosition_, QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Goes through layoutAt, so asking may itself build the layout.
TextRange View::laidOutRange() const
{
    return layoutAt(width()).laidOutRange();
}

int View::laidOutLineCount() const
{
    return layoutAt(width()).lineCount();
}

} // namespace SnippetHighlightedPreview
