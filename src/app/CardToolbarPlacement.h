// Where a card's trailing toolbar stands against the card's text: beside its
// top lines (beside every line of a one-line card), which then end short of
// it, or in a strip of its own above the text when the text beside it would
// keep too little of its width to read.
#pragma once

struct CardToolbarPlacement {
    bool above = false;
    // How far the lines beside the toolbar end short of the text's trailing
    // edge; 0 when the toolbar stands above the text.
    int inset = 0;
    bool operator==(const CardToolbarPlacement&) const = default;

    // Beside the toolbar the text keeps at least this share of its width,
    // and never less than minimumTextBeside pixels.
    static constexpr double textShareBeside = 0.5;
    static constexpr int minimumTextBeside = 200;

    // `textWidth`: the width the text is laid out at (0 or less: not known
    // yet); `inset`: how far a toolbar beside the text reaches into it.
    static CardToolbarPlacement make(double textWidth, int inset);
};
