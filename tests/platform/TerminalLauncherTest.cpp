#include "platform/TerminalLauncher.h"
#include "platform/Paths.h"
#include "platform/linux/SystemTerminalLauncher.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

void writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
}

// The environment of a user whose home is `home` and whose $TERMINAL is the
// shell script `script` there, "fake-terminal".
QProcessEnvironment withFakeTerminal(const QTemporaryDir& home, const char* script)
{
    const QString emulator = home.filePath(s("fake-terminal"));
    writeFile(emulator, s(script));
    QFile::setPermissions(emulator, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("HOME"), home.path());
    environment.insert(s("TERMINAL"), emulator);
    return environment;
}

bool launchFolderEmpty()
{
    const QDir dir(Paths::runtimeFolder()->filePath(s("quillory-launch")));
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}
} // namespace

// How each known emulator is asked to run a program: xterm's "-e" unless it
// takes another way.
TEST(TerminalEmulators, ArgumentsOfKnownEmulators)
{
    struct Case {
        const char* resolved;
        QStringList lead;
    };
    const Case cases[] = {
        {"/usr/bin/xterm", {s("-e")}},
        {"/usr/bin/lxterm", {s("-e")}},
        {"/usr/bin/gnome-terminal.wrapper", {s("--")}},
        {"/usr/bin/xfce4-terminal", {s("-x")}},
        {"/usr/bin/kitty", {}},
        {"/usr/bin/wezterm", {s("start"), s("--")}},
        {"/usr/bin/urxvt", {s("-e")}},
        {"/usr/local/bin/myterm", {s("-e")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemTerminalLauncher::describeEmulator(s("x"), s(c.resolved)).leadArguments,
                  c.lead)
            << c.resolved;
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
    EXPECT_FALSE(launcher.runCommandLine(s("ls"), {}, 0).has_value());
    EXPECT_TRUE(launchFolderEmpty());
    EXPECT_EQ(
        QFileInfo(Paths::runtimeFolder()->filePath(s("quillory-launch"))).permissions() & 0x0FF, 0);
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
        EXPECT_EQ(launcher.runCommandLine(s("ls"), {}, 0).error(),
                  s("No terminal emulator was found. Set $TERMINAL to one, or install one "
                    "such as xterm."));
        EXPECT_TRUE(launchFolderEmpty());
    }
}

// A command line that no window's shell takes in time is withdrawn: the
// launch fails and says why, the launch folder goes, and a shell that starts
// after all runs nothing, in every shell family.
TEST(TerminalEmulators, ACommandNoShellTookInTimeIsWithdrawnAndNeverRuns)
{
    struct Terminal {
        const char* name;
        const char* script; // the emulator: "-e" and then the program to run
        bool startsShell;
    };
    const Terminal terminals[] = {
        {"starts no shell", "#!/bin/sh\nexit 0\n", false},
        {"starts the shell only after the wait",
         "#!/bin/sh\nshift\n"
         "while [ -e \"$QY_LAUNCH_DIR/command\" ]; do sleep 0.05; done\n"
         "\"$@\" </dev/null >/dev/null 2>&1\ntouch \"$HOME/ended\"\n",
         true},
    };
    for (const char* shellName : {"dash", "posh", "tcsh", "zsh", "bash", "fish"}) {
        for (const Terminal& t : terminals) {
            SCOPED_TRACE(std::string(shellName) + ", a terminal that " + t.name);
            QTemporaryDir home;
            QProcessEnvironment environment = withFakeTerminal(home, t.script);
            environment.insert(s("XDG_CONFIG_HOME"), home.filePath(s(".config")));
            environment.remove(s("ZDOTDIR"));
            const QString shell = QStandardPaths::findExecutable(s(shellName));
            ASSERT_FALSE(shell.isEmpty()) << "scripts/install-deps.sh installs " << shellName;
            SystemTerminalLauncher launcher(shell, environment);

            const auto ran = launcher.runCommandLine(s("touch \"$HOME/ran\""), {}, 200);
            ASSERT_FALSE(ran.has_value());
            EXPECT_EQ(ran.error(),
                      s("Nothing was run: no window of fake-terminal started the command within "
                        "1 second, so it was withdrawn. Check that fake-terminal opens windows "
                        "and that the login shell (") +
                          s(shellName) + s(") starts in them."));
            EXPECT_TRUE(launchFolderEmpty());
            if (t.startsShell) {
                testenv::waitFor([&] { return QFile::exists(home.filePath(s("ended"))); });
            }
            EXPECT_FALSE(QFile::exists(home.filePath(s("ran"))));
        }
    }
}

// A line for a shell without a line editor goes through the terminal relay:
// one that no window's relay asked for in time is withdrawn, the launch
// fails and says why, the launch folder goes, and a relay that starts after
// all types nothing and leaves the window to the shell.
TEST(TerminalEmulators, ALineNoWindowAskedForInTimeIsWithdrawnAndNeverTyped)
{
    struct Terminal {
        const char* name;
        const char* script; // the emulator: "-e", the relay, the folder, the shell
        bool startsRelay;
    };
    const Terminal terminals[] = {
        {"starts no window", "#!/bin/sh\nexit 0\n", false},
        {"starts the relay only after the wait",
         "#!/bin/sh\nshift\nwhile [ -e \"$2\" ]; do sleep 0.05; done\n"
         "\"$@\" </dev/null >\"$HOME/relay.out\" 2>&1\ntouch \"$HOME/ended\"\n",
         true},
    };
    for (const char* shellName : {"dash", "tcsh"}) {
        for (const Terminal& t : terminals) {
            SCOPED_TRACE(std::string(shellName) + ", a terminal that " + t.name);
            QTemporaryDir home;
            const QProcessEnvironment environment = withFakeTerminal(home, t.script);
            SystemTerminalLauncher launcher(QStandardPaths::findExecutable(s(shellName)),
                                            environment, s(QUILLORY_RELAY));

            const auto typed = launcher.openWithTypedLine(s("touch \"$HOME/ran\""), 200);
            ASSERT_FALSE(typed.has_value());
            EXPECT_EQ(typed.error(),
                      s("Nothing was placed on a prompt line: no window of fake-terminal asked "
                        "for the text within 1 second, so it was withdrawn. Check that "
                        "fake-terminal opens windows and that the login shell (") +
                          s(shellName) + s(") starts in them."));
            EXPECT_TRUE(launchFolderEmpty());
            if (t.startsRelay) {
                testenv::waitFor([&] { return QFile::exists(home.filePath(s("ended"))); });
                QFile said(home.filePath(s("relay.out")));
                ASSERT_TRUE(said.open(QIODevice::ReadOnly));
                EXPECT_TRUE(said.readAll().startsWith(
                    "Quillory: nothing was placed on the prompt line: the launch was withdrawn"));
            }
            EXPECT_FALSE(QFile::exists(home.filePath(s("ran"))));
        }
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("TERMINAL"), s("xterm"));
    SystemTerminalLauncher withoutRelay(s("/bin/dash"), environment, s("/nowhere/quillory-relay"));
    EXPECT_EQ(withoutRelay.openWithTypedLine(s("ls"), 200).error(),
              s("The program that types the text into the terminal, /nowhere/quillory-relay, is "
                "missing. Install Quillory again."));
    EXPECT_TRUE(launchFolderEmpty());
}
