// The launcher and the app runner against the real desktop tools on the
// shared Xvfb: terminal windows, xdg-open and .desktop lookups.
#include "delivery/AppPortMonitor.h"
#include "delivery/AppRunCommands.h"
#include "delivery/CardLauncher.h"
#include "delivery/SnippetLauncher.h"

#include "ProcessFixtures.h"
#include "RecordingAlerts.h"
#include "platform/linux/LoopbackPortProbe.h"
#include "platform/linux/SystemDesktopApps.h"
#include "platform/linux/SystemTerminalLauncher.h"
#include "platform/linux/SystemTimers.h"
#include "platform/x11/X11Connection.h"
#include "support/FakePlatform.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using LaunchError = SnippetLauncher::LaunchError;

namespace {

// The launcher's failure, none when it launched.
std::optional<LaunchError> errorOf(const SnippetLauncher::Launched& launched)
{
    // Wrapping the error in std::optional gives both branches a common type, since std::nullopt
    // and a bare error have none.
    return launched ? std::nullopt : std::optional(launched.error());
}
// Decodes as UTF-8, which the curly apostrophe in an expected alert message needs.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Creates missing parent folders and replaces an existing file. The file is closed before it is
// made executable, so a script can be run as soon as this returns.
void writeFile(const QString& path, const QString& text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
    file.close();
    if (executable)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
}

class DesktopLaunchTest : public ::testing::Test {
protected:
    // A known text lets a test tell whether a launch touched the clipboard.
    void SetUp() override { clipboard.setText(s("old clipboard")); }

    // A launcher over the given terminal and desktop; the other seams are fakes.
    SnippetLauncher& useServices(TerminalLauncher& terminal, DesktopApps& desktop)
    {
        // A loaded machine may take long to start a terminal's shell.
        SnippetLauncher::Timing timing;
        timing.terminalCommandWait = testenv::outlastsTheTestMs;
        // The fixture owns the launcher and each call replaces it, so a reference returned by an
        // earlier call is no longer valid.
        launcher = std::make_unique<SnippetLauncher>(
            SnippetLauncher::Services{terminal, desktop, input, clipboard, alerts}, timing);
        return *launcher;
    }

    MemoryClipboard clipboard;
    RecordingAlerts alerts;
    FakeInputSynth input;
    FakeTerminalLauncher unusedTerminal;
    std::unique_ptr<SnippetLauncher> launcher;
};
} // namespace

TEST_F(DesktopLaunchTest, MissingChatAppShowsTheAlertAndKeepsTheClipboard)
{
    // Declared before the desktop that is built on it, so the connection is destroyed after it.
    X11Connection x11;
    SystemDesktopApps desktop(x11);
    // The wrapper lives for this one statement and gets an empty callback. The checks follow
    // without a wait, so the alert has to be shown before send() returns.
    SnippetCardLauncher(useServices(unusedTerminal, desktop))
        .send(s("hello"), LaunchTarget::claude, {});
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0],
              SnippetLauncher::alertFor(LaunchError::makeAppMissing(LaunchTarget::claude)));
    EXPECT_EQ(alerts.shown[0].message, s("Claude isn’t installed"));
    // A launch that fails because the app is missing must not leave the snippet's text on the
    // clipboard.
    EXPECT_EQ(clipboard.text(), s("old clipboard"));
}

// xdg-open hands the document to the default text/plain application, here
// a small editor registered in the test's own XDG folders.
TEST_F(DesktopLaunchTest, TextEditorGetsADocumentWithTheExactText)
{
    QTemporaryDir dir;
    const QString result = dir.path() + s("/result.txt");
    const QString editor = dir.path() + s("/editor.sh");
    // The editor copies the document it is given to result.txt, which lets the test read what
    // reached it.
    writeFile(editor, s("#!/bin/sh\ncat \"$1\" > '") + result + s("'\n"), true);
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The launching tool replaces %f with the path of the document, which the script receives as
    // $1.
    writeFile(dataHome + s("/applications/qy-editor.desktop"),
              s("[Desktop Entry]\nType=Application\nName=Editor\nExec=") + editor +
                  s(" %f\nMimeType=text/plain;\n"));
    // Makes the entry above the default for text/plain. Both files have to be in place before the
    // launch, when xdg-open looks them up.
    writeFile(configHome + s("/mimeapps.list"),
              s("[Default Applications]\ntext/plain=qy-editor.desktop\n"));

    X11Connection x11;
    SystemDesktopApps desktop(x11);
    SnippetLauncher& launcher = useServices(unusedTerminal, desktop);
    // Trailing spaces, quotes, a backslash, a tab and blank last lines are what shell quoting or
    // trimming would damage.
    const QString text = s("first  \n\"quoted\" and \\ back\n\ttabbed\n\n");
    // The outer optional says whether the callback has run, the inner one whether it brought an
    // error. An outcome that holds std::nullopt is therefore a success.
    std::optional<std::optional<LaunchError>> outcome;
    launcher.send(text, LaunchTarget::textEdit,
                  [&](const SnippetLauncher::Launched& l) { outcome = errorOf(l); });
    testenv::waitFor([&] { return outcome.has_value(); });
    EXPECT_EQ(*outcome, std::nullopt);
    // The callback can come before the editor has written its copy, so the result file gets its
    // own wait.
    testenv::waitFor([&] { return QFile(result).size() > 0; });
    QFile file(result);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
}

// Start runs the command in a terminal window; the monitor sees the port,
// the page opens, and Stop ends the server.
TEST_F(DesktopLaunchTest, AppCardStartsShowsRunningOpensAndStops)
{
    QTemporaryDir dir;
    // An empty home keeps a user's own shell startup files out of the terminal session.
    const QString home = dir.path() + s("/home");
    // The space in the folder name makes the start command prove that it quotes the path.
    const QString folder = dir.path() + s("/my app");
    QDir().mkpath(home);
    QDir().mkpath(folder);
    const QString bin = dir.path() + s("/bin");
    QDir().mkpath(bin);
    QFile::link(python3Path(), bin + s("/python3"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("HOME"), home);
    environment.insert(s("DISPLAY"), XvfbEnvironment::display());
    environment.insert(s("TERMINAL"), s("xterm"));
    // The test's bin folder comes first, so python3 in the card's command resolves to the link
    // made above.
    environment.insert(s("PATH"), bin + s(":") + environment.value(s("PATH")));
    SystemTerminalLauncher terminal(QStandardPaths::findExecutable(s("bash")), environment);
    FakeDesktopApps browser;
    LoopbackPortProbe portProbe;
    SnippetLauncher& launcher = useServices(terminal, browser);
    MemoryPreferences preferences;
    AppPortMonitor::Timing timing;
    timing.pollInterval = 200;
    timing.openInterval = 100;
    // The wait for the port must not give up while a slow machine is still starting the server.
    timing.openDeadline = testenv::outlastsTheTestMs;
    // A real app starts: the monitor's waits come due on their own.
    SystemTimers timers;
    AppPortMonitor monitor(preferences, browser, portProbe, timers, timing);

    const int port = unusedPort();
    Snippet card;
    card.id = QUuid::createUuid();
    card.content = s("python3 -m http.server {{port}} --bind 127.0.0.1");
    card.launchTarget = LaunchTarget::terminal;
    card.appRun = AppRun{folder, port, std::nullopt};
    QString rendered = card.content.toString();
    // The command becomes python3 -m http.server "$QY_PORT" --bind 127.0.0.1. The environment
    // passed to runInTerminal() below is empty, so the start command itself has to supply QY_PORT.
    rendered.replace(s("{{port}}"), s("\"$QY_PORT\""));
    const auto start =
        AppRunCommands::startCommand(card, rendered, std::nullopt, AppRunCommands::Shell::Posix);
    ASSERT_TRUE(start.has_value());

    std::optional<std::optional<LaunchError>> started;
    launcher.runInTerminal(*start, {},
                           [&](const SnippetLauncher::Launched& l) { started = errorOf(l); });
    // Two separate watches: this one opens the page once the port answers, while the polling keeps
    // running() up to date.
    monitor.openWhenListening(card.id, port, [] {});
    monitor.runPolling({port});
    testenv::waitFor([&] { return started.has_value(); });
    EXPECT_EQ(*started, std::nullopt);
    // The callback reports that the terminal launched, not that the server listens yet, so the
    // port is awaited separately.
    testenv::waitFor([&] { return monitor.running().contains(port); });
    testenv::waitFor([&] { return !browser.openedUrls().isEmpty(); });
    EXPECT_EQ(browser.openedUrls().first(), QUrl(s("http://localhost:%1").arg(port)));

    const auto stop =
        AppRunCommands::stopCommand(card, monitor.port(card), AppRunCommands::Shell::Posix);
    ASSERT_TRUE(stop.has_value());
    std::optional<std::optional<LaunchError>> stopped;
    launcher.runInTerminal(*stop, {},
                           [&](const SnippetLauncher::Launched& l) { stopped = errorOf(l); });
    testenv::waitFor([&] { return stopped.has_value(); });
    EXPECT_EQ(*stopped, std::nullopt);
    // A poll has to notice that the port closed, so polling must go on until this wait is over and
    // is stopped last.
    testenv::waitFor([&] { return monitor.running().isEmpty(); });
    waitForSilence(port);
    monitor.stopPolling();
}
