/*
 * Derives the surface values of a card from its state flags, interpolates between two sets of them
 * and paints one set. look() picks the values from the flags, the scheme and the accent, blend()
 * gives the steps between two looks, and paint() draws a look in layers from the shadow up to the
 * border. A Look is all that passes between them, so a half-blended look is painted in the same
 * way as a settled one.
 */
#include "app/SnippetCardButtonStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    // A transparent end keeps the other end's hue, so a fading shadow does
    // not pass through another colour.
    const QColor from = a.alpha() == 0 ? withAlpha(b, 0) : a;
    const QColor to = b.alpha() == 0 ? withAlpha(a, 0) : b;
    return QColor::fromRgbF(
        float(mix(from.redF(), to.redF(), t)), float(mix(from.greenF(), to.greenF(), t)),
        float(mix(from.blueF(), to.blueF(), t)), float(mix(from.alphaF(), to.alphaF(), t)));
}

} // namespace

SnippetCardButtonStyle::Look SnippetCardButtonStyle::blend(const Look& from, const Look& to,
                                                           double t)
{
    // Returning `to` itself lets the end of an ease compare equal to the target; mixed colours go
    // through float and may differ slightly.
    if (t >= 1)
        return to;
    Look look;
    look.washOpacity = mix(from.washOpacity, to.washOpacity, t);
    look.selectedFill = to.selectedFill;
    look.border = mix(from.border, to.border, t);
    look.shadow = mix(from.shadow, to.shadow, t);
    look.shadowRadius = mix(from.shadowRadius, to.shadowRadius, t);
    look.shadowOffset = mix(from.shadowOffset, to.shadowOffset, t);
    look.contentOffset = mix(from.contentOffset, to.contentOffset, t);
    return look;
}

SnippetCardButtonStyle::Look SnippetCardButtonStyle::look(bool buttonPressed, ColorScheme scheme,
                                                          const QColor& accent) const
{
    const bool light = scheme == ColorScheme::Light;
    // Either source of a press is enough, and ignorePressVisual overrides both: the card then
    // takes its hovered, copied or resting values.
    const bool pressedLook = (buttonPressed || isPressedExternally) && !ignorePressVisual;
    const bool emphasised = isHovered || isCopied;
    Look look;
    look.selectedFill = isSelected;
    if (pressedLook)
        look.washOpacity = light ? 0.06 : 0.12;
    else if (emphasised)
        look.washOpacity = light ? 0.03 : 0.08;

    if (isSelected)
        look.border = withAlpha(accent, 0.5);
    else if (emphasised)
        look.border = light ? withAlpha(Qt::black, 0.1) : withAlpha(Qt::white, 0.16);
    else
        look.border = light ? withAlpha(Qt::black, 0.06) : withAlpha(Qt::white, 0.1);

    if (pressedLook) {
        look.shadow = Qt::transparent;
        // The radius stays 0 and the surface moves down by 1, the distance the shadow had, so the
        // card seems to sink.
        look.contentOffset = 1;
    } else if (emphasised) {
        look.shadow = withAlpha(Qt::black, light ? 0.12 : 0.5);
        look.shadowRadius = 3;
        look.shadowOffset = 1;
    } else {
        look.shadow = withAlpha(Qt::black, light ? 0.08 : 0.35);
        look.shadowRadius = 2;
        look.shadowOffset = 1;
    }
    return look;
}

void SnippetCardButtonStyle::paint(QPainter& painter, const QRectF& rect, const Look& look,
                                   const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF surface = rect.translated(0, look.contentOffset);
    if (look.shadow.alpha() > 0 && look.shadowRadius > 0) {
        // A soft shadow from a few widening, fading outlines.
        const int steps = int(look.shadowRadius * 2);
        for (int i = steps; i >= 1; --i) {
            const double grow = look.shadowRadius * i / steps;
            QColor c = look.shadow;
            // With a radius of 2 there are 4 steps: the outermost shape takes 0.1 of the shadow's
            // alpha, the innermost 0.4, and their overlap darkens towards the card.
            c.setAlphaF(float(look.shadow.alphaF() * (1.0 - double(i) / (steps + 1)) / steps * 2));
            painter.setPen(Qt::NoPen);
            painter.setBrush(c);
            painter.drawRoundedRect(
                surface.translated(0, look.shadowOffset).adjusted(-grow, -grow, grow, grow),
                cornerRadius + grow, cornerRadius + grow);
        }
    }
    QPainterPath shape;
    shape.addRoundedRect(surface, cornerRadius, cornerRadius);
    // The shadow shapes are filled, so the base must come after them to leave only their rim
    // visible.
    painter.fillPath(shape, palette.color(QPalette::Base));
    if (look.selectedFill)
        painter.fillPath(shape, withAlpha(palette.color(QPalette::Highlight), 0.14));
    if (look.washOpacity > 0)
        painter.fillPath(shape, withAlpha(palette.color(QPalette::Text), look.washOpacity));
    QPen pen(look.border, 0.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The inset of half the pen width keeps the stroke inside the surface.
    painter.drawRoundedRect(surface.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
    painter.restore();
}
