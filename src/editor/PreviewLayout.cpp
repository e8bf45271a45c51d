/*
 * Lays styled text out in a QTextDocument of fixed width and keeps the figures a view asks for.
 * The constructor's order matters: the text goes in first, the notch is then inserted before it,
 * which shifts document positions, and measuring comes last because it reads the wrapped lines.
 * The line queries later walk the blocks from the text's start. With a width not above 0 the
 * document stays empty and the measures keep their defaults.
 */
#include "editor/PreviewLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>
#include <tuple>

namespace SnippetHighlightedPreview {

namespace {

// The first `maxLines` lines of `text`, each cut where `maxLines` wrapped
// lines of it would have ended at the latest at `width` (even the narrowest
// character takes a pixel); first: a line was cut, second: anything was left out.
std::tuple<StyledText, bool, bool> firstLines(const StyledText& text, int maxLines, qreal width)
{
    // For 3 lines at a width of 100.5 this gives 3 * 101 = 303 UTF-16 units for each line of the
    // text.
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
            // If the last unit kept is the first half of a surrogate pair, the cut moves one unit
            // back so that the pair is not split.
            keep = s.at(start + lineLimit - 1).isHighSurrogate() ? lineLimit - 1 : lineLimit;
            cut = true;
        }
        // The line break before this line is copied from the text too, so it keeps its own style.
        if (line > 0)
            part.append(text, {start - 1, 1});
        part.append(text, {start, keep});
        // The text ended within the limit, so something is left out only if a line was cut.
        if (last)
            return {part, cut, cut};
        start = end + 1;
    }
    // A line break followed the last line taken, so this counts as cut even when just an empty
    // line comes after it.
    return {part, cut, true};
}

} // namespace

PreviewLayout::PreviewLayout(const StyledText& text, qreal width, const Options& options)
    : document_(std::make_unique<QTextDocument>()), width_(width), options_(options)
{
    document_->setDocumentMargin(0);
    if (width <= 0)
        return;
    document_->setTextWidth(width);
    if (options.maxLines > 0 && !options.wholeText) {
        const auto [lines, lineCut, cut] = firstLines(text, options.maxLines, width);
        cut_ = lines.fill(document_.get(), options.maxLines) || cut;
    } else {
        cut_ = text.fill(document_.get());
    }
    // characterCount() includes the document's final paragraph separator: "abc" counts 4, hence
    // the subtraction. It has to be read before the notch goes in, which adds characters of its
    // own.
    laidOut_ = {0, cut_ ? qsizetype(document_->characterCount() - 1) : text.length()};
    insertNotch();
    measure();
}

// Defaulted here, where QTextDocument is complete; the header only declares it, and the unique_ptr
// needs the full type to delete it.
PreviewLayout::PreviewLayout(PreviewLayout&&) noexcept = default;
PreviewLayout& PreviewLayout::operator=(PreviewLayout&&) noexcept = default;
PreviewLayout::~PreviewLayout() = default;

void PreviewLayout::insertNotch()
{
    const QSize notch = options_.notch;
    QTextFrameFormat root = document_->rootFrame()->frameFormat();
    // A notch without height narrows every line through the root frame's margin, so no floating
    // frame is needed.
    root.setRightMargin(notch.width() > 0 && notch.height() <= 0 ? notch.width() : 0);
    document_->rootFrame()->setFrameFormat(root);
    if (notch.width() <= 0 || notch.height() <= 0)
        return;
    QTextCursor cursor(document_.get());
    // Taken before the frame is inserted, because the first block is flattened below and the
    // text's first line gets this format back.
    const QTextBlockFormat firstLine = cursor.blockFormat();
    QTextFrameFormat corner;
    corner.setPosition(QTextFrameFormat::FloatRight);
    corner.setWidth(notch.width());
    corner.setHeight(notch.height());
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
    // The position after the frame's last one is where the text starts. The line walks begin there
    // and so pass over the notch's blocks.
    textStart_ = document_->rootFrame()->childFrames().first()->lastPosition() + 1;
    // The text's first line keeps the spacing the frame took from it.
    cursor.setPosition(textStart_);
    cursor.setBlockFormat(firstLine);
}

void PreviewLayout::measure()
{
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    // This whole height stands unless the line limit is reached below.
    height_ = layout->documentSize().height();
    if (options_.maxLines <= 0)
        return;
    int lines = 0;
    for (QTextBlock block = document_->findBlock(textStart_); block.isValid();
         block = block.next()) {
        const QTextLayout* lineLayout = block.layout();
        const QRectF blockRect = layout->blockBoundingRect(block);
        for (int i = 0; i < lineLayout->lineCount(); ++i) {
            // Lines are counted across blocks: with a limit of 3 and two blocks of 2 lines each,
            // the count stops at the second block's first line, and the line after it makes the
            // layout truncated.
            if (++lines < options_.maxLines)
                continue;
            const QTextLine line = lineLayout->lineAt(i);
            // A QTextLine's coordinates are relative to its block, so the block's origin is added.
            height_ = blockRect.top() + line.y() + line.height();
            // When the whole text is held, the surplus shows up as further lines or blocks; when
            // the fill was capped it was not inserted, and cut_ alone tells of it.
            truncated_ = i + 1 < lineLayout->lineCount() || block.next().isValid() || cut_;
            lastLine_ =
                LastLine{QRectF(blockRect.left() + line.x(), blockRect.top() + line.y(),
                                line.naturalTextWidth(), line.height()),
                         line.ascent(), block.position() + line.textStart() + line.textLength()};
            return;
        }
    }
}

QList<QRectF> PreviewLayout::lineRects() const
{
    QList<QRectF> rects;
    if (width_ <= 0)
        return rects;
    for (QTextBlock block = document_->findBlock(textStart_); block.isValid();
         block = block.next()) {
        const QRectF blockRect = document_->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF rect(blockRect.left() + line.x(), blockRect.top() + line.y(),
                              line.naturalTextWidth(), line.height());
            // With the whole text held, the document goes on past the shown lines; the first line
            // starting at or below the shown height ends the walk.
            if (rect.top() >= height_)
                return rects;
            if (line.textLength() > 0)
                rects.append(rect);
        }
    }
    return rects;
}

int PreviewLayout::lineCount() const
{
    if (width_ <= 0)
        return 0;
    int lines = 0;
    // Counts each laid-out line, including those below the shown height that lineRects() leaves
    // out.
    for (QTextBlock block = document_->findBlock(textStart_); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

} // namespace SnippetHighlightedPreview
