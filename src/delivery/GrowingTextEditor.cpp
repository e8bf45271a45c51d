/*
 * Wraps a plain text editor in a hand-painted rounded box whose height follows the text. A text
 * change or a resize leads to remeasure, which works out the wrapped height at the current width
 * and sets a new widget height only when that differs. Focus events of the inner editor, seen
 * through an event filter, drive an animation whose value paintEvent uses as the ring's opacity.
 * Pasting and setText both put their text in through LineWrapFollower.
 */
#include "delivery/GrowingTextEditor.h"

#include "platform/Clipboard.h"
#include "text/LineWrapFollower.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int editorInsetX = 5;
constexpr int editorInsetY = 4;
// One more than editorInsetX, so text is measured 2 points narrower than the editor is wide.
constexpr int measureInsetX = 6;
// The start of the text measured first, in characters; the next measure
// takes twice as much.
constexpr qsizetype firstMeasuredLength = 4096;

// A paste reads the clipboard's data once: an owner that serves one request
// has left by then. Whether there is something to paste is asked of the
// formats alone, for the same owner. An HTML-only clipboard pastes its text.
class PastingTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        const ClipboardContents pasted = pastedContents(source);
        if (isReadOnly())
            return;
        // The first form present wins: plain text, then HTML, then RTF, the last two reduced to
        // plain text. With none of them the document stays as it is.
        QString text;
        if (pasted.plainText)
            text = *pasted.plainText;
        else if (pasted.html)
            text = QTextDocumentFragment::fromHtml(*pasted.html).toPlainText();
        else if (pasted.rtf)
            text = plainTextFromRtf(*pasted.rtf);
        else
            return;
        LineWrapFollower::insertText(*this, text);
    }

    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return offersPaste(source);
    }
};

} // namespace

GrowingTextEditor::GrowingTextEditor(const QString& placeholder, QWidget* parent)
    : QWidget(parent), editor_(new PastingTextEdit(this)),
      placeholder_(new QLabel(placeholder, this)), ringFade_(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(editor_);
    // The ring is drawn 3 points outside the box.
    setContentsMargins(3, 3, 3, 3);

    editor_->setFrameShape(QFrame::NoFrame);
    // The editor paints no background of its own, so that the box drawn by paintEvent shows
    // through it.
    editor_->setBackgroundVisible(false);
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    editor_->document()->setDocumentMargin(0);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next field instead of typing a tab character.
    editor_->setTabChangesFocus(true);
    editor_->installEventFilter(this);
    LineWrapFollower::of(*editor_);

    placeholder_->setTextFormat(Qt::PlainText);
    // The label lies over the editor, so clicks must pass through it to reach the text.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette faint = placeholder_->palette();
    faint.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    placeholder_->setPalette(faint);

    ringFade_->setDuration(focusFadeMs);
    ringFade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(ringFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        ringOpacity_ = value.toReal();
        update();
    });

    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        placeholder_->setVisible(editor_->document()->isEmpty());
        remeasure();
        emit textChanged(text());
    });
    // Sets the first fixed height: measured_ starts at 0, and even the single space measured for
    // an empty text is taller.
    remeasure();
}

QString GrowingTextEditor::text() const
{
    return editor_->toPlainText();
}

void GrowingTextEditor::setText(const QString& text)
{
    if (text != this->text())
        LineWrapFollower::putText(*editor_, text);
}

// Adds 12 points of room, then clamps: a measured 20 gives 58, 100 gives 112, and 220 or more
// gives 232.
int GrowingTextEditor::boxHeight(int measured)
{
    return std::min(maximumBoxHeight, std::max(minimumBoxHeight, measured + 12));
}

QSize GrowingTextEditor::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {200, boxHeight(measured_) + m.top() + m.bottom()};
}

QSize GrowingTextEditor::minimumSizeHint() const
{
    // The same height as the hint, so a layout can narrow the field but not flatten it.
    return {80, sizeHint().height()};
}

void GrowingTextEditor::remeasure()
{
    const QRect box = contentsRect();
    const int width = std::max(1, box.width() - 2 * measureInsetX);
    const QString whole = text().isEmpty() ? QStringLiteral(" ") : text();
    const QFontMetrics metrics(editor_->font());
    const int flags = editor_->wordWrapMode() == QTextOption::WrapAnywhere ? Qt::TextWrapAnywhere
                                                                           : Qt::TextWordWrap;
    // The box is never taller than its text's start fills: the start is
    // measured in windows that double, until it fills the tallest box or is
    // the whole text. Wrapping a long text at word boundaries costs the
    // square of its runs' lengths.
    int height = 0;
    // A text of 10000 characters is measured at 4096, then 8192, then 10000, stopping sooner once
    // a start measures 220 or more.
    for (qsizetype length = firstMeasuredLength;; length *= 2) {
        qsizetype end = std::min(length, whole.size());
        // A cut before a low surrogate would split a character in two, so the window takes one
        // unit more. This stays in range, as end is below the size here.
        if (end < whole.size() && whole.at(end).isLowSurrogate())
            ++end;
        height =
            metrics.boundingRect(QRect(0, 0, width, 1 << 20), flags, whole.first(end)).height();
        if (end == whole.size() || boxHeight(height) == maximumBoxHeight)
            break;
    }
    if (height == measured_)
        return;
    // Stored before the height is set: the resize that follows calls remeasure again, which then
    // finds the same height and returns.
    measured_ = height;
    const QMargins m = contentsMargins();
    setFixedHeight(boxHeight(measured_) + m.top() + m.bottom());
    updateGeometry();
}

void GrowingTextEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect box = contentsRect();
    editor_->setGeometry(box.adjusted(editorInsetX, editorInsetY, -editorInsetX, -editorInsetY));
    const QSize hint = placeholder_->sizeHint();
    placeholder_->setGeometry(box.left() + measureInsetX, box.top() + editorInsetY,
                              std::max(0, box.width() - 2 * measureInsetX), hint.height());
    // Comes last, as a new width wraps the text differently and may change the height.
    remeasure();
}

void GrowingTextEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(contentsRect());
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, palette().color(QPalette::Base));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    // The half-point inset keeps the 1-point outline wholly inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (ringOpacity_ > 0) {
        painter.setOpacity(ringOpacity_);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3.5));
        // The 3.5-point pen is centred 1.25 outside the box, so the ring reaches exactly 3 points
        // out, the width of the contents margins, and overlaps the box's edge by 0.5.
        painter.drawRoundedRect(box.adjusted(-3 + 1.75, -3 + 1.75, 3 - 1.75, 3 - 1.75), 7.5, 7.5);
    }
}

// Reached by presses on the rim around the editor, which then focus it as a click in the text
// would.
void GrowingTextEditor::mousePressEvent(QMouseEvent* event)
{
    editor_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool GrowingTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
    }
    // The focus events are only observed here and still go on to the editor.
    return QWidget::eventFilter(watched, event);
}

void GrowingTextEditor::setFocused(bool focused)
{
    if (focused == focused_)
        return;
    focused_ = focused;
    ringFade_->stop();
    // Starts from the opacity reached so far, so focus lost halfway through a fade in fades out
    // from there without a jump.
    ringFade_->setStartValue(ringOpacity_);
    ringFade_->setEndValue(focused ? 1.0 : 0.0);
    ringFade_->start();
}
