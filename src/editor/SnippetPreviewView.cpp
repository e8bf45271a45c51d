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

// A long text is laid out in pieces of about this many UTF-16 units, cut at
// line ends, or inside a longer line after a space where one is near.
constexpr qsizetype pieceLength = 8192;
// Pieces are laid out this far above and below what is drawn.
constexpr qreal windowMargin = 600;

// Where a piece of an overlong line ends: after the last space shortly
// before `start + pieceLength`, else there (never inside a surrogate pair).
qsizetype pieceEnd(const QString& text, qsizetype start)
{
    const qsizetype limit = start + pieceLength;
    for (qsizetype i = limit; i > limit - 256; --i) {
        if (text.at(i - 1) == u' ')
            return i;
    }
    return text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
}

// The first `maxLines` lines of `text`, each cut where `maxLines` wrapped
// lines of it would have ended at the latest at `width` (even the narrowest
// character takes a pixel); first: a line was cut, second: anything was left out.
std::tuple<StyledText, bool, bool> firstLines(const StyledText& text, int maxLines, qreal width)
{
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
            keep = s.at(start + lineLimit - 1).isHighSurrogate() ? lineLimit - 1 : lineLimit;
            cut = true;
        }
        if (line > 0)
            part.append(text, {start - 1, 1});
        part.append(text, {start, keep});
        if (last)
            return {part, cut, cut};
        start = end + 1;
    }
    return {part, cut, true};
}

} // namespace

View::View(SharedHighlighter& highlighter, Clipboard& clipboard, QWidget* parent)
    : QWidget(parent), highlighter_(highlighter), clipboard_(clipboard),
      document_(std::make_unique<QTextDocument>())
{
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
    pieces_.clear();
    forgetLayout();
    faded_ = QImage();
    updateGeometry();
    update();
    emit shownTextChanged();
}

void View::forgetLayout() const
{
    documentStale_ = true;
    windowFirst_ = windowLast_ = 0;
    laidOut_ = {};
}

void View::layOutAt(qreal width) const
{
    // Every new text or width lays the whole text out again, so a new text
    // takes the width first and is laid out once; a view not given a width
    // yet lays out nothing.
    if (width <= 0)
        return;
    if (laysOutInPieces()) {
        cutIntoPieces(width);
        return;
    }
    // A line cut for the old width may hold too little for the new one.
    if (linesCut_ && width != laidOutWidth_)
        documentStale_ = true;
    if (documentStale_) {
        document_->clear();
        if (width != laidOutWidth_)
            document_->setTextWidth(width);
        laidOutWidth_ = width;
        // Selected text is copied whole, so a selectable view holds all of it.
        linesCut_ = false;
        if (inputs_.maxLines > 0 && !inputs_.allowsTextSelection) {
            const auto [lines, lineCut, cut] = firstLines(shown_, inputs_.maxLines, width);
            linesCut_ = lineCut;
            documentCut_ = lines.fill(document_.get(), inputs_.maxLines) || cut;
        } else {
            documentCut_ = shown_.fill(document_.get());
        }
        laidOut_ = {0, documentCut_ ? qsizetype(document_->characterCount() - 1) : shown_.length()};
        insertNotch();
        documentStale_ = false;
        return;
    }
    if (width == laidOutWidth_)
        return;
    document_->setTextWidth(width);
    laidOutWidth_ = width;
}

void View::insertNotch(qreal top) const
{
    textStart_ = 0;
    QTextFrameFormat root = document_->rootFrame()->frameFormat();
    root.setRightMargin(notch_.width() > 0 && notch_.height() <= 0 ? notch_.width() : 0);
    document_->rootFrame()->setFrameFormat(root);
    const qreal depth = notch_.height() - top;
    if (notch_.width() <= 0 || notch_.height() <= 0 || depth <= 0)
        return;
    QTextCursor cursor(document_.get());
    const QTextBlockFormat firstLine = cursor.blockFormat();
    QTextFrameFormat corner;
    corner.setPosition(QTextFrameFormat::FloatRight);
    corner.setWidth(notch_.width());
    corner.setHeight(depth);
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
        const QRectF blockRect = document_->documentLayout()->blockBoundingRect(block).translated(
            0, laysOutInPieces() ? windowTop_ : 0);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF rect(blockRect.left() + line.x(), blockRect.top() + line.y(),
                              line.naturalTextWidth(), line.height());
            if (rect.top() >= std::min<qreal>(visible.bottom, height()))
                return rects;
            if (line.textLength() > 0)
                rects.append(rect);
        }
    }
    return rects;
}

View::VisibleLines View::visibleLines(int width) const
{
    layOutAt(width);
    VisibleLines visible;
    if (laysOutInPieces()) {
        visible.bottom = piecesHeight();
        return visible;
    }
    visible.bottom = document_->documentLayout()->documentSize().height();
    if (inputs_.maxLines <= 0)
        return visible;
    int lines = 0;
    for (QTextBlock block = document_->findBlock(textStart_); block.isValid();
         block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QRectF blockRect = document_->documentLayout()->blockBoundingRect(block);
        for (int i = 0; i < layout->lineCount(); ++i) {
            if (++lines < inputs_.maxLines)
                continue;
            const QTextLine line = layout->lineAt(i);
            visible.bottom = blockRect.top() + line.y() + line.height();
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

void View::paintEvent(QPaintEvent* event)
{
    if (preliminary_ || shown_.isEmpty())
        return;
    if (laysOutInPieces()) {
        const QRectF area = event->rect();
        if (layOutPiecesAround(width(), area.top(), area.bottom() + 1))
            updateGeometry();
        QPainter painter(this);
        painter.translate(0, windowTop_);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.clip = area.translated(0, -windowTop_);
        document_->documentLayout()->draw(&painter, context);
        return;
    }
    QPainter painter(this);
    if (!fadesOut_) {
        drawText(painter);
        return;
    }
    // The lower 40 % fades out. The faded picture is kept until the text, the
    // size or the selection changes, so that moving the card draws it again
    // at the cost of one image.
    const qreal ratio = devicePixelRatioF();
    if (faded_.isNull() || faded_.size() != size() * ratio) {
        faded_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        faded_.setDevicePixelRatio(ratio);
        faded_.fill(Qt::transparent);
        QPainter image(&faded_);
        drawText(image);
        QLinearGradient mask(0, 0, 0, height());
        mask.setColorAt(0, Qt::white);
        mask.setColorAt(0.6, Qt::white);
        mask.setColorAt(1.0, Qt::transparent);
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
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

bool View::laysOutInPieces() const
{
    return inputs_.maxLines <= 0 && !inputs_.allowsTextSelection &&
           shown_.length() > wholeLayoutLength;
}

void View::cutIntoPieces(qreal width) const
{
    if (pieces_.empty()) {
        const QString& text = shown_.text();
        const qsizetype n = text.size();
        qsizetype start = 0;
        for (;;) {
            // Whole lines while they fit, else a piece of the overlong line.
            qsizetype end = -1;
            for (qsizetype lineStart = start;;) {
                qsizetype lineEnd = text.indexOf(u'\n', lineStart);
                if (lineEnd < 0)
                    lineEnd = n;
                if (lineEnd - start > pieceLength) {
                    if (end < 0)
                        end = pieceEnd(text, start);
                    break;
                }
                end = lineEnd;
                if (lineEnd == n)
                    break;
                lineStart = lineEnd + 1;
            }
            pieces_.push_back({start, end - start});
            if (end >= n)
                break;
            start = text.at(end) == u'\n' ? end + 1 : end;
        }
        piecesWidth_ = -1;
    }
    if (width == piecesWidth_)
        return;
    for (Piece& piece : pieces_) {
        piece.height = estimatedHeight(piece, width);
    }
    piecesWidth_ = width;
    windowFirst_ = windowLast_ = 0;
    laidOut_ = {};
}

qreal View::estimatedHeight(const Piece& piece, qreal width) const
{
    const QFontMetricsF metrics(charFormat(shown_.styleAt(piece.start)).font());
    const qreal lineHeight = metrics.lineSpacing() + shown_.lineSpacing.value_or(0);
    const qreal perLine =
        std::max<qreal>(1, width / std::max<qreal>(1, metrics.averageCharWidth()));
    qreal lines = 0;
    for (QStringView line :
         QStringView(shown_.text()).sliced(piece.start, piece.length).split(u'\n'))
        lines += std::max<qreal>(1, std::ceil(qreal(line.size()) / perLine));
    return lines * lineHeight;
}

qreal View::piecesHeight() const
{
    qreal height = 0;
    for (const Piece& piece : pieces_)
        height += piece.height;
    return height;
}

bool View::layOutPiecesAround(qreal width, qreal top, qreal bottom) const
{
    if (width <= 0)
        return false;
    cutIntoPieces(width);
    const qreal before = piecesHeight();
    // Measuring the laid-out pieces moves those below them: a second look
    // finds what reaches into the area then.
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<qreal> tops(pieces_.size() + 1, 0);
        for (size_t i = 0; i < pieces_.size(); ++i)
            tops[i + 1] = tops[i] + pieces_[i].height;
        if (windowLast_ > windowFirst_ && tops[size_t(windowFirst_)] <= top &&
            tops[size_t(windowLast_)] >= std::min(bottom, tops.back()))
            break;
        const auto above = std::upper_bound(tops.begin(), tops.end() - 1, top - windowMargin);
        const int first = std::max(0, int(above - tops.begin()) - 1);
        const auto below = std::lower_bound(tops.begin(), tops.end() - 1, bottom + windowMargin);
        const int last =
            std::max(first + 1, std::min(int(pieces_.size()), int(below - tops.begin())));
        fillWindow(first, last, width);
    }
    return piecesHeight() != before;
}

void View::fillWindow(int first, int last, qreal width) const
{
    const QString& text = shown_.text();
    StyledText part;
    part.lineSpacing = shown_.lineSpacing;
    part.lineHeight = shown_.lineHeight;
    std::vector<int> firstBlocks;
    int blocks = 0;
    for (int i = first; i < last; ++i) {
        const Piece& piece = pieces_[size_t(i)];
        if (i > first) {
            part.append(QStringLiteral("\n"), shown_.styleAt(piece.start));
            ++blocks;
        }
        firstBlocks.push_back(blocks);
        part.append(shown_, {piece.start, piece.length});
        blocks += int(QStringView(text).sliced(piece.start, piece.length).count(u'\n'));
    }
    document_->clear();
    if (width != laidOutWidth_)
        document_->setTextWidth(width);
    laidOutWidth_ = width;
    part.fill(document_.get());
    qreal top = 0;
    for (int i = 0; i < first; ++i)
        top += pieces_[size_t(i)].height;
    insertNotch(top);
    documentStale_ = false;
    documentCut_ = false;
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    layout->documentSize(); // finishes the layout
    const int base = document_->findBlock(textStart_).blockNumber();
    for (int k = 0; k < last - first; ++k) {
        const int lastBlock = k + 1 < last - first ? firstBlocks[size_t(k) + 1] - 1 : blocks;
        const QRectF from =
            layout->blockBoundingRect(document_->findBlockByNumber(base + firstBlocks[size_t(k)]));
        const QRectF to = layout->blockBoundingRect(document_->findBlockByNumber(base + lastBlock));
        Piece& piece = pieces_[size_t(first + k)];
        piece.height = to.bottom() - from.top();
    }
    windowFirst_ = first;
    windowLast_ = last;
    windowTop_ = top;
    const Piece& end = pieces_[size_t(last - 1)];
    laidOut_ = {pieces_[size_t(first)].start,
                end.start + end.length - pieces_[size_t(first)].start};
}

TextRange View::laidOutRange() const
{
    return laidOut_;
}

int View::laidOutLineCount() const
{
    if (documentStale_ || (laysOutInPieces() && windowLast_ <= windowFirst_))
        return 0;
    int lines = 0;
    for (QTextBlock block = document_->findBlock(textStart_); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

} // namespace SnippetHighlightedPreview
