// Real processes for the delivery tests: shell runs with captured output and
// loopback HTTP listeners working in a chosen folder.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

struct ShellRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `program arguments` in `directory` and waits at most 20 s.
ShellRun
runProgram(const QString& program, const QStringList& arguments, const QString& directory = {},
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// A port that nothing listens on right now.
int unusedPort();

// Waits until `port` accepts loopback connections (true) or `msecs` pass.
bool waitForListening(int port, int msecs = 8000);
bool waitForSilence(int port, int msecs = 8000);

// "python3 -m http.server <port>" on 127.0.0.1, run from `directory` by
// `program` (a link named like another program changes its process name).
// With `ownGroupLeader`, the server runs in a new session under a /bin/sh
// leader that works in `leaderDirectory` and sleeps, so tests can see whether
// the leader's group was signalled.
class Listener {
public:
    Listener(const QString& directory, int port, const QString& program = {});
    Listener(const QString& directory, int port, const QString& leaderDirectory, bool);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    qint64 pid() const;
    bool started() const { return started_; }
    bool running() const;

private:
    QProcess process_;
    bool started_ = false;
};

// True while a process with this pid exists (zombies excluded).
bool processAlive(qint64 pid);

QString python3Path();
