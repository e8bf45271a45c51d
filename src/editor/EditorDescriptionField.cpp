/*
 * Wraps a frameless line edit and an icon label, and tells the owner about changes through one
 * callback. Typing is reported raw, letter by letter; the end of editing runs commit(), which
 * folds the text and reports it once more only if folding altered it. Text set by the owner is
 * shown without a report. Each of these paths ends in, or passes through, updateStyle(), so the
 * colours follow the content.
 */
#include "editor/EditorDescriptionField.h"
#include "platform/Appearance.h"

#include "editor/SnippetDescriptionViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

EditorDescriptionField::EditorDescriptionField(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(40, 0, 40, 2);
    layout->setSpacing(6);
    icon_ = new QLabel(QStringLiteral("\u2261"), this);
    icon_->setTextFormat(Qt::PlainText);
    layout->addWidget(icon_, 0, Qt::AlignBaseline);
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Add description (will not be copied)…"));
    QFont font = field_->font();
    font.setPointSizeF(Appearance::qtPointSize(13));
    font.setItalic(true);
    field_->setFont(font);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    layout->addWidget(field_, 1, Qt::AlignBaseline);

    // textEdited is emitted for user edits but not for setText(), which keeps setDescription()
    // silent and is why commit() has to call the callback itself.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        updateStyle();
        if (onDescriptionChanged)
            onDescriptionChanged(text);
    });
    connect(field_, &QLineEdit::editingFinished, this, &EditorDescriptionField::commit);
    updateStyle();
}

QString EditorDescriptionField::description() const
{
    return field_->text();
}

void EditorDescriptionField::setDescription(const QString& description)
{
    // Setting the same text again would still move the cursor to the end and clear the line edit's
    // undo history, so an owner echoing back each change would disturb typing.
    if (field_->text() != description)
        field_->setText(description);
    updateStyle();
}

void EditorDescriptionField::commit()
{
    const QString folded = SnippetDescriptionViews::normalized(field_->text());
    if (folded == field_->text())
        return;
    field_->setText(folded);
    updateStyle();
    if (onDescriptionChanged)
        onDescriptionChanged(folded);
}

void EditorDescriptionField::updateStyle()
{
    // Emptiness is judged on the folded text, not the raw one, so the style agrees with what
    // commit() would leave.
    const bool empty = SnippetDescriptionViews::normalized(field_->text()).isEmpty();
    QPalette palette = this->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(empty ? 0.35 : 0.6);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    icon_->setPalette(palette);
    field_->setPalette(palette);
    field_->setAccessibleName(empty ? QStringLiteral("Add description, will not be copied")
                                    : QStringLiteral("Description"));
}
