// A plain-text label of the Settings window and the tray's panel in one of
// the system's text tones (primary, secondary, tertiary, accent, or a status
// colour), at a size in layout points; the tone follows the palette in force
// whenever it changes, as it does while Settings previews an appearance.
#pragma once

#include <QLabel>

enum class TextTone { primary, secondary, tertiary, accent, green, orange, red };

// The tone's colour in `palette`.
QColor toneColor(TextTone tone, const QPalette& palette);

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
