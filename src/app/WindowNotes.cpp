#include "app/WindowNotes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WindowNotes::WindowNotes(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WindowNotes"));
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(8, 6, 8, 6);
    setVisible(false);
}

void WindowNotes::add(const QString& title, const QString& message)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The message names files: escaped, never read as markup.
    auto* text = new QLabel(
        QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), message.toHtmlEscaped()), row);
    text->setObjectName(QStringLiteral("WindowNoteText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its paths can be selected and copied with the mouse; the keyboard
    // stays where it is.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFocusPolicy(Qt::NoFocus);
    auto* ok = new QPushButton(QStringLiteral("OK"), row);
    ok->setFocusPolicy(Qt::NoFocus);
    ok->setAutoDefault(false);
    layout->addWidget(text, 1);
    layout->addWidget(ok, 0, Qt::AlignTop);
    rows_->addWidget(row);
    ++count_;
    connect(ok, &QPushButton::clicked, this, [this, row] {
        row->hide();
        row->deleteLater();
        --count_;
        setVisible(count_ > 0);
        emit changed();
    });
    setVisible(true);
    emit changed();
}
