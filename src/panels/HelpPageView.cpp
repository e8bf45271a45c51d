/*
 * Writes a guide topic into the browser's text document and reports the links the reader follows.
 * showTopic stores the topic and rebuild hands it to PageWriter, which writes the blocks in order
 * and returns the frames of the code blocks; paintEvent later draws a rounded background for those
 * frames. The frames belong to the document, so the list has to be replaced whenever the document
 * is cleared. Fonts and colours are fixed in the text as it is written, so a palette or font
 * change needs a rebuild, while a new width only moves the root frame's margins.
 */
#include "panels/HelpPageView.h"

#include "panels/HelpMarkdown.h"
#include "panels/ToneLabel.h"
#include "platform/Appearance.h"
#include "text/LineWrapFollower.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>

#include <algorithm>

namespace {

constexpr qreal stackSpacing = 18;
constexpr qreal rowSpacing = 12;
constexpr qreal lineSpacing = 3;
constexpr qreal dividerPadding = 6;
constexpr qreal titleBottomPadding = 2;
constexpr qreal codePadding = 12;
constexpr qreal codeCornerRadius = 8;
// The least side margin; placeColumn widens it once the viewport has room for more than the full
// column.
constexpr qreal horizontalPadding = 48;
constexpr qreal verticalPadding = 40;
// The marker column of steps and bullets: at least 16 wide, then 8 to the text.
constexpr int markerIndent = 16 + 8;
constexpr qreal bulletsIndent = 12;

// The size is in layout points, which Appearance converts to Qt's. Weight is set either way, so a
// bold base font does not leak into text meant to be regular.
QFont sized(QFont font, double layoutPoints, bool bold = false)
{
    font.setPointSizeF(Appearance::qtPointSize(layoutPoints));
    font.setBold(bold);
    return font;
}

// Vertical space between blocks is carried by top margins alone, so the gap on the page is the one
// number passed here.
QTextBlockFormat blockFormat(qreal topMargin, bool spaced)
{
    QTextBlockFormat format;
    format.setTopMargin(topMargin);
    if (spaced)
        format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    return format;
}

// Writes a topic into a document from its start, one block at a time.
class PageWriter {
public:
    // The document must be empty: atEmptyBlock_ starts out true, so the title fills the block
    // already there instead of adding one.
    PageWriter(QTextDocument& document, const QFont& font, const QPalette& palette)
        : cursor_(&document), font_(font), palette_(palette)
    {
    }

    // Each writer uses gap_ as the space above its block and leaves the space due below it. The
    // title leaves 18 + 2 = 20 above the introduction; a divider after a paragraph sits 18 + 6 =
    // 24 below it and leaves 24 for whatever follows, heading or not.
    QList<QTextFrame*> write(const HelpTopic& topic)
    {
        startBlock(blockFormat(0, false), charFormat(sized(font_, 30)));
        cursor_.insertText(topic.title);
        gap_ = stackSpacing + titleBottomPadding;
        markdownParagraph(topic.intro, 16);
        for (const HelpSection& section : topic.sections) {
            divider();
            if (section.heading) {
                startBlock(blockFormat(gap_, false), charFormat(sized(font_, 15, true)));
                cursor_.insertText(*section.heading);
                gap_ = stackSpacing;
            }
            for (const HelpBlock& block : section.blocks)
                write(block);
        }
        // A topic that ends in a code block leaves an empty block behind the frame, which Qt needs
        // there. One-point text and no margin keep it from adding a visible blank line.
        if (atEmptyBlock_)
            startBlock(QTextBlockFormat(), charFormat(sized(font_, 1)));
        return codeFrames_;
    }

private:
    QTextCharFormat charFormat(const QFont& font) const
    {
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(palette_.color(QPalette::Text));
        return format;
    }

    // The first block of the document and the one a code block leaves
    // behind it are there already; every other block is new.
    void startBlock(const QTextBlockFormat& block, const QTextCharFormat& chars)
    {
        // Qt lays out the block after a frame without its top margin, so the
        // frame's bottom margin keeps the gap instead.
        if (frameBefore_) {
            // Frame formats are values: the copy has to be set back for the new margin to count.
            QTextFrameFormat frame = frameBefore_->frameFormat();
            frame.setBottomMargin(block.topMargin());
            frameBefore_->setFrameFormat(frame);
            frameBefore_ = nullptr;
        }
        if (atEmptyBlock_) {
            cursor_.setBlockFormat(block);
            // The block's own character format sizes the block while it is empty; the cursor's is
            // the one that insertText without a format uses. Both are needed here, whereas
            // insertBlock below sets them together.
            cursor_.setBlockCharFormat(chars);
            cursor_.setCharFormat(chars);
            atEmptyBlock_ = false;
        } else {
            cursor_.insertBlock(block, chars);
        }
    }

    // Adds runs to the current block, so startBlock must have been called first. Every run gets a
    // full format of its own, and no style carries over from the run before.
    void insertMarkdown(const QString& markdown, const QFont& font)
    {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Code within a sentence takes the size of the text around it, not the system font's
        // default.
        mono.setPointSizeF(font.pointSizeF());
        for (const HelpTextRun& run : parseHelpMarkdown(markdown)) {
            QTextCharFormat format = charFormat(run.code ? mono : font);
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            // A link with an empty target can't be told from plain text here and is shown as such.
            if (!run.link.isEmpty()) {
                format.setAnchor(true);
                format.setAnchorHref(run.link);
                format.setForeground(readableAccent(palette_, QPalette::Base));
            }
            QString text = run.text;
            // insertText turns a newline into a new block, which would bring a paragraph's margin
            // or, in a list, break the item. A line separator breaks the line within the block.
            text.replace(u'\n', QChar::LineSeparator);
            cursor_.insertText(text, format);
        }
    }

    // The lead is inserted literally, ahead of the parsed text, so the Markdown rules don't see
    // it.
    void markdownParagraph(const QString& markdown, double points, const QString& boldLead = {})
    {
        const QFont font = sized(font_, points);
        startBlock(blockFormat(gap_, true), charFormat(font));
        if (!boldLead.isEmpty()) {
            QTextCharFormat lead = charFormat(font);
            lead.setFontWeight(QFont::Bold);
            cursor_.insertText(boldLead, lead);
        }
        insertMarkdown(markdown, font);
        gap_ = stackSpacing;
    }

    // The rule is drawn by an empty block whose trailing ruler spans the full width; one-point
    // text keeps the block itself thin. The padding is added to the pending gap above and to the
    // gap left below.
    void divider()
    {
        QTextBlockFormat format = blockFormat(gap_ + dividerPadding, false);
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        startBlock(format, charFormat(sized(font_, 1)));
        gap_ = stackSpacing + dividerPadding;
    }

    void list(const QStringList& items, QTextListFormat::Style style, qreal leftMargin)
    {
        const QFont font = sized(font_, 14);
        QTextList* list = nullptr;
        for (const QString& item : items) {
            // The first item takes the gap left by the block before, later ones the closer row
            // spacing of 12. A null list marks the first item.
            QTextBlockFormat format = blockFormat(list ? rowSpacing : gap_, true);
            format.setLeftMargin(leftMargin);
            startBlock(format, charFormat(font));
            if (list) {
                // startBlock applies a fresh format that belongs to no list, so each later item
                // has to join explicitly for the numbering to go on.
                list->add(cursor_.block());
            } else {
                QTextListFormat listFormat;
                listFormat.setStyle(style);
                // One indent step is the document's indent width of 24, the marker column. Text
                // therefore starts at 24 for steps and at 12 + 24 = 36 for bullets.
                listFormat.setIndent(1);
                list = cursor_.createList(listFormat);
            }
            insertMarkdown(item, font);
        }
        gap_ = stackSpacing;
    }

    // Puts the text in a frame of its own, so that padding and background surround all its lines.
    // The gap above goes on the frame, not on the block inside it.
    void code(const QString& text)
    {
        QTextFrameFormat frame;
        frame.setTopMargin(gap_);
        frame.setPadding(codePadding);
        frame.setBorder(0);
        frame.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        // At the document's start or right after another code block, the waiting empty block stays
        // in front of the new frame, so it is shrunk to one point.
        if (atEmptyBlock_)
            cursor_.setBlockCharFormat(charFormat(sized(font_, 1)));
        frameBefore_ = cursor_.insertFrame(frame);
        codeFrames_.append(frameBefore_);
        QTextCharFormat chars =
            charFormat(sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 12));
        // insertFrame has moved the cursor into the frame's first block, so this format applies
        // inside the frame.
        cursor_.setBlockCharFormat(chars);
        QString literal = text;
        literal.replace(u'\n', QChar::LineSeparator);
        cursor_.insertText(literal, chars);
        // Leaves the frame for the block Qt keeps behind it. Without this, the next block would
        // land inside the code frame.
        cursor_.movePosition(QTextCursor::End);
        atEmptyBlock_ = true;
        gap_ = stackSpacing;
    }

    void write(const HelpBlock& block)
    {
        switch (block.kind) {
        case HelpBlock::Kind::text:
            markdownParagraph(block.text, 14);
            break;
        case HelpBlock::Kind::tip:
            markdownParagraph(block.text, 14, QStringLiteral("Tip: "));
            break;
        case HelpBlock::Kind::steps:
            list(block.items, QTextListFormat::ListDecimal, 0);
            break;
        case HelpBlock::Kind::bullets:
            list(block.items, QTextListFormat::ListDisc, bulletsIndent);
            break;
        case HelpBlock::Kind::code:
            code(block.text);
            break;
        }
    }

    QTextCursor cursor_;
    QFont font_;
    QPalette palette_;
    QList<QTextFrame*> codeFrames_;
    // The code frame just written, until startBlock knows the gap that follows and sets it as the
    // bottom margin.
    QTextFrame* frameBefore_ = nullptr;
    // Space owed above the next block or frame.
    qreal gap_ = 0;
    // True while the cursor stands in an existing block that startBlock should fill rather than
    // follow.
    bool atEmptyBlock_ = true;
};

} // namespace

HelpPageView::HelpPageView(QWidget* parent) : QTextBrowser(parent)
{
    // Links are followed by the window, from their target as written.
    setOpenLinks(false);
    setFrameShape(QFrame::NoFrame);
    LineWrapFollower::of(*this);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setIndentWidth(markerIndent);
    // The page's margins are set on the root frame by placeColumn instead.
    document()->setDocumentMargin(0);
}

void HelpPageView::showTopic(const HelpTopic& topic)
{
    topic_ = topic;
    rebuild();
    // rebuild restores the old scroll position, which suits a restyle but not a new topic.
    verticalScrollBar()->setValue(0);
}

void HelpPageView::rebuild()
{
    const int scrolled = verticalScrollBar()->value();
    // This destroys the frames codeFrames_ points to, so the list is emptied along with it, before
    // anything can paint.
    document()->clear();
    codeFrames_.clear();
    if (topic_)
        codeFrames_ = PageWriter(*document(), font(), palette()).write(*topic_);
    // The text written goes in before the view's caret and carries it along
    // to some way down the page, which the view would scroll to on its next
    // layout, past the title: the caret goes back to the start.
    setTextCursor(QTextCursor(document()));
    // Clearing also replaced the root frame, and the column's margins with it, so they are set
    // again before the scroll position is restored.
    placeColumn();
    verticalScrollBar()->setValue(scrolled);
}

void HelpPageView::placeColumn()
{
    // A viewport 1000 wide gives (1000 - 640) / 2 = 180 a side. At 600 the result is -20, so 48
    // applies and the column narrows to 504. The two meet at 736.
    const qreal side = std::max(horizontalPadding, (viewport()->width() - maxColumnWidth) / 2.0);
    QTextFrame* root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    // Setting the format lays the page out again, which may show or hide the scroll bar, resize
    // the viewport and lead back here. Unchanged margins end that round.
    if (format.leftMargin() == side && format.topMargin() == verticalPadding)
        return;
    format.setLeftMargin(side);
    format.setRightMargin(side);
    format.setTopMargin(verticalPadding);
    format.setBottomMargin(verticalPadding);
    root->setFrameFormat(format);
}

void HelpPageView::paintEvent(QPaintEvent* event)
{
    // The painter must be gone before the base class opens its own on the same viewport, hence the
    // enclosing block. Painting first puts the fills under the text.
    if (!codeFrames_.isEmpty()) {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        // Frame rectangles are in document coordinates, so the painter is moved by the scroll
        // offsets.
        painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.6 * 0.08);
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        for (QTextFrame* frame : std::as_const(codeFrames_)) {
            const QTextFrameFormat format = frame->frameFormat();
            // The layout's rectangle includes the frame's margins; without taking them off, the
            // fill would cover the gaps to the neighbouring blocks.
            const QRectF box = layout->frameBoundingRect(frame).adjusted(0, format.topMargin(), 0,
                                                                         -format.bottomMargin());
            QPainterPath path;
            path.addRoundedRect(box, codeCornerRadius, codeCornerRadius);
            painter.fillPath(path, fill);
        }
    }
    QTextBrowser::paintEvent(event);
}

void HelpPageView::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    placeColumn();
}

// The rebuild keeps the scroll position but drops a text selection.
void HelpPageView::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        rebuild();
}

void HelpPageView::mousePressEvent(QMouseEvent* event)
{
    // A press with another button clears the anchor, so its release can't complete an earlier
    // press.
    pressedAnchor_ =
        event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QTextBrowser::mousePressEvent(event);
}

void HelpPageView::mouseReleaseEvent(QMouseEvent* event)
{
    // A drag that selected text is no click on the link it started in; the
    // release itself may select the link, so ask before it is handled.
    const bool dragged = textCursor().hasSelection();
    QTextBrowser::mouseReleaseEvent(event);
    // Taking the anchor out makes each press good for one signal at most. The release must also be
    // over a link with the same target.
    const QString pressed = std::exchange(pressedAnchor_, QString());
    if (event->button() == Qt::LeftButton && !pressed.isEmpty() && !dragged &&
        anchorAt(event->position().toPoint()) == pressed)
        emit linkActivated(pressed);
}

void HelpPageView::keyPressEvent(QKeyEvent* event)
{
    // Tab selects the next link; Return follows the selected one.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString href = textCursor().charFormat().anchorHref();
    // Without a selected link, Return goes on to the base class like other keys.
    if (enter && textCursor().hasSelection() && !href.isEmpty()) {
        emit linkActivated(href);
        return;
    }
    QTextBrowser::keyPressEvent(event);
}
