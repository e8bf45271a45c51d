// The rename field.
#include "sidebar/RenameTextField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

// Edits a name in place and ends through one of two callbacks: onSubmit_ for the keys,
// onResignFocus_ for a lost focus or a click outside. The first showing takes the focus, and one
// event-loop turn later didGainFocus_ lets a focus loss count. The application-wide event filter,
// installed here and removed in the destructor, also notices clicks on widgets that take no focus.
// One click can bring both a focus loss and the filter's call, so onResignFocus_ may run twice.
RenameTextField::RenameTextField(const QString& text, Action onSubmit, Action onResignFocus,
                                 QWidget* parent)
    : QLineEdit(text, parent), onSubmit_(std::move(onSubmit)),
      onResignFocus_(std::move(onResignFocus))
{
    setFrame(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    applyColours();
    connect(this, &QLineEdit::textEdited, this, &RenameTextField::edited);
    // Grows and shrinks with its text while the user types.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // The field stops at its parent's right edge: at x 60 in a parent 200 wide, a text that
        // wants 180 gets 140.
        const int room = parentWidget() ? parentWidget()->width() - x() : sizeHint().width();
        resize(std::min(sizeHint().width(), std::max(room, 0)), height());
    });
    qApp->installEventFilter(this);
}

RenameTextField::~RenameTextField()
{
    qApp->removeEventFilter(this);
}

void RenameTextField::updateText(const QString& value)
{
    if (value != text() && !hasFocus())
        setText(value);
}

QSize RenameTextField::sizeHint() const
{
    // An empty text is measured as one space. The sum is rounded up, so a text 40.3 wide gives 57.
    const QString measured = text().isEmpty() ? QStringLiteral(" ") : text();
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(measured) + 16)),
            static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()))};
}

bool RenameTextField::event(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColours();
    return QLineEdit::event(event);
}

void RenameTextField::applyColours()
{
    // Asks the application's palette, because the field's own is overwritten below.
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    QPalette colours = palette();
    const QColor background = dark ? QColor::fromRgbF(0.22f, 0.22f, 0.24f) : QColor(Qt::white);
    const QColor foreground = dark ? QColor(Qt::white) : QColor(Qt::black);
    // setPalette() sends a palette change that leads back here through event(); this test ends
    // that circle.
    if (colours.color(QPalette::Base) == background && colours.color(QPalette::Text) == foreground)
        return;
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::Text, foreground);
    setPalette(colours);
    setAutoFillBackground(true);
}

void RenameTextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // These keys do not reach QLineEdit, so its own returnPressed signal is not sent.
        event->accept();
        if (onSubmit_)
            onSubmit_();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void RenameTextField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (shouldAutoFocus_) {
        // Cleared before the focus is taken, so showing the field again later leaves the focus
        // where it is.
        shouldAutoFocus_ = false;
        didGainFocus_ = false;
        setFocus(Qt::OtherFocusReason);
    }
}

void RenameTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
    // A focus loss in the same event-loop turn as the gain is not the user's.
    QPointer<RenameTextField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->didGainFocus_ = true;
    });
}

void RenameTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A menu or another window taking the keyboard is no end of the rename.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (didGainFocus_ && onResignFocus_)
        onResignFocus_();
}

bool RenameTextField::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of the whole application, so the cheap tests come first. Each
    // path returns false, and the click still reaches its target.
    if (event->type() != QEvent::MouseButtonPress || !hasFocus())
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != window() || target == this || isAncestorOf(target))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
        return false;
    if (rect().contains(mapFromGlobal(mouse->globalPosition().toPoint())))
        return false;
    QPointer<RenameTextField> self(this);
    // The call waits for the next event-loop turn, so the click is delivered before the rename
    // ends; the pointer covers a field deleted in between.
    QTimer::singleShot(0, this, [self] {
        if (self && self->onResignFocus_)
            self->onResignFocus_();
    });
    return false;
}
