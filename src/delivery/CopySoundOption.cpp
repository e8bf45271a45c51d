/*
 * Maps each sound choice to the text stored for it and to a theme sound, and plays the result.
 * Reading a stored text searches allCases by rawValue, so the two directions share one table and
 * cannot disagree.
 */
#include "delivery/CopySoundOption.h"

#include "platform/Preferences.h"
#include "platform/SoundPlayer.h"

const std::array<CopySoundOption, 6>& CopySoundOption::allCases()
{
    static const std::array<CopySoundOption, 6> cases{tink, pop, purr, glass, bottle, none};
    return cases;
}

QString CopySoundOption::rawValue() const
{
    switch (value_) {
    case tink:
        return QStringLiteral("Tink");
    case pop:
        return QStringLiteral("Pop");
    case purr:
        return QStringLiteral("Purr");
    case glass:
        return QStringLiteral("Glass");
    case bottle:
        return QStringLiteral("Bottle");
    case none:
        break;
    }
    return QStringLiteral("none");
}

std::optional<CopySoundOption> CopySoundOption::fromRawValue(const QString& raw)
{
    // An option left out of allCases could be stored but not read back, and current would then
    // give tink.
    for (const CopySoundOption option : allCases()) {
        if (option.rawValue() == raw)
            return option;
    }
    return std::nullopt;
}

QString CopySoundOption::label() const
{
    return value_ == none ? QStringLiteral("None") : rawValue();
}

std::optional<QString> CopySoundOption::themeSoundName() const
{
    // Short, soft sounds of the freedesktop theme, one per option.
    switch (value_) {
    case tink:
        return QStringLiteral("message-new-instant");
    case pop:
        return QStringLiteral("bell");
    case purr:
        return QStringLiteral("complete");
    case glass:
        return QStringLiteral("dialog-information");
    case bottle:
        return QStringLiteral("message");
    case none:
        break;
    }
    return std::nullopt;
}

CopySoundOption CopySoundOption::current(const Preferences& preferences)
{
    // Matching is exact, so a stored "pop" in lower case also ends up as tink.
    return fromRawValue(preferences.string(defaultsKey)).value_or(tink);
}

void CopySoundOption::play(CopySoundOption option, SoundPlayer& player)
{
    // Stopping comes before the lookup, so choosing none also silences a sound that is still
    // playing.
    player.stop();
    const auto name = option.themeSoundName();
    if (!name)
        return;
    if (const auto file = SoundPlayer::freedesktopSoundFile(*name))
        player.play(*file);
}
