// A client of a test's private X server that watches its root window, for
// tests that drive the program itself: windows by title, the active window,
// the clipboard's text, and waits that end on X events.
#pragma once

#include "support/TestEnvironment.h"

#include <QRect>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <source_location>
#include <vector>

// Watches the root window: windows coming and
// going and the window manager's properties changing wake its waits.
class DesktopWatch {
public:
    DesktopWatch() : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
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
        endWaitsWith(0);
        xcb_ewmh_connection_wipe(&ewmh_);
        xcb_disconnect(c_);
    }

    // From now on a wait also ends, unmet, once process `pid` has ended (0:
    // none): the program whose windows and answers the test waits for.
    void endWaitsWith(qint64 pid)
    {
        if (ended_ >= 0)
            ::close(ended_);
        ended_ = pid > 0 ? int(::syscall(SYS_pidfd_open, pid_t(pid), 0)) : -1;
    }

    // Checks `condition` now and after every batch of events until it holds;
    // false when the connection to the server broke first, or the process
    // waits end with has ended.
    bool waitUntil(const std::function<bool()>& condition,
                   std::source_location where = std::source_location::current())
    {
        return waitUntil(condition, std::chrono::milliseconds::max(), where);
    }

    // The same for what changes deep in the window tree, where the root window
    // hears nothing (a tray mapping the icon it embedded, a title set after
    // mapping): `condition` is also checked every `recheck` without events.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds recheck,
                   std::source_location where = std::source_location::current())
    {
        const testenv::Awaiting awaiting(where);
        while (!condition()) {
            if (xcb_connection_has_error(c_) || hasEnded() || awaiting.givenUp())
                return condition();
            waitForEvents(std::min(recheck, std::chrono::milliseconds(awaiting.turnMs)));
        }
        return true;
    }

    // What an earlier test on the same server may have left behind: the
    // keyboard's focus on a window that is gone (nowhere, then) and the
    // pointer over where its windows were.
    void resetInput()
    {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
        xcb_warp_pointer(c_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

    // Runs `start`, which starts a window manager, and waits until that
    // manages every window mapped from then on. One that has named itself on
    // the root still passes over windows mapped meanwhile, until it has
    // framed the windows it found on screen: a window of the watch's own is
    // mapped before it starts, and once that one is framed, every window
    // mapped after it is too. The window is gone again afterwards.
    bool startWindowManager(const std::function<void()>& start)
    {
        const xcb_window_t first = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, first, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c_, first);
        // Mapped by the server before the window manager can connect.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        start();
        const bool managed = waitUntil([&] { return isManaged(first); });
        xcb_destroy_window(c_, first);
        xcb_flush(c_);
        return managed;
    }

    // Whether a window manager has framed `w`, a window of the root's.
    bool isManaged(xcb_window_t w)
    {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        const bool framed = tree && tree->parent != root_;
        std::free(tree);
        return framed;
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

    // The clipboard's text as its owner answers now; empty without one, or
    // when the owner went away before it answered.
    QString clipboardText()
    {
        const xcb_window_t owner = selectionOwner("CLIPBOARD");
        xcb_convert_selection(c_, own_, clipboard_, utf8_, target_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        // The server answers at once where nobody owns the clipboard, and
        // passes the request on to the owner where someone does. An owner
        // that ends unasked destroys its window, a child of the root's.
        for (;;) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                if (xcb_connection_has_error(c_) ||
                    !testenv::waitReadable(xcb_get_file_descriptor(c_)))
                    return {};
                continue;
            }
            const bool answered = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            const bool converted = answered && notify->property != XCB_NONE;
            std::free(event);
            if (!answered) {
                if (selectionOwner("CLIPBOARD") != owner)
                    return {};
                continue;
            }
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
    }

    // Waits until the clipboard's owner answers `text`. A new owner is news to
    // no one but the old owner, so the clipboard is also asked again every
    // 50 ms without events.
    bool waitForClipboardText(const QString& text,
                              std::source_location where = std::source_location::current())
    {
        return waitUntil([&] { return clipboardText() == text; }, std::chrono::milliseconds(50),
                         where);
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

    // Whether a system tray holds the screen's tray selection; its taking it
    // is announced to the root window.
    bool trayManagerRuns() { return selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; }

    // The window that holds `selection` ("CLIPBOARD", "PRIMARY") now: asked
    // of the server, not of the owner, which is left unaware.
    xcb_window_t selectionOwner(const char* selection)
    {
        auto* reply = xcb_get_selection_owner_reply(
            c_, xcb_get_selection_owner(c_, atom(selection)), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return owner;
    }

    // The first window below `parent` (the root when none), at any depth, whose
    // title is `title` and that is on screen: embedded and override-redirect
    // windows too, which the window manager's list leaves out.
    xcb_window_t shownWindowBelow(const QString& title, xcb_window_t parent = XCB_WINDOW_NONE)
    {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, parent ? parent : root_), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        xcb_window_t found = XCB_WINDOW_NONE;
        for (int i = 0; i < count && found == XCB_WINDOW_NONE; ++i) {
            if (!isViewable(children[i]))
                continue;
            found = windowTitle(children[i]) == title ? children[i]
                                                      : shownWindowBelow(title, children[i]);
        }
        std::free(tree);
        return found;
    }

    // A window on screen right below the root titled `title`: one the window
    // manager leaves alone, such as a menu (managed ones sit in its frames).
    xcb_window_t shownUnmanagedWindow(const QString& title)
    {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        xcb_window_t found = XCB_WINDOW_NONE;
        for (int i = 0; i < count && found == XCB_WINDOW_NONE; ++i) {
            if (isViewable(children[i]) && windowTitle(children[i]) == title)
                found = children[i];
        }
        std::free(tree);
        return found;
    }

    // The managed windows of process `pid`, bottom to top as the window
    // manager stacks them.
    std::vector<xcb_window_t> stackedWindowsOf(qint64 pid)
    {
        std::vector<xcb_window_t> found;
        xcb_ewmh_get_windows_reply_t clients{};
        if (!xcb_ewmh_get_client_list_stacking_reply(
                &ewmh_, xcb_ewmh_get_client_list_stacking(&ewmh_, 0), &clients, nullptr))
            return found;
        for (uint32_t i = 0; i < clients.windows_len; ++i) {
            const xcb_window_t w = clients.windows[i];
            uint32_t owner = 0;
            if (isViewable(w) &&
                xcb_ewmh_get_wm_pid_reply(&ewmh_, xcb_ewmh_get_wm_pid(&ewmh_, w), &owner,
                                          nullptr) &&
                owner == pid)
                found.push_back(w);
        }
        xcb_ewmh_get_windows_reply_wipe(&clients);
        return found;
    }

    // Whether the window asks for the user's attention: the window manager's
    // state for it, or its own urgency hint.
    bool demandsAttention(xcb_window_t w)
    {
        bool asks = false;
        xcb_ewmh_get_atoms_reply_t states{};
        if (xcb_ewmh_get_wm_state_reply(&ewmh_, xcb_ewmh_get_wm_state(&ewmh_, w), &states,
                                        nullptr)) {
            for (uint32_t i = 0; i < states.atoms_len; ++i)
                asks = asks || states.atoms[i] == ewmh_._NET_WM_STATE_DEMANDS_ATTENTION;
            xcb_ewmh_get_atoms_reply_wipe(&states);
        }
        xcb_icccm_wm_hints_t hints{};
        if (xcb_icccm_get_wm_hints_reply(c_, xcb_icccm_get_wm_hints(c_, w), &hints, nullptr))
            asks = asks || xcb_icccm_wm_hints_get_urgency(&hints);
        return asks;
    }

    // The window `w` is a dialog of, as it tells the window manager.
    xcb_window_t transientFor(xcb_window_t w)
    {
        xcb_window_t owner = XCB_WINDOW_NONE;
        if (!xcb_icccm_get_wm_transient_for_reply(c_, xcb_icccm_get_wm_transient_for(c_, w), &owner,
                                                  nullptr))
            return XCB_WINDOW_NONE;
        return owner;
    }

    // Holds Ctrl+Super+Space as another program would, for as long as this
    // client lives; false when someone else holds it already.
    bool grabControlSuperSpace()
    {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* mapping = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, uint8_t(count)), nullptr);
        if (!mapping)
            return false;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        xcb_keycode_t space = 0;
        for (int i = 0; i < count * mapping->keysyms_per_keycode && !space; ++i) {
            if (syms[i] == 0x20)
                space = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
        }
        std::free(mapping);
        if (!space)
            return false;
        xcb_generic_error_t* error = xcb_request_check(
            c_, xcb_grab_key_checked(c_, 1, root_, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4, space,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const bool refused = error != nullptr;
        std::free(error);
        return !refused;
    }

    // The window's rectangle on the screen.
    QRect rootGeometry(xcb_window_t w)
    {
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
        const QRect rect = geometry && origin ? QRect(origin->dst_x, origin->dst_y, geometry->width,
                                                      geometry->height)
                                              : QRect();
        std::free(geometry);
        std::free(origin);
        return rect;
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
    // Drops the events heard so far; whether there were any.
    bool dropEvents()
    {
        bool heard = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            std::free(event);
            heard = true;
        }
        return heard;
    }
    bool hasEnded() const
    {
        pollfd fd{ended_, POLLIN, 0};
        return ended_ >= 0 && poll(&fd, 1, 0) > 0;
    }
    // Returns after a batch of events or the end of the process waits end
    // with, or after `recheck` without either.
    void waitForEvents(std::chrono::milliseconds recheck)
    {
        // The replies the condition waited for may have brought events along:
        // xcb has read them off the socket already, so poll() would not see them.
        if (dropEvents())
            return;
        pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {ended_, POLLIN, 0}};
        poll(fds, ended_ >= 0 ? 2 : 1, int(recheck.count()));
        dropEvents();
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t own_ = XCB_WINDOW_NONE;
    xcb_ewmh_connection_t ewmh_{};
    xcb_atom_t clipboard_ = XCB_NONE, utf8_ = XCB_NONE, target_ = XCB_NONE;
    int ended_ = -1; // a pidfd
};
