// The Color coding pane's three strength sliders over SyntaxPaletteStore:
// each reads and writes the value of the appearance being previewed, so
// switching the preview moves the sliders without writing anything.
#pragma once

#include <QString>

#include <array>

class SyntaxPaletteStore;

namespace ColorCodingSettings {

enum class Slider { syntaxColors, codeText, proseText };

struct SliderText {
    QString name;
    QString caption;
    QString leftLabel;
    QString rightLabel;
};

const std::array<Slider, 3>& sliders();
SliderText text(Slider slider);

// The dark value while the dark appearance is previewed, else the daylight one.
double value(const SyntaxPaletteStore& store, Slider slider);
// Writes that same value, unless it is exactly the one stored.
void setValue(SyntaxPaletteStore& store, Slider slider, double value);
// The value as a whole percentage, halves rounded away from zero: "13%".
QString percentageText(double value);

// Puts the previewed appearance's three strengths back to their defaults.
void restoreDefaults(SyntaxPaletteStore& store);
// The segmented picker: the choice is stored on the event loop's next turn,
// if it still differs then.
void choosePreview(SyntaxPaletteStore& store, bool dark);

} // namespace ColorCodingSettings
