// Real windows on the shared Xvfb: finding, activating and sending input to
// them, and reading windows that vanish while they are read.
#include "platform/DesktopApps.h"
#include "platform/linux/SystemDesktopApps.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputSynth.h"
#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QProcess>

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// A client of its own on the X server, as another application would be.
class XClient {
public:
    XClient() : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(connection_, &ewmh_), nullptr);
    }
    ~XClient()
    {
        // The server outlives this test: the next one finds no window manager.
        if (announced_) {
            for (xcb_atom_t property : {ewmh_._NET_SUPPORTING_WM_CHECK,
                                        ewmh_._NET_CLIENT_LIST_STACKING, ewmh_._NET_ACTIVE_WINDOW})
                xcb_delete_property(connection_, root_, property);
            sync();
        }
        xcb_ewmh_connection_wipe(&ewmh_);
        xcb_disconnect(connection_);
    }
    bool isConnected() const { return !xcb_connection_has_error(connection_); }

    // A mapped top-level window with a WM_CLASS of "qy" / `windowClass`.
    xcb_window_t createWindow(const char* windowClass = "QyChurn")
    {
        const xcb_window_t w = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, w, root_, 10, 10, 50, 40, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string names = std::string("qy") + '\0' + windowClass + '\0';
        xcb_icccm_set_wm_class(connection_, w, static_cast<uint32_t>(names.size()), names.data());
        xcb_map_window(connection_, w);
        return w;
    }
    void destroyWindow(xcb_window_t w) { xcb_destroy_window(connection_, w); }
    // Waits until the server has handled everything sent so far.
    void sync()
    {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // Plays an EWMH window manager that lists `clients` and names `active`.
    void announceWindowManager(const std::vector<xcb_window_t>& clients, xcb_window_t active)
    {
        const xcb_window_t check = createWindow("QyCheck");
        xcb_ewmh_set_supporting_wm_check(&ewmh_, root_, check);
        xcb_ewmh_set_client_list_stacking(&ewmh_, 0, static_cast<uint32_t>(clients.size()),
                                          const_cast<xcb_window_t*>(clients.data()));
        xcb_ewmh_set_active_window(&ewmh_, 0, active);
        announced_ = true;
        sync();
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_ewmh_connection_t ewmh_{};
    bool announced_ = false;
};
} // namespace

// Windows are found by class, brought to the front and reported active, on
// a bare X server without a window manager.
TEST(DesktopWindows, FindActivateAndSynthesizeInput)
{
    XWindowEvents events;
    QProcess first, second;
    for (auto [process, name] : {std::pair{&first, "QyFirst"}, std::pair{&second, "QySecond"}}) {
        process->start(s("xterm"), {s("-class"), s(name), s("-e"), s("sleep"), s("600")});
        ASSERT_TRUE(process->waitForStarted(-1));
    }
    X11Connection x11;
    SystemDesktopApps apps(x11);
    const auto find = [&](const char* name) -> std::optional<AppWindow> {
        for (const AppWindow& w : apps.windows()) {
            if (DesktopApps::hasClass(w, {s(name)}) && !w.hidden)
                return w;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(events.waitUntil([&] { return find("QyFirst") && find("QySecond"); }));
    const auto a = find("qyfirst");
    const auto b = find("QySecond");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pid, first.processId());
    EXPECT_GT(a->bounds.width(), 0);
    for (const AppWindow& target : {*a, *b, *a}) {
        ASSERT_TRUE(apps.activate(target.id));
        const auto active = apps.activeWindow();
        ASSERT_TRUE(active.has_value());
        EXPECT_EQ(active->id, target.id);
    }
    X11InputSynth input(x11);
    EXPECT_TRUE(input.isAvailable());
    EXPECT_TRUE(input.sendShortcut(InputSynth::Shortcut::ControlShiftV));
    EXPECT_TRUE(input.click(a->bounds.center()));
    first.kill();
    second.kill();
    testenv::waitForExit(first);
    testenv::waitForExit(second);
    EXPECT_TRUE(events.waitUntil([&] { return !find("QyFirst") && !find("QySecond"); }));
}

// The window manager's list can name a window that its application has
// just destroyed. Reading it is an X error for that one window: it is left
// out, and nothing ends the program.
TEST(DesktopWindows, WindowsThatAreGoneAreLeftOut)
{
    XClient client;
    ASSERT_TRUE(client.isConnected());
    const xcb_window_t live = client.createWindow("QyLive");
    const xcb_window_t gone = client.createWindow("QyGone");
    client.destroyWindow(gone);
    client.announceWindowManager({gone, live, gone}, gone);

    X11Connection x11;
    SystemDesktopApps apps(x11);
    const QList<AppWindow> windows = apps.windows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].id, live);
    EXPECT_EQ(windows[0].windowClass, s("QyLive"));
    EXPECT_FALSE(apps.activeWindow().has_value());
    EXPECT_FALSE(apps.activate(gone));
    EXPECT_TRUE(apps.activate(live));
}

// Another client creates and destroys windows while the windows are read
// again and again; windows vanish between the requests that describe them.
TEST(DesktopWindows, EnumerationSurvivesWindowsComingAndGoing)
{
    std::atomic<bool> churning = true;
    std::atomic<bool> connected = false;
    std::thread churn([&] {
        XClient client;
        connected = client.isConnected();
        for (int round = 0; round < 400; ++round) {
            std::vector<xcb_window_t> batch;
            for (int i = 0; i < 20; ++i)
                batch.push_back(client.createWindow());
            client.sync();
            for (xcb_window_t w : batch)
                client.destroyWindow(w);
        }
        client.sync();
        churning = false;
    });
    X11Connection x11;
    SystemDesktopApps apps(x11);
    int enumerations = 0;
    while (churning) {
        for (const AppWindow& window : apps.windows())
            EXPECT_NE(window.id, 0u);
        apps.activeWindow();
        ++enumerations;
    }
    churn.join();
    EXPECT_TRUE(connected);
    EXPECT_GT(enumerations, 0);
    // The connection is still good after all those errors.
    EXPECT_TRUE(X11InputSynth(x11).isAvailable());
}
