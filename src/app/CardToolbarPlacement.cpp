#include "app/CardToolbarPlacement.h"

#include <algorithm>

CardToolbarPlacement CardToolbarPlacement::make(double textWidth, int inset)
{
    // Until the text has a width, the toolbar stands beside it, as on most
    // cards; the width arrives with the first layout.
    if (textWidth <= 1)
        return {false, inset};
    const double beside = textWidth - inset;
    if (beside >= std::max<double>(minimumTextBeside, textShareBeside * textWidth))
        return {false, inset};
    return {true, 0};
}
