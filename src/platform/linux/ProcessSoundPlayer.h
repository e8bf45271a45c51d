// Sounds played as a child process of a desktop sound player (pw-play, else
// paplay). Without a player nothing sounds and nothing fails.
#pragma once

#include "platform/SoundPlayer.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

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
