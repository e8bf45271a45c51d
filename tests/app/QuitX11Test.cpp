// Ctrl+Q quits the program from each of its windows, not only from the main
// window, whose menu carries the shortcut: the program itself under a
// private X server with a window manager (openbox), driven with xdotool.
#include "ProgramUnderX11.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"

using namespace fixtures;

namespace {

class QuitX11Test : public ProgramUnderX11 {
protected:
    void SetUp() override
    {
        ProgramUnderX11::SetUp();
        AppData library;
        library.loosePrompts = {list("Replies", {snippet("Weekly report draft")})};
        writeLibrary(library);
        // No tray runs here; the notice that says so would take the keyboard.
        writeSettings("[General]\nquillory.noTrayTold=true\n");
    }

    bool activeIs(const QString& title)
    {
        const xcb_window_t w = watch->shownWindow(title);
        return w != XCB_WINDOW_NONE && watch->activeWindow() == w;
    }
};

} // namespace

TEST_F(QuitX11Test, ControlQQuitsFromTheGuideAndFromSettings)
{
    const struct {
        const char* title;
        const char* opening;
    } windows[] = {
        {"Quillory User Guide", "F1"},
        {"Quillory Settings", "ctrl+comma"},
    };
    ASSERT_TRUE(startWindowManager());
    for (const auto& window : windows) {
        SCOPED_TRACE(window.title);
        start(app, QStringLiteral(QUILLORY_BINARY), {});
        ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Quillory"); }));
        xdotool({"key", "--clearmodifiers", window.opening});
        ASSERT_TRUE(watch->waitUntil([&] { return activeIs(window.title); }));
        xdotool({"key", "--clearmodifiers", "ctrl+q"});
        EXPECT_TRUE(testenv::waitForExit(app));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        stop(app);
    }
}
