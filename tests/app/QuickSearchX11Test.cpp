// Quick search from end to end: the program itself under a private X server
// with a real window manager (openbox) and an xterm holding the keyboard,
// driven the way a user drives it, with xdotool. Every wait ends on an X
// event: windows mapping, the active window changing, the clipboard's answer.
#include "ProgramUnderX11.h"
#include "library/LibraryArchive.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QProcess>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

class QuickSearchX11Test : public ProgramUnderX11 {
protected:
    void SetUp() override
    {
        ProgramUnderX11::SetUp();
        AppData library;
        library.loosePrompts = {list("Replies", {snippet("Deploy the staging server"),
                                                 snippet("Invoice reminder for {{client}}"),
                                                 snippet("Weekly report draft")})};
        writeLibrary(library);
        // No tray runs here; the notice that says so would take the keyboard.
        writeSettings("[General]\nquillory.noTrayTold=true\n");
    }

    bool panelShown() { return watch->shownWindow("Quillory Search") != XCB_WINDOW_NONE; }
    bool formShown() { return watch->shownWindow("Fill in variables") != XCB_WINDOW_NONE; }
    bool activeIs(const QString& title)
    {
        const xcb_window_t w = watch->shownWindow(title);
        return w != XCB_WINDOW_NONE && watch->activeWindow() == w;
    }
    bool activeIsTerminal() { return watch->activeWindow() == terminalWindow; }

    void TearDown() override
    {
        stop(terminal);
        ProgramUnderX11::TearDown();
    }

    void pressShortcut() { xdotool({"key", "--clearmodifiers", "ctrl+super+space"}); }
    // The shortcut, then `query` typed and Return pressed in the panel.
    void pick(const QString& query)
    {
        pressShortcut();
        ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Quillory Search"); }));
        xdotool({"type", "--delay", "15", query});
        xdotool({"key", "Return"});
    }

    // The program, its main window shown, and the terminal holding the keyboard.
    void startWithTerminal()
    {
        ASSERT_TRUE(startWindowManager());
        start(app, QStringLiteral(QUILLORY_BINARY), {});
        // The shortcut is taken before the main window is built.
        ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow("Quillory") != 0; }));
        start(terminal, "xterm", {"-title", "Terminal"});
        ASSERT_TRUE(watch->waitUntil([&] {
            terminalWindow = watch->shownWindow("Terminal");
            return terminalWindow != XCB_WINDOW_NONE && activeIsTerminal();
        }));
    }

    // Whatever the program had queued when this is called has been done,
    // and the window manager has taken in what it asked: the clipboard's
    // owner, the program, answers twice on its main thread, each time after
    // all it had to do before; the window manager handles requests in turn.
    void settle()
    {
        for (int i = 0; i < 2; ++i)
            watch->clipboardText();
        const QRect shell = watch->rootGeometry(terminalWindow);
        xdotool({"windowmove", "--sync", QString::number(terminalWindow),
                 QString::number(shell.x() + 10), QString::number(shell.y())});
    }

    QProcess terminal;
    xcb_window_t terminalWindow = XCB_WINDOW_NONE;
};

} // namespace

TEST_F(QuickSearchX11Test, TheShortcutTypingAndReturnCopyFromAnyApplication)
{
    ASSERT_NO_FATAL_FAILURE(startWithTerminal());

    // The panel waits for the keys to come up.
    xdotool({"keydown", "--clearmodifiers", "ctrl+super+space"});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->keyboardIsGrabbed(); }));
    EXPECT_FALSE(panelShown());
    xdotool({"keyup", "ctrl+super+space"});
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Quillory Search"); }));
    EXPECT_EQ(watch->workspaceOf(watch->shownWindow("Quillory Search")), 0xFFFFFFFFu)
        << "the panel shows on every workspace";

    // Typing and Return at once: the typed query is what gets copied.
    xdotool({"type", "--delay", "15", "deploy"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(watch->waitForClipboardText("Deploy the staging server"));
    ASSERT_TRUE(watch->waitUntil([&] { return !panelShown() && activeIsTerminal(); }));

    // A snippet with a variable asks for it in the floating form first.
    ASSERT_NO_FATAL_FAILURE(pick("invoice"));
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Fill in variables"); }));
    xdotool({"type", "--delay", "15", "ACME"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(watch->waitForClipboardText("Invoice reminder for ACME"));
    ASSERT_TRUE(watch->waitUntil([&] { return !formShown() && activeIsTerminal(); }));

    // An empty query lists the recent copies, newest first: Down picks the second.
    pressShortcut();
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Quillory Search"); }));
    xdotool({"key", "Down", "Return"});
    ASSERT_TRUE(watch->waitForClipboardText("Deploy the staging server"));
    ASSERT_TRUE(watch->waitUntil([&] { return !panelShown() && activeIsTerminal(); }));

    // The shortcut while the panel shows hides it.
    pressShortcut();
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Quillory Search"); }));
    pressShortcut();
    ASSERT_TRUE(watch->waitUntil([&] { return !panelShown() && activeIsTerminal(); }));

    // What a desktop shortcut runs where keys can't be grabbed: a second
    // start hands the toggle to the running program and ends.
    for (const bool shown : {true, false}) {
        QProcess toggle;
        start(toggle, QStringLiteral(QUILLORY_BINARY), {"--toggle-search"});
        ASSERT_TRUE(testenv::waitForExit(toggle));
        ASSERT_TRUE(watch->waitUntil([&] { return panelShown() == shown; })) << shown;
    }
}

// The quick search's fill form open, opened from a terminal; the user goes to
// the main window and restores a library without the form's snippet. The
// form closes, and the keyboard stays in the main window: what the user types
// next for the program does not go into the shell.
TEST_F(QuickSearchX11Test, AFormThatClosesAsItsSnippetGoesLeavesTheKeyboardWhereTheUserIs)
{
    ASSERT_NO_FATAL_FAILURE(startWithTerminal());
    // The program owns the clipboard from here on.
    ASSERT_NO_FATAL_FAILURE(pick("deploy"));
    ASSERT_TRUE(watch->waitForClipboardText("Deploy the staging server"));
    ASSERT_TRUE(watch->waitUntil([&] { return !panelShown() && activeIsTerminal(); }));

    ASSERT_NO_FATAL_FAILURE(pick("invoice"));
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Fill in variables"); }));

    const xcb_window_t mainWindow = watch->shownWindow("Quillory");
    xdotool({"windowactivate", QString::number(mainWindow)});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == mainWindow; }));

    AppData restored;
    restored.loosePrompts = {list("Replies", {snippet("Weekly report draft")})};
    const QString archive = home.filePath("Backup.quillory");
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodeLibraryArchive(restored, "1.0", QDateTime::currentDateTimeUtc()));
    }
    // Handed to the running program, as a file manager's open does.
    QProcess open;
    start(open, QStringLiteral(QUILLORY_BINARY), {archive});
    ASSERT_TRUE(testenv::waitForExit(open));
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Replace your library?"); }));
    // From Cancel, the default, to Replace Library.
    xdotool({"key", "shift+Tab", "space"});
    ASSERT_TRUE(watch->waitUntil([&] { return !formShown(); }));
    ASSERT_TRUE(watch->waitUntil(
        [&] { return watch->shownWindow("Replace your library?") == XCB_WINDOW_NONE; }));

    settle();
    EXPECT_FALSE(activeIsTerminal());
    EXPECT_EQ(watch->activeWindow(), mainWindow);
}
