// The user's colour strengths for code and prose, one set for the light
// ("daylight") scheme and one for dark, kept in Preferences under their keys
// and migrated once from earlier settings. The composition root makes the
// run's one store; it is used on the GUI thread; `changed()` fires on every change.
#pragma once

#include "editor/SyntaxPalette.h"
#include "platform/ColorScheme.h"

#include <QObject>
#include <QString>

#include <optional>

class Appearance;
class Preferences;

class SyntaxPaletteStore : public QObject {
    Q_OBJECT

public:
    // Reads (and migrates) the settings from `preferences`; the preview
    // follows `appearance` until one is stored.
    SyntaxPaletteStore(Preferences& preferences, const Appearance& appearance,
                       QObject* parent = nullptr);

    // The clamped triple of `scheme` (daylight values for light).
    SyntaxPalette palette(ColorScheme scheme) const;

    double paletteIntensityDaylight() const { return paletteIntensityDaylight_; }
    double paletteIntensityDark() const { return paletteIntensityDark_; }
    double defaultTextIntensityDaylight() const { return defaultTextIntensityDaylight_; }
    double defaultTextIntensityDark() const { return defaultTextIntensityDark_; }
    double proseIntensityDaylight() const { return proseIntensityDaylight_; }
    double proseIntensityDark() const { return proseIntensityDark_; }
    bool settingsPreviewIsDark() const { return settingsPreviewIsDark_; }

    // Each setter clamps to 0...1 and writes the clamped value to its key.
    void setPaletteIntensityDaylight(double value);
    void setPaletteIntensityDark(double value);
    void setDefaultTextIntensityDaylight(double value);
    void setDefaultTextIntensityDark(double value);
    void setProseIntensityDaylight(double value);
    void setProseIntensityDark(double value);
    // Written to "settingsColorsPreviewIsDark" unless suppressed by syncPreviewAppearance.
    void setSettingsPreviewIsDark(bool dark);

    // Puts one scheme's three strengths back to their defaults.
    void resetToDefaults(bool isDark);
    // Without a stored preview flag, follows the application's appearance
    // (published, not written).
    void syncPreviewAppearance();

    // The key's value clamped to 0...1, or nothing when the key is absent.
    std::optional<double> storedUnitValue(const QString& key) const;
    // The one-time rescaling of a text or prose strength into d...1.
    double migratedTextIntensity(const QString& key, double fallback);

    static double clampUnit(double value);

signals:
    void changed();

private:
    void assign(double& field, const QString& key, double value);

    Preferences& preferences_;
    const Appearance& appearance_;
    double paletteIntensityDaylight_ = 0.4;
    double paletteIntensityDark_ = 0.8;
    double defaultTextIntensityDaylight_ = 0.65;
    double defaultTextIntensityDark_ = 0.65;
    double proseIntensityDaylight_ = 0.95;
    double proseIntensityDark_ = 0.85;
    bool settingsPreviewIsDark_ = false;
    bool suppressPreviewPersistence_ = false;
};
