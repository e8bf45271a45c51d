// An app card's Start and Stop lines run in a real xterm on the shared Xvfb
// for every kind of login shell: those with a line editor of their own, POSIX
// shells whatever start-up file they read (or none), the csh family and an
// account with no record. The launcher says the command went out only once
// the window's shell has taken it; the launch folder is gone afterwards, and
// the window is left at the user's own login shell. Every wait ends on the
// launcher's outcome, a file or an X event.
#include "delivery/AppRunCommands.h"
#include "delivery/CardLauncher.h"
#include "delivery/SnippetLauncher.h"

#include "RecordingAlerts.h"

#include "platform/Paths.h"
#include "platform/linux/SystemTerminalLauncher.h"
#include "support/FakePlatform.h"
#include "support/FileText.h"
#include "support/MemoryClipboard.h"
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

#include <optional>

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

bool launchFolderEmpty()
{
    const QDir dir(Paths::runtimeFolder()->filePath(s("quillory-launch")));
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
}

QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(s("xdotool"), arguments);
    testenv::waitForExit(tool);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QStringList xtermWindows()
{
    return xdotool({s("search"), s("--class"), s("XTerm")}).split(u'\n', Qt::SkipEmptyParts);
}

// The program that the child process of `parent` runs now.
QString childProgram(const QString& parent)
{
    const QStringList pids =
        QDir(s("/proc")).entryList({s("[0-9]*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        const QString stat = fileText(s("/proc/") + pid + s("/stat"));
        // pid (comm) state ppid ...: comm may hold spaces and parentheses.
        const QStringList after =
            stat.mid(stat.lastIndexOf(u')') + 2).split(u' ', Qt::SkipEmptyParts);
        if (after.size() > 1 && after[1] == parent)
            return QFileInfo(s("/proc/") + pid + s("/exe")).canonicalFilePath();
    }
    return {};
}

} // namespace

TEST(AppStartShells, StartAndStopRunForEveryLoginShell)
{
    // nullptr: the account has no record, so the program takes /bin/sh.
    for (const char* shellName : {"dash", "sh", "ksh", "mksh", "tcsh", "csh", "posh", "yash",
                                  static_cast<const char*>(nullptr), "zsh", "bash", "fish"}) {
        SCOPED_TRACE(shellName ? shellName : "no account record");
        std::optional<QString> loginShell;
        if (shellName) {
            loginShell = QStandardPaths::findExecutable(s(shellName));
            ASSERT_FALSE(loginShell->isEmpty()) << "scripts/install-deps.sh installs " << shellName;
        }
        QTemporaryDir home;
        const QString app = home.filePath(s("app"));
        ASSERT_TRUE(QDir().mkpath(app));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(s("HOME"), home.path());
        environment.insert(s("XDG_CONFIG_HOME"), home.filePath(s(".config")));
        environment.insert(s("TERMINAL"), s("xterm"));
        environment.remove(s("ENV"));
        environment.remove(s("ZDOTDIR"));
        SystemTerminalLauncher terminal(loginShell, environment);
        FakeDesktopApps desktop;
        FakeInputSynth input;
        MemoryClipboard clipboard;
        RecordingAlerts alerts;
        SnippetLauncher::Timing timing;
        timing.terminalCommandWait = testenv::outlastsTheTestMs;
        SnippetLauncher launcher({terminal, desktop, input, clipboard, alerts}, timing);
        SnippetCardLauncher card(launcher);

        Snippet snippet;
        snippet.content = s("pwd > started.txt");
        snippet.launchTarget = LaunchTarget::terminal;
        snippet.appRun = AppRun{s("~/app"), std::nullopt, s("pwd > stopped.txt")};
        const AppRunCommands::Shell kind = AppRunCommands::shellKind(loginShell);
        const auto start =
            AppRunCommands::startCommand(snippet, snippet.content.toString(), std::nullopt, kind);
        const auto stop = AppRunCommands::stopCommand(snippet, std::nullopt, kind);
        ASSERT_TRUE(start && stop);

        const QString expectedShell =
            QFileInfo(loginShell.value_or(s("/bin/sh"))).canonicalFilePath();
        for (const auto& [line, file] :
             {std::pair{*start, s("started.txt")}, std::pair{*stop, s("stopped.txt")}}) {
            SCOPED_TRACE(file.toStdString());
            const QStringList before = xtermWindows();
            std::optional<SnippetLauncher::Launched> outcome;
            card.runInTerminal(line, {},
                               [&](const SnippetLauncher::Launched& ran) { outcome = ran; });
            testenv::waitFor([&] { return outcome.has_value(); });
            ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();
            EXPECT_TRUE(alerts.shown.empty());
            testenv::waitFor([&] { return fileText(app + u'/' + file) == app + u'\n'; });
            testenv::waitFor(launchFolderEmpty);

            // The window stays, at the user's login shell.
            QStringList windows = xtermWindows();
            for (const QString& window : before)
                windows.removeOne(window);
            ASSERT_EQ(windows.size(), 1);
            const QString xterm = xdotool({s("getwindowpid"), windows.first()});
            testenv::waitFor([&] { return childProgram(xterm) == expectedShell; });
            XWindowEvents events;
            xdotool({s("windowkill"), windows.first()});
            ASSERT_TRUE(
                events.waitUntil([&] { return !xtermWindows().contains(windows.first()); }));
        }
    }
}
