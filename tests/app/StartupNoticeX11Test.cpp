// The notices said at start-up, seen the way a user sees them: the program
// under a private X server with a window manager (openbox) that stacks what
// the program maps. A notice is a note of the main window, which is active:
// no window of its own that could end up behind the main window, or take the
// keyboard from it.
#include "ProgramUnderX11.h"
#include "support/FileText.h"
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
};

} // namespace

// No tray runs and another program holds the search shortcut: both are
// said. The tray's notice is told until seen, so the settings record once
// its note has been drawn; by then the other's has been too.
TEST_F(StartupNoticeX11Test, EachNoticeIsANoteOfTheActiveMainWindow)
{
    ASSERT_TRUE(startWindowManager());
    const QString settings = environment.value("XDG_CONFIG_HOME") + "/Quillory/Quillory.conf";
    writeSettings("");
    DesktopWatch other;
    ASSERT_TRUE(other.grabControlSuperSpace());
    start(app, QStringLiteral(QUILLORY_BINARY), {});
    ASSERT_TRUE(
        watch->waitUntil([&] { return fileText(settings).contains("quillory.noTrayTold=true"); },
                         std::chrono::milliseconds(50)));
    const xcb_window_t main = watch->shownWindow("Quillory");
    ASSERT_NE(main, XCB_WINDOW_NONE);
    EXPECT_EQ(watch->stackedWindowsOf(app.processId()), std::vector<xcb_window_t>{main});
    EXPECT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == main; }));
}
