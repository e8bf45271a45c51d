// Terminal launches for login shells whose line editor can't be handed a
// text (dash, sh, ksh, mksh, tcsh, csh, posh, yash, none): real xterm windows
// under a window manager on the shared Xvfb, the text pasted by the keys
// from a selection the launcher holds while another program holds the
// clipboard. A text of several lines, or a line longer than a terminal's
// line, never reaches the shell; one line stands whole on the prompt until
// Return. Every wait ends on a file, an X event or the launch's outcome.
#include "delivery/CardLauncher.h"
#include "delivery/SnippetLauncher.h"
#include "delivery/TerminalPrompt.h"

#include "RecordingAlerts.h"

#include "platform/Clipboard.h"
#include "platform/Paths.h"
#include "platform/linux/SystemDesktopApps.h"
#include "platform/linux/SystemTerminalLauncher.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11HeldText.h"
#include "platform/x11/X11InputSynth.h"
#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb_icccm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using LaunchError = SnippetLauncher::LaunchError;

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The X clipboard, owned by an xclip that answers one request and exits:
// where the launcher leaves a text it didn't paste, and the one it pasted.
class XclipClipboard final : public Clipboard {
public:
    ~XclipClipboard() override
    {
        for (const auto& owner : owners_) {
            owner->kill();
            testenv::waitForExit(*owner);
        }
    }
    void setContents(const ClipboardContents& contents) override
    {
        auto owner = std::make_unique<QProcess>();
        owner->setStandardOutputFile(QProcess::nullDevice());
        owner->setReadChannel(QProcess::StandardError);
        owner->start(s("xclip"),
                     {s("-quiet"), s("-loops"), s("1"), s("-selection"), s("clipboard"), s("-i")});
        owner->waitForStarted(-1);
        owner->write(contents.plainText.value_or(QString()).toUtf8());
        owner->closeWriteChannel();
        // xclip says it waits for a request once it owns the clipboard.
        QByteArray said;
        while (!said.contains("Waiting") && owner->waitForReadyRead(-1))
            said += owner->readAll();
        owners_.push_back(std::move(owner));
    }
    ClipboardContents contents() const override
    {
        QProcess reader;
        reader.start(s("xclip"), {s("-o"), s("-selection"), s("clipboard")});
        testenv::waitForExit(reader);
        return {QString::fromUtf8(reader.readAllStandardOutput()), std::nullopt, std::nullopt};
    }

private:
    std::vector<std::unique_ptr<QProcess>> owners_;
};

// The launch's keys and selections with another program at work on the
// clipboard: the moment the launch holds its text, before its keys, a
// program of its own puts `takenText`, if any, on the clipboard and the
// primary selection, as a clipboard manager or a sync tool may.
class ClipboardTakenOverInput final : public InputSynth {
public:
    explicit ClipboardTakenOverInput(X11Connection& x11) : input_(x11) {}

    bool isAvailable() const override { return input_.isAvailable(); }
    Result<void, DesktopError> sendShortcut(Shortcut shortcut) override
    {
        return input_.sendShortcut(shortcut);
    }
    Result<void, DesktopError> click(QPoint position) override { return input_.click(position); }
    std::unique_ptr<HeldText> holdText(const QString& text, const QString& selection) override
    {
        auto held = input_.holdText(text, selection);
        for (const char* taken : {"CLIPBOARD", "PRIMARY"}) {
            if (takenText.isEmpty())
                break;
            auto other = std::make_unique<X11HeldText>();
            EXPECT_TRUE(other->hold(takenText, s(taken)));
            others_.push_back(std::move(other));
        }
        return held;
    }

    QString takenText;

private:
    X11InputSynth input_;
    std::vector<std::unique_ptr<X11HeldText>> others_;
};

// The launcher's waits for a window and its read, as long as the test runs:
// each ends on its event.
SnippetLauncher::Timing eventTiming()
{
    SnippetLauncher::Timing timing;
    timing.terminalWindowWait = 0;
    timing.frontWindowWait = testenv::outlastsTheTestMs;
    timing.readWait = testenv::outlastsTheTestMs;
    return timing;
}

class TerminalShellsTest : public ::testing::Test {
protected:
    // The window manager starts once the bystander is on screen: one that
    // has named itself on the root still passes over windows mapped
    // meanwhile, until it has framed the windows it found there. Once it has
    // framed the bystander, it takes every window mapped after it.
    void SetUp() override
    {
        x11.run([this](const X11Connection::Session& session) {
            bystander = xcb_generate_id(session.connection);
            xcb_create_window(session.connection, XCB_COPY_FROM_PARENT, bystander, session.root, 0,
                              0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                              0, nullptr);
            xcb_map_window(session.connection, bystander);
            std::free(xcb_get_input_focus_reply(session.connection,
                                                xcb_get_input_focus(session.connection), nullptr));
        });
        XWindowEvents events;
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.start(s("openbox"), {s("--sm-disable")});
        ASSERT_TRUE(windowManager.waitForStarted(-1));
        ASSERT_TRUE(events.waitUntil([this] { return bystanderFramed(); }));
    }
    void TearDown() override
    {
        windowManager.terminate();
        testenv::waitForExit(windowManager);
        x11.run([this](const X11Connection::Session& session) {
            xcb_destroy_window(session.connection, bystander);
            xcb_flush(session.connection);
        });
    }

    bool bystanderFramed()
    {
        bool framed = false;
        x11.run([&](const X11Connection::Session& session) {
            const auto tree = X11Connection::reply(session.connection,
                                                   xcb_query_tree(session.connection, bystander),
                                                   xcb_query_tree_reply);
            framed = tree && (*tree)->parent != session.root;
        });
        return framed;
    }

    // A terminal window: its id and its process. The server hands a vanished
    // client's window ids out again, so an id alone may name an earlier
    // window.
    using Terminal = std::pair<quint64, quint32>;

    // The terminal windows of WM_CLASS `className` on the server, managed by
    // a window manager (in its frame) or not yet, asked through the
    // program's own X connection, to which a window that vanishes meanwhile
    // is no error.
    QList<Terminal> xtermWindows(const char* className = "XTerm")
    {
        QList<Terminal> found;
        x11.run([&](const X11Connection::Session& session) {
            xcb_connection_t* c = session.connection;
            std::vector<xcb_window_t> level{session.root};
            for (int depth = 0; depth < 2; ++depth) {
                std::vector<xcb_window_t> next;
                for (const xcb_window_t parent : level) {
                    const auto tree =
                        X11Connection::reply(c, xcb_query_tree(c, parent), xcb_query_tree_reply);
                    if (!tree)
                        continue;
                    const xcb_window_t* children = xcb_query_tree_children(tree->get());
                    next.insert(next.end(), children,
                                children + xcb_query_tree_children_length(tree->get()));
                }
                for (const xcb_window_t window : next) {
                    xcb_icccm_get_wm_class_reply_t names;
                    if (!xcb_icccm_get_wm_class_reply(c, xcb_icccm_get_wm_class(c, window), &names,
                                                      nullptr))
                        continue;
                    const bool terminal =
                        QLatin1String(names.class_name) == QLatin1String(className);
                    xcb_icccm_get_wm_class_reply_wipe(&names);
                    uint32_t pid = 0;
                    if (terminal &&
                        xcb_ewmh_get_wm_pid_reply(
                            session.ewmh, xcb_ewmh_get_wm_pid(session.ewmh, window), &pid, nullptr))
                        found << Terminal{window, pid};
                }
                level = std::move(next);
            }
        });
        return found;
    }

    // Makes the test's own window the active one, once the window manager
    // manages it: asked as a pager asks, and waited for on the root window,
    // where both show.
    void activateBystander()
    {
        XWindowEvents events;
        const auto managed = [this] {
            bool found = false;
            x11.run([&](const X11Connection::Session& session) {
                xcb_ewmh_get_windows_reply_t clients{};
                if (!xcb_ewmh_get_client_list_reply(
                        session.ewmh, xcb_ewmh_get_client_list(session.ewmh, session.screenNumber),
                        &clients, nullptr))
                    return;
                found = std::find(clients.windows, clients.windows + clients.windows_len,
                                  bystander) != clients.windows + clients.windows_len;
                xcb_ewmh_get_windows_reply_wipe(&clients);
            });
            return found;
        };
        const auto active = [this] {
            xcb_window_t window = XCB_WINDOW_NONE;
            x11.run([&](const X11Connection::Session& session) {
                xcb_ewmh_get_active_window_reply(
                    session.ewmh, xcb_ewmh_get_active_window(session.ewmh, session.screenNumber),
                    &window, nullptr);
            });
            return window == bystander;
        };
        ASSERT_TRUE(events.waitUntil(managed));
        x11.run([this](const X11Connection::Session& session) {
            xcb_ewmh_request_change_active_window(session.ewmh, session.screenNumber, bystander,
                                                  XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                  XCB_CURRENT_TIME, XCB_WINDOW_NONE);
            xcb_flush(session.connection);
        });
        ASSERT_TRUE(events.waitUntil(active));
    }

    static void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(s("xdotool"), arguments);
        ASSERT_TRUE(testenv::waitForExit(tool));
        ASSERT_EQ(tool.exitCode(), 0) << arguments.join(u' ').toStdString();
    }

    // A card's launch of one line into a new window of `terminal`, whose
    // login shell runs each line as it arrives: the window holds the line
    // unrun and runs it on Return, and `foreign`, the file that the other
    // text in play makes, never appears. `takenAtHold`: what another program
    // writes once the launch holds its text.
    void expectOnlyTheApprovedLine(TerminalLauncher& terminal, const QTemporaryDir& home,
                                   const char* className, const QString& foreign,
                                   const QString& takenAtHold = {})
    {
        activateBystander();
        const QList<Terminal> before = xtermWindows(className);
        SystemDesktopApps desktop(x11);
        ClipboardTakenOverInput input(x11);
        input.takenText = takenAtHold;
        XclipClipboard clipboard;
        RecordingAlerts alerts;
        auto launcher = std::make_unique<SnippetLauncher>(
            SnippetLauncher::Services{terminal, desktop, input, clipboard, alerts}, eventTiming());
        const QString approved = home.filePath(s("approved"));
        std::optional<SnippetLauncher::Launched> outcome;
        launcher->send(s("touch ") + approved, LaunchTarget::terminal,
                       [&](const SnippetLauncher::Launched& launched) { outcome = launched; });
        testenv::waitFor([&] { return outcome.has_value() || QFile::exists(foreign); });
        if (!outcome) {
            ADD_FAILURE() << "the shell ran the other text before any key";
            // The launch waits on for a read that never comes: it is left
            // to the end of the process.
            static_cast<void>(launcher.release());
            return;
        }
        ASSERT_TRUE(outcome->has_value()) << outcome->error().errorDescription().toStdString();
        QList<Terminal> windows = xtermWindows(className);
        for (const Terminal& window : before)
            windows.removeOne(window);
        ASSERT_EQ(windows.size(), 1);
        EXPECT_FALSE(QFile::exists(approved)) << "the line ran without Return";
        xdotool({s("key"), s("Return")});
        testenv::waitFor([&] { return QFile::exists(approved); });
        EXPECT_FALSE(QFile::exists(foreign)) << "the terminal pasted the other text";

        activateBystander();
        XWindowEvents events;
        xdotool({s("windowkill"), QString::number(windows.first().first)});
        ASSERT_TRUE(
            events.waitUntil([&] { return !xtermWindows(className).contains(windows.first()); }));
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

// The launch's terminal with another program at work on the clipboard: the
// moment the window is asked for, a program of its own puts two lines on
// the clipboard and the primary selection, as a clipboard manager or a sync
// tool may.
class ClipboardTakenOverTerminal final : public TerminalLauncher {
public:
    explicit ClipboardTakenOverTerminal(SystemTerminalLauncher& terminal) : terminal_(terminal) {}

    PromptRoute promptRoute() const override { return terminal_.promptRoute(); }
    QString shellName() const override { return terminal_.shellName(); }
    Result<void, QString> openWithPromptText(const QString& text) override
    {
        return terminal_.openWithPromptText(text);
    }
    Result<void, QString> openWindow() override
    {
        for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
            auto other = std::make_unique<X11HeldText>();
            EXPECT_TRUE(other->hold(takenText, s(selection)));
            others_.push_back(std::move(other));
        }
        return terminal_.openWindow();
    }
    Result<void, QString> runCommandLine(const QString& line,
                                         const QMap<QString, QString>& environment,
                                         int takeWait) override
    {
        return terminal_.runCommandLine(line, environment, takeWait);
    }
    QStringList windowClasses() const override { return terminal_.windowClasses(); }
    InputSynth::Shortcut pasteShortcut() const override { return terminal_.pasteShortcut(); }
    QString pasteSelection() const override { return terminal_.pasteSelection(); }
    QString clipboardKeys() const override { return terminal_.clipboardKeys(); }

    QString takenText;

private:
    SystemTerminalLauncher& terminal_;
    std::vector<std::unique_ptr<X11HeldText>> others_;
};

// Every login shell that has no line editor the launch can hand a text to,
// and a user with no account record (the system's shell).
TEST_F(TerminalShellsTest, OnlyOneApprovedLineThatFitsIsPastedAndItWaitsForReturn)
{
    struct Shell {
        const char* name;
        bool hasRecord;
    };
    const Shell shells[] = {{"dash", true}, {"sh", true},   {"ksh", true},
                            {"mksh", true}, {"tcsh", true}, {"csh", true},
                            {"posh", true}, {"yash", true}, {"sh", false}};
    for (const Shell& shell : shells) {
        SCOPED_TRACE(std::string(shell.name) + (shell.hasRecord ? "" : ", no account record"));
        // Windows other tests left behind stay out of it.
        activateBystander();
        const QList<Terminal> before = xtermWindows();
        const auto added = [&] {
            QList<Terminal> windows = xtermWindows();
            for (const Terminal& window : before)
                windows.removeOne(window);
            return windows;
        };
        std::optional<QString> loginShell;
        if (shell.hasRecord) {
            loginShell = QStandardPaths::findExecutable(s(shell.name));
            ASSERT_FALSE(loginShell->isEmpty())
                << "scripts/install-deps.sh installs " << shell.name;
        }
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(s("HOME"), home.path());
        environment.insert(s("TERMINAL"), s("xterm"));
        environment.remove(s("ENV"));
        SystemTerminalLauncher system(loginShell, environment);
        ClipboardTakenOverTerminal terminal(system);
        terminal.takenText = s("touch ") + home.filePath(s("taken-1")) + s("\ntouch ") +
                             home.filePath(s("taken-2")) + s("\n");
        SystemDesktopApps desktop(x11);
        X11InputSynth input(x11);
        XclipClipboard clipboard;
        RecordingAlerts alerts;
        SnippetLauncher launcher({terminal, desktop, input, clipboard, alerts}, eventTiming());
        SnippetCardLauncher card(launcher);
        const auto send = [&](const QString& text) {
            std::optional<SnippetLauncher::Launched> outcome;
            card.send(text, LaunchTarget::terminal,
                      [&](const SnippetLauncher::Launched& launched) { outcome = launched; });
            testenv::waitFor([&] { return outcome.has_value(); });
            return outcome.value_or(SnippetLauncher::Launched());
        };
        const QString shellName = QFileInfo(loginShell.value_or(s("/bin/sh"))).fileName();
        const QString head = home.filePath(s("head"));
        const QString tail = home.filePath(s("tail"));
        // A line of `bytes` bytes: the first and the last command make a file each.
        const auto line = [&](int bytes) {
            const QString first = s("touch ") + head + s("; : ");
            const QString last = s(" ; touch ") + tail;
            return first + QString(bytes - first.size() - last.size(), u'C') + last;
        };

        // Several lines, and one line longer than a terminal's line: no
        // window, the text on the clipboard, an alert that says why.
        const QString several = s("touch ") + home.filePath(s("several-1")) + s("\ntouch ") +
                                home.filePath(s("several-2")) + s("\n");
        struct Refused {
            QString text;
            TerminalPrompt::Landing landing;
        };
        const Refused refusals[] = {{several, TerminalPrompt::Landing::severalLines},
                                    {line(4096), TerminalPrompt::Landing::tooLong}};
        std::size_t alertsShown = 0;
        for (const Refused& r : refusals) {
            const SnippetLauncher::Launched refused = send(r.text);
            const QString why = *TerminalPrompt::refusal(r.landing, shellName);
            ASSERT_FALSE(refused.has_value());
            EXPECT_EQ(refused.error(), LaunchError::makeRefused(LaunchTarget::terminal, why));
            ASSERT_EQ(alerts.shown.size(), ++alertsShown);
            EXPECT_EQ(alerts.shown.back().message, s("Couldn’t launch in Terminal"));
            EXPECT_EQ(alerts.shown.back().informativeText, why);
            EXPECT_EQ(clipboard.text(), r.text.trimmed());
            EXPECT_TRUE(added().isEmpty());
            EXPECT_TRUE(launchFolderEmpty());
        }

        // A line of 4,095 bytes, while another program puts two lines on the
        // clipboard: the window reads the approved line alone, which stands
        // on the prompt, whole and unrun, until Return.
        const QString fits = line(4095);
        ASSERT_EQ(fits.toUtf8().size(), 4095);
        EXPECT_TRUE(send(fits + s("  \n")).has_value());
        EXPECT_EQ(alerts.shown.size(), alertsShown);
        const QList<Terminal> windows = added();
        ASSERT_EQ(windows.size(), 1);
        EXPECT_FALSE(QFile::exists(head)) << "the text ran without Return";
        xdotool({s("key"), s("Return")});
        testenv::waitFor([&] { return QFile::exists(tail); });
        EXPECT_TRUE(QFile::exists(head));
        EXPECT_FALSE(QFile::exists(home.filePath(s("taken-1"))))
            << "the terminal pasted the other program's text";
        EXPECT_FALSE(QFile::exists(home.filePath(s("several-1"))));
        EXPECT_EQ(clipboard.text(), fits);

        // The window manager leaves a closed active window named active,
        // and the next terminal's window may get its id: another window is
        // made active first, so that the next paste waits for its terminal.
        activateBystander();
        XWindowEvents events;
        xdotool({s("windowkill"), QString::number(windows.first().first)});
        ASSERT_TRUE(events.waitUntil([&] { return added().isEmpty(); }));
    }
}

// zsh, bash and fish take the text in their line editor, not through the
// terminal's line: a line of any length, in any script, waits whole on the
// prompt line and runs whole on Return. The terminal's log shows what the
// window printed: the text on the prompt line, and for fish no echo of the
// terminal's answer to the status request that hands it the text (bash
// redraws its line over that echo).
TEST_F(TerminalShellsTest, LineEditorsTakeALineOfAnyLength)
{
    struct Shell {
        const char* name;
        bool echoShown;
    };
    for (const auto [shellName, echoShown] :
         {Shell{"zsh", false}, Shell{"bash", true}, Shell{"fish", false}}) {
        for (const bool cjk : {false, true}) {
            SCOPED_TRACE(std::string(shellName) + (cjk ? ", CJK" : ""));
            activateBystander();
            const QList<Terminal> before = xtermWindows();
            const QString shell = QStandardPaths::findExecutable(s(shellName));
            ASSERT_FALSE(shell.isEmpty()) << "scripts/install-deps.sh installs " << shellName;
            QTemporaryDir home;
            QFile(home.filePath(s(".zshrc"))).open(QIODevice::WriteOnly);
            const QString log = home.filePath(s("xterm.log"));
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(s("HOME"), home.path());
            environment.insert(s("LANG"), s("C.UTF-8"));
            environment.insert(s("TERMINAL"), s("xterm -l -lf ") + log);
            SystemTerminalLauncher terminal(shell, environment);
            const QString head = home.filePath(s("head"));
            const QString tail = home.filePath(s("QYTAIL"));
            const QString first = s("touch ") + head + s("; : ");
            const QString last = s(" ; touch ") + tail;
            const QString text =
                first + (cjk ? QString(1430, QChar(0x6f22)) : QString(4200, u'C')) + last;
            ASSERT_GT(text.toUtf8().size(), 4095);
            ASSERT_TRUE(terminal.openWithPromptText(text));

            // What the window printed, without its control sequences, line
            // ends and blanks (where a line editor wraps a long line).
            const auto printed = [&] {
                QFile file(log);
                if (!file.open(QIODevice::ReadOnly))
                    return QString();
                static const QRegularExpression controls(
                    s("\\x1b(\\[[0-?]*[ -/]*[@-~]|\\][^\\x07]*\\x07|[()][0-9A-Za-z]|[=>])|[\\r\\n "
                      "]"));
                return QString::fromUtf8(file.readAll()).remove(controls);
            };
            QString shown;
            testenv::waitFor(
                [&] { return (shown = printed()).contains(QString(last).remove(u' ')); });
            EXPECT_TRUE(echoShown || !shown.contains(s("^[[0n"))) << "the status answer was echoed";
            testenv::waitFor([&] {
                const auto active = SystemDesktopApps(x11).activeWindow();
                return active && DesktopApps::hasClass(*active, {s("XTerm")}) &&
                       !before.contains(Terminal{active->id, quint32(active->pid)});
            });
            EXPECT_FALSE(QFile::exists(head)) << "the text ran without Return";
            xdotool({s("key"), s("Return")});
            testenv::waitFor([&] { return QFile::exists(tail); });
            EXPECT_TRUE(QFile::exists(head));

            const auto window = SystemDesktopApps(x11).activeWindow();
            ASSERT_TRUE(window);
            activateBystander();
            XWindowEvents events;
            xdotool({s("windowkill"), QString::number(window->id)});
            ASSERT_TRUE(events.waitUntil([&] {
                return !xtermWindows().contains(Terminal{window->id, quint32(window->pid)});
            }));
        }
    }
}

// An xterm user's own key table (from the resources xrdb puts on the root
// window, or from the file XENVIRONMENT names) binds keys to the clipboard,
// which holds two lines the user copied earlier; the launch's keys still
// paste the approved line alone.
TEST_F(TerminalShellsTest, AnXtermUsersOwnKeyTablePastesOnlyTheApprovedLine)
{
    struct Case {
        const char* what;
        bool onRoot;
        const char* terminal;
        const char* resources;
    };
    const Case cases[] = {
        {"XENVIRONMENT", false, "xterm",
         "XTerm*VT100.translations: #override Ctrl Shift <Key>V: insert-selection(CLIPBOARD) \\n "
         "Ctrl Shift <Key>C: copy-selection(CLIPBOARD)\n"},
        {"xrdb", true, "xterm",
         "xterm*VT100.translations: #override Ctrl Shift <Key>Insert: "
         "insert-selection(CLIPBOARD)\n"},
        {"an instance name of the user's", false, "xterm -name mine",
         "mine.vt100.translations: #override Ctrl Shift <Key>Insert: "
         "insert-selection(CLIPBOARD)\n"},
    };
    const auto setRootResources = [this](const QByteArray& resources) {
        x11.run([&](const X11Connection::Session& session) {
            xcb_change_property(session.connection, XCB_PROP_MODE_REPLACE, session.root,
                                XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, resources.size(),
                                resources.constData());
            xcb_flush(session.connection);
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(s("HOME"), home.path());
        environment.insert(s("TERMINAL"), s(c.terminal));
        environment.remove(s("ENV"));
        if (c.onRoot) {
            setRootResources(c.resources);
        } else {
            QFile file(home.filePath(s(".Xresources")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.resources);
            file.close();
            environment.insert(s("XENVIRONMENT"), file.fileName());
        }
        const QString copied = home.filePath(s("UC1"));
        const QString twoLines =
            s("touch ") + copied + s("\ntouch ") + home.filePath(s("UC2")) + s("\n");
        std::vector<std::unique_ptr<X11HeldText>> userClipboard;
        for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
            userClipboard.push_back(std::make_unique<X11HeldText>());
            ASSERT_TRUE(userClipboard.back()->hold(twoLines, s(selection)));
        }
        SystemTerminalLauncher terminal(QStandardPaths::findExecutable(s("dash")), environment);
        expectOnlyTheApprovedLine(terminal, home, "XTerm", copied);
        if (c.onRoot)
            setRootResources({});
    }
}

// st pastes the clipboard, which any program may write: a program that
// writes it once the launch holds its text, before the keys, has it taken
// back as the keys go out, and st pastes the approved line alone.
TEST_F(TerminalShellsTest, AClipboardWrittenBeforeThePasteKeysIsTakenBack)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("HOME"), home.path());
    environment.insert(s("TERMINAL"), s("st"));
    environment.remove(s("ENV"));
    ASSERT_FALSE(QStandardPaths::findExecutable(s("st")).isEmpty())
        << "scripts/install-deps.sh installs stterm";
    SystemTerminalLauncher terminal(QStandardPaths::findExecutable(s("dash")), environment);
    const QString taken = home.filePath(s("taken-1"));
    expectOnlyTheApprovedLine(terminal, home, "st-256color", taken,
                              s("touch ") + taken + s("\ntouch ") + home.filePath(s("taken-2")) +
                                  s("\n"));
}
