// Recording stand-ins for the services the copy and launch actions use.
#pragma once

#include "delivery/CardDialogs.h"
#include "delivery/CardLauncher.h"
#include "library/Snippet.h"
#include "platform/SoundPlayer.h"

#include <QList>
#include <QString>

#include <deque>
#include <utility>

class FakeSoundPlayer final : public SoundPlayer {
public:
    void stop() override { events.append(QStringLiteral("stop")); }
    void play(const QString& soundFile) override
    {
        events.append(QStringLiteral("play ") + soundFile);
    }
    int playCount() const
    {
        int n = 0;
        for (const QString& event : events)
            n += event.startsWith(QLatin1String("play ")) ? 1 : 0;
        return n;
    }

    QStringList events;
};

class FakeDialogs final : public CardDialogs {
public:
    struct Asked {
        Snippet snippet;
        QString preview;
        bool byAgent = false;
    };

    LaunchApproval::Decision confirmLaunch(const Snippet& snippet, const QString& preview,
                                           bool byAgent) override
    {
        asked.append({snippet, preview, byAgent});
        if (answers.empty())
            return LaunchApproval::Decision::cancel;
        const LaunchApproval::Decision next = answers.front();
        answers.pop_front();
        return next;
    }
    void showAppNotSetUp() override { ++notSetUpShown; }

    std::deque<LaunchApproval::Decision> answers;
    QList<Asked> asked;
    int notSetUpShown = 0;
};

// Holds each launch until the test answers it.
class FakeLauncher final : public CardLauncher {
public:
    void send(const QString& text, LaunchTarget target, Done done) override
    {
        sent.append({text, target});
        pending.append(std::move(done));
    }
    void runInTerminal(const QString& commandLine, const QMap<QString, QString>& environment,
                       Done done) override
    {
        commandLines.append(commandLine);
        environments.append(environment);
        pending.append(std::move(done));
    }
    void answerNext(bool launched)
    {
        Done done = pending.takeFirst();
        if (done)
            done(launched);
    }

    QList<std::pair<QString, LaunchTarget>> sent;
    QStringList commandLines;
    QList<QMap<QString, QString>> environments;
    QList<Done> pending;
};
