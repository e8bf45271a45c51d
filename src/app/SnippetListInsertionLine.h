// Where the lit insertion line of a card drag lies on the snippet list: a
// capsule 3 points high in the 8-point gap above the targeted card, or at the
// top of the append zone under the last card. Pure geometry over the rows.
#pragma once

#include "app/SnippetListRows.h"
#include "app/SnippetListScreenModel.h"

#include <QRectF>

#include <optional>

namespace SnippetListInsertionLine {

struct Frame {
    int scroll = 0;    // how far the list is scrolled down
    int cardLeft = 0;  // where the card widgets start
    int cardWidth = 0; // and how wide they are
    int listWidth = 0;
    int inset = 0; // the list's horizontal inset
};

// None while no card or append zone is targeted, or the targeted card has no row.
std::optional<QRectF> rect(const std::optional<SnippetListScreenModel::DropState>& state,
                           const SnippetListRows& rows, const Frame& frame);

} // namespace SnippetListInsertionLine
