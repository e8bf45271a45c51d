// A plain-text label of the Settings window and the tray's panel in one of
// the system's text tones (primary, secondary, tertiary, accent, or a status
// colour), at a size in layout points; the tone follows the palette in force
// whenever it changes, as it does while Settings previews an appearance.
#pragma once

#include <QLabel>

enum class TextTone { primary, secondary, tertiary, accent, green, orange, red };

// The tone's colour in `palette`.
QColor toneColor(TextTone tone, const QPalette& palette);
// The palette's accent as text or a symbol on `background`: its highlight,
// which a theme picks as a background of selected text, moved towards the
// text colour until it reads (a contrast ratio of 4.5:1 at least).
QColor readableAccent(const QPalette& palette, QPalette::ColorRole background = QPalette::Window);
// The contrast ratio of two opaque colours, from 1:1 to 21:1.
double contrastRatio(const QColor& a, const QColor& b);

class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(const QString& text, double points, TextTone tone, QWidget* parent = nullptr);

    void setSemibold(bool semibold);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();

    TextTone tone_;
    // Set while the label sets its own palette, whose change it caused.
    bool tinting_ = false;
};
