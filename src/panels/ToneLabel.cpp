/*
 * Works out text colours from a palette and keeps a label painted in one of them.
 * ToneLabel::applyTone() asks toneColor() for the colour and sets it as the label's WindowText, at
 * construction and again on palette changes. The accent goes through readableAccent(), which tests
 * candidates with contrastRatio().
 */
#include "panels/ToneLabel.h"

#include "platform/Appearance.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <cmath>

QColor toneColor(TextTone tone, const QPalette& palette)
{
    // A palette is dark when its window is darker than its text; the status colours have a variant
    // for each case.
    const bool dark = palette.color(QPalette::Window).lightness() <
                      palette.color(QPalette::WindowText).lightness();
    QColor text = palette.color(QPalette::WindowText);
    switch (tone) {
    case TextTone::primary:
        return text;
    case TextTone::secondary:
        text.setAlphaF(0.62f);
        return text;
    case TextTone::tertiary:
        text.setAlphaF(0.42f);
        return text;
    case TextTone::accent:
        return readableAccent(palette);
    case TextTone::green:
        return dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x28, 0xa7, 0x45);
    case TextTone::orange:
        return dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xff, 0x95, 0x00);
    case TextTone::red:
        return dark ? QColor(0xff, 0x45, 0x3a) : QColor(0xff, 0x3b, 0x30);
    }
    return text;
}

namespace {

double relativeLuminance(const QColor& colour)
{
    // Undoes the sRGB gamma, so that the weights below apply to linear light: a channel of 0.5
    // becomes about 0.214.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double first = relativeLuminance(a), second = relativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21; equal colours give 1.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readableAccent(const QPalette& palette, QPalette::ColorRole background)
{
    constexpr double readable = 4.5;
    const QColor behind = palette.color(background);
    const QColor accent = palette.color(QPalette::Highlight).toRgb();
    const QColor text = palette.color(QPalette::WindowText).toRgb();
    // Walks from the accent to the text colour in steps of 5% and takes the first mix that reads,
    // so the accent changes as little as it can. The highlight of darkPalette() on its window has
    // a ratio of about 5 and is returned unchanged at step 0.
    for (int step = 0; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed =
            QColor::fromRgbF(float(accent.redF() + (text.redF() - accent.redF()) * t),
                             float(accent.greenF() + (text.greenF() - accent.greenF()) * t),
                             float(accent.blueF() + (text.blueF() - accent.blueF()) * t));
        if (contrastRatio(mixed, behind) >= readable)
            return mixed;
    }
    // Reached when even the pure text colour stays below 4.5 on this background.
    return text;
}

ToneLabel::ToneLabel(const QString& text, double points, TextTone tone, QWidget* parent)
    : QLabel(text, parent), tone_(tone)
{
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
    // 12 layout points become 9 Qt points.
    font.setPointSizeF(Appearance::qtPointSize(points));
    setFont(font);
    applyTone();
}

void ToneLabel::setSemibold(bool semibold)
{
    QFont font = this->font();
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    setFont(font);
}

void ToneLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // setPalette() in applyTone() sends this same event; without the flag the label would answer
    // its own change over and over.
    if (event->type() == QEvent::PaletteChange && !tinting_)
        applyTone();
}

void ToneLabel::applyTone()
{
    // The tone comes from the palette the label inherits: its own holds the
    // tone it set last.
    const QPalette inherited =
        parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, toneColor(tone_, inherited));
    tinting_ = true;
    setPalette(colours);
    tinting_ = false;
}
