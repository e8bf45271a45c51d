#include "platform/TerminalLauncher.h"
#include "platform/Paths.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

bool waitFor(const std::function<bool()>& condition, int msecs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > msecs)
            return false;
        QThread::msleep(25);
    }
    return true;
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
}

// A home folder whose shell start-up files mark that they ran, and the
// environment a terminal window started from the program would get.
class TerminalSession {
public:
    explicit TerminalSession(const QString& display)
    {
        home_ = dir_.path() + s("/home");
        writeFile(home_ + s("/.zshrc"), s("QY_USER_RC=zsh\n"));
        writeFile(home_ + s("/.bashrc"), s("QY_USER_RC=bash\n"));
        writeFile(home_ + s("/.config/fish/config.fish"), s("set -g QY_USER_RC fish\n"));
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(s("HOME"), home_);
        environment_.insert(s("DISPLAY"), display);
        environment_.insert(s("TERMINAL"), s("xterm"));
        environment_.insert(s("XDG_CONFIG_HOME"), home_ + s("/.config"));
        environment_.remove(s("ZDOTDIR"));
        environment_.remove(s("ENV"));
    }
    const QString& home() const { return home_; }
    const QProcessEnvironment& environment() const { return environment_; }

    QStringList xtermWindows() const
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment_);
        xdotool.start(s("xdotool"), {s("search"), s("--class"), s("XTerm")});
        xdotool.waitForFinished(5000);
        return QString::fromUtf8(xdotool.readAllStandardOutput())
            .split(s("\n"), Qt::SkipEmptyParts);
    }
    void xdotool(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(s("xdotool"), arguments);
        process.waitForFinished(5000);
    }

private:
    QTemporaryDir dir_;
    QString home_;
    QProcessEnvironment environment_;
};

bool launchFolderEmpty()
{
    const QDir dir(Paths::runtimeDirectory() + s("/quillory-launch"));
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}
} // namespace

TEST(TerminalEmulators, ArgumentsAndClassesOfKnownEmulators)
{
    using S = InputSynth::Shortcut;
    struct Case {
        const char* resolved;
        QStringList lead;
        const char* windowClass;
        S paste;
    };
    const Case cases[] = {
        {"/usr/bin/xterm",
         {s("-xrm"), s("*selectToClipboard: true"), s("-e")},
         "XTerm",
         S::ShiftInsert},
        {"/usr/bin/gnome-terminal.wrapper", {s("--")}, "Gnome-terminal", S::ControlShiftV},
        {"/usr/bin/xfce4-terminal", {s("-x")}, "Xfce4-terminal", S::ControlShiftV},
        {"/usr/bin/kitty", {}, "kitty", S::ControlShiftV},
        {"/usr/local/bin/myterm", {s("-e")}, "myterm", S::ControlShiftV},
    };
    for (const Case& c : cases) {
        const auto emulator = SystemTerminalLauncher::describeEmulator(s("x"), s(c.resolved));
        EXPECT_EQ(emulator.leadArguments, c.lead) << c.resolved;
        EXPECT_EQ(emulator.windowClasses.first(), s(c.windowClass)) << c.resolved;
        EXPECT_EQ(emulator.pasteShortcut, c.paste) << c.resolved;
    }
}

TEST(TerminalEmulators, TerminalVariableThenKnownNames)
{
    QTemporaryDir bin;
    const auto tool = [&](const char* name) {
        const QString path = bin.path() + s("/") + s(name);
        writeFile(path, s("#!/bin/sh\n"));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return path;
    };
    QProcessEnvironment environment;
    environment.insert(s("PATH"), bin.path());
    EXPECT_EQ(SystemTerminalLauncher(s("/bin/bash"), environment).findEmulator(), std::nullopt);
    const QString konsole = tool("konsole");
    EXPECT_EQ(SystemTerminalLauncher(s("/bin/bash"), environment).findEmulator()->program, konsole);
    const QString kitty = tool("kitty");
    environment.insert(s("TERMINAL"), s("kitty --single-instance"));
    const auto chosen = SystemTerminalLauncher(s("/bin/bash"), environment).findEmulator();
    EXPECT_EQ(chosen->program, kitty);
    EXPECT_EQ(chosen->leadArguments, QStringList{s("--single-instance")});
    environment.insert(s("TERMINAL"), s("missing-terminal"));
    EXPECT_EQ(SystemTerminalLauncher(s("/bin/bash"), environment).findEmulator()->program, konsole);
}

TEST(TerminalEmulators, NoEmulatorIsAClearFailureAndLeavesNoFiles)
{
    QProcessEnvironment environment;
    environment.insert(s("PATH"), s("/nonexistent"));
    SystemTerminalLauncher launcher(s("/bin/zsh"), environment);
    const auto opened = launcher.openWithPromptText(s("secret text"));
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), s("No terminal emulator was found. Set $TERMINAL to one, or install "
                                "one such as xterm."));
    EXPECT_FALSE(launcher.runCommandLine(s("ls"), {}).has_value());
    EXPECT_TRUE(launchFolderEmpty());
    EXPECT_EQ(QFileInfo(Paths::runtimeDirectory() + s("/quillory-launch")).permissions() & 0x0FF,
              0);
}

// Shells without a line editor that can take a text (POSIX shells, and any
// other family) refuse a prompt text before a window opens, and leave no
// launch files behind; command lines still go through /bin/sh for them.
TEST(TerminalEmulators, PromptTextIsRefusedWhereNoLineEditorTakesIt)
{
    QProcessEnvironment environment;
    environment.insert(s("PATH"), s("/nonexistent"));
    for (const char* shell : {"/bin/dash", "/usr/bin/tcsh"}) {
        SCOPED_TRACE(shell);
        SystemTerminalLauncher launcher(s(shell), environment);
        EXPECT_EQ(launcher.openWithPromptText(s("secret text")).error(),
                  s("This login shell has no way to take a prompt text."));
        EXPECT_TRUE(launchFolderEmpty());
        EXPECT_EQ(launcher.runCommandLine(s("ls"), {}).error(),
                  s("No terminal emulator was found. Set $TERMINAL to one, or install one "
                    "such as xterm."));
        EXPECT_TRUE(launchFolderEmpty());
    }
}

// In a real terminal window under Xvfb, each shell shows the two-line text
// on its prompt line without running it; Return then runs exactly that text,
// after the user's own start-up file.
TEST(TerminalWindows, PromptTextStandsUnrunInEachShell)
{
    XvfbServer x;
    ASSERT_FALSE(x.display().isEmpty());
    for (const char* shellName : {"zsh", "bash", "fish"}) {
        SCOPED_TRACE(shellName);
        TerminalSession session(x.display());
        const QString shell = QStandardPaths::findExecutable(s(shellName));
        ASSERT_FALSE(shell.isEmpty());
        const QString out = session.home() + s("/out.txt");
        const QString text =
            s("printf '%s\\n' \"say \\\"hi\\\"\" 'back\\slash' \"$QY_USER_RC\" > ") + out +
            s("\necho two >> ") + out + s("  \n");
        SystemTerminalLauncher launcher(shell, session.environment());
        ASSERT_TRUE(launcher.openWithPromptText(text).has_value());

        QStringList windows;
        ASSERT_TRUE(waitFor([&] { return !(windows = session.xtermWindows()).isEmpty(); }, 10000));
        ASSERT_TRUE(waitFor(launchFolderEmpty, 10000));
        QThread::msleep(700);
        EXPECT_FALSE(QFile::exists(out)) << "the text ran without Return";

        session.xdotool({s("windowfocus"), s("--sync"), windows.first()});
        session.xdotool({s("key"), s("Return")});
        ASSERT_TRUE(waitFor([&] { return readFile(out).endsWith(s("two\n")); }, 10000));
        EXPECT_EQ(readFile(out), s("say \"hi\"\nback\\slash\n") + s(shellName) + s("\ntwo\n"));
        session.xdotool({s("windowkill"), windows.first()});
        ASSERT_TRUE(waitFor([&] { return session.xtermWindows().isEmpty(); }, 5000));
    }
}

// A command line runs at once, as if typed, in each shell family, with the
// values it refers to in its environment.
TEST(TerminalWindows, CommandLineRunsAsTyped)
{
    XvfbServer x;
    ASSERT_FALSE(x.display().isEmpty());
    for (const char* shellName : {"zsh", "bash", "fish", "dash"}) {
        SCOPED_TRACE(shellName);
        TerminalSession session(x.display());
        const QString out = session.home() + s("/ran.txt");
        SystemTerminalLauncher launcher(QStandardPaths::findExecutable(s(shellName)),
                                        session.environment());
        ASSERT_TRUE(launcher
                        .runCommandLine(s("cd \"$HOME\" && printf '%s|%s' \"it's\" \"$__1\" > "
                                          "ran.txt && exit"),
                                        {{s("__1"), s("a 'b' $(c)")}})
                        .has_value());
        ASSERT_TRUE(waitFor([&] { return readFile(out) == s("it's|a 'b' $(c)"); }, 10000));
        // "exit" closes the window.
        EXPECT_TRUE(waitFor([&] { return session.xtermWindows().isEmpty(); }, 10000));
    }
}
