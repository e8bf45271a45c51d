#include "platform/DesktopApps.h"
#include "platform/InputSynth.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {
QString s(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TEST(DesktopEntries, ExecArguments)
{
    struct Case {
        const char* exec;
        QStringList expected;
    };
    const Case cases[] = {
        {"cursor %F", {s("cursor")}},
        {"/opt/Claude/claude --no-sandbox %U", {s("/opt/Claude/claude"), s("--no-sandbox")}},
        {R"x("/opt/My App/run" --name="a b" 100%%)x",
         {s("/opt/My App/run"), s("--name=a b"), s("100%")}},
        {R"x(sh -c "echo \"\$HOME\"")x", {s("sh"), s("-c"), s("echo \"$HOME\"")}},
        {"app --file=%f", {s("app"), s("--file=")}},
        {R"x("unterminated)x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopExecArguments(s(c.exec)), c.expected) << c.exec;
}

TEST(DesktopEntries, FoundInTheUsersApplicationsFolder)
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + s("/applications");
    QDir().mkpath(folder);
    QFile entry(folder + s("/qy-chat.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Chat\nExec=true\n");
    entry.close();
    SystemDesktopApps apps;
    EXPECT_EQ(apps.findDesktopEntry({s("qy-missing.desktop"), s("qy-chat.desktop")}),
              entry.fileName());
    EXPECT_EQ(apps.findDesktopEntry({s("qy-missing.desktop")}), std::nullopt);
}

// Windows are found by class, brought to the front and reported active, on
// a bare X server without a window manager.
TEST(DesktopWindows, FindActivateAndSynthesizeInput)
{
    XvfbServer x;
    ASSERT_FALSE(x.display().isEmpty());
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", x.display().toLocal8Bit());
    QProcess first, second;
    for (auto [process, name] : {std::pair{&first, "QyFirst"}, std::pair{&second, "QySecond"}}) {
        process->start(s("xterm"), {s("-class"), s(name), s("-e"), s("sleep"), s("30")});
        ASSERT_TRUE(process->waitForStarted());
    }
    SystemDesktopApps apps;
    const auto find = [&](const char* name) -> std::optional<AppWindow> {
        for (const AppWindow& w : apps.windows()) {
            if (DesktopApps::hasClass(w, {s(name)}) && !w.hidden)
                return w;
        }
        return std::nullopt;
    };
    QElapsedTimer timer;
    timer.start();
    while ((!find("QyFirst") || !find("QySecond")) && timer.elapsed() < 10000)
        QThread::msleep(50);
    const auto a = find("qyfirst");
    const auto b = find("QySecond");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pid, first.processId());
    EXPECT_GT(a->bounds.width(), 0);
    for (const AppWindow& target : {*a, *b, *a}) {
        ASSERT_TRUE(apps.activate(target.id));
        const auto active = apps.activeWindow();
        ASSERT_TRUE(active.has_value());
        EXPECT_EQ(active->id, target.id);
    }
    X11InputSynth input;
    EXPECT_TRUE(input.isAvailable());
    EXPECT_TRUE(input.sendShortcut(InputSynth::Shortcut::ControlShiftV));
    EXPECT_TRUE(input.click(a->bounds.center()));
    first.kill();
    second.kill();
    first.waitForFinished();
    second.waitForFinished();
    if (saved.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", saved);
}
