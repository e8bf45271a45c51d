// Drawing and updating of the card preview.
#include "editor/SnippetPreviewView.h"

#include "platform/Clipboard.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace SnippetHighlightedPreview {

namespace {

// The first `maxLines` lines of `text`, each cut where `maxLines` wrapped
// lines of it would have ended at the latest at `width` (even the narrowest
// character takes a pixel); first: a line was cut, second: anything was left out.
std::tuple<StyledText, bool, bool> firstLines(const StyledText& text, int maxLines, qreal width)
{
    // The product is taken in qsizetype so that a large limit does not overflow int. Three lines
    // at a width of 200.4 give 3 * 201 = 603 characters for each line of the text.
    const qsizetype lineLimit = qsizetype(maxLines) * qsizetype(std::ceil(width));
    const QString& s = text.text();
    StyledText part;
    part.lineSpacing = text.lineSpacing;
    part.lineHeight = text.lineHeight;
    bool cut = false;
    qsizetype start = 0;
    for (int line = 0; line < maxLines; ++line) {
        qsizetype end = s.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = s.size();
        qsizetype keep = end - start;
        if (keep > lineLimit) {
            // A cut does not part a surrogate pair: with a limit of 603 and a high surrogate at
            // offset 602 of the line, only 602 characters are kept.
            keep = s.at(start + lineLimit - 1).isHighSurrogate() ? lineLimit - 1 : lineLimit;
            cut = true;
        }
        // The newline that ended the previous line goes in only once another line follows, so none
        // trails the last line kept.
        if (line > 0)
            part.append(text, {start - 1, 1});
        part.append(text, {start, keep});
        if (last)
            return {part, cut, cut};
        start = end + 1;
    }
    // The loop used up its lines and each ended in a newline, so something follows, if only an
    // empty line: "a\nb\n" with a limit of 2 gives "a\nb" and true.
    return {part, cut, true};
}

} // namespace

View::View(SharedHighlighter& highlighter, Clipboard& clipboard, QWidget* parent)
    : QWidget(parent), highlighter_(highlighter), clipboard_(clipboard),
      document_(std::make_unique<QTextDocument>())
{
    // Qt's default margin would shift the text and take from its width; without it, document
    // coordinates are the view's own.
    document_->setDocumentMargin(0);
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
    // Compared with the old inputs before they are overwritten. Both values decide how much text
    // the document holds, which layOutAt does not check itself, so a change has to mark the
    // document stale.
    if (inputs.maxLines != inputs_.maxLines ||
        inputs.allowsTextSelection != inputs_.allowsTextSelection)
        forgetLayout();
    inputs_ = inputs;
    setFocusPolicy(inputs.allowsTextSelection ? Qt::ClickFocus : Qt::NoFocus);
    const PreviewKeys& keys = keys_.keysFor(inputs.request);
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
    startBackgroundRender(highlighter_, renderKey_, inputs.request, keys, generation_, g,
                          CacheWrites::HighlightDiskAndRender,
                          [self](const StyledText&, const StyledText& shown) {
                              if (self)
                                  self->display(shown, false);
                          });
}

void View::display(const StyledText& text, bool preliminary)
{
    shown_ = text;
    preliminary_ = preliminary;
    selectionAnchor_ = selectionPosition_ = 0;
    // Laid out when it is first measured or drawn, at the width of that moment.
    forgetLayout();
    faded_ = QImage();
    updateGeometry();
    update();
    emit shownTextChanged();
}

// Only marks the document: it keeps the old text until layOutAt next runs with a width above 0.
// laidOut_ is emptied at once, because laidOutRange returns it without laying anything out.
void View::forgetLayout() const
{
    documentStale_ = true;
    laidOut_ = {};
}

// Brings the document up to date for `width`: a stale one is refilled, a current one at a new
// width is only wrapped again, and one at the same width is left alone. Measuring, drawing and hit
// testing run this first.
void View::layOutAt(qreal width) const
{
    // Every new text or width lays the whole text out again, so a new text
    // takes the width first and is laid out once; a view not given a width
    // yet lays out nothing.
    if (width <= 0)
        return;
    // A line cut for the old width may hold too little for the new one.
    if (linesCut_ && width != laidOutWidth_)
        documentStale_ = true;
    // A cut line brings a mere change of width here too: with a limit of 2, a width of 100 kept
    // 200 characters of it, while a width of 300 can need 600.
    if (documentStale_) {
        // Emptied before the width changes, so the old text is not wrapped once more for nothing.
        document_->clear();
        if (width != laidOutWidth_)
            document_->setTextWidth(width);
        laidOutWidth_ = width;
        // Selected text is copied whole, so a selectable view holds all of it.
        linesCut_ = false;
        if (inputs_.maxLines > 0 && !inputs_.allowsTextSelection) {
            const auto [lines, lineCut, cut] = firstLines(shown_, inputs_.maxLines, width);
            linesCut_ = lineCut;
            // fill stands first because || would skip it when `cut` is already true, leaving the
            // document empty.
            documentCut_ = lines.fill(document_.get(), inputs_.maxLines) || cut;
        } else {
            documentCut_ = shown_.fill(document_.get());
        }
        // characterCount includes the document's final paragraph separator, so "ab\ncd" counts 6
        // and stands for 5 characters of text. Taken before insertNotch, whose frame adds
        // characters of its own.
        laidOut_ = {0, documentCut_ ? qsizetype(document_->characterCount() - 1) : shown_.length()};
        insertNotch();
        documentStale_ = false;
        return;
    }
    if (width == laidOutWidth_)
        return;
    // The text held is enough for this width, so wrapping it again suffices; the notch and
    // textStart_ stay valid.
    document_->setTextWidth(width);
    laidOutWidth_ = width;
}

// Makes room at the right in one of two ways: a notch without height becomes a margin beside every
// line, one with height an empty floating frame the text wraps around. Expects a freshly filled
// document, since the frame is inserted anew on each call.
void View::insertNotch() const
{
    // Stays 0 without a frame. Otherwise it becomes the document position where the text begins,
    // and loops over the lines start there to pass over the blocks the notch added.
    textStart_ = 0;
    QTextFrameFormat root = document_->rootFrame()->frameFormat();
    // Written in each case, so that 0 replaces a margin set for an earlier notch.
    root.setRightMargin(notch_.width() > 0 && notch_.height() <= 0 ? notch_.width() : 0);
    document_->rootFrame()->setFrameFormat(root);
    if (notch_.width() <= 0 || notch_.height() <= 0)
        return;
    QTextCursor cursor(document_.get());
    // Read before insertFrame, while the cursor still stands in the text's first block.
    const QTextBlockFormat firstLine = cursor.blockFormat();
    QTextFrameFormat corner;
    corner.setPosition(QTextFrameFormat::FloatRight);
    corner.setWidth(notch_.width());
    corner.setHeight(notch_.height());
    corner.setMargin(0);
    corner.setPadding(0);
    corner.setBorder(0);
    cursor.insertFrame(corner);
    // A frame needs a block before it; that block takes no height, so the
    // float and the text both start at the top.
    cursor.setPosition(0);
    QTextBlockFormat flat;
    flat.setLineHeight(0, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(flat);
    textStart_ = document_->rootFrame()->childFrames().first()->lastPosition() + 1;
    // The text's first line keeps the spacing the frame took from it.
    cursor.setPosition(textStart_);
    cursor.setBlockFormat(firstLine);
}

void View::setTrailingNotch(const QSize& notch)
{
    if (notch == notch_)
        return;
    notch_ = notch;
    forgetLayout();
    faded_ = QImage();
    updateGeometry();
    update();
}

QList<QRectF> View::lineRects() const
{
    const VisibleLines visible = visibleLines(width());
    QList<QRectF> rects;
    for (QTextBlock block = document_->findBlock(textStart_); block.isValid();
         block = block.next()) {
        const QRectF blockRect = document_->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF rect(blockRect.left() + line.x(), blockRect.top() + line.y(),
                              line.naturalTextWidth(), line.height());
            // Whichever ends first counts, the line limit or the view. Lines come top down, so the
            // ones after this need no look.
            if (rect.top() >= std::min<qreal>(visible.bottom, height()))
                return rects;
            if (line.textLength() > 0)
                rects.append(rect);
        }
    }
    return rects;
}

// Lays the document out, then walks its wrapped lines up to the limit and records where the last
// shown one lies. With fewer lines, or no limit, only bottom is set, to the full document height.
View::VisibleLines View::visibleLines(int width) const
{
    layOutAt(width);
    VisibleLines visible;
    visible.bottom = document_->documentLayout()->documentSize().height();
    if (inputs_.maxLines <= 0)
        return visible;
    int lines = 0;
    for (QTextBlock block = document_->findBlock(textStart_); block.isValid();
         block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QRectF blockRect = document_->documentLayout()->blockBoundingRect(block);
        for (int i = 0; i < layout->lineCount(); ++i) {
            // Counts across paragraphs: with a limit of 3, a first paragraph of 2 lines and a
            // second of 3, the walk stops at the second paragraph's first line.
            if (++lines < inputs_.maxLines)
                continue;
            const QTextLine line = layout->lineAt(i);
            visible.bottom = blockRect.top() + line.y() + line.height();
            // Text follows in the same paragraph, in a later one, or was left out of the document
            // altogether.
            visible.truncated =
                i + 1 < layout->lineCount() || block.next().isValid() || documentCut_;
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
    // Before it has a width the view lays nothing out: its layout asks
    // heightForWidth once the width is known.
    if (width() <= 2)
        return {300, fontMetrics().height()};
    return {width(), heightForWidth(width())};
}

void View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // laidOutRange and laidOutLineCount lay nothing out themselves, so this keeps them in step
    // with a new width.
    layOutAt(width());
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
    if (faded_.isNull() || faded_.size() != size() * ratio) {
        faded_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        faded_.setDevicePixelRatio(ratio);
        faded_.fill(Qt::transparent);
        QPainter image(&faded_);
        drawText(image);
        const QRectF last = visibleLines(width()).lastLine;
        const qreal from = last.isNull() ? 0.6 * height() : last.top();
        // For a last line from 40 to 60, opacity falls from full at 40 to 90/255, about 35
        // percent, at 60; the gradient stays white above 40 and changes nothing there.
        QLinearGradient mask(0, from, 0, std::max<qreal>(from + 1, last.bottom()));
        mask.setColorAt(0, Qt::white);
        mask.setColorAt(1.0, QColor(255, 255, 255, 90));
        image.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        image.fillRect(rect(), mask);
    }
    painter.drawImage(0, 0, faded_);
}

void View::drawText(QPainter& painter) const
{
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
        // An end of 12 moves the cursor to 11 and then 12, where charFormat reports character 11,
        // the last one of the line.
        at.setPosition(std::max(0, visible.lastLineEnd - 1));
        at.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        ellipsisFormat = at.charFormat();
        const qreal ellipsisWidth =
            QFontMetricsF(ellipsisFormat.font()).horizontalAdvance(ellipsis);
        // With a width of 200 and an ellipsis 10 wide, a line ending at 196 gets it at 190,
        // covering its clipped end; a line ending at 120 gets it right after the text.
        ellipsisX = std::min(visible.lastLine.right(), width() - ellipsisWidth);
        // Full width above the last line, and within it only up to the ellipsis. Lines below are
        // not drawn, though the document may hold some.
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
    // Hit positions depend on the wrapping, which must be that of the present width.
    layOutAt(width());
    return std::max(0, document_->documentLayout()->hitTest(point, Qt::FuzzyHit));
}

void View::mousePressEvent(QMouseEvent* event)
{
    if (!inputs_.allowsTextSelection || preliminary_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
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

QString View::selectedText() const
{
    layOutAt(width());
    QTextCursor cursor(document_.get());
    cursor.setPosition(selectionAnchor_);
    cursor.setPosition(selectionPosition_, QTextCursor::KeepAnchor);
    // A cursor's text marks paragraph ends with U+2029, which other programs would not take for a
    // line break.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

TextRange View::laidOutRange() const
{
    return laidOut_;
}

int View::laidOutLineCount() const
{
    // A stale document still holds the previous text's lines.
    if (documentStale_)
        return 0;
    int lines = 0;
    // The sum can exceed maxLines, as the document may hold that many paragraphs and each can
    // wrap.
    for (QTextBlock block = document_->findBlock(textStart_); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

} // namespace SnippetHighlightedPreview
