// Windows that come up on their own while the user types in their terminal
// (an agent's approval, its fill window, the alert of a launch refused
// without an approval) stay within the user's reach: the program itself
// under a private X server with a window manager, the user's terminal, and
// the user's side played with xdotool. One table is the windows × the ways
// the user reaches for them under openbox; the other the keys typed as such
// a window maps where no window manager arbitrates the keyboard (twm, none).
// Waits end on X events, the terminal's lines or the program's answers; a
// wait for what may never come is bounded, so that a fault fails the test.
#include "AgentUnderX11.h"
#include "support/FileText.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

using namespace fixtures;

namespace {

const QString approvalTitle = QStringLiteral("An agent wants to paste this into Terminal");
const QString fillTitle = QStringLiteral("Fill in variables");

// A window an agent's launch brings up: the approval of a text not yet
// reviewed, the fill window of a trusted snippet (its Launch launches), and
// the alert of a launch refused without an approval (a trusted text of two
// lines for a shell that would run each line as pasted).
enum class Waiting { approval, fillWindow, launchAlert };
// How the user reaches for it: a click on the main window, which the
// approval blocks, and Alt+Tab to it; the program's global shortcut, the
// deliberate way in by keyboard; a double click that lands on the window's
// answering button as it maps.
enum class Reach {
    clickOnTheMainWindow,
    altTabToTheMainWindow,
    keyboardWayIn,
    doubleClickAsItMaps
};
enum class Manager { openbox, twm, none };

const char* nameOf(Waiting waiting)
{
    switch (waiting) {
    case Waiting::approval:
        return "approval";
    case Waiting::fillWindow:
        return "fill window";
    case Waiting::launchAlert:
        return "launch alert";
    }
    return "";
}

const char* nameOf(Reach reach)
{
    switch (reach) {
    case Reach::clickOnTheMainWindow:
        return "a click on the main window";
    case Reach::altTabToTheMainWindow:
        return "Alt+Tab to the main window";
    case Reach::keyboardWayIn:
        return "the keyboard's way in";
    case Reach::doubleClickAsItMaps:
        return "a double click as it maps";
    }
    return "";
}

const char* nameOf(Manager manager)
{
    switch (manager) {
    case Manager::openbox:
        return "openbox";
    case Manager::twm:
        return "twm";
    case Manager::none:
        return "no window manager";
    }
    return "";
}

class ReachableWindowsX11Test : public AgentUnderX11 {
protected:
    // Starts `manager`, which stays for the windows of the following
    // rounds.
    void startWindowManager(Manager manager)
    {
        switch (manager) {
        case Manager::openbox:
            ASSERT_TRUE(ProgramUnderX11::startWindowManager());
            break;
        case Manager::twm: {
            // Placed where they ask, without the user's click, in the one
            // font an X server always has.
            const QString rc = home.filePath("twmrc");
            QFile file(rc);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("RandomPlacement\nUsePPosition \"on\"\n");
            for (const char* font :
                 {"TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"})
                file.write(QByteArray(font) + " \"fixed\"\n");
            file.close();
            ASSERT_TRUE(watch->startWindowManager([&] {
                start(windowManager, "twm", {"-f", rc});
            }));
            break;
        }
        case Manager::none:
            break;
        }
    }

    // The program and the user's terminal, which writes down each line it
    // takes and has the keyboard.
    void startDesktop(Waiting waiting, Manager manager)
    {
        QFile::remove(typed);
        writeLibrary(library);
        writeAgentSettings();
        setLoginShell(
            QStandardPaths::findExecutable(waiting == Waiting::launchAlert ? "dash" : "zsh"));
        if (waiting == Waiting::launchAlert)
            trust(refusedSnippet);
        if (waiting == Waiting::fillWindow)
            trust(valueSnippet);
        start(app, QStringLiteral(QUILLORY_BINARY), {});
        ASSERT_TRUE(watch->waitUntil(
            [&] { return (mainWindow = watch->shownWindowBelow("Quillory")) != XCB_WINDOW_NONE; }));
        start(desktop, "xterm",
              {"-title", "Typing", "-e", "sh", "-c",
               "while IFS= read -r line; do printf '%s\\n' \"$line\" >> " + typed + "; done"});
        ASSERT_TRUE(watch->waitUntil(
            [&] { return (terminal = watch->shownWindowBelow("Typing")) != XCB_WINDOW_NONE; }));
        if (manager == Manager::openbox) {
            ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == terminal; }));
        } else {
            xdotool({"windowfocus", "--sync", QString::number(terminal)});
        }
    }

    // The agent's launch that brings `waiting` up.
    void callAgent(Waiting waiting, QProcess& agent)
    {
        const Snippet& launched = waiting == Waiting::approval     ? terminalSnippet
                                  : waiting == Waiting::fillWindow ? valueSnippet
                                                                   : refusedSnippet;
        call(agent, "launch_snippet", {{"id", idOf(launched)}});
    }

    // The window on screen, none once it has gone.
    xcb_window_t shown(Waiting waiting)
    {
        switch (waiting) {
        case Waiting::approval:
            return watch->shownWindowBelow(approvalTitle);
        case Waiting::fillWindow:
            return watch->shownWindowBelow(fillTitle);
        case Waiting::launchAlert:
            break;
        }
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool",
                     {"search", "--onlyvisible", "--pid", QString::number(app.processId())});
        if (!testenv::waitForExit(search))
            return XCB_WINDOW_NONE;
        for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
            if (!id.isEmpty() && id.toUInt() != mainWindow)
                return id.toUInt();
        }
        return XCB_WINDOW_NONE;
    }

    // Where its answering button is: "Always for This Snippet", the fill
    // window's Launch, the alert's OK; each stands at the window's bottom
    // right.
    static QPoint answeringButton(Waiting waiting, QSize window)
    {
        if (waiting == Waiting::fillWindow)
            return {window.width() - 60, window.height() - 28};
        return {window.width() - 40, window.height() - 25};
    }

    // Whether the window answered as its answering button says: a launch
    // went out (a terminal of its own), or the alert has gone.
    bool answered(Waiting waiting)
    {
        if (waiting == Waiting::launchAlert)
            return shown(waiting) == XCB_WINDOW_NONE;
        return shownTerminals().size() > 1;
    }

    // Once this returns, the program has handled what the X server sent it
    // before, and the window manager what it was asked before.
    void settle()
    {
        ASSERT_FALSE(callAndWait("search_snippets", {{"query", "invoice"}}).isError);
        const QRect shell = watch->rootGeometry(terminal);
        moved = !moved;
        xdotool({"windowmove", "--sync", QString::number(terminal),
                 QString::number(shell.x() + (moved ? 10 : -10)), QString::number(shell.y())});
    }

    // Waits until `condition` holds, for tens of seconds at most: for what
    // may never come.
    bool within(const std::function<bool()>& condition)
    {
        const QDeadlineTimer bound(30000);
        watch->waitUntil([&] { return condition() || bound.hasExpired(); },
                         std::chrono::milliseconds(50));
        return condition();
    }

    // Whether `upper` is stacked above `lower` by the window manager.
    bool isAbove(xcb_window_t upper, xcb_window_t lower)
    {
        const std::vector<xcb_window_t> stack = watch->stackedWindowsOf(app.processId());
        const auto up = std::find(stack.begin(), stack.end(), upper);
        const auto low = std::find(stack.begin(), stack.end(), lower);
        return up != stack.end() && low != stack.end() && up > low;
    }

    QStringList typedLines() { return fileText(typed).split('\n', Qt::SkipEmptyParts); }

    void stopDesktop()
    {
        stop(app);
        watch->endWaitsWith(0);
        stop(desktop);
        for (const QString& left : shownTerminals())
            xdotool({"windowkill", left});
        ASSERT_TRUE(watch->waitUntil([&] { return shownTerminals().isEmpty(); }));
        watch->resetInput();
    }

    void SetUp() override
    {
        AgentUnderX11::SetUp();
        typed = userHome + "/typed.txt";
        const QString ran = userHome + "/ran.txt";
        terminalSnippet = snippet("echo agent-ran >> " + ran);
        terminalSnippet.launchTarget = LaunchTarget::terminal;
        terminalSnippet.needsReview = true;
        valueSnippet = snippet("echo {{client}} >> " + ran);
        valueSnippet.launchTarget = LaunchTarget::terminal;
        refusedSnippet = snippet("echo one >> " + ran + "\necho two >> " + ran);
        refusedSnippet.launchTarget = LaunchTarget::terminal;
        library.loosePrompts = {list("Agents", {terminalSnippet, valueSnippet, refusedSnippet})};
    }

    QString typed;
    Snippet terminalSnippet, valueSnippet, refusedSnippet;
    AppData library;
    xcb_window_t mainWindow = XCB_WINDOW_NONE, terminal = XCB_WINDOW_NONE;
    bool moved = false;
};

} // namespace

// Under openbox, while the user types in their terminal, a window comes up
// on its own; the user reaches for it, or for the main window behind it.
// - A click on the main window, or Alt+Tab to it, leaves the window in front
//   of the main window: the approval, which blocks it, comes forward.
// - The program's global shortcut brings the window forward with the
//   keyboard, and the keys answer it: Return approves, a value typed and
//   Return launches, Return closes the alert.
// - A double click on the answering button as the window maps arms it with
//   the first press and answers nothing; a click once the double-click time
//   has passed answers.
// Each window asks for the user's attention as it comes up.
TEST_F(ReachableWindowsX11Test, AWindowThatComesUpOnItsOwnStaysWithinTheUsersReach)
{
    startWindowManager(Manager::openbox);
    for (const Waiting waiting : {Waiting::approval, Waiting::fillWindow, Waiting::launchAlert}) {
        for (const Reach reach : {Reach::clickOnTheMainWindow, Reach::altTabToTheMainWindow,
                                  Reach::keyboardWayIn, Reach::doubleClickAsItMaps}) {
            SCOPED_TRACE(std::string(nameOf(waiting)) + ", " + nameOf(reach));
            startDesktop(waiting, Manager::openbox);
            QProcess agent;
            callAgent(waiting, agent);
            xcb_window_t window = XCB_WINDOW_NONE;
            ASSERT_TRUE(
                watch->waitUntil([&] { return (window = shown(waiting)) != XCB_WINDOW_NONE; }));
            if (reach == Reach::doubleClickAsItMaps) {
                const QPoint button = answeringButton(waiting, watch->rootGeometry(window).size());
                xdotool({"mousemove", "--window", QString::number(window),
                         QString::number(button.x()), QString::number(button.y()), "click",
                         "--repeat", "2", "--delay", "60", "1"});
            }
            settle();
            if (reach != Reach::doubleClickAsItMaps) {
                EXPECT_TRUE(watch->demandsAttention(window)) << "no attention asked";
            }

            switch (reach) {
            case Reach::clickOnTheMainWindow:
            case Reach::altTabToTheMainWindow:
                if (reach == Reach::clickOnTheMainWindow) {
                    const QRect main = watch->rootGeometry(mainWindow);
                    const QRect over = watch->rootGeometry(window);
                    // Its top left corner, beside the window in front of it.
                    QPoint point = main.topLeft() + QPoint(20, 20);
                    if (over.contains(point))
                        point = main.bottomRight() - QPoint(20, 20);
                    clickAt(point);
                } else {
                    xdotool({"key", "alt+Tab"});
                }
                EXPECT_TRUE(within([&] { return watch->activeWindow() == mainWindow; }))
                    << "the main window did not become active";
                settle();
                EXPECT_EQ(shown(waiting), window) << "the window went";
                EXPECT_TRUE(isAbove(window, mainWindow)) << "the main window went over it";
                break;
            case Reach::keyboardWayIn:
                xdotool({"key", "--clearmodifiers", "ctrl+super+space"});
                // It, or the search panel the shortcut shows otherwise.
                EXPECT_TRUE(within([&] {
                    const xcb_window_t active = watch->activeWindow();
                    return active == window || active == watch->shownWindow("Quillory Search");
                }));
                EXPECT_EQ(watch->activeWindow(), window) << "the shortcut went elsewhere";
                if (watch->activeWindow() != window)
                    break;
                if (waiting == Waiting::fillWindow)
                    xdotool({"type", "ACME"});
                xdotool({"key", "Return"});
                EXPECT_TRUE(within([&] { return answered(waiting); })) << "no answer";
                break;
            case Reach::doubleClickAsItMaps:
                EXPECT_EQ(shown(waiting), window) << "the double click answered";
                EXPECT_FALSE(answered(waiting)) << "the double click answered";
                // The user's click once the double-click time has passed.
                xdotool({"sleep", "1", "click", "1"});
                EXPECT_TRUE(within([&] { return answered(waiting); })) << "no answer";
                break;
            }
            EXPECT_TRUE(typedLines().isEmpty()) << "keys reached the terminal";
            stopDesktop();
            testenv::waitForExit(agent);
        }
    }
}

// Where no window manager arbitrates the keyboard (twm, which keeps to the
// older window protocol alone, or none at all), a window that comes up on
// its own takes none of the keys the user goes on typing in their terminal.
TEST_F(ReachableWindowsX11Test, AWindowThatComesUpOnItsOwnTakesNoKeysWithoutAWindowManager)
{
    for (const Manager manager : {Manager::twm, Manager::none}) {
        startWindowManager(manager);
        for (const Waiting waiting :
             {Waiting::approval, Waiting::fillWindow, Waiting::launchAlert}) {
            SCOPED_TRACE(std::string(nameOf(waiting)) + ", " + nameOf(manager));
            startDesktop(waiting, manager);
            QProcess agent;
            callAgent(waiting, agent);
            xcb_window_t window = XCB_WINDOW_NONE;
            ASSERT_TRUE(
                watch->waitUntil([&] { return (window = shown(waiting)) != XCB_WINDOW_NONE; }));
            xdotool({"type", "pwd"});
            xdotool({"key", "Return"});
            settle();
            xdotool({"type", "end"});
            xdotool({"key", "Return"});
            EXPECT_TRUE(within([&] { return typedLines().size() >= 2; }))
                << "keys typed for the terminal went elsewhere";
            EXPECT_EQ(typedLines(), QStringList({"pwd", "end"}));
            EXPECT_EQ(shown(waiting), window) << "the window answered";
            EXPECT_FALSE(answered(waiting) && waiting != Waiting::launchAlert)
                << "a launch went out";
            stopDesktop();
            testenv::waitForExit(agent);
        }
        stop(windowManager);
    }
}
