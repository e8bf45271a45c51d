// Short sound effects, such as the copy sound. The desktop's player is
// ProcessSoundPlayer (platform/linux); tests use a fake.
#pragma once

#include <QString>

#include <optional>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Stops the sound this player started last, if it still plays.
    virtual void stop() = 0;
    // Starts playing the sound file; returns at once.
    virtual void play(const QString& soundFile) = 0;

    // The file of a freedesktop sound-theme sound ("message", "bell", ...),
    // looked up in the XDG data folders; nullopt when the theme lacks it.
    static std::optional<QString> freedesktopSoundFile(const QString& name);
};
