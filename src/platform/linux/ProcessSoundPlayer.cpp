/*
 * Plays one sound at a time, each in its own child process. play() ends the sound before it, looks
 * up a player and starts it without waiting. playing_ points at the process until it finishes,
 * fails to start or is stopped; whichever comes first clears the pointer and frees the process.
 */
#include "platform/linux/ProcessSoundPlayer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

ProcessSoundPlayer::ProcessSoundPlayer(QStringList players) : players_(std::move(players))
{
    if (players_.isEmpty())
        players_ = {QStringLiteral("pw-play"), QStringLiteral("paplay")};
    // A sound still playing at quit is stopped while the event loop can
    // still reap it.
    if (QCoreApplication* app = QCoreApplication::instance())
        quitConnection_ = QObject::connect(app, &QCoreApplication::aboutToQuit, [this] { stop(); });
}

ProcessSoundPlayer::~ProcessSoundPlayer()
{
    // The quit handler captures a bare this, so it must not outlive the object.
    QObject::disconnect(quitConnection_);
    stop();
}

std::optional<QString> ProcessSoundPlayer::playerProgram() const
{
    for (const QString& player : players_) {
        // A path that is not an executable file is passed over for the next player.
        if (player.contains(QLatin1Char('/'))) {
            const QFileInfo info(player);
            if (info.isFile() && info.isExecutable())
                return player;
            continue;
        }
        const QString found = QStandardPaths::findExecutable(player);
        if (!found.isEmpty())
            return found;
    }
    return std::nullopt;
}

void ProcessSoundPlayer::stop()
{
    if (!playing_)
        return;
    QProcess* process = playing_;
    playing_ = nullptr;
    // Otherwise the kill would run the finished handler, which schedules another deletion of the
    // process deleted below.
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    delete process;
}

void ProcessSoundPlayer::play(const QString& soundFile)
{
    stop();
    const auto program = playerProgram();
    if (!program)
        return;
    auto* process = new QProcess;
    process->setProgram(*program);
    process->setArguments({soundFile});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A finished player cleans itself up; stop() only has to kill a running one.
    QObject::connect(process, &QProcess::finished, process, [this, process] {
        if (playing_ == process)
            playing_ = nullptr;
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [this, process](QProcess::ProcessError error) {
                         // A crash is followed by finished, which does the cleanup; a failed start
                         // never emits it.
                         if (error != QProcess::FailedToStart)
                             return;
                         if (playing_ == process)
                             playing_ = nullptr;
                         process->deleteLater();
                     });
    // Set before start(), so that a failure reported during the call still clears it.
    playing_ = process;
    process->start();
}
