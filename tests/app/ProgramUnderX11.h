// The program itself under the test process's private X server, started with
// private XDG folders and driven the way a user drives it, with xdotool; the base of the
// tests that run it end to end. Subclasses start a window manager and
// whatever else the desktop needs in `windowManager` and `desktop`.
#pragma once

#include "DesktopWatch.h"
#include "library/AppData.h"
#include "library/LibraryJson.h"
#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ProgramUnderX11 : public testing::Test {
protected:
    void SetUp() override
    {
        const QString display = XvfbEnvironment::display();
        ASSERT_FALSE(display.isEmpty());
        ASSERT_TRUE(home.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("XDG_SESSION_TYPE", "x11");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = home.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
            environment.insert(name, dir);
        }
        watch = std::make_unique<DesktopWatch>();
        watch->resetInput();
    }

    void TearDown() override
    {
        for (QProcess* process : {&app, &desktop, &windowManager})
            stop(*process);
        watch.reset();
    }

    // Ends a process the test started, politely: each of them ends when asked.
    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        testenv::waitForExit(process);
    }

    void writeLibrary(const AppData& library)
    {
        const QString folder = environment.value("XDG_DATA_HOME") + "/Quillory";
        QDir().mkpath(folder);
        QFile file(folder + "/data.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LibraryJson::encodeDataFile(library));
    }

    // The program's settings file, in the settings' own INI form.
    void writeSettings(const QByteArray& ini)
    {
        const QString folder = environment.value("XDG_CONFIG_HOME") + "/Quillory";
        QDir().mkpath(folder);
        QFile file(folder + "/Quillory.conf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }

    void start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(-1)) << program.toStdString();
        // Whatever the test waits for from the program can't come once it has ended.
        if (&process == &app)
            watch->endWaitsWith(app.processId());
    }

    // Starts the window manager, and waits until it manages every window
    // mapped from now on.
    [[nodiscard]] bool startWindowManager()
    {
        return watch->startWindowManager(
            [this] { start(windowManager, "openbox", {"--sm-disable"}); });
    }

    void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        ASSERT_TRUE(testenv::waitForExit(tool));
        ASSERT_EQ(tool.exitCode(), 0) << arguments.join(' ').toStdString();
    }

    void clickAt(QPoint point)
    {
        xdotool(
            {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
    }

    QTemporaryDir home;
    QProcessEnvironment environment;
    std::unique_ptr<DesktopWatch> watch;
    QProcess windowManager, app, desktop;
};
