// Real processes for the delivery tests: shell runs with captured output and
// loopback HTTP listeners working in a chosen folder.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <source_location>

struct ShellRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `program arguments` in `directory` and waits until it has exited.
ShellRun
runProgram(const QString& program, const QStringList& arguments, const QString& directory = {},
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// A port that nothing listened on a moment ago; another process may take it
// since. Where a test needs it to stay free, ReservedPort holds one.
int unusedPort();

// A loopback port bound, not listening, for as long as this lives: nothing
// listens on it, and no other process can start listening on it.
class ReservedPort {
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

// Waits until `port` accepts loopback connections (true), or until `server`,
// which is to listen on it, has exited without (false).
bool waitForListening(int port, const QProcess& server,
                      std::source_location where = std::source_location::current());
// Waits until nothing listens on `port`, over IPv4 or IPv6.
void waitForSilence(int port, std::source_location where = std::source_location::current());

// "python3 -m http.server" on 127.0.0.1, run from `directory` by `program` (a
// link named like another program changes its process name), on a port it
// picks: one that another process takes first is given up for the next.
// With `ownGroupLeader`, the server runs in a new session under a /bin/sh
// leader that works in `leaderDirectory` and sleeps, so tests can see whether
// the leader's group was signalled.
class Listener {
public:
    explicit Listener(const QString& directory, const QString& program = {});
    Listener(const QString& directory, const QString& leaderDirectory, bool);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }
    qint64 pid() const;
    bool started() const { return started_; }

private:
    void start(const std::function<void(int port)>& run);
    bool serving();
    void stop();

    QProcess process_;
    int port_ = 0;
    bool started_ = false;
};

// True while a process with this pid exists (zombies excluded).
bool processAlive(qint64 pid);

// True while that process runs with no signal on its way to it. A signal is
// pending from the moment kill() returns until the process acts on it, so
// once whoever might have signalled it has ended, this decides whether it did.
bool runsUnsignalled(qint64 pid);

QString python3Path();
