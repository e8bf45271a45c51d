// Reading, migrating and writing the colour strengths.
#include "editor/SyntaxPaletteStore.h"

#include "platform/Appearance.h"
#include "platform/Preferences.h"

#include <QHash>

#include <cmath>

namespace {

// Loads the colour strengths of both schemes from the preferences at construction, converting
// values left in older forms, and then serves them from fields. Each strength setter goes through
// one helper that clamps the value, updates the field, stores it and announces the change, while
// `palette` hands out a copy for one scheme. The dark or light state of the settings preview is
// kept apart from the strengths: it follows the appearance until a choice for it is stored.
const QString kPaletteDaylight = QStringLiteral("syntaxPaletteIntensityDaylight");
const QString kPaletteDark = QStringLiteral("syntaxPaletteIntensityDark");
const QString kDefaultTextDaylight = QStringLiteral("syntaxDefaultTextIntensityDaylight");
const QString kDefaultTextDark = QStringLiteral("syntaxDefaultTextIntensityDark");
const QString kProseDaylight = QStringLiteral("syntaxProseIntensityDaylight");
const QString kProseDark = QStringLiteral("syntaxProseIntensityDark");
const QString kPreviewIsDark = QStringLiteral("settingsColorsPreviewIsDark");
// Set once the text and prose strengths are stored in today's range; it keeps them from being
// rescaled at every start.
const QString kFullRangeMigration = QStringLiteral("syntaxTextIntensityFullRangeMigration");
const QString kLegacyIntensity = QStringLiteral("syntaxPaletteIntensity");
const QString kLegacyPalette = QStringLiteral("syntaxPalette");

constexpr double kDefaultPaletteDaylight = 0.4;
constexpr double kDefaultPaletteDark = 0.8;
constexpr double kDefaultText = 0.65;
constexpr double kDefaultProseDaylight = 0.95;
constexpr double kDefaultProseDark = 0.85;

// Returns an optional because 0 is a real strength here and must stay distinct from a name the
// table lacks.
std::optional<double> legacyPaletteStrength(const QString& name)
{
    static const QHash<QString, double> strengths{
        {QStringLiteral("Current (Atom One)"), 0},
        {QStringLiteral("P3 Vibrant"), 1},
        {QStringLiteral("P3 Balanced"), 0.5},
        {QStringLiteral("P3 Soft"), 0.75},
    };
    const auto it = strengths.find(name);
    return it == strengths.end() ? std::nullopt : std::optional<double>(*it);
}

} // namespace

// NaN needs its own test: it compares false with everything and would otherwise pass through
// unchanged.
double SyntaxPaletteStore::clampUnit(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return value > 1 ? 1 : value;
}

SyntaxPaletteStore::SyntaxPaletteStore(Preferences& preferences, const Appearance& appearance,
                                       QObject* parent)
    : QObject(parent), preferences_(preferences), appearance_(appearance)
{
    // Tests presence, not value, so a stored 0 counts as a choice. Either key alone is enough to
    // ignore the legacy ones, and the scheme without a key then takes its default.
    const bool hasDaylight = preferences_.contains(kPaletteDaylight);
    const bool hasDark = preferences_.contains(kPaletteDark);
    bool migratedLegacy = false;
    if (hasDaylight || hasDark) {
        paletteIntensityDaylight_ =
            hasDaylight ? storedUnitValue(kPaletteDaylight).value_or(0) : kDefaultPaletteDaylight;
        paletteIntensityDark_ =
            hasDark ? storedUnitValue(kPaletteDark).value_or(0) : kDefaultPaletteDark;
    } else if (preferences_.contains(kLegacyIntensity)) {
        // The old setting had one strength for both schemes, so both fields start from it.
        const double value = clampUnit(preferences_.value(kLegacyIntensity).toDouble());
        paletteIntensityDaylight_ = paletteIntensityDark_ = value;
        preferences_.remove(kLegacyIntensity);
        migratedLegacy = true;
    } else if (const auto strength = legacyPaletteStrength(
                   preferences_.value(kLegacyPalette).typeId() == QMetaType::QString
                       ? preferences_.value(kLegacyPalette).toString()
                       : QString())) {
        paletteIntensityDaylight_ = paletteIntensityDark_ = *strength;
        preferences_.remove(kLegacyPalette);
        migratedLegacy = true;
    }

    // These four calls must come before the flag is set below: each one reads it to decide whether
    // its stored value still needs rescaling.
    defaultTextIntensityDaylight_ = migratedTextIntensity(kDefaultTextDaylight, kDefaultText);
    defaultTextIntensityDark_ = migratedTextIntensity(kDefaultTextDark, kDefaultText);
    proseIntensityDaylight_ = migratedTextIntensity(kProseDaylight, kDefaultProseDaylight);
    proseIntensityDark_ = migratedTextIntensity(kProseDark, kDefaultProseDark);
    if (!preferences_.boolean(kFullRangeMigration))
        preferences_.setValue(kFullRangeMigration, true);

    // The legacy key is already removed, so without these writes the next start would find no
    // trace of the user's strength.
    if (migratedLegacy) {
        preferences_.setValue(kPaletteDaylight, paletteIntensityDaylight_);
        preferences_.setValue(kPaletteDark, paletteIntensityDark_);
    }

    // The appearance is used without being stored, which leaves syncPreviewAppearance free to keep
    // following it.
    settingsPreviewIsDark_ = preferences_.contains(kPreviewIsDark)
                                 ? preferences_.boolean(kPreviewIsDark)
                                 : appearance_.current() == ColorScheme::Dark;
}

SyntaxPalette SyntaxPaletteStore::palette(ColorScheme scheme) const
{
    if (scheme == ColorScheme::Dark)
        return {clampUnit(paletteIntensityDark_), clampUnit(defaultTextIntensityDark_),
                clampUnit(proseIntensityDark_)};
    return {clampUnit(paletteIntensityDaylight_), clampUnit(defaultTextIntensityDaylight_),
            clampUnit(proseIntensityDaylight_)};
}

// An absent key gives nullopt, so callers can tell it from a stored 0; a value that does not
// convert to a number reads as 0.
std::optional<double> SyntaxPaletteStore::storedUnitValue(const QString& key) const
{
    if (!preferences_.contains(key))
        return std::nullopt;
    return clampUnit(preferences_.value(key).toDouble());
}

double SyntaxPaletteStore::migratedTextIntensity(const QString& key, double fallback)
{
    const bool migrated = preferences_.boolean(kFullRangeMigration);
    const std::optional<double> stored = storedUnitValue(key);
    if (migrated)
        return stored.value_or(fallback);
    // Maps the old range, where 0 meant the default and 1 full contrast, onto the full one: with a
    // fallback of 0.65, a stored 0.5 becomes 0.65 + 0.35 * 0.5 = 0.825. Doing it twice would give
    // about 0.94.
    const double value = stored ? fallback + (1 - fallback) * *stored : fallback;
    // Written even when nothing was stored, so after the first start a changed default constant no
    // longer reaches this user.
    preferences_.setValue(key, value);
    return value;
}

// Field and preference are both updated before the signal, so a directly connected slot reads the
// new value from either. The signal is sent even when the value is unchanged.
void SyntaxPaletteStore::assign(double& field, const QString& key, double value)
{
    const double clamped = clampUnit(value);
    field = clamped;
    preferences_.setValue(key, clamped);
    emit changed();
}

void SyntaxPaletteStore::setPaletteIntensityDaylight(double value)
{
    assign(paletteIntensityDaylight_, kPaletteDaylight, value);
}

void SyntaxPaletteStore::setPaletteIntensityDark(double value)
{
    assign(paletteIntensityDark_, kPaletteDark, value);
}

void SyntaxPaletteStore::setDefaultTextIntensityDaylight(double value)
{
    assign(defaultTextIntensityDaylight_, kDefaultTextDaylight, value);
}

void SyntaxPaletteStore::setDefaultTextIntensityDark(double value)
{
    assign(defaultTextIntensityDark_, kDefaultTextDark, value);
}

void SyntaxPaletteStore::setProseIntensityDaylight(double value)
{
    assign(proseIntensityDaylight_, kProseDaylight, value);
}

void SyntaxPaletteStore::setProseIntensityDark(double value)
{
    assign(proseIntensityDark_, kProseDark, value);
}

// Here the signal precedes the write: a directly connected slot sees the new field while the
// stored key is still the old one or absent.
void SyntaxPaletteStore::setSettingsPreviewIsDark(bool dark)
{
    settingsPreviewIsDark_ = dark;
    emit changed();
    if (!suppressPreviewPersistence_)
        preferences_.setValue(kPreviewIsDark, dark);
}

// Touches one scheme only and stores the defaults as ordinary values. Listeners are told three
// times, and on the first two the palette is only partly reset.
void SyntaxPaletteStore::resetToDefaults(bool isDark)
{
    if (isDark) {
        setPaletteIntensityDark(kDefaultPaletteDark);
        setDefaultTextIntensityDark(kDefaultText);
        setProseIntensityDark(kDefaultProseDark);
    } else {
        setPaletteIntensityDaylight(kDefaultPaletteDaylight);
        setDefaultTextIntensityDaylight(kDefaultText);
        setProseIntensityDaylight(kDefaultProseDaylight);
    }
}

// A stored key means the preview was chosen explicitly, and the appearance no longer moves it.
void SyntaxPaletteStore::syncPreviewAppearance()
{
    if (preferences_.contains(kPreviewIsDark))
        return;
    const bool dark = appearance_.current() == ColorScheme::Dark;
    if (dark == settingsPreviewIsDark_)
        return;
    // Without the flag the setter would store the followed value as a choice, and every later call
    // would return at the first test.
    suppressPreviewPersistence_ = true;
    setSettingsPreviewIsDark(dark);
    suppressPreviewPersistence_ = false;
}
