/*
 * Maps three sliders onto six strengths in the store, a dark and a daylight one for each slider.
 * Values are not cached here: reading, writing and resetting each ask the store which appearance
 * is previewed and act on that one. setValue reads through value before it writes, and
 * choosePreview switches the appearance that the next calls work on.
 */
#include "panels/ColorCodingSettings.h"

#include "editor/SyntaxPaletteStore.h"

#include <QTimer>

#include <cmath>

namespace ColorCodingSettings {

const std::array<Slider, 3>& sliders()
{
    static const std::array<Slider, 3> all{Slider::syntaxColors, Slider::codeText,
                                           Slider::proseText};
    return all;
}

SliderText text(Slider slider)
{
    switch (slider) {
    case Slider::syntaxColors:
        return {QStringLiteral("Syntax colors"),
                QStringLiteral("Keywords, strings, types, delimiters and other highlighted "
                               "tokens."),
                QStringLiteral("Atom One"), QStringLiteral("P3 vibrant")};
    case Slider::codeText:
        return {QStringLiteral("Code text"),
                QStringLiteral("Non-highlighted text inside code blocks and variables."),
                QStringLiteral("Softer"), QStringLiteral("Darker")};
    case Slider::proseText:
        return {QStringLiteral("Prose text"),
                QStringLiteral("Plain text outside code blocks and variable expressions."),
                QStringLiteral("Softer"), QStringLiteral("Darker")};
    }
    return {};
}

double value(const SyntaxPaletteStore& store, Slider slider)
{
    const bool dark = store.settingsPreviewIsDark();
    switch (slider) {
    case Slider::syntaxColors:
        return dark ? store.paletteIntensityDark() : store.paletteIntensityDaylight();
    case Slider::codeText:
        return dark ? store.defaultTextIntensityDark() : store.defaultTextIntensityDaylight();
    case Slider::proseText:
        return dark ? store.proseIntensityDark() : store.proseIntensityDaylight();
    }
    return 0;
}

void setValue(SyntaxPaletteStore& store, Slider slider, double newValue)
{
    // The comparison is exact, so writing 0.5 over 0.5 ends here without calling a setter. NaN
    // equals nothing, itself included, and goes on to the setter.
    if (newValue == value(store, slider))
        return;
    const bool dark = store.settingsPreviewIsDark();
    switch (slider) {
    case Slider::syntaxColors:
        dark ? store.setPaletteIntensityDark(newValue)
             : store.setPaletteIntensityDaylight(newValue);
        return;
    case Slider::codeText:
        dark ? store.setDefaultTextIntensityDark(newValue)
             : store.setDefaultTextIntensityDaylight(newValue);
        return;
    case Slider::proseText:
        dark ? store.setProseIntensityDark(newValue) : store.setProseIntensityDaylight(newValue);
        return;
    }
}

QString percentageText(double value)
{
    // Only a damaged settings file holds a value that is not a number.
    const double percent = std::isfinite(value) ? std::round(value * 100) : 0;
    // 0.125 becomes 12.5, rounds to 13 and gives "13%". Values are not clamped: 1.5 gives "150%".
    // The test above comes first because casting NaN or infinity to an integer is undefined.
    return QString::number(qint64(percent)) + QLatin1Char('%');
}

void restoreDefaults(SyntaxPaletteStore& store)
{
    store.resetToDefaults(store.settingsPreviewIsDark());
}

void choosePreview(SyntaxPaletteStore& store, bool dark)
{
    if (dark == store.settingsPreviewIsDark())
        return;
    // The store is also the timer's context object, so if it is destroyed first the call is
    // dropped and the captured reference stays unused.
    QTimer::singleShot(0, &store, [&store, dark] {
        // An earlier queued call may have made the same choice by now.
        if (store.settingsPreviewIsDark() != dark)
            store.setSettingsPreviewIsDark(dark);
    });
}

} // namespace ColorCodingSettings
