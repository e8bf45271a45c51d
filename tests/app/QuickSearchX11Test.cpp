// Quick search from end to end: the program itself under a private X server
// with a real window manager (openbox) and an xterm holding the keyboard,
// driven the way a user drives it, with xdotool. Every wait ends on an X
// event: windows mapping, the active window changing, the clipboard's answer.
#include "library/AppData.h"
#include "library/LibraryJson.h"
#include "support/LibraryFixtures.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <functional>

using namespace fixtures;

namespace {

using Clock = std::chrono::steady_clock;

// A client of the X server that watches the root window: windows coming and
// going and the window manager's properties changing wake its waits.
class DesktopWatch {
public:
    DesktopWatch() : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &events);
        xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(c_, &ewmh_), nullptr);
        own_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, own_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        utf8_ = atom("UTF8_STRING");
        target_ = atom("QY_CLIPBOARD");
        xcb_flush(c_);
    }
    ~DesktopWatch()
    {
        xcb_ewmh_connection_wipe(&ewmh_);
        xcb_disconnect(c_);
    }

    // Checks `condition` now and after every batch of events until it holds;
    // false when `msecs` passed first.
    bool waitUntil(const std::function<bool()>& condition, int msecs = 15000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(msecs);
        for (;;) {
            if (condition())
                return true;
            if (!waitForEvents(end))
                return false;
        }
    }

    bool windowManagerRuns()
    {
        xcb_window_t check = XCB_WINDOW_NONE;
        return xcb_ewmh_get_supporting_wm_check_reply(
                   &ewmh_, xcb_ewmh_get_supporting_wm_check(&ewmh_, root_), &check, nullptr) &&
               check != XCB_WINDOW_NONE;
    }

    // The first managed window whose title is `title` and that is on screen.
    xcb_window_t shownWindow(const QString& title)
    {
        xcb_ewmh_get_windows_reply_t clients{};
        if (!xcb_ewmh_get_client_list_reply(&ewmh_, xcb_ewmh_get_client_list(&ewmh_, 0), &clients,
                                            nullptr))
            return XCB_WINDOW_NONE;
        xcb_window_t found = XCB_WINDOW_NONE;
        for (uint32_t i = 0; i < clients.windows_len && found == XCB_WINDOW_NONE; ++i) {
            const xcb_window_t w = clients.windows[i];
            if (windowTitle(w) == title && isViewable(w))
                found = w;
        }
        xcb_ewmh_get_windows_reply_wipe(&clients);
        return found;
    }

    // The workspace the window manager shows the window on; 0xFFFFFFFF: every one.
    uint32_t workspaceOf(xcb_window_t w)
    {
        uint32_t desktop = 0;
        xcb_ewmh_get_wm_desktop_reply(&ewmh_, xcb_ewmh_get_wm_desktop(&ewmh_, w), &desktop,
                                      nullptr);
        return desktop;
    }

    xcb_window_t activeWindow()
    {
        xcb_window_t active = XCB_WINDOW_NONE;
        xcb_ewmh_get_active_window_reply(&ewmh_, xcb_ewmh_get_active_window(&ewmh_, 0), &active,
                                         nullptr);
        return active;
    }

    // The clipboard's text as its owner answers now; empty without one.
    QString clipboardText()
    {
        xcb_convert_selection(c_, own_, clipboard_, utf8_, target_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
                poll(&fd, 1, 100);
                continue;
            }
            const bool answered = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            const bool converted = answered && notify->property != XCB_NONE;
            std::free(event);
            if (!answered)
                continue;
            if (!converted)
                return {};
            auto* reply = xcb_get_property_reply(
                c_, xcb_get_property(c_, 1, own_, target_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                nullptr);
            const QString text =
                reply ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                          xcb_get_property_value_length(reply))
                      : QString();
            std::free(reply);
            return text;
        }
        return {};
    }

    // Whether another client holds the keyboard now (a passive grab that
    // a key press has set off).
    bool keyboardIsGrabbed()
    {
        auto* reply =
            xcb_grab_keyboard_reply(c_,
                                    xcb_grab_keyboard(c_, 0, root_, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
            xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
        std::free(reply);
        xcb_flush(c_);
        return grabbed;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t out = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return out;
    }
    QString windowTitle(xcb_window_t w)
    {
        xcb_ewmh_get_utf8_strings_reply_t name{};
        if (xcb_ewmh_get_wm_name_reply(&ewmh_, xcb_ewmh_get_wm_name(&ewmh_, w), &name, nullptr)) {
            const QString title = QString::fromUtf8(name.strings, name.strings_len);
            xcb_ewmh_get_utf8_strings_reply_wipe(&name);
            return title;
        }
        // Older clients (xterm) name their windows the ICCCM way only.
        xcb_icccm_get_text_property_reply_t text{};
        if (!xcb_icccm_get_wm_name_reply(c_, xcb_icccm_get_wm_name(c_, w), &text, nullptr))
            return {};
        const QString title = QString::fromLocal8Bit(text.name, text.name_len);
        xcb_icccm_get_text_property_reply_wipe(&text);
        return title;
    }
    bool isViewable(xcb_window_t w)
    {
        auto* reply =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    bool waitForEvents(Clock::time_point end)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        poll(&fd, 1, int(left.count()));
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_))
            std::free(event);
        return true;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t own_ = XCB_WINDOW_NONE;
    xcb_ewmh_connection_t ewmh_{};
    xcb_atom_t clipboard_ = XCB_NONE, utf8_ = XCB_NONE, target_ = XCB_NONE;
};

class QuickSearchX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(server.display().isEmpty());
        ASSERT_TRUE(home.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", server.display());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("XDG_SESSION_TYPE", "x11");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = home.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
            environment.insert(name, dir);
        }
        writeLibrary();
        qputenv("DISPLAY", server.display().toLocal8Bit());
        watch = std::make_unique<DesktopWatch>();
    }

    void TearDown() override
    {
        for (QProcess* process : {&app, &terminal, &windowManager}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(3000);
        }
        watch.reset();
    }

    void writeLibrary()
    {
        AppData library;
        library.loosePrompts = {list("Replies", {snippet("Deploy the staging server"),
                                                 snippet("Invoice reminder for {{client}}"),
                                                 snippet("Weekly report draft")})};
        const QString folder = environment.value("XDG_DATA_HOME") + "/Quillory";
        QDir().mkpath(folder);
        QFile file(folder + "/data.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LibraryJson::encodeDataFile(library));
    }

    void start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted()) << program.toStdString();
    }

    void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << arguments.join(' ').toStdString();
    }

    bool panelShown() { return watch->shownWindow("Quillory Search") != XCB_WINDOW_NONE; }
    bool activeIs(const QString& title)
    {
        const xcb_window_t w = watch->shownWindow(title);
        return w != XCB_WINDOW_NONE && watch->activeWindow() == w;
    }
    bool activeIsTerminal() { return watch->activeWindow() == terminalWindow; }

    void pressShortcut() { xdotool({"key", "--clearmodifiers", "ctrl+super+space"}); }

    XvfbServer server;
    QTemporaryDir home;
    QProcessEnvironment environment;
    std::unique_ptr<DesktopWatch> watch;
    QProcess windowManager, app, terminal;
    xcb_window_t terminalWindow = XCB_WINDOW_NONE;
};

} // namespace

TEST_F(QuickSearchX11Test, TheShortcutTypingAndReturnCopyFromAnyApplication)
{
    start(windowManager, "openbox", {"--sm-disable"});
    ASSERT_TRUE(watch->waitUntil([&] { return watch->windowManagerRuns(); }));
    start(app, QStringLiteral(QUILLORY_BINARY), {});
    // The shortcut is taken before the main window is built.
    ASSERT_TRUE(watch->waitUntil([&] { return watch->shownWindow("Quillory") != 0; }));
    start(terminal, "xterm", {"-title", "Terminal"});
    ASSERT_TRUE(watch->waitUntil([&] {
        terminalWindow = watch->shownWindow("Terminal");
        return terminalWindow != XCB_WINDOW_NONE && activeIsTerminal();
    }));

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
    ASSERT_TRUE(watch->waitUntil(
        [&] { return watch->clipboardText() == QString("Deploy the staging server"); }));
    ASSERT_TRUE(watch->waitUntil([&] { return !panelShown() && activeIsTerminal(); }));

    // A snippet with a variable asks for it in the floating form first.
    pressShortcut();
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Quillory Search"); }));
    xdotool({"type", "--delay", "15", "invoice"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Fill in variables"); }));
    xdotool({"type", "--delay", "15", "ACME"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(watch->waitUntil(
        [&] { return watch->clipboardText() == QString("Invoice reminder for ACME"); }));
    ASSERT_TRUE(watch->waitUntil([&] {
        return watch->shownWindow("Fill in variables") == XCB_WINDOW_NONE && activeIsTerminal();
    }));

    // An empty query lists the recent copies, newest first: Down picks the second.
    pressShortcut();
    ASSERT_TRUE(watch->waitUntil([&] { return activeIs("Quillory Search"); }));
    xdotool({"key", "Down", "Return"});
    ASSERT_TRUE(watch->waitUntil(
        [&] { return watch->clipboardText() == QString("Deploy the staging server"); }));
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
        ASSERT_TRUE(toggle.waitForFinished(10000));
        ASSERT_TRUE(watch->waitUntil([&] { return panelShown() == shown; })) << shown;
    }
}
