// The Color coding pane of Settings: the daylight/dark preview picker, the
// three strength sliders of the previewed appearance and Restore Defaults.
#pragma once

#include "panels/ColorCodingSettings.h"

#include <QWidget>

#include <array>

class QAbstractButton;
class QSlider;
class SyntaxPaletteStore;
class ToneLabel;

class SettingsColorPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsColorPane(SyntaxPaletteStore& store, QWidget* parent = nullptr);

    QAbstractButton* daylightButton() const { return daylight_; }
    QAbstractButton* darkButton() const { return dark_; }
    QAbstractButton* restoreDefaultsButton() const { return restore_; }
    QSlider* slider(ColorCodingSettings::Slider which) const;
    QString percentageText(ColorCodingSettings::Slider which) const;

    // Slider positions per unit of strength.
    static constexpr int sliderSteps = 1000;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    // The chosen segment of the picker is drawn in the highlight colour of
    // the palette in force, which plain checked buttons barely show in dark.
    void tintSegments();

    SyntaxPaletteStore& store_;
    QAbstractButton* daylight_ = nullptr;
    QAbstractButton* dark_ = nullptr;
    QAbstractButton* restore_ = nullptr;
    std::array<QSlider*, 3> sliders_{};
    std::array<ToneLabel*, 3> percentages_{};
};
