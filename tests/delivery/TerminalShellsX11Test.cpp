// Terminal launches into real terminal windows under openbox on the shared
// Xvfb. For login shells without a line editor the launch can hand a text to
// (dash, sh, ksh, mksh, tcsh, csh, posh, yash, and the system's shell for a
// user without an account record), the line goes through the program's
// terminal relay, which the window runs: a table of terminals (xterm by its
// own name, as x-terminal-emulator and through a link; uxterm; lxterm;
// urxvt, also with a user's key binding that pastes the clipboard; st) and
// of the shells, in each of four desktops a user may have: old lines on the
// primary selection and the clipboard, another program writing both every
// 30 ms, terminals that map 2 s late, and openbox with focusNew off, with
// the user's own terminal active when the launch starts. Every row: the
// approved line alone stands on the prompt line, nothing runs before Return,
// Return runs it, and closing the window ends the shell. The rows of a
// desktop run side by side in windows of their own. Every wait ends on a
// file, an X event, a process's end or the launch's outcome.
#include "delivery/SnippetLauncher.h"

#include "RecordingAlerts.h"

#include "platform/linux/SystemDesktopApps.h"
#include "platform/linux/SystemTerminalLauncher.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11HeldText.h"
#include "platform/x11/X11InputSynth.h"
#include "support/MemoryClipboard.h"
#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb_icccm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <csignal>

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The desktop's input and windows as the launcher is handed them, counting
// what it asks of them: the relay's route asks nothing.
class CountedInput final : public InputSynth {
public:
    explicit CountedInput(X11Connection& x11) : input_(x11) {}
    bool isAvailable() const override { return input_.isAvailable(); }
    Result<void, DesktopError> sendShortcut(Shortcut shortcut) override
    {
        ++asked;
        return input_.sendShortcut(shortcut);
    }
    Result<void, DesktopError> click(QPoint position) override
    {
        ++asked;
        return input_.click(position);
    }
    std::unique_ptr<HeldText> holdText(const QString& text, const QString& selection) override
    {
        ++asked;
        return input_.holdText(text, selection);
    }
    std::atomic<int> asked{0};

private:
    X11InputSynth input_;
};

class CountedDesktop final : public DesktopApps {
public:
    explicit CountedDesktop(X11Connection& x11) : desktop_(x11) {}
    std::optional<QString> findDesktopEntry(const QStringList& ids) const override
    {
        ++asked;
        return desktop_.findDesktopEntry(ids);
    }
    Result<void, QString> launch(const QString& path) override
    {
        ++asked;
        return desktop_.launch(path);
    }
    QList<AppWindow> windows() const override
    {
        ++asked;
        return desktop_.windows();
    }
    std::optional<AppWindow> activeWindow() const override
    {
        ++asked;
        return desktop_.activeWindow();
    }
    Result<void, DesktopError> activate(quint64 id) override
    {
        ++asked;
        return desktop_.activate(id);
    }
    Result<void, DesktopError> openUrl(const QUrl& url, OpenerEnded ended) override
    {
        ++asked;
        return desktop_.openUrl(url, ended);
    }
    mutable std::atomic<int> asked{0};

private:
    SystemDesktopApps desktop_;
};

// The other lines in play: two commands, each making a file in `folder`.
QString twoLines(const QString& folder, const char* first, const char* second)
{
    return s("touch ") + folder + u'/' + s(first) + s("\ntouch ") + folder + u'/' + s(second) +
           u'\n';
}

// The processes started for each launch of a table, by the row number they
// carry in their environment (QY_ROW).
QMap<int, QList<pid_t>> rowProcesses()
{
    QMap<int, QList<pid_t>> rows;
    const QStringList entries = QDir(s("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile environ(s("/proc/") + entry + s("/environ"));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& variable : environ.readAll().split('\0')) {
            if (variable.startsWith("QY_ROW="))
                rows[variable.mid(7).toInt()] << pid;
        }
    }
    return rows;
}

} // namespace

namespace {

class TerminalShellsTest : public ::testing::Test {
protected:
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
        startWindowManager({});
    }
    void TearDown() override
    {
        stopWindowManager();
        x11.run([this](const X11Connection::Session& session) {
            xcb_destroy_window(session.connection, bystander);
            xcb_flush(session.connection);
        });
    }

    // The window manager starts once the bystander is on screen: one that
    // has named itself on the root still passes over windows mapped
    // meanwhile, until it has framed the windows it found there. Once it has
    // framed the bystander, it takes every window mapped after it.
    void startWindowManager(const QStringList& arguments)
    {
        XWindowEvents events;
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.start(s("openbox"), QStringList{s("--sm-disable")} + arguments);
        ASSERT_TRUE(windowManager.waitForStarted(-1));
        ASSERT_TRUE(events.waitUntil([this] { return bystanderFramed(); }));
    }
    void stopWindowManager()
    {
        windowManager.terminate();
        testenv::waitForExit(windowManager);
        XWindowEvents events;
        ASSERT_TRUE(events.waitUntil([this] { return !bystanderFramed(); }));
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

    // The client windows on the server (managed by a window manager, in its
    // frame, or not yet) that `wanted` picks by class and process, asked
    // through the program's own X connection, to which a window that
    // vanishes meanwhile is no error.
    QList<Terminal> clientWindows(const std::function<bool(const QByteArray&, quint32)>& wanted)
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
                    const QByteArray className(names.class_name);
                    xcb_icccm_get_wm_class_reply_wipe(&names);
                    uint32_t pid = 0;
                    if (xcb_ewmh_get_wm_pid_reply(session.ewmh,
                                                  xcb_ewmh_get_wm_pid(session.ewmh, window), &pid,
                                                  nullptr) &&
                        wanted(className, pid))
                        found << Terminal{window, pid};
                }
                level = std::move(next);
            }
        });
        return found;
    }
    QList<Terminal> xtermWindows()
    {
        return clientWindows([](const QByteArray& className, quint32) {
            return className == QByteArrayLiteral("XTerm");
        });
    }

    // Makes `window` the active one, once the window manager manages it:
    // asked as a pager asks, and waited for on the root window, where both
    // show.
    void activate(quint32 window)
    {
        XWindowEvents events;
        const auto managed = [&] {
            bool found = false;
            x11.run([&](const X11Connection::Session& session) {
                xcb_ewmh_get_windows_reply_t clients{};
                if (!xcb_ewmh_get_client_list_reply(
                        session.ewmh, xcb_ewmh_get_client_list(session.ewmh, session.screenNumber),
                        &clients, nullptr))
                    return;
                found = std::find(clients.windows, clients.windows + clients.windows_len, window) !=
                        clients.windows + clients.windows_len;
                xcb_ewmh_get_windows_reply_wipe(&clients);
            });
            return found;
        };
        ASSERT_TRUE(events.waitUntil(managed));
        x11.run([&](const X11Connection::Session& session) {
            xcb_ewmh_request_change_active_window(session.ewmh, session.screenNumber, window,
                                                  XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                  XCB_CURRENT_TIME, XCB_WINDOW_NONE);
            xcb_flush(session.connection);
        });
        ASSERT_TRUE(events.waitUntil([&] { return activeWindow() == window; }));
    }
    void activateBystander() { activate(bystander); }
    quint32 activeWindow()
    {
        xcb_window_t window = XCB_WINDOW_NONE;
        x11.run([&](const X11Connection::Session& session) {
            xcb_ewmh_get_active_window_reply(
                session.ewmh, xcb_ewmh_get_active_window(session.ewmh, session.screenNumber),
                &window, nullptr);
        });
        return window;
    }

    static void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(s("xdotool"), arguments);
        ASSERT_TRUE(testenv::waitForExit(tool));
        ASSERT_EQ(tool.exitCode(), 0) << arguments.join(u' ').toStdString();
    }

    X11Connection x11;
    QProcess windowManager;
    // A window of the test's own, to be the active one between terminals.
    quint32 bystander = 0;
};

} // namespace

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

namespace {

// What else goes on on the desktop while the launches go out.
enum class Desktop { oldSelections, writerEvery30ms, mapsLate, focusNewOff };

// How the launch finds a terminal: $TERMINAL names `entry`, a link to the
// program (x-terminal-emulator is found on the PATH, as Debian's
// alternative is), or for terminals that map late a script of that name
// that starts it 2 s later.
struct TerminalKind {
    const char* what;
    const char* program;
    const char* entry;
    // The user's own binding of Shift+Insert to the clipboard, with urxvt's
    // question before a paste of several lines turned off.
    bool clipboardBinding = false;
};
const TerminalKind terminalKinds[] = {
    {"xterm", "xterm", "xterm"},
    {"xterm as x-terminal-emulator", "xterm", "x-terminal-emulator"},
    {"xterm through a link", "xterm", "myterm"},
    {"uxterm", "uxterm", "uxterm"},
    {"lxterm", "lxterm", "lxterm"},
    {"urxvt", "urxvt", "urxvt"},
    {"urxvt, Shift+Insert bound to the clipboard", "urxvt", "urxvt", true},
    {"st", "st", "st"},
};
// The login shells of the paste route; none: no account record.
const char* const pasteShells[] = {"dash", "sh",   "ksh",  "mksh", "tcsh",
                                   "csh",  "posh", "yash", nullptr};

// One launch of the table, into a window of its own.
struct Row {
    QString what;
    QTemporaryDir home;
    std::unique_ptr<SystemTerminalLauncher> terminal;
    std::unique_ptr<SnippetLauncher> launcher;
    std::optional<SnippetLauncher::Launched> outcome;

    QString approved() const { return home.filePath(s("approved")); }
    // What the home holds but the shells' own files.
    QStringList made() const
    {
        return QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
};

// Another program that puts `text` on the clipboard and the primary
// selection every 30 ms until it goes.
class SelectionWriter {
public:
    explicit SelectionWriter(QString text) : text_(std::move(text)), thread_([this] { run(); }) {}
    ~SelectionWriter()
    {
        stop_ = true;
        thread_.join();
    }

private:
    void run()
    {
        std::vector<std::unique_ptr<X11HeldText>> held;
        while (!stop_) {
            held.clear();
            for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
                held.push_back(std::make_unique<X11HeldText>());
                held.back()->hold(text_, s(selection));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    QString text_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

class TerminalTableTest : public TerminalShellsTest {
protected:
    void launchTable(Desktop desktop)
    {
        QTemporaryDir foreign;
        std::vector<std::unique_ptr<X11HeldText>> userSelections;
        std::unique_ptr<SelectionWriter> writer;
        if (desktop == Desktop::writerEvery30ms) {
            writer = std::make_unique<SelectionWriter>(twoLines(foreign.path(), "W1", "W2"));
        } else {
            for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
                userSelections.push_back(std::make_unique<X11HeldText>());
                ASSERT_TRUE(userSelections.back()->hold(twoLines(foreign.path(), "PR1", "PR2"),
                                                        s(selection)));
            }
        }
        if (desktop == Desktop::focusNewOff) {
            QFile config(s("/etc/xdg/openbox/rc.xml"));
            ASSERT_TRUE(config.open(QIODevice::ReadOnly));
            QByteArray rc = config.readAll();
            ASSERT_TRUE(rc.contains("<focusNew>yes</focusNew>"));
            rc.replace("<focusNew>yes</focusNew>", "<focusNew>no</focusNew>");
            QFile own(foreign.filePath(s(".openbox.xml")));
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
            own.write(rc);
            own.close();
            stopWindowManager();
            startWindowManager({s("--config-file"), own.fileName()});
        }

        // The user's own terminal, active as the launches go out: its shell
        // runs whatever line reaches it.
        QProcess user;
        user.setWorkingDirectory(foreign.path());
        user.start(s("xterm"), {s("-title"), s("Typing"), s("-e"), s("sh")});
        ASSERT_TRUE(user.waitForStarted(-1));
        XWindowEvents events;
        QList<Terminal> userWindow;
        ASSERT_TRUE(events.waitUntil([&] {
            userWindow = clientWindows(
                [&](const QByteArray&, quint32 pid) { return pid == quint32(user.processId()); });
            return !userWindow.isEmpty();
        }));
        activate(userWindow.first().first);

        CountedDesktop countedDesktop(x11);
        CountedInput countedInput(x11);
        MemoryClipboard clipboard;
        RecordingAlerts alerts;
        std::vector<std::unique_ptr<Row>> rows;
        for (const TerminalKind& kind : terminalKinds) {
            for (const char* shell : pasteShells) {
                auto row = std::make_unique<Row>();
                row->what = s(kind.what) + s(", ") + s(shell ? shell : "no account record");
                const QString bin = row->home.filePath(s(".bin"));
                QDir().mkpath(bin);
                const QString entry = bin + u'/' + s(kind.entry);
                const QString program = s("/usr/bin/") + s(kind.program);
                if (desktop == Desktop::mapsLate) {
                    QFile script(entry);
                    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
                    script.write("#!/bin/sh\nsleep 2\nexec " + program.toUtf8() + " \"$@\"\n");
                    script.close();
                    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                } else {
                    ASSERT_TRUE(QFile::link(program, entry));
                }
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(s("HOME"), row->home.path());
                environment.insert(s("LANG"), s("C.UTF-8"));
                environment.insert(s("PATH"),
                                   bin + u':' + environment.value(s("PATH"), s("/usr/bin:/bin")));
                environment.insert(s("QY_ROW"), QString::number(rows.size()));
                environment.remove(s("ENV"));
                if (QByteArray(kind.entry) == "x-terminal-emulator")
                    environment.remove(s("TERMINAL"));
                else
                    environment.insert(s("TERMINAL"), entry);
                if (kind.clipboardBinding) {
                    const QString resources = row->home.filePath(s(".Xdefaults"));
                    QFile file(resources);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    file.write("URxvt.keysym.Shift-Insert: eval:paste_clipboard\n"
                               "URxvt.perl-ext-common: default,-confirm-paste\n");
                    file.close();
                    environment.insert(s("XENVIRONMENT"), resources);
                }
                std::optional<QString> loginShell;
                if (shell) {
                    loginShell = QStandardPaths::findExecutable(s(shell));
                    ASSERT_FALSE(loginShell->isEmpty())
                        << "scripts/install-deps.sh installs " << shell;
                }
                row->terminal = std::make_unique<SystemTerminalLauncher>(loginShell, environment,
                                                                         s(QUILLORY_RELAY));
                row->launcher = std::make_unique<SnippetLauncher>(SnippetLauncher::Services{
                    *row->terminal, countedDesktop, countedInput, clipboard, alerts});
                rows.push_back(std::move(row));
            }
        }
        for (const auto& row : rows) {
            row->launcher->send(
                s("touch ") + row->approved(), LaunchTarget::terminal,
                [&outcome = row->outcome](const SnippetLauncher::Launched& l) { outcome = l; });
        }
        testenv::waitFor([&] {
            return std::all_of(rows.begin(), rows.end(),
                               [](const auto& row) { return row->outcome.has_value(); });
        });

        // The window of each launch.
        std::vector<Terminal> windows;
        ASSERT_TRUE(events.waitUntil([&] {
            QMap<pid_t, int> rowOf;
            const QMap<int, QList<pid_t>> started = rowProcesses();
            for (auto it = started.begin(); it != started.end(); ++it) {
                for (const pid_t pid : it.value())
                    rowOf.insert(pid, it.key());
            }
            std::vector<QList<Terminal>> found(rows.size());
            for (const Terminal& window : clientWindows(
                     [&](const QByteArray&, quint32 pid) { return rowOf.contains(pid_t(pid)); }))
                found[std::size_t(rowOf.value(pid_t(window.second)))] << window;
            windows.clear();
            for (const QList<Terminal>& ofRow : found) {
                if (ofRow.size() != 1)
                    return false;
                windows.push_back(ofRow.first());
            }
            return true;
        }));

        // Return in each window, as the user presses it there.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& row = *rows[i];
            SCOPED_TRACE(row.what.toStdString());
            ASSERT_TRUE(row.outcome->has_value())
                << row.outcome->error().errorDescription().toStdString();
            EXPECT_FALSE(QFile::exists(row.approved())) << "the line ran without Return";
            activate(windows[i].first);
            xdotool({s("key"), s("Return")});
            testenv::waitFor([&] { return QFile::exists(row.approved()); });
            EXPECT_EQ(row.made(), QStringList{s("approved")}) << "the prompt line held more";
        }
        EXPECT_EQ(QDir(foreign.path()).entryList(QDir::Files), QStringList())
            << "a shell ran the other lines";
        EXPECT_EQ(countedInput.asked, 0) << "the launch sent keys or held a selection";
        EXPECT_EQ(countedDesktop.asked, 0) << "the launch looked for a window";
        EXPECT_FALSE(clipboard.contents().plainText.has_value());
        EXPECT_TRUE(alerts.shown.empty());

        // Closing each window ends its shell.
        x11.run([&](const X11Connection::Session& session) {
            for (const Terminal& window : windows)
                xcb_kill_client(session.connection, xcb_window_t(window.first));
            xcb_kill_client(session.connection, xcb_window_t(userWindow.first().first));
            xcb_flush(session.connection);
        });
        testenv::waitFor([&] { return rowProcesses().isEmpty(); });
        testenv::waitForExit(user);
    }
};

TEST_F(TerminalTableTest, TheUsersOldSelections)
{
    launchTable(Desktop::oldSelections);
}

TEST_F(TerminalTableTest, AnotherProgramWritingTheSelectionsEvery30ms)
{
    launchTable(Desktop::writerEvery30ms);
}

TEST_F(TerminalTableTest, TerminalsThatMapTwoSecondsLate)
{
    launchTable(Desktop::mapsLate);
}

TEST_F(TerminalTableTest, OpenboxWithFocusNewOff)
{
    launchTable(Desktop::focusNewOff);
}
