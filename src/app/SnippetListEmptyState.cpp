/*
 * Shows one of two messages in place of cards; setKind chooses the text and its layout, and place
 * positions the label.
 */
#include "app/SnippetListEmptyState.h"

#include <algorithm>

SnippetListEmptyState::SnippetListEmptyState(int topInset, int sideInset, QWidget* parent)
    : QLabel(parent), topInset_(topInset), sideInset_(sideInset)
{
    setForegroundRole(QPalette::PlaceholderText);
    hide();
}

void SnippetListEmptyState::setKind(Kind kind)
{
    if (kind == kind_)
        return;
    kind_ = kind;
    setVisible(kind != Kind::none);
    // Starting from the parent's font each time keeps the large, heavier type of the first message
    // out of the second.
    QFont font = parentWidget() ? parentWidget()->font() : QFont();
    if (kind == Kind::noList) {
        setText(tr("Create your first list"));
        font.setPixelSize(17);
        font.setWeight(QFont::DemiBold);
        setAlignment(Qt::AlignCenter);
        setWordWrap(false);
        setContentsMargins(0, topInset_, 0, 0);
    } else {
        setText(tr("No blocks yet. Use the + button to add one."));
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setWordWrap(true);
        setContentsMargins(sideInset_, topInset_ + 24, sideInset_, 0);
    }
    setFont(font);
}

void SnippetListEmptyState::place(int scroll, int width)
{
    // The centred message gets at least 300 pixels to be centred in; the wrapped one needs the
    // height its lines take at this width.
    const int height =
        kind_ == Kind::noList ? std::max(300, sizeHint().height()) : heightForWidth(width);
    setGeometry(0, -scroll, width, height);
}
