#include "panels/ToneLabel.h"

#include "platform/Appearance.h"

#include <QApplication>
#include <QEvent>

QColor toneColor(TextTone tone, const QPalette& palette)
{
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
        return palette.color(QPalette::Highlight);
    case TextTone::green:
        return dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x28, 0xa7, 0x45);
    case TextTone::orange:
        return dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xff, 0x95, 0x00);
    case TextTone::red:
        return dark ? QColor(0xff, 0x45, 0x3a) : QColor(0xff, 0x3b, 0x30);
    }
    return text;
}

ToneLabel::ToneLabel(const QString& text, double points, TextTone tone, QWidget* parent)
    : QLabel(text, parent), tone_(tone)
{
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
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
