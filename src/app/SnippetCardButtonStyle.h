// The surface of a snippet card: its padding, fill, the wash of the hovered,
// pressed and copied looks, the accent of a selected card, its border and its
// shadow, in light and dark. The pressed look follows the mouse button as
// the card reports it and can be suppressed for a moment after the fill form
// closed, so that the replayed click does not flash.
#pragma once

#include "platform/Appearance.h"

#include <QColor>
#include <QMargins>
#include <QRectF>

class QPainter;
class QPalette;

struct SnippetCardButtonStyle {
    bool isHovered = false;
    bool isCopied = false;
    bool isSelected = false;
    bool isPressedExternally = false;
    bool ignorePressVisual = false;
    bool operator==(const SnippetCardButtonStyle&) const = default;

    struct Look {
        double washOpacity = 0;    // of the text colour over the surface
        bool selectedFill = false; // accent at 0.14 under the wash
        QColor border;             // 0.5 wide, inside the rounded rectangle
        QColor shadow;             // transparent: none
        double shadowRadius = 0;
        double shadowOffset = 0;  // down
        double contentOffset = 0; // down, while pressed
        bool operator==(const Look&) const = default;
    };

    static constexpr double cornerRadius = 8;
    static constexpr QMargins padding{10, 8, 10, 8};

    // `buttonPressed`: the card's own pressed state.
    Look look(bool buttonPressed, ColorScheme scheme, const QColor& accent) const;

    // The look a fraction `t` (0...1) of the way from `from` to `to`, for the
    // card's eases; the selected fill switches at once.
    static Look blend(const Look& from, const Look& to, double t);

    // Draws the surface into `rect` (the card without its shadow margin).
    static void paint(QPainter& painter, const QRectF& rect, const Look& look,
                      const QPalette& palette);
};
