// Agent launches from end to end: the program itself under a private X server
// with a window manager, its agent server switched on, and the official
// Model Context Protocol TypeScript SDK client calling launch_snippet. The
// user's side is played with xdotool on the program's own windows; every
// wait ends on an X event, a file or the client's answer. The login shell is
// zsh through nss_wrapper, so a terminal launch lands on a zsh prompt.
#include "ProgramUnderX11.h"
#include "delivery/LaunchApproval.h"
#include "support/FileText.h"
#include "support/LibraryFixtures.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace fixtures;

namespace {

const QString approvalTitle = QStringLiteral("An agent wants to paste this into Terminal");
const QString fillTitle = QStringLiteral("Fill in variables");

// One answer of the client: isError, the text, the structured result and
// how long the call took.
struct CallAnswer {
    bool isError = false;
    QString text;
    QJsonObject result;
    qint64 ms = 0;
};

class AgentLaunchX11Test : public ProgramUnderX11 {
protected:
    void SetUp() override
    {
        ProgramUnderX11::SetUp();
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
        probe.close();

        userHome = home.filePath("user");
        QDir().mkpath(userHome);
        QFile(userHome + "/.zshrc").open(QIODevice::WriteOnly);
        output = userHome + "/ran.txt";
        setLoginShell(QStandardPaths::findExecutable("zsh"));
        environment.insert("LD_PRELOAD", "libnss_wrapper.so");
        environment.insert("NSS_WRAPPER_PASSWD", home.filePath("passwd"));
        environment.insert("NSS_WRAPPER_GROUP", "/etc/group");
        environment.insert("HOME", userHome);
        environment.insert("TERMINAL", "xterm");

        terminalSnippet = snippet("echo agent-ran $ZSH_NAME >> " + output);
        terminalSnippet.launchTarget = LaunchTarget::terminal;
        terminalSnippet.needsReview = true;
        declinedSnippet = snippet("echo declined >> " + output);
        declinedSnippet.launchTarget = LaunchTarget::terminal;
        valueSnippet = snippet("Invoice for {{client}}");
        valueSnippet.launchTarget = LaunchTarget::terminal;
        appSnippet = snippet("npm run dev");
        appSnippet.launchTarget = LaunchTarget::terminal;
        appSnippet.appRun = AppRun{"~/web", 5173, std::nullopt};
        refusedSnippet = snippet("echo one >> " + output + "\necho two >> " + output);
        refusedSnippet.launchTarget = LaunchTarget::terminal;
        agentLibrary.loosePrompts = {list("Agents", {terminalSnippet, declinedSnippet, valueSnippet,
                                                     appSnippet, refusedSnippet})};
        writeLibrary(agentLibrary);
        writeAgentSettings();
    }

    // The agent server on and no launch trusted yet.
    void writeAgentSettings()
    {
        writeSettings(QStringLiteral("[General]\nquillory.noTrayTold=true\n"
                                     "quillory.mcp.enabled=true\nquillory.mcp.port=%1\n")
                          .arg(port)
                          .toLatin1());
    }

    // Launches of `trusted` go out without an approval from the program's
    // next start on.
    void trust(const Snippet& trusted)
    {
        MemoryPreferences approved;
        LaunchApproval::rememberTrust(trusted, approved);
        QSettings settings(environment.value("XDG_CONFIG_HOME") + "/Quillory/Quillory.conf",
                           QSettings::IniFormat);
        settings.setValue(LaunchApproval::trustedKey, approved.value(LaunchApproval::trustedKey));
        settings.sync();
    }

    // The account's login shell as the program's next start reads it.
    void setLoginShell(const QString& shell)
    {
        QFile file(home.filePath("passwd"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("%1:x:%2:%3:Test:%4:%5\n")
                       .arg(qEnvironmentVariable("USER", "tester"))
                       .arg(getuid())
                       .arg(getgid())
                       .arg(userHome, shell)
                       .toLocal8Bit());
    }

    static QString idOf(const Snippet& s) { return s.id.toString(QUuid::WithoutBraces).toUpper(); }

    // Starts one tool call; its answer is read with `answer`.
    void call(QProcess& client, const QString& tool, const QJsonObject& arguments)
    {
        client.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        client.start("node", {QStringLiteral(MCP_CLIENT_DIR "/call-tool.mjs"),
                              QStringLiteral("http://127.0.0.1:%1/mcp").arg(port), tool,
                              QString::fromUtf8(QJsonDocument(arguments).toJson())});
        ASSERT_TRUE(client.waitForStarted(-1)) << "node is required for this test";
    }

    CallAnswer answer(QProcess& client)
    {
        CallAnswer got;
        EXPECT_TRUE(testenv::waitForExit(client)) << "no client ran";
        const QByteArray out = client.readAllStandardOutput();
        EXPECT_EQ(client.exitCode(), 0)
            << out.toStdString() << client.readAllStandardError().toStdString();
        const QJsonObject line = QJsonDocument::fromJson(out).object();
        got.isError = line.value("isError").toBool();
        got.text = line.value("text").toString();
        got.result = line.value("result").toObject();
        got.ms = line.value("ms").toInteger();
        return got;
    }

    CallAnswer callAndWait(const QString& tool, const QJsonObject& arguments)
    {
        QProcess client;
        call(client, tool, arguments);
        return answer(client);
    }

    // Puts the keyboard on the window and presses `key` there.
    void pressIn(xcb_window_t window, const QString& key)
    {
        xdotool({"windowactivate", QString::number(window)});
        ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == window; }));
        xdotool({"key", key});
    }

    // Hands the keyboard to the window behind the window manager's back, as
    // a window manager that gives a new window the keyboard whatever it says
    // it takes would, and presses `key` there.
    void pressForcedIn(xcb_window_t window, const QString& key)
    {
        xdotool({"windowfocus", "--sync", QString::number(window)});
        xdotool({"key", key});
    }

    // Goes to a window that came up on its own as the user does, with a
    // click into its margin, and presses `key` there.
    void answerIn(xcb_window_t window, const QString& key)
    {
        xdotool({"mousemove", "--window", QString::number(window), "4", "4", "click", "1"});
        ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == window; }));
        xdotool({"key", key});
    }

    // The first terminal window on screen, waited for.
    QString terminalWindow()
    {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--sync", "--onlyvisible", "--class", "XTerm"});
        if (!testenv::waitForExit(search))
            return {};
        return QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0);
    }

    QString outputText() { return fileText(output); }

    // The terminal windows on screen, by their X ids.
    QStringList shownTerminals()
    {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--onlyvisible", "--class", "XTerm"});
        if (!testenv::waitForExit(search))
            return {};
        return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    quint16 port = 0;
    QString userHome;
    QString output;
    Snippet terminalSnippet, declinedSnippet, valueSnippet, appSnippet;
    // Two lines, which a shell without a line editor would run as pasted: a
    // launch into it is refused with an alert.
    Snippet refusedSnippet;
    AppData agentLibrary;
};

} // namespace

TEST_F(AgentLaunchX11Test, AnAgentLaunchesWhatTheUserApprovesOrFillsIn)
{
    ASSERT_TRUE(startWindowManager());
    start(app, QStringLiteral(QUILLORY_BINARY), {});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow("Quillory") != 0; }));

    // An app is never started by an agent.
    const CallAnswer refused = callAndWait("launch_snippet", {{"id", idOf(appSnippet)}});
    EXPECT_TRUE(refused.isError);
    EXPECT_EQ(refused.text, "This snippet is an app. Agents can't start or stop apps; the user "
                            "does that from its card in Quillory.");

    const CallAnswer idle = callAndWait("search_snippets", {{"query", "invoice"}});
    ASSERT_FALSE(idle.isError) << idle.text.toStdString();

    // Declined: the dialog's Escape. While the dialog waits, another
    // client's search is answered.
    QProcess declined;
    call(declined, "launch_snippet", {{"id", idOf(declinedSnippet)}});
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(watch->waitUntil(
        [&] { return (dialog = watch->shownWindow(approvalTitle)) != XCB_WINDOW_NONE; }));
    const CallAnswer meanwhile = callAndWait("search_snippets", {{"query", "invoice"}});
    ASSERT_FALSE(meanwhile.isError) << meanwhile.text.toStdString();
    EXPECT_EQ(meanwhile.result.value("results").toArray().first().toObject().value("id"),
              idOf(valueSnippet));
    EXPECT_EQ(declined.state(), QProcess::Running) << "the launch waits for the user";
    EXPECT_EQ(watch->shownWindow(approvalTitle), dialog);
    answerIn(dialog, "Escape");
    const CallAnswer no = answer(declined);
    EXPECT_FALSE(no.isError) << no.text.toStdString();
    EXPECT_EQ(no.result.value("reason"), "declined");
    EXPECT_EQ(no.result.value("launched"), false);

    // Approved (Return is "Always for This Snippet"): the text stands on a
    // new terminal window's zsh prompt, unrun until the user presses Return,
    // and the review mark is gone.
    QProcess approved;
    call(approved, "launch_snippet", {{"id", idOf(terminalSnippet)}});
    ASSERT_TRUE(watch->waitUntil(
        [&] { return (dialog = watch->shownWindow(approvalTitle)) != XCB_WINDOW_NONE; }));
    answerIn(dialog, "Return");
    const CallAnswer yes = answer(approved);
    ASSERT_FALSE(yes.isError) << yes.text.toStdString();
    EXPECT_EQ(yes.result.value("launched"), true);
    EXPECT_EQ(yes.result.value("pasted"), true);
    EXPECT_EQ(yes.result.value("message"),
              "On the prompt line of a new Terminal window. It runs when the user presses Return.");
    const QString terminal = terminalWindow();
    ASSERT_FALSE(terminal.isEmpty());
    EXPECT_FALSE(QFile::exists(output)) << "the text ran without Return";
    pressIn(terminal.toUInt(), "Return");
    // The shell takes what is typed next in turn: once "exit" has closed the
    // window, the text has run as often as it ever will.
    xdotool({"type", "--delay", "15", "exit"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(
        watch->waitUntil([&] { return !watch->rootGeometry(terminal.toUInt()).isValid(); }));
    EXPECT_EQ(outputText(), "agent-ran zsh\n");
    const CallAnswer read = callAndWait("get_snippet", {{"id", idOf(terminalSnippet)}});
    EXPECT_EQ(read.result.value("needs_review"), false);

    // A value to ask: the fill window comes up and the agent hears after
    // about 8 seconds that it waits on the user; the window stays, and a
    // second launch meanwhile is busy at once.
    QProcess filling;
    call(filling, "launch_snippet", {{"id", idOf(valueSnippet)}});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow(fillTitle) != XCB_WINDOW_NONE; }));
    const CallAnswer waiting = answer(filling);
    // The desktop's timers may end a little early to save wake-ups; a busy
    // machine may only make the answer later.
    EXPECT_GE(waiting.ms, 7500);
    EXPECT_EQ(waiting.result.value("reason"), "awaiting_input");
    EXPECT_EQ(waiting.result.value("message"),
              "Waiting on the user: the fill window is open on Terminal's screen and stays open "
              "until they answer it. It will launch when they confirm \u2014 don't launch again.");
    EXPECT_NE(watch->shownWindow(fillTitle), XCB_WINDOW_NONE);
    const CallAnswer busy = callAndWait("launch_snippet", {{"id", idOf(valueSnippet)}});
    EXPECT_EQ(busy.result.value("reason"), "busy");
    EXPECT_NE(watch->shownWindow(fillTitle), XCB_WINDOW_NONE);
    answerIn(watch->shownWindow(fillTitle), "Escape");
    EXPECT_TRUE(watch->waitUntil([&] { return watch->shownWindow(fillTitle) == XCB_WINDOW_NONE; }));

    // SIGTERM with a fill window open and its agent waiting: the agent hears
    // that the form was cancelled, and the program ends at the first signal.
    QProcess ended;
    call(ended, "launch_snippet", {{"id", idOf(valueSnippet)}});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow(fillTitle) != XCB_WINDOW_NONE; }));
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    const CallAnswer cancelled = answer(ended);
    EXPECT_EQ(cancelled.result.value("reason"), "cancelled") << cancelled.text.toStdString();
    ASSERT_TRUE(testenv::waitForExit(app)) << "the program kept running";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

// An agent's approval comes up while the user types elsewhere: the Return
// that reaches it once something else than the user has given it the
// keyboard approves nothing, and the Escape after it declines at once.
TEST_F(AgentLaunchX11Test, AReturnThatReachesTheApprovalAsItComesUpApprovesNothing)
{
    ASSERT_TRUE(startWindowManager());
    start(app, QStringLiteral(QUILLORY_BINARY), {});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow("Quillory") != 0; }));

    QProcess asked;
    call(asked, "launch_snippet", {{"id", idOf(terminalSnippet)}});
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(watch->waitUntil(
        [&] { return (dialog = watch->shownWindow(approvalTitle)) != XCB_WINDOW_NONE; }));
    pressForcedIn(dialog, "Return");
    pressForcedIn(dialog, "Escape");
    const CallAnswer got = answer(asked);
    EXPECT_FALSE(got.isError) << got.text.toStdString();
    EXPECT_EQ(got.result.value("reason"), "declined");
    EXPECT_EQ(got.result.value("launched"), false);
    const CallAnswer read = callAndWait("get_snippet", {{"id", idOf(terminalSnippet)}});
    EXPECT_EQ(read.result.value("needs_review"), true);
}

// The quick search's fill form open while the user types in a terminal, and
// an agent's update_snippet of its snippet: the form follows the edit where
// it stands and leaves the activation with the terminal, so what the user
// types there goes there, and nothing is copied over their clipboard.
TEST_F(AgentLaunchX11Test, AFormThatFollowsAnAgentsEditLeavesTheKeyboardWithTheTerminal)
{
    ASSERT_TRUE(startWindowManager());
    start(app, QStringLiteral(QUILLORY_BINARY), {});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow("Quillory") != 0; }));
    const QString typed = userHome + "/typed.txt";
    start(desktop, "xterm",
          {"-title", "Terminal", "-e", "sh", "-c", "read line; printf %s \"$line\" > " + typed});
    xcb_window_t terminal = XCB_WINDOW_NONE;
    ASSERT_TRUE(watch->waitUntil([&] {
        terminal = watch->shownWindow("Terminal");
        return terminal != XCB_WINDOW_NONE && watch->activeWindow() == terminal;
    }));
    const auto activeIs = [&](const QString& title) {
        const xcb_window_t w = watch->shownWindow(title);
        return w != XCB_WINDOW_NONE && watch->activeWindow() == w;
    };

    xdotool({"key", "--clearmodifiers", "ctrl+super+space"});
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Quillory Search"); }));
    xdotool({"type", "--delay", "15", "invoice"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs(fillTitle); }));
    const xcb_window_t form = watch->shownWindow(fillTitle);
    // The form may still have its place put right once the window manager has
    // framed it, by a call queued on the program's main thread. An agent's
    // write of another snippet is carried out there after that call.
    const CallAnswer settled = callAndWait(
        "update_snippet", {{"id", idOf(terminalSnippet)}, {"description", "Another one"}});
    ASSERT_FALSE(settled.isError) << settled.text.toStdString();
    const QRect before = watch->rootGeometry(form);
    xdotool({"windowactivate", QString::number(terminal)});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == terminal; }));

    const CallAnswer updated = callAndWait(
        "update_snippet", {{"id", idOf(valueSnippet)}, {"content", "Invoice for {{client}} v4"}});
    ASSERT_FALSE(updated.isError) << updated.text.toStdString();
    // The form says so: the line that does makes it taller.
    ASSERT_TRUE(
        watch->waitUntil([&] { return watch->rootGeometry(form).height() > before.height(); },
                         std::chrono::milliseconds(20)));
    // The window manager handles what it is asked in turn: once it has moved
    // the terminal, an activation the program asked for before is done.
    const QRect shell = watch->rootGeometry(terminal);
    xdotool({"windowmove", "--sync", QString::number(terminal), QString::number(shell.x() + 10),
             QString::number(shell.y())});
    EXPECT_EQ(watch->activeWindow(), terminal);
    EXPECT_EQ(watch->rootGeometry(form).topLeft(), before.topLeft()) << "the form kept its place";

    xdotool({"type", "--delay", "15", "ls"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(
        watch->waitUntil([&] { return fileText(typed) == "ls"; }, std::chrono::milliseconds(50)));
    EXPECT_NE(watch->clipboardText(), "Invoice for ls v4");
    EXPECT_NE(watch->shownWindow(fillTitle), XCB_WINDOW_NONE);
}

// A login shell that takes a pasted text as typed: an agent's text of
// several lines is not pasted, so nothing of it runs; the agent hears why,
// and the text is on the clipboard for the user.
TEST_F(AgentLaunchX11Test, SeveralLinesForAShellWithoutALineEditorAreNotPasted)
{
    ASSERT_TRUE(startWindowManager());
    const QString severalText =
        "touch " + userHome + "/several-1\ntouch " + userHome + "/several-2";
    Snippet several = snippet(severalText + "\n");
    several.launchTarget = LaunchTarget::terminal;
    several.needsReview = true;
    AppData library;
    library.loosePrompts = {list("Agents", {several})};

    for (const char* shellName : {"dash", "sh", "ksh"}) {
        SCOPED_TRACE(shellName);
        writeLibrary(library);
        writeAgentSettings();
        const QString shell = QStandardPaths::findExecutable(shellName);
        ASSERT_FALSE(shell.isEmpty()) << "scripts/install-deps.sh installs " << shellName;
        setLoginShell(shell);
        start(app, QStringLiteral(QUILLORY_BINARY), {});
        ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow("Quillory") != 0; }));

        QProcess asked;
        call(asked, "launch_snippet", {{"id", idOf(several)}});
        xcb_window_t dialog = XCB_WINDOW_NONE;
        ASSERT_TRUE(watch->waitUntil(
            [&] { return (dialog = watch->shownWindow(approvalTitle)) != XCB_WINDOW_NONE; }));
        answerIn(dialog, "Return");
        const CallAnswer refused = answer(asked);
        EXPECT_TRUE(refused.isError);
        EXPECT_EQ(refused.text,
                  QStringLiteral("Couldn’t launch in Terminal: Your login shell, %1, would run "
                                 "each line of this text as soon as it was pasted, before you "
                                 "press Return, so Quillory didn’t paste it. The text is on the "
                                 "clipboard. With zsh, bash or fish as your login shell, a text "
                                 "of several lines waits on the prompt line.")
                      .arg(shellName));
        EXPECT_TRUE(watch->waitForClipboardText(severalText));
        EXPECT_FALSE(QFile::exists(userHome + "/several-1"));
        EXPECT_FALSE(QFile::exists(userHome + "/several-2"));
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        ASSERT_TRUE(testenv::waitForExit(app));
    }
    // Nothing of it ever reached a terminal.
    QProcess search;
    search.setProcessEnvironment(environment);
    search.start("xdotool", {"search", "--class", "XTerm"});
    ASSERT_TRUE(testenv::waitForExit(search));
    EXPECT_TRUE(search.readAllStandardOutput().isEmpty());
}

namespace {

// A window that an agent's launch brings up while the user types in their
// own terminal: the approval, the fill window, the fill window built again
// for the agent's edit after the user went back to the terminal, and the
// alert of a launch refused without an approval (a trusted text).
enum class Raised { approval, fillWindow, fillWindowEdited, launchAlert };
// How the keys meant for the terminal come.
enum class Typing { onAtACommandASecond, heldReturn, asTheWindowMaps, twoSecondsLater };

const char* nameOf(Raised raised)
{
    switch (raised) {
    case Raised::approval:
        return "approval";
    case Raised::fillWindow:
        return "fill window";
    case Raised::fillWindowEdited:
        return "fill window built again for an edit";
    case Raised::launchAlert:
        return "launch alert";
    }
    return "";
}

const char* nameOf(Typing typing)
{
    switch (typing) {
    case Typing::onAtACommandASecond:
        return "typing on at a command a second";
    case Typing::heldReturn:
        return "Return held down";
    case Typing::asTheWindowMaps:
        return "keys sent as the window maps";
    case Typing::twoSecondsLater:
        return "keys two seconds later";
    }
    return "";
}

} // namespace

// The user types on in their terminal, with openbox's own focus rules, while
// an agent's launch brings up a window: every key typed for the terminal
// goes there, the window answers nothing and nothing the agent sent runs.
// The terminal writes down each line it takes. The user's pace is part of
// what is tested (a typist does not stop for a window they have not seen),
// so the commands are typed at about one a second; every other wait ends on
// the terminal's lines, the program's windows or the agent's answer.
TEST_F(AgentLaunchX11Test, AWindowThatComesUpOnItsOwnTakesNoKeyMeantForTheTerminal)
{
    ASSERT_TRUE(startWindowManager());
    const QString typed = userHome + "/typed.txt";
    const auto lines = [&] { return fileText(typed).split('\n', Qt::SkipEmptyParts); };
    const auto lineCount = [&] { return fileText(typed).count('\n'); };
    for (const Raised raised :
         {Raised::approval, Raised::fillWindow, Raised::fillWindowEdited, Raised::launchAlert}) {
        for (const Typing typing : {Typing::onAtACommandASecond, Typing::heldReturn,
                                    Typing::asTheWindowMaps, Typing::twoSecondsLater}) {
            SCOPED_TRACE(std::string(nameOf(raised)) + ", " + nameOf(typing));
            QFile::remove(typed);
            QFile::remove(output);
            writeLibrary(agentLibrary);
            writeAgentSettings();
            setLoginShell(
                QStandardPaths::findExecutable(raised == Raised::launchAlert ? "dash" : "zsh"));
            if (raised == Raised::launchAlert)
                trust(refusedSnippet);
            start(app, QStringLiteral(QUILLORY_BINARY), {});
            xcb_window_t mainWindow = XCB_WINDOW_NONE;
            ASSERT_TRUE(watch->waitUntil(
                [&] { return (mainWindow = watch->shownWindow("Quillory")) != XCB_WINDOW_NONE; }));
            start(desktop, "xterm",
                  {"-title", "Typing", "-e", "sh", "-c",
                   "while IFS= read -r line; do printf '%s\\n' \"$line\" >> " + typed + "; done"});
            xcb_window_t terminal = XCB_WINDOW_NONE;
            ASSERT_TRUE(watch->waitUntil([&] {
                terminal = watch->shownWindow("Typing");
                return terminal != XCB_WINDOW_NONE && watch->activeWindow() == terminal;
            }));

            // The window on screen, none once it has gone.
            const auto shown = [&] {
                switch (raised) {
                case Raised::approval:
                    return watch->shownWindow(approvalTitle);
                case Raised::fillWindow:
                case Raised::fillWindowEdited:
                    return watch->shownWindow(fillTitle);
                case Raised::launchAlert:
                    break;
                }
                for (const xcb_window_t w : watch->stackedWindowsOf(app.processId())) {
                    if (w != mainWindow)
                        return w;
                }
                return xcb_window_t(XCB_WINDOW_NONE);
            };
            const Snippet& launched = raised == Raised::approval      ? terminalSnippet
                                      : raised == Raised::launchAlert ? refusedSnippet
                                                                      : valueSnippet;
            QProcess agent;
            call(agent, "launch_snippet", {{"id", idOf(launched)}});
            xcb_window_t window = XCB_WINDOW_NONE;
            QRect formBefore;
            if (raised == Raised::fillWindowEdited) {
                // The user has gone back to the terminal by the time the
                // agent edits the snippet.
                ASSERT_TRUE(watch->waitUntil(
                    [&] { return (window = watch->shownWindow(fillTitle)) != XCB_WINDOW_NONE; }));
                xdotool({"windowactivate", QString::number(terminal)});
                ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == terminal; }));
                formBefore = watch->rootGeometry(window);
            }
            if (typing == Typing::heldReturn)
                xdotool({"keydown", "Return"});
            if (raised == Raised::fillWindowEdited) {
                QProcess edit;
                call(edit, "update_snippet",
                     {{"id", idOf(valueSnippet)}, {"content", "Invoice for {{client}} v2"}});
                ASSERT_FALSE(answer(edit).isError);
                // The form says so: the line that does makes it taller.
                ASSERT_TRUE(watch->waitUntil(
                    [&] { return watch->rootGeometry(window).height() > formBefore.height(); },
                    std::chrono::milliseconds(20)));
            } else {
                ASSERT_TRUE(
                    watch->waitUntil([&] { return (window = shown()) != XCB_WINDOW_NONE; }));
            }

            QStringList meant;
            switch (typing) {
            case Typing::onAtACommandASecond:
                meant = {"ls", "pwd", "date"};
                for (const QString& command : std::as_const(meant)) {
                    xdotool({"type", "--delay", "300", command});
                    xdotool({"key", "Return"});
                }
                break;
            case Typing::heldReturn: {
                // Held until the terminal has taken 20 of its repeats since
                // the window came up, or the window has gone.
                const int before = lineCount();
                watch->waitUntil(
                    [&] { return lineCount() >= before + 20 || shown() == XCB_WINDOW_NONE; },
                    std::chrono::milliseconds(50));
                xdotool({"keyup", "Return"});
                break;
            }
            case Typing::asTheWindowMaps:
                meant = {"pwd"};
                xdotool({"type", "pwd"});
                xdotool({"key", "Return"});
                break;
            case Typing::twoSecondsLater:
                meant = {"date"};
                xdotool({"sleep", "2", "type", "date"});
                xdotool({"key", "Return"});
                break;
            }
            // The user's last line, typed where they put the keyboard
            // themselves: once it is there, every key before it has been
            // taken by whichever window had it. A window that takes the
            // keyboard from the terminal meanwhile has the line instead.
            xdotool({"windowactivate", QString::number(terminal)});
            ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == terminal; }));
            xdotool({"type", "end"});
            xdotool({"key", "Return"});
            watch->waitUntil(
                [&] {
                    return fileText(typed).endsWith("end\n") || watch->activeWindow() != terminal;
                },
                std::chrono::milliseconds(50));
            EXPECT_EQ(watch->activeWindow(), terminal) << "a window took the keyboard";

            EXPECT_EQ(lines(), meant + QStringList{"end"}) << "keys typed for the terminal";
            EXPECT_EQ(shown(), window) << "the window answered";
            if (raised == Raised::fillWindow || raised == Raised::fillWindowEdited) {
                EXPECT_EQ(watch->shownWindow(approvalTitle), XCB_WINDOW_NONE)
                    << "the form's Launch was pressed";
            }
            EXPECT_EQ(shownTerminals(), QStringList{QString::number(terminal)})
                << "a launch went out";
            EXPECT_FALSE(QFile::exists(output)) << "the agent's text ran";
            if (raised != Raised::launchAlert && agent.state() == QProcess::NotRunning) {
                const CallAnswer heard = answer(agent);
                EXPECT_EQ(heard.result.value("reason"), "awaiting_input")
                    << heard.text.toStdString();
            }

            stop(app);
            testenv::waitForExit(agent);
            stop(desktop);
            for (const QString& left : shownTerminals())
                xdotool({"windowkill", left});
            ASSERT_TRUE(watch->waitUntil([&] { return shownTerminals().isEmpty(); }));
        }
    }
}

// A login shell without a line editor of its own: the program's terminal
// relay, which it finds beside itself, types an agent's approved line into
// the new window's shell, the agent hears that it stands on the prompt line,
// and it runs on the user's Return.
TEST_F(AgentLaunchX11Test, AnAgentsLineForAShellWithoutALineEditorWaitsForReturn)
{
    ASSERT_TRUE(startWindowManager());
    setLoginShell(QStandardPaths::findExecutable("dash"));
    const QString ran = userHome + "/agent-ran";
    Snippet line = snippet("touch " + ran);
    line.launchTarget = LaunchTarget::terminal;
    AppData library;
    library.loosePrompts = {list("Agents", {line})};
    writeLibrary(library);
    start(app, QStringLiteral(QUILLORY_BINARY), {});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow("Quillory") != 0; }));

    QProcess asked;
    call(asked, "launch_snippet", {{"id", idOf(line)}});
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(watch->waitUntil(
        [&] { return (dialog = watch->shownWindow(approvalTitle)) != XCB_WINDOW_NONE; }));
    answerIn(dialog, "Return");
    const CallAnswer launched = answer(asked);
    ASSERT_FALSE(launched.isError) << launched.text.toStdString();
    EXPECT_EQ(launched.result.value("pasted"), true);
    EXPECT_EQ(launched.result.value("message"),
              "On the prompt line of a new Terminal window. It runs when the user presses Return.");
    const QString terminal = terminalWindow();
    ASSERT_FALSE(terminal.isEmpty());
    EXPECT_FALSE(QFile::exists(ran)) << "the line ran without Return";
    pressIn(terminal.toUInt(), "Return");
    EXPECT_TRUE(
        watch->waitUntil([&] { return QFile::exists(ran); }, std::chrono::milliseconds(50)));
    // "exit" ends the shell, and with it the relay and the window.
    xdotool({"type", "--delay", "15", "exit"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(
        watch->waitUntil([&] { return !watch->rootGeometry(terminal.toUInt()).isValid(); }));
}
