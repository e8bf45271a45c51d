// A private X server for tests that open real windows: Xvfb on the first
// free display number, stopped (with every client on it) when destroyed.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

class XvfbServer {
public:
    XvfbServer()
    {
        for (int number = 90; number < 140 && display_.isEmpty(); ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                continue;
            process_.setStandardOutputFile(QProcess::nullDevice());
            process_.setStandardErrorFile(QProcess::nullDevice());
            process_.start(QStringLiteral("Xvfb"),
                           {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x800x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!process_.waitForStarted())
                return;
            QElapsedTimer timer;
            timer.start();
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            while (timer.elapsed() < 5000 && process_.state() == QProcess::Running &&
                   !QFile::exists(socket))
                QThread::msleep(20);
            // The socket appears before the server answers: wait for a real connection.
            while (timer.elapsed() < 5000 && process_.state() == QProcess::Running) {
                // Another test may have started a server on this number at the
                // same moment: the lock file names the one that won.
                if (ownsLock(number) && answers(QStringLiteral(":%1").arg(number))) {
                    display_ = QStringLiteral(":%1").arg(number);
                    break;
                }
                QThread::msleep(20);
            }
            if (display_.isEmpty()) {
                process_.kill();
                process_.waitForFinished(1000);
            }
        }
    }
    ~XvfbServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when no server could be started.
    const QString& display() const { return display_; }

private:
    bool ownsLock(int number) const
    {
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
        return lock.open(QIODevice::ReadOnly) &&
               lock.readAll().trimmed().toLongLong() == process_.processId();
    }

    static bool answers(const QString& display)
    {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
        return probe.waitForFinished(3000) && probe.exitStatus() == QProcess::NormalExit &&
               probe.exitCode() == 0;
    }

    QProcess process_;
    QString display_;
};
