/*
 * Turns a drag's drop state into the bar to paint, in viewport coordinates: content positions less
 * the scroll.
 */
#include "app/SnippetListInsertionLine.h"

namespace SnippetListInsertionLine {

std::optional<QRectF> rect(const std::optional<SnippetListScreenModel::DropState>& state,
                           const SnippetListRows& rows, const Frame& frame)
{
    if (!state || rows.isEmpty())
        return std::nullopt;
    using Kind = SnippetListScreenModel::DropState::Kind;
    if (state->kind == Kind::targetingSnippet) {
        const int i = rows.indexOf(state->snippet);
        if (i < 0)
            return std::nullopt;
        // The bar's centre lies 5.5 above the card widget, 1.5 being half its height: a top of 100
        // scrolled by 40 gives y 53.
        return QRectF(frame.cardLeft + 2, rows.top(i) - frame.scroll - 5.5 - 1.5,
                      frame.cardWidth - 4, 3);
    }
    if (state->kind == Kind::targetingAppend)
        return QRectF(frame.inset + 2, rows.bottom() - frame.scroll - 1.5,
                      frame.listWidth - 2 * (frame.inset + 2), 3);
    return std::nullopt;
}

} // namespace SnippetListInsertionLine
