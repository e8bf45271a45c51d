// The notices said at start-up, seen the way a user sees them: the program
// under a private X server with a window manager (openbox) that stacks what
// the program maps. Each notice must end up over the main window, which is
// active, not hidden behind it.
#include "ProgramUnderX11.h"
#include "support/LibraryFixtures.h"

using namespace fixtures;

namespace {

class StartupNoticeX11Test : public ProgramUnderX11 {
protected:
    void SetUp() override
    {
        ProgramUnderX11::SetUp();
        AppData library;
        library.loosePrompts = {list("Replies", {snippet("Weekly report draft")})};
        writeLibrary(library);
    }

    static qint64 area(const QRect& rect) { return qint64(rect.width()) * rect.height(); }
};

} // namespace

TEST_F(StartupNoticeX11Test, EachNoticeOpensOverTheActiveMainWindow)
{
    struct Case {
        const char* name;
        QByteArray settings;
        bool shortcutTaken;
    };
    const Case cases[] = {
        {"no tray runs", "", false},
        {"another program holds the shortcut", "[General]\nquillory.noTrayTold=true\n", true},
    };
    ASSERT_TRUE(startWindowManager());
    for (const Case& c : cases) {
        writeSettings(c.settings);
        DesktopWatch other;
        if (c.shortcutTaken) {
            ASSERT_TRUE(other.grabControlSuperSpace()) << c.name;
        }
        start(app, QStringLiteral(QUILLORY_BINARY), {});
        std::vector<xcb_window_t> windows;
        // Both on screen and one of them active: the program is done
        // starting, and the window manager has stacked them.
        ASSERT_TRUE(watch->waitUntil([&] {
            windows = watch->stackedWindowsOf(app.processId());
            return windows.size() == 2 && std::find(windows.begin(), windows.end(),
                                                    watch->activeWindow()) != windows.end();
        })) << c.name;
        const bool mainFirst =
            area(watch->rootGeometry(windows[0])) > area(watch->rootGeometry(windows[1]));
        const xcb_window_t main = windows[mainFirst ? 0 : 1];
        const xcb_window_t notice = windows[mainFirst ? 1 : 0];
        // The window manager keeps a window's dialogs above it, however the
        // two are raised and activated while the program starts.
        EXPECT_EQ(watch->transientFor(notice), main) << c.name;
        EXPECT_TRUE(mainFirst) << c.name << ": the notice is under the main window";
        stop(app);
    }
}
