// Real terminal windows on the shared Xvfb: the text a launch leaves on each
// shell's prompt line, and command lines that run at once.
#include "platform/Paths.h"
#include "platform/TerminalLauncher.h"
#include "platform/linux/SystemTerminalLauncher.h"
#include "support/FileText.h"
#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

bool launchFolderEmpty()
{
    const QDir dir(Paths::runtimeFolder()->filePath(s("quillory-launch")));
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

QString withoutTrailingSpace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// A home folder whose shell start-up files mark that they ran and bind
// Control-T to writing the prompt line to line.txt, and the environment a
// terminal window started from the program would get.
class TerminalSession {
public:
    TerminalSession()
    {
        home_ = dir_.path() + s("/home");
        writeFile(home_ + s("/.zshrc"),
                  s("QY_USER_RC=zsh\n"
                    "qy_test_line() { print -rn -- \"$BUFFER\" > \"$HOME/line.txt\" }\n"
                    "zle -N qy_test_line\nbindkey '^T' qy_test_line\n"));
        writeFile(home_ + s("/.bashrc"),
                  s("QY_USER_RC=bash\n"
                    "bind -x '\"\\C-t\": printf %s \"$READLINE_LINE\" > \"$HOME/line.txt\"'\n"));
        writeFile(home_ + s("/.config/fish/config.fish"),
                  s("set -g QY_USER_RC fish\n"
                    "function qy_test_line; commandline > $HOME/line.txt; end\n"
                    "bind \\ct qy_test_line\nbind -M insert \\ct qy_test_line\n"));
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(s("HOME"), home_);
        environment_.insert(s("TERMINAL"), s("xterm"));
        environment_.insert(s("XDG_CONFIG_HOME"), home_ + s("/.config"));
        environment_.remove(s("ZDOTDIR"));
        environment_.remove(s("ENV"));
    }
    const QString& home() const { return home_; }
    const QProcessEnvironment& environment() const { return environment_; }

    // On screen: a window that is not yet mapped can't take the keyboard.
    QStringList xtermWindows() const
    {
        return QString::fromUtf8(
                   xdotool({s("search"), s("--onlyvisible"), s("--class"), s("XTerm")}))
            .split(s("\n"), Qt::SkipEmptyParts);
    }
    QByteArray xdotool(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(s("xdotool"), arguments);
        testenv::waitForExit(process);
        return process.readAllStandardOutput();
    }

    // Whether the window's prompt line comes to hold `expected`, read through
    // the Control-T binding: asked again while the shell shows another line
    // (an empty one until it has placed a launch's text).
    void promptLineBecomes(const QString& window, const QString& expected) const
    {
        const QString line = home_ + s("/line.txt");
        for (;;) {
            QFile::remove(line);
            xdotool({s("windowfocus"), s("--sync"), window});
            xdotool({s("key"), s("ctrl+t")});
            testenv::waitFor([&] { return QFile::exists(line); });
            if (withoutTrailingSpace(fileText(line)) == expected)
                return;
        }
    }

private:
    QTemporaryDir dir_;
    QString home_;
    QProcessEnvironment environment_;
};
} // namespace

// Each shell shows the two-line text on its prompt line without running it;
// Return then runs exactly that text, after the user's own start-up file.
TEST(TerminalWindows, PromptTextStandsUnrunInEachShell)
{
    for (const char* shellName : {"zsh", "bash", "fish"}) {
        SCOPED_TRACE(shellName);
        XWindowEvents events;
        TerminalSession session;
        const QString shell = QStandardPaths::findExecutable(s(shellName));
        ASSERT_FALSE(shell.isEmpty());
        const QString out = session.home() + s("/out.txt");
        const QString text =
            s("printf '%s\\n' \"say \\\"hi\\\"\" 'back\\slash' \"$QY_USER_RC\" > ") + out +
            s("\necho two >> ") + out + s("  \n");
        SystemTerminalLauncher launcher(shell, session.environment());
        ASSERT_TRUE(launcher.openWithPromptText(text).has_value());

        QStringList windows;
        ASSERT_TRUE(
            events.waitUntil([&] { return !(windows = session.xtermWindows()).isEmpty(); }));
        testenv::waitFor(launchFolderEmpty);
        session.promptLineBecomes(windows.first(), withoutTrailingSpace(text));
        EXPECT_FALSE(QFile::exists(out)) << "the text ran without Return";

        session.xdotool({s("key"), s("Return")});
        testenv::waitFor([&] { return fileText(out).endsWith(s("two\n")); });
        EXPECT_EQ(fileText(out), s("say \"hi\"\nback\\slash\n") + s(shellName) + s("\ntwo\n"));
        session.xdotool({s("windowkill"), windows.first()});
        ASSERT_TRUE(events.waitUntil([&] { return session.xtermWindows().isEmpty(); }));
    }
}

// A command line runs at once, as if typed, in each shell family, with the
// values it refers to in its environment.
TEST(TerminalWindows, CommandLineRunsAsTyped)
{
    for (const char* shellName : {"zsh", "bash", "fish", "dash"}) {
        SCOPED_TRACE(shellName);
        XWindowEvents events;
        TerminalSession session;
        const QString out = session.home() + s("/ran.txt");
        SystemTerminalLauncher launcher(QStandardPaths::findExecutable(s(shellName)),
                                        session.environment());
        ASSERT_TRUE(launcher
                        .runCommandLine(s("cd \"$HOME\" && printf '%s|%s' \"it's\" \"$__1\" > "
                                          "ran.txt && exit"),
                                        {{s("__1"), s("a 'b' $(c)")}}, testenv::outlastsTheTestMs)
                        .has_value());
        testenv::waitFor([&] { return fileText(out) == s("it's|a 'b' $(c)"); });
        // "exit" closes the window.
        EXPECT_TRUE(events.waitUntil([&] { return session.xtermWindows().isEmpty(); }));
    }
}
