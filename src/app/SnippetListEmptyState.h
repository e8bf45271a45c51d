// The text the snippet list shows where it has no cards: a call to create a
// list when none is chosen, a hint to add a snippet when the chosen list is
// empty.
#pragma once

#include <QLabel>

class SnippetListEmptyState : public QLabel {
    Q_OBJECT
public:
    enum class Kind { none, noList, emptyList };

    // `topInset` and `sideInset` are the list's own insets around its cards.
    SnippetListEmptyState(int topInset, int sideInset, QWidget* parent);

    void setKind(Kind kind);
    Kind kind() const { return kind_; }
    // Lays the text out across the list's `width`, `scroll` up with the cards.
    void place(int scroll, int width);

private:
    int topInset_;
    int sideInset_;
    Kind kind_ = Kind::none;
};
