/*
 * Starts real programs and sockets on the loopback interface, so that delivery tests meet ports
 * and processes as the system reports them. Listener picks a port with unusedPort, starts Python's
 * HTTP server on it and reads the output until the server is known to serve; a port lost in
 * between costs one of ten attempts. The waiting functions go through testenv, and processAlive
 * and runsUnsignalled read /proc, which ties them to Linux.
 */
#include "ProcessFixtures.h"

#include "platform/linux/LoopbackPortProbe.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ShellRun runProgram(const QString& program, const QStringList& arguments, const QString& directory,
                    const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!directory.isEmpty())
        process.setWorkingDirectory(directory);
    process.start(program, arguments);
    ShellRun run;
    if (!testenv::waitForExit(process))
        return run;
    // After a crash QProcess's exit code has no meaning, so it becomes -1, the value that a run
    // whose end never came also keeps.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

int unusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

ReservedPort::ReservedPort()
{
    // SOCK_CLOEXEC keeps programs the test starts from inheriting the socket and holding the port
    // after this object is gone. Port 0 lets the kernel choose, so getsockname has to read the
    // number back; on a failure port_ stays 0.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort()
{
    if (socket_ >= 0)
        ::close(socket_);
}

bool waitForListening(int port, const QProcess& server, std::source_location where)
{
    return testenv::waitFor([&] { return LoopbackPortProbe::probe(false, port); },
                            [&] { return server.state() == QProcess::NotRunning; }, where);
}

void waitForSilence(int port, std::source_location where)
{
    testenv::waitFor(
        [&] {
            return !LoopbackPortProbe::probe(false, port) && !LoopbackPortProbe::probe(true, port);
        },
        where);
}

QString python3Path()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable()
               ? system
               : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

Listener::Listener(const QString& directory, const QString& program)
{
    process_.setWorkingDirectory(directory);
    // -u turns off Python's output buffering: without it "Serving HTTP" could stay in the server's
    // buffer while serving() waits for it.
    start([&](int port) {
        process_.start(program.isEmpty() ? python3Path() : program,
                       {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                        QString::number(port), QStringLiteral("--bind"),
                        QStringLiteral("127.0.0.1")});
    });
}

Listener::Listener(const QString& directory, const QString& leaderDirectory, bool)
{
    process_.setWorkingDirectory(leaderDirectory);
    // setsid makes the shell the leader of a new group whose id is its pid, and the server it
    // starts in the background belongs to that group. stop() relies on this to end both.
    process_.setChildProcessModifier([] { setsid(); });
    start([&](int port) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QY_DIR"), directory);
        environment.insert(QStringLiteral("QY_PY"), python3Path());
        environment.insert(QStringLiteral("QY_PORT"), QString::number(port));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"),
                        QStringLiteral("(cd \"$QY_DIR\" && exec \"$QY_PY\" -u -m http.server "
                                       "\"$QY_PORT\" --bind 127.0.0.1) & sleep 600")});
    });
}

void Listener::start(const std::function<void(int port)>& run)
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    for (int attempt = 0; attempt < 10 && !started_; ++attempt) {
        port_ = unusedPort();
        run(port_);
        started_ = process_.waitForStarted(-1) && serving();
        if (!started_)
            stop();
    }
}

// The server's own word: it prints "Serving HTTP" once it listens, and a
// traceback when the port was taken in the meantime.
bool Listener::serving()
{
    QByteArray said;
    while (!said.contains("Serving HTTP")) {
        if (said.contains("Error") || !testenv::waitForReadyRead(process_))
            return false;
        said += process_.readAll();
    }
    return true;
}

void Listener::stop()
{
    // Once the process has ended, processId() is 0, and kill with 0 would signal the test's own
    // group. Without setsid no group has this pid, so the first kill finds nothing and
    // process_.kill() ends the server.
    if (process_.state() != QProcess::NotRunning) {
        ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.kill();
        testenv::waitForExit(process_);
    }
}

Listener::~Listener()
{
    stop();
}

qint64 Listener::pid() const
{
    return process_.processId();
}

bool processAlive(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    // The name in parentheses may itself hold spaces and parentheses, so the last ')' is the one
    // to count from: in "12 (a) b) S 1" the state S is two characters after it.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool runsUnsignalled(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!processAlive(pid) || !status.open(QIODevice::ReadOnly))
        return false;
    // The signals pending for the thread and for the whole process, in hex.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) &&
            line.mid(7).trimmed().toULongLong(nullptr, 16) != 0)
            return false;
    }
    // Asked again because the process may have acted on a signal and died while its status was
    // being read.
    return processAlive(pid);
}
