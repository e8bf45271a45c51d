// Windows that come up on their own while the user works elsewhere (an
// agent's approval and fill window, a launch's alert, the notes of the main
// window), met as a user meets them: the program under a private X server
// with openbox, the user's own terminals, an agent calling launch_snippet
// with the official client, and the user's keys and clicks through xdotool.
// Each terminal's shell writes down every line it takes. Every wait ends on
// an X event, a file or the program's answer.
#include "AgentUnderX11.h"
#include "support/FileText.h"
#include "support/LibraryFixtures.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace fixtures;

namespace {

const QString approvalTitle = QStringLiteral("An agent wants to paste this into Terminal");
const QString fillTitle = QStringLiteral("Fill in variables");

class WindowsOnTheirOwnX11Test : public AgentUnderX11 {
protected:
    void SetUp() override
    {
        AgentUnderX11::SetUp();
        ran = userHome + "/ran.txt";
        terminalSnippet = snippet("echo agent-ran >> " + ran);
        terminalSnippet.launchTarget = LaunchTarget::terminal;
        valueSnippet = snippet("echo {{client}} >> " + ran);
        valueSnippet.launchTarget = LaunchTarget::terminal;
        refusedSnippet = snippet("echo one >> " + ran + "\necho two >> " + ran);
        refusedSnippet.launchTarget = LaunchTarget::terminal;
        library.loosePrompts = {list("Agents", {terminalSnippet, valueSnippet, refusedSnippet})};
    }

    void TearDown() override
    {
        stop(elsewhere);
        AgentUnderX11::TearDown();
    }

    // The program, with what it writes to stderr in `log`.
    void startProgram(const QString& log)
    {
        app.setProcessEnvironment(environment);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(log);
        app.start(QStringLiteral(QUILLORY_BINARY), {});
        ASSERT_TRUE(app.waitForStarted(-1));
        watch->endWaitsWith(app.processId());
    }

    // A terminal of the user's, titled `title`, whose shell writes each line
    // it takes to `file`; on screen and active once this returns.
    xcb_window_t openTerminal(QProcess& process, const QString& title, const QString& file)
    {
        start(process, "xterm",
              {"-title", title, "-e", "sh", "-c",
               "while IFS= read -r line; do printf '%s\\n' \"$line\" >> " + file + "; done"});
        xcb_window_t opened = XCB_WINDOW_NONE;
        EXPECT_TRUE(watch->waitUntil([&] {
            opened = watch->shownWindow(title);
            return opened != XCB_WINDOW_NONE && watch->activeWindow() == opened;
        })) << title.toStdString();
        return opened;
    }

    // The user puts the keyboard on `window` themselves.
    void goTo(xcb_window_t window)
    {
        xdotool({"windowactivate", QString::number(window)});
        ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == window; }));
    }

    void typeLine(const QString& line)
    {
        xdotool({"type", "--delay", "30", line});
        xdotool({"key", "Return"});
    }

    // The user's last line, typed into `terminal` once they have put the
    // keyboard there themselves: once it has arrived, every key typed before
    // it has been taken by whichever window had it.
    void typeLastLine(xcb_window_t terminal, const QString& file)
    {
        goTo(terminal);
        typeLine("end");
        ASSERT_TRUE(watch->waitUntil([&] { return fileText(file).endsWith("end\n"); },
                                     std::chrono::milliseconds(50)));
    }

    static QStringList linesOf(const QString& file)
    {
        return fileText(file).split('\n', Qt::SkipEmptyParts);
    }

    // Every write of the program's settings fails from now on, as on a full
    // disk: a file stands where their folder was.
    void breakSettings()
    {
        const QString folder = environment.value("XDG_CONFIG_HOME") + "/Quillory";
        ASSERT_TRUE(QDir(folder).removeRecursively());
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    QString ran;
    Snippet terminalSnippet, valueSnippet;
    // Two lines, which a shell without a line editor would run as pasted: a
    // trusted launch of it into dash is refused with an alert.
    Snippet refusedSnippet;
    AppData library;
    // The user's other program.
    QProcess elsewhere;
};

// A window that an agent's launch brings up while the user types in their
// terminal: the approval, the fill window, and the alert of a launch refused
// without an approval (a trusted text).
enum class Raised { approval, fillWindow, launchAlert };

const char* nameOf(Raised raised)
{
    switch (raised) {
    case Raised::approval:
        return "approval";
    case Raised::fillWindow:
        return "fill window";
    case Raised::launchAlert:
        return "launch alert";
    }
    return "";
}

} // namespace

// The user types in a terminal when an agent's launch brings up a window; they
// go to another program first, and from there click into the window and
// answer it with Escape. The keyboard goes back to the program they came to
// the window from, and none of what they type next reaches the terminal they
// had left before.
TEST_F(WindowsOnTheirOwnX11Test, TheKeyboardGoesBackToTheWindowTheUserCameFrom)
{
    ASSERT_TRUE(startWindowManager());
    const QString left = userHome + "/left.txt";
    const QString came = userHome + "/came.txt";
    for (const Raised raised : {Raised::approval, Raised::fillWindow, Raised::launchAlert}) {
        SCOPED_TRACE(nameOf(raised));
        for (const QString& file : {left, came, ran})
            QFile::remove(file);
        writeLibrary(library);
        writeAgentSettings();
        setLoginShell(
            QStandardPaths::findExecutable(raised == Raised::launchAlert ? "dash" : "zsh"));
        if (raised == Raised::launchAlert)
            trust(refusedSnippet);
        startProgram(QProcess::nullDevice());
        xcb_window_t mainWindow = XCB_WINDOW_NONE;
        ASSERT_TRUE(watch->waitUntil(
            [&] { return (mainWindow = watch->shownWindow("Quillory")) != XCB_WINDOW_NONE; }));
        const xcb_window_t other = openTerminal(elsewhere, "Elsewhere", came);
        openTerminal(desktop, "Typing", left);

        // The window on screen, none once it has gone.
        const auto shown = [&] {
            switch (raised) {
            case Raised::approval:
                return watch->shownWindow(approvalTitle);
            case Raised::fillWindow:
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
        const Snippet& launched = raised == Raised::approval     ? terminalSnippet
                                  : raised == Raised::fillWindow ? valueSnippet
                                                                 : refusedSnippet;
        QProcess agent;
        call(agent, "launch_snippet", {{"id", idOf(launched)}});
        xcb_window_t window = XCB_WINDOW_NONE;
        ASSERT_TRUE(watch->waitUntil([&] { return (window = shown()) != XCB_WINDOW_NONE; }));

        goTo(other);
        xdotool({"mousemove", "--window", QString::number(window), "4", "4", "click", "1"});
        ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == window; }));
        xdotool({"key", "Escape"});
        ASSERT_TRUE(watch->waitUntil([&] { return shown() == XCB_WINDOW_NONE; }));
        // An agent's call is answered on the program's main thread, after
        // what the Escape set off there; the window manager handles what it
        // is asked in turn, so once it has moved a window, an activation the
        // program asked for before is done.
        ASSERT_FALSE(callAndWait("search_snippets", {{"query", "client"}}).isError);
        const QRect place = watch->rootGeometry(other);
        xdotool({"windowmove", "--sync", QString::number(other), QString::number(place.x() + 10),
                 QString::number(place.y())});

        typeLine("back");
        ASSERT_NO_FATAL_FAILURE(typeLastLine(other, came));
        EXPECT_EQ(linesOf(came), (QStringList{"back", "end"}))
            << "the keyboard did not go back to the program the user came from";
        EXPECT_EQ(linesOf(left), QStringList{}) << "keys went to the terminal the user had left";
        EXPECT_FALSE(QFile::exists(ran)) << "the agent's text ran";
        if (raised != Raised::launchAlert) {
            const CallAnswer heard = answer(agent);
            EXPECT_FALSE(heard.isError) << heard.text.toStdString();
            EXPECT_EQ(heard.result.value("launched"), false);
        }

        stop(app);
        testenv::waitForExit(agent);
        stop(desktop);
        stop(elsewhere);
        for (const QString& terminal : shownTerminals())
            xdotool({"windowkill", terminal});
        ASSERT_TRUE(watch->waitUntil([&] { return shownTerminals().isEmpty(); }));
    }
}

// The settings can't be written (a file stands where their folder was, and a
// full disk refuses them the same way) while the user types: the note that
// says so comes at the bottom of the main window and takes none of the keys.
// The user types commands in a terminal, moving to another program and back,
// while another program moves the main window, which the program stores;
// or names a new list in the main window's sidebar, which the program
// remembers as the list last chosen. Every key reaches where it was typed,
// the window the user is in keeps the keyboard, and no window of the
// program's own comes up.
TEST_F(WindowsOnTheirOwnX11Test, TheSettingsNoteTakesNoKeyFromTheUser)
{
    ASSERT_TRUE(startWindowManager());
    const QString log = home.filePath("stderr.txt");
    const QString dataFile = environment.value("XDG_DATA_HOME") + "/Quillory/data.json";
    const QString typed = userHome + "/typed.txt";
    const QString came = userHome + "/came.txt";
    const QString settings = environment.value("XDG_CONFIG_HOME") + "/Quillory/Quillory.conf";
    const auto told = [&] { return fileText(log).contains("Quillory couldn't save its settings"); };
    for (const bool inTheSidebar : {false, true}) {
        SCOPED_TRACE(inTheSidebar ? "a new list's name" : "commands in a terminal");
        for (const QString& file : {typed, came, log})
            QFile::remove(file);
        writeLibrary(library);
        writeAgentSettings();
        startProgram(log);
        xcb_window_t mainWindow = XCB_WINDOW_NONE;
        ASSERT_TRUE(watch->waitUntil([&] {
            mainWindow = watch->shownWindow("Quillory");
            return mainWindow != XCB_WINDOW_NONE && watch->activeWindow() == mainWindow;
        }));
        // The window shows the library once it has been drawn, and stores the
        // list it chose first.
        ASSERT_TRUE(
            watch->waitUntil([&] { return fileText(settings).contains("lastSelectedListID"); },
                             std::chrono::milliseconds(50)));
        ASSERT_NO_FATAL_FAILURE(breakSettings());

        xcb_window_t typing = mainWindow;
        if (inTheSidebar) {
            // New List from the menu of the sidebar's empty part: the list
            // is made and chosen, and its name is open for typing.
            const QRect main = watch->rootGeometry(mainWindow);
            xdotool({"mousemove", QString::number(main.x() + 60),
                     QString::number(main.y() + main.height() * 2 / 3), "click", "3"});
            ASSERT_TRUE(watch->waitUntil([&] { return watch->keyboardIsGrabbed(); }));
            xdotool({"key", "Down", "Return"});
            ASSERT_TRUE(watch->waitUntil(told, std::chrono::milliseconds(50)));
            xdotool({"type", "--delay", "30", "Clients"});
            xdotool({"key", "Return"});
            // The name is saved at once; keys that went elsewhere never
            // bring it.
            const QDeadlineTimer bound(std::chrono::seconds(30));
            watch->waitUntil(
                [&] { return fileText(dataFile).contains("\"Clients\"") || bound.hasExpired(); },
                std::chrono::milliseconds(50));
            EXPECT_TRUE(fileText(dataFile).contains("\"Clients\""))
                << "the list's name never reached the library";
        } else {
            const xcb_window_t other = openTerminal(elsewhere, "Elsewhere", came);
            typing = openTerminal(desktop, "Typing", typed);
            const QRect main = watch->rootGeometry(mainWindow);
            xdotool({"windowmove", QString::number(mainWindow), QString::number(main.x() + 10),
                     QString::number(main.y())});
            typeLine("ls");
            goTo(other);
            typeLine("pwd");
            goTo(typing);
            typeLine("date");
            ASSERT_TRUE(watch->waitUntil(told, std::chrono::milliseconds(50)));
            typeLine("whoami");
            ASSERT_NO_FATAL_FAILURE(typeLastLine(typing, typed));
            EXPECT_EQ(linesOf(typed), (QStringList{"ls", "date", "whoami", "end"}));
            EXPECT_EQ(linesOf(came), QStringList{"pwd"});
        }
        EXPECT_EQ(watch->activeWindow(), typing) << "a window took the keyboard";
        EXPECT_EQ(watch->stackedWindowsOf(app.processId()), std::vector<xcb_window_t>{mainWindow})
            << "the note came in a window of its own";

        stop(app);
        stop(desktop);
        stop(elsewhere);
        ASSERT_TRUE(watch->waitUntil([&] { return shownTerminals().isEmpty(); }));
        QFile::remove(QFileInfo(settings).path());
    }
}
