// The tray item from end to end: the program under a private X server with a
// window manager (openbox) and an XEmbed system tray (trayer). A click on the
// icon opens the panel of recent snippets and a second one closes it, a click
// on a row copies it, and the panel's "Search…" and "Settings…" open their
// windows; with the main window closed the program stays in the tray until the
// menu's Quit. Every wait ends on an X event.
#include "ProgramUnderX11.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"

using namespace fixtures;

namespace {

// How often a wait looks again at what the root window hears nothing of.
constexpr std::chrono::milliseconds deepChange(50);

class TrayX11Test : public ProgramUnderX11 {
protected:
    void SetUp() override
    {
        ProgramUnderX11::SetUp();
        const Snippet deploy = snippet("Deploy the staging server");
        AppData library;
        library.loosePrompts = {list("Replies", {deploy, snippet("Weekly report draft")})};
        writeLibrary(library);
        writeSettings("[General]\nquillory.recentSnippetIDs=" +
                      deploy.id.toString(QUuid::WithoutBraces).toLatin1() + "\n");
    }

    // Clicks the tray icon and waits for its panel; the panel's rectangle.
    QRect openPanel()
    {
        clickAt(watch->rootGeometry(icon).center());
        QRect panel;
        watch->waitUntil([&] {
            const xcb_window_t w = watch->shownWindowBelow("Quillory recent snippets");
            panel = w ? watch->rootGeometry(w) : QRect();
            return w != XCB_WINDOW_NONE;
        });
        return panel;
    }

    bool panelShown()
    {
        return watch->shownWindowBelow("Quillory recent snippets") != XCB_WINDOW_NONE;
    }

    xcb_window_t icon = XCB_WINDOW_NONE;
};

} // namespace

TEST_F(TrayX11Test, IconOpensTheRecentSnippetsWhichCopyAndTheSearchAndSettingsRows)
{
    ASSERT_TRUE(startWindowManager());
    start(desktop, "trayer",
          {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
           "--SetDockType", "true"});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->trayManagerRuns(); }))
        << "trayer is required for this test";

    start(app, QStringLiteral(QUILLORY_BINARY), {});
    // A click on an icon that shows before the program has finished starting
    // can be lost (about one start in ten with the machine loaded): the
    // program has started once its window is on screen.
    ASSERT_TRUE(
        watch->waitUntil([&] { return watch->shownWindow("Quillory") != XCB_WINDOW_NONE; }));
    // The tray shows its panel once it holds an icon.
    ASSERT_TRUE(watch->waitUntil(
        [&] {
            const xcb_window_t tray = watch->shownWindowBelow("panel");
            icon = tray ? watch->shownWindowBelow("Quillory", tray) : xcb_window_t(XCB_WINDOW_NONE);
            return icon != XCB_WINDOW_NONE;
        },
        deepChange))
        << "the icon never appeared in the tray";

    // One recent snippet, so the rows are: it, "Search…", "Settings…", each
    // the same height, with the panel's margins and divider besides.
    QRect panel = openPanel();
    ASSERT_TRUE(panel.isValid());
    EXPECT_EQ(panel.width(), 400);
    clickAt({panel.center().x(), panel.top() + 6 + 8});
    ASSERT_TRUE(watch->waitUntil([&] { return !panelShown(); }));
    ASSERT_TRUE(watch->waitForClipboardText(QStringLiteral("Deploy the staging server")));

    // A click on the icon while the panel is open closes it, for good.
    ASSERT_TRUE(openPanel().isValid());
    clickAt(watch->rootGeometry(icon).center());
    EXPECT_TRUE(watch->waitUntil([&] { return !panelShown(); }, deepChange));

    panel = openPanel();
    ASSERT_TRUE(panel.isValid());
    clickAt({panel.center().x(), panel.bottom() - 6 - 8});
    ASSERT_TRUE(watch->waitUntil(
        [&] { return watch->shownWindow("Quillory Settings") != XCB_WINDOW_NONE; }));
    EXPECT_FALSE(panelShown());

    panel = openPanel();
    ASSERT_TRUE(panel.isValid());
    const int rowHeight = (panel.height() - 12 - 12) / 3;
    clickAt({panel.center().x(), panel.bottom() - 6 - rowHeight - 2 - rowHeight / 2});
    // Escape below goes to whichever window has the keyboard: the search
    // panel once it is the active one, not merely on screen.
    ASSERT_TRUE(watch->waitUntil([&] {
        const xcb_window_t search = watch->shownWindow("Quillory Search");
        return search != XCB_WINDOW_NONE && watch->activeWindow() == search;
    }));

    // Closing the last window (through the window manager, as a user does)
    // leaves the program in the tray, whose menu still opens; its last entry,
    // Quit, ends the program.
    xdotool({"key", "Escape"});
    ASSERT_TRUE(watch->waitUntil(
        [&] { return watch->shownWindowBelow("Quillory Search") == XCB_WINDOW_NONE; }));
    for (const char* title : {"Quillory Settings", "Quillory"}) {
        const xcb_window_t window = watch->shownWindow(title);
        ASSERT_NE(window, xcb_window_t(XCB_WINDOW_NONE)) << title;
        xdotool({"windowactivate", QString::number(window)});
        ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == window; })) << title;
        xdotool({"key", "alt+F4"});
        ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow(title) == XCB_WINDOW_NONE; }))
            << title;
    }
    const QPoint iconCentre = watch->rootGeometry(icon).center();
    xdotool({"mousemove", QString::number(iconCentre.x()), QString::number(iconCentre.y()), "click",
             "3"});
    xcb_window_t menu = XCB_WINDOW_NONE;
    ASSERT_TRUE(watch->waitUntil([&] {
        menu = watch->shownUnmanagedWindow("Quillory");
        return menu != XCB_WINDOW_NONE;
    })) << "the program ended with its last window";
    const QRect menuArea = watch->rootGeometry(menu);
    clickAt({menuArea.center().x(), menuArea.bottom() - 8});
    ASSERT_TRUE(testenv::waitForExit(app));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}
