#include "ProcessFixtures.h"

#include "delivery/AppPortMonitor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <csignal>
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
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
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

bool waitForListening(int port, int msecs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < msecs) {
        if (AppPortMonitor::probe(false, port))
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool waitForSilence(int port, int msecs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < msecs) {
        if (!AppPortMonitor::probe(false, port) && !AppPortMonitor::probe(true, port))
            return true;
        QThread::msleep(50);
    }
    return false;
}

QString python3Path()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable()
               ? system
               : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

Listener::Listener(const QString& directory, int port, const QString& program)
{
    process_.setWorkingDirectory(directory);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(program.isEmpty() ? python3Path() : program,
                   {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                    QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    started_ = process_.waitForStarted() && waitForListening(port);
}

Listener::Listener(const QString& directory, int port, const QString& leaderDirectory, bool)
{
    process_.setWorkingDirectory(leaderDirectory);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.setChildProcessModifier([] { setsid(); });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QY_DIR"), directory);
    environment.insert(QStringLiteral("QY_PY"), python3Path());
    environment.insert(QStringLiteral("QY_PORT"), QString::number(port));
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("(cd \"$QY_DIR\" && exec \"$QY_PY\" -m http.server \"$QY_PORT\" "
                                   "--bind 127.0.0.1) & sleep 30")});
    started_ = process_.waitForStarted() && waitForListening(port);
}

Listener::~Listener()
{
    if (process_.state() != QProcess::NotRunning) {
        ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.kill();
        process_.waitForFinished(3000);
    }
}

qint64 Listener::pid() const
{
    return process_.processId();
}

bool Listener::running() const
{
    return process_.state() != QProcess::NotRunning;
}

bool processAlive(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z';
}
