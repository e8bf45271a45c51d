// What the start-up and list benchmarks wait for on a list screen: the cards
// on screen show their text, not the placeholder that waits for its colours.
#pragma once

#include "app/SnippetCard.h"
#include "app/SnippetListScreen.h"

// At least one card with text is on screen, and every such card shows it.
inline bool cardsShowText(SnippetListScreen& screen)
{
    const int height = screen.viewport()->height();
    bool any = false;
    for (SnippetCard* card : screen.cards()) {
        if (card->geometry().bottom() < 0 || card->geometry().top() > height ||
            card->snippet().content.isEmpty())
            continue;
        if (card->preview()->isPreliminary())
            return false;
        any = true;
    }
    return any;
}
