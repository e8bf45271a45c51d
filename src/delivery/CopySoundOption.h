// The sound a copy plays, as chosen in Settings and stored under
// "quillory.copySound". The five named sounds are played from the
// freedesktop sound theme; "none" plays nothing.
#pragma once

#include <QString>

#include <array>
#include <optional>

class Preferences;
class SoundPlayer;

class CopySoundOption {
public:
    enum Value { tink, pop, purr, glass, bottle, none };

    static inline const QString defaultsKey = QStringLiteral("quillory.copySound");

    constexpr CopySoundOption(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static const std::array<CopySoundOption, 6>& allCases();

    // "Tink", "Pop", "Purr", "Glass", "Bottle", "none".
    QString rawValue() const;
    // Exact, case included: "tink" is no option.
    static std::optional<CopySoundOption> fromRawValue(const QString& raw);
    // The label in the Settings picker: the raw value, "None" for none.
    QString label() const;
    // The freedesktop sound-theme name that stands in for the option's sound.
    std::optional<QString> themeSoundName() const;

    // The stored choice; tink when nothing or an unknown value is stored.
    static CopySoundOption current(const Preferences& preferences);

    // Stops the sound of the previous play, then plays this option's sound
    // when the theme has it.
    static void play(CopySoundOption option, SoundPlayer& player);

private:
    Value value_;
};
