// Short sound effects played as a child process of a desktop sound player
// (pw-play, else paplay). Without a player nothing sounds and nothing fails.
#pragma once

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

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

class ProcessSoundPlayer final : public SoundPlayer {
public:
    // Looks for the players on $PATH when `players` is empty.
    explicit ProcessSoundPlayer(QStringList players = {});
    ~ProcessSoundPlayer() override;

    void stop() override;
    void play(const QString& soundFile) override;

    // The first of the players that exists: a path, or a name found on $PATH.
    std::optional<QString> playerProgram() const;

private:
    QStringList players_;
    QProcess* playing_ = nullptr;
    QMetaObject::Connection quitConnection_;
};
