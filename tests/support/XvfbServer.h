// A private X server for tests that open real windows: Xvfb picks a free
// display number itself and reports it once it accepts connections, so
// test processes running side by side never race for one number. Stopped
// (with every client on it) when destroyed.
#pragma once

#include <QElapsedTimer>
#include <QProcess>

class XvfbServer {
public:
    XvfbServer()
    {
        process_.setStandardErrorFile(QProcess::nullDevice());
        // -displayfd writes the chosen number to our end of stdout when the
        // server is ready.
        process_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (!process_.waitForStarted())
            return;
        QElapsedTimer timer;
        timer.start();
        QByteArray number;
        while (timer.elapsed() < 15000 && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(100);
            number += process_.readAllStandardOutput();
            if (number.endsWith('\n'))
                break;
        }
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        if (ok)
            display_ = QStringLiteral(":%1").arg(display);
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
    QProcess process_;
    QString display_;
};
