// Terminal launches for login shells whose line editor can't be handed a
// text (dash, sh, ksh, tcsh): real xterm windows under a window manager on
// the shared Xvfb, the text pasted from a real X clipboard by the keys. A
// text of several lines never reaches the shell; one line stands on the
// prompt until Return. Every wait ends on a file, an X event or the
// clipboard owner's exit.
#include "delivery/CardLauncher.h"
#include "delivery/SnippetLauncher.h"
#include "delivery/TerminalPrompt.h"

#include "RecordingAlerts.h"

#include "platform/Clipboard.h"
#include "platform/Paths.h"
#include "platform/linux/SystemDesktopApps.h"
#include "platform/linux/SystemTerminalLauncher.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputSynth.h"
#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using LaunchError = SnippetLauncher::LaunchError;

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The X clipboard, owned by an xclip that answers one request and exits:
// once it has, the terminal that asked holds the text.
class XclipClipboard final : public Clipboard {
public:
    ~XclipClipboard() override
    {
        for (const auto& owner : owners_) {
            owner->kill();
            owner->waitForFinished();
        }
    }
    void setContents(const ClipboardContents& contents) override
    {
        auto owner = std::make_unique<QProcess>();
        owner->setStandardOutputFile(QProcess::nullDevice());
        owner->setReadChannel(QProcess::StandardError);
        owner->start(s("xclip"),
                     {s("-quiet"), s("-loops"), s("1"), s("-selection"), s("clipboard"), s("-i")});
        owner->waitForStarted();
        owner->write(contents.plainText.value_or(QString()).toUtf8());
        owner->closeWriteChannel();
        // xclip says it waits for a request once it owns the clipboard.
        QByteArray said;
        while (!said.contains("Waiting") && owner->waitForReadyRead(testenv::deadline(10000)))
            said += owner->readAll();
        owners_.push_back(std::move(owner));
    }
    ClipboardContents contents() const override
    {
        QProcess reader;
        reader.start(s("xclip"), {s("-o"), s("-selection"), s("clipboard")});
        reader.waitForFinished(testenv::deadline(10000));
        return {QString::fromUtf8(reader.readAllStandardOutput()), std::nullopt, std::nullopt};
    }
    // Whether the last text put on the clipboard has been handed out.
    bool served() const { return owners_.back()->state() == QProcess::NotRunning; }

private:
    std::vector<std::unique_ptr<QProcess>> owners_;
};

class TerminalShellsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.start(s("openbox"), {s("--sm-disable")});
        ASSERT_TRUE(windowManager.waitForStarted());
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return windowManagerRuns(); }, testenv::deadline(15000)));
        x11.run([this](const X11Connection::Session& session) {
            bystander = xcb_generate_id(session.connection);
            xcb_create_window(session.connection, XCB_COPY_FROM_PARENT, bystander, session.root, 0,
                              0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                              0, nullptr);
            xcb_map_window(session.connection, bystander);
            xcb_flush(session.connection);
        });
    }
    void TearDown() override
    {
        windowManager.terminate();
        windowManager.waitForFinished(testenv::deadline(5000));
    }

    bool windowManagerRuns()
    {
        bool runs = false;
        x11.run([&](const X11Connection::Session& session) {
            xcb_window_t check = XCB_WINDOW_NONE;
            runs = xcb_ewmh_get_supporting_wm_check_reply(
                       session.ewmh, xcb_ewmh_get_supporting_wm_check(session.ewmh, session.root),
                       &check, nullptr) &&
                   check != XCB_WINDOW_NONE;
        });
        return runs;
    }

    QStringList xtermWindows() const
    {
        QProcess search;
        search.start(s("xdotool"), {s("search"), s("--class"), s("XTerm")});
        search.waitForFinished(testenv::deadline(10000));
        return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    static void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(s("xdotool"), arguments);
        ASSERT_TRUE(tool.waitForFinished(testenv::deadline(10000)));
        ASSERT_EQ(tool.exitCode(), 0) << arguments.join(u' ').toStdString();
    }

    X11Connection x11;
    QProcess windowManager;
    // A window of the test's own, to be the active one between terminals.
    quint32 bystander = 0;
};

bool launchFolderEmpty()
{
    const QDir dir(Paths::runtimeFolder()->filePath(s("quillory-launch")));
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

} // namespace

TEST_F(TerminalShellsTest, SeveralLinesAreNotPastedAndOneLineWaitsForReturn)
{
    for (const char* shellName : {"dash", "sh", "ksh", "tcsh"}) {
        SCOPED_TRACE(shellName);
        // Windows other tests left behind stay out of it.
        xdotool({s("windowactivate"), s("--sync"), QString::number(bystander)});
        const QStringList before = xtermWindows();
        const auto added = [&] {
            QStringList windows = xtermWindows();
            for (const QString& window : before)
                windows.removeOne(window);
            return windows;
        };
        const QString shell = QStandardPaths::findExecutable(s(shellName));
        ASSERT_FALSE(shell.isEmpty()) << "scripts/install-deps.sh installs " << shellName;
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(s("HOME"), home.path());
        environment.insert(s("TERMINAL"), s("xterm"));
        environment.remove(s("ENV"));
        SystemTerminalLauncher terminal(shell, environment);
        SystemDesktopApps desktop(x11);
        X11InputSynth input(x11);
        XclipClipboard clipboard;
        RecordingAlerts alerts;
        SnippetLauncher::Timing timing;
        timing.terminalWindowWait = 0;
        timing.frontWindowWait = testenv::deadline(30000);
        SnippetLauncher launcher({terminal, desktop, input, clipboard, alerts}, timing);
        SnippetCardLauncher card(launcher);
        const auto send = [&](const QString& text) {
            std::optional<SnippetLauncher::Launched> outcome;
            card.send(text, LaunchTarget::terminal,
                      [&](const SnippetLauncher::Launched& launched) { outcome = launched; });
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return outcome.has_value(); }, testenv::deadline(30000)));
            return outcome.value_or(SnippetLauncher::Launched());
        };
        const QString several = home.filePath(s("several-1"));
        const QString severalText =
            s("touch ") + several + s("\ntouch ") + home.filePath(s("several-2")) + s("\n");

        // Several lines: no window, the text on the clipboard, an alert that says why.
        const SnippetLauncher::Launched refused = send(severalText);
        const QString why =
            *TerminalPrompt::refusal(TerminalPrompt::Landing::severalLines, s(shellName));
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), LaunchError::makeFailed(LaunchTarget::terminal, why));
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, s("Couldn’t launch in Terminal"));
        EXPECT_EQ(alerts.shown[0].informativeText, why);
        EXPECT_EQ(clipboard.text(), severalText.trimmed());
        EXPECT_TRUE(added().isEmpty());
        EXPECT_TRUE(launchFolderEmpty());

        // One line stands on the new window's prompt, unrun until Return.
        const QString one = home.filePath(s("one-line"));
        EXPECT_TRUE(send(s("touch ") + one + s("  \n")).has_value());
        EXPECT_EQ(alerts.shown.size(), 1u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard.served(); }, testenv::deadline(30000)))
            << "the terminal never asked for the text";
        const QStringList windows = added();
        ASSERT_EQ(windows.size(), 1);
        EXPECT_FALSE(QFile::exists(one)) << "the text ran without Return";
        xdotool({s("key"), s("Return")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(one); }, testenv::deadline(30000)))
            << "Return did not run the text";
        EXPECT_FALSE(QFile::exists(several));

        // The window manager leaves a closed active window named active,
        // and the next terminal's window may get its id: another window is
        // made active first, so that the next paste waits for its terminal.
        xdotool({s("windowactivate"), s("--sync"), QString::number(bystander)});
        XWindowEvents events;
        xdotool({s("windowkill"), windows.first()});
        ASSERT_TRUE(events.waitUntil([&] { return added().isEmpty(); }, 30000));
    }
}
