// Normalising and showing snippet descriptions.
#include "editor/SnippetDescriptionViews.h"

#include "platform/Appearance.h"
#include "text/TextUtil.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>

namespace SnippetDescriptionViews {

namespace {

// Folds a description onto one line and shows it in two widgets. The read-only row and the card
// subtitle both display the line cut to this limit, but give the whole folded text as their
// accessible name. The editable row keeps the text as typed; its commit folds it, stores it and
// only then signals the change.
constexpr qsizetype kMaxShown = 140;

QFont italicFont(int size)
{
    QFont font;
    font.setPointSize(size);
    font.setItalic(true);
    return font;
}

} // namespace

QString normalized(const QString& description)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\x0B\x0C\r\u0085\u2028\u2029]"));
    // A blank line adds no extra space: "a\n\nb" becomes "a b". A piece holding only spaces is not
    // empty and stays.
    QStringList pieces = description.split(breaks, Qt::SkipEmptyParts);
    return text::trimmed(pieces.join(QLatin1Char(' ')));
}

QString shownLine(const QString& description)
{
    const QString shown = normalized(description);
    // Equal sizes mean the cut removed nothing, so 140 characters come back whole, while 141
    // become 139 plus the ellipsis.
    if (text::leftCharacters(shown, kMaxShown).size() == shown.size())
        return shown;
    return text::leftCharacters(shown, kMaxShown - 1) + QStringLiteral("…");
}

EditorRow::EditorRow(const QString& description, bool isEditMode, QWidget* parent)
    : QWidget(parent), description_(description), committed_(description), isEditMode_(isEditMode)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(40, 0, 40, isEditMode ? 2 : 6);
    layout->setSpacing(6);
    if (isEditMode) {
        icon_ = new QLabel(QStringLiteral("💬"), this);
        icon_->setFont(QFont(QString(), 12));
        field_ = new QLineEdit(this);
        field_->setFrame(false);
        field_->setFont(italicFont(13));
        field_->setPlaceholderText(QStringLiteral("Add description (will not be copied)…"));
        field_->setText(description_);
        field_->installEventFilter(this);
        // textEdited fires for the user's typing but not for setText, so setDescription can fill
        // the field without coming back here. committed_ stays untouched until commit, which needs
        // the old value.
        connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
            description_ = text;
            refresh();
        });
        connect(field_, &QLineEdit::returnPressed, this, &EditorRow::commit);
        layout->addWidget(icon_);
        layout->addWidget(field_, 1);
    } else {
        line_ = new QLabel(this);
        line_->setTextFormat(Qt::PlainText);
        line_->setFont(italicFont(13));
        line_->setWordWrap(false);
        layout->addWidget(line_, 1);
    }
    refresh();
}

void EditorRow::setDescription(const QString& description)
{
    description_ = description;
    committed_ = description;
    // field_ is null in a read-only row. Setting equal text again would still move the cursor to
    // the end and clear the field's undo history.
    if (field_ && field_->text() != description)
        field_->setText(description);
    refresh();
}

void EditorRow::commit()
{
    // Compared with what was handed in, not with the field: a typed line that
    // needs no folding is still a change to report.
    const QString value = normalized(description_);
    // Must be worked out before setDescription, which overwrites committed_. Since that then
    // equals the value, losing focus after Return reports nothing a second time.
    const bool changed = value != committed_;
    setDescription(value);
    if (changed)
        emit descriptionChanged(value);
}

bool EditorRow::eventFilter(QObject* watched, QEvent* event)
{
    // Only commits on the way: the event is passed on, so the field still handles its own loss of
    // focus.
    if (watched == field_ && event->type() == QEvent::FocusOut)
        commit();
    return QWidget::eventFilter(watched, event);
}

void EditorRow::refresh()
{
    const QString shown = normalized(description_);
    const QPalette::ColorRole role = QPalette::PlaceholderText;
    if (isEditMode_) {
        field_->setAccessibleName(shown.isEmpty()
                                      ? QStringLiteral("Add description, will not be copied")
                                      : QStringLiteral("Description"));
        QPalette p = icon_->palette();
        p.setColor(QPalette::WindowText, palette().color(shown.isEmpty() ? role : QPalette::Text));
        icon_->setPalette(p);
        // line_ exists only in a read-only row, so edit mode must not go further.
        return;
    }
    // An empty read-only row shows nothing and takes no space, but stays in
    // place so that a host can keep it installed.
    line_->setText(shownLine(description_));
    line_->setVisible(!shown.isEmpty());
    // Hiding the label is not enough for zero height, as the bottom margin would still take 6
    // pixels.
    layout()->setContentsMargins(40, 0, 40, shown.isEmpty() ? 0 : 6);
    setAccessibleName(QStringLiteral("Description: ") + shown);
}

CardSubtitle::CardSubtitle(const QString& description, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // In the same layout points as the card's 15-point preview text.
    QFont font;
    font.setPointSizeF(Appearance::qtPointSize(12));
    font.setItalic(true);
    setFont(font);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setDescription(description);
}

// Zero width lets the line shrink below its text, which is then elided when drawn.
QSize CardSubtitle::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void CardSubtitle::setTrailingRoom(int room)
{
    if (room == trailingRoom_)
        return;
    trailingRoom_ = room;
    update();
}

// With 200 pixels of content and a trailing room of 60, the text is elided to 140. A room wider
// than the content counts as no width left.
QString CardSubtitle::drawnText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight,
                                    std::max(0, contentsRect().width() - trailingRoom_));
}

// Starts at the left edge because paintEvent aligns the text there; the two must change together.
QRect CardSubtitle::drawnRect() const
{
    QRect rect = contentsRect();
    rect.setWidth(fontMetrics().horizontalAdvance(drawnText()));
    return rect;
}

void CardSubtitle::paintEvent(QPaintEvent*)
{
    // The secondary style: the text colour at reduced strength, taken from
    // the palette in force when drawn.
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    QPainter painter(this);
    painter.setPen(secondary);
    painter.setFont(font());
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, drawnText());
}

void CardSubtitle::setDescription(const QString& description)
{
    const QString shown = normalized(description);
    setText(shownLine(description));
    setAccessibleName(QStringLiteral("Description: ") + shown);
    setVisible(!shown.isEmpty());
}

} // namespace SnippetDescriptionViews
