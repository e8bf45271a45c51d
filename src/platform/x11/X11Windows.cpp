/*
 * Lists, describes and changes windows by running short exchanges of X requests inside x11.run.
 * Most public functions first ask whether an EWMH window manager runs: if so they use its
 * properties and send it requests through the root, otherwise they walk the window tree and act on
 * the windows directly. Descriptions come from two steps, one sending all the questions and one
 * reading all the answers. Functions that change a window keep apart whether the lambda ran (else
 * unavailable) and whether its work succeeded (else refused).
 */
#include "platform/x11/X11Windows.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb_icccm.h>

#include <vector>

namespace {
using Session = X11Connection::Session;
// A typed copy of the enumerator, so that both arms of a conditional expression are an
// xcb_window_t.
constexpr xcb_window_t noWindow = XCB_WINDOW_NONE;

// The EWMH window manager's check window, when one runs.
bool hasWindowManager(const Session& s)
{
    xcb_window_t check = XCB_WINDOW_NONE;
    xcb_generic_error_t* error = nullptr;
    const bool found = xcb_ewmh_get_supporting_wm_check_reply(
        s.ewmh, xcb_ewmh_get_supporting_wm_check(s.ewmh, s.root), &check, &error);
    // The error is allocated only when the request fails; freeing null does nothing, so no test is
    // needed.
    std::free(error);
    return found && check != XCB_WINDOW_NONE;
}

// The requests that describe one window, sent together so that a whole
// list costs one round trip.
struct Pending {
    // Each cookie stands for one reply and is redeemed once, by collect().
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
    xcb_get_property_cookie_t windowClass;
    xcb_get_property_cookie_t pid;
    xcb_get_property_cookie_t state;
};

// Only queues the requests and waits for nothing. The position is asked by translating the
// window's own origin to the root, because the geometry reply gives a place relative to the
// parent, which may be a frame.
Pending ask(const Session& s, xcb_window_t w)
{
    xcb_connection_t* c = s.connection;
    return {w,
            xcb_get_window_attributes(c, w),
            xcb_get_geometry(c, w),
            xcb_translate_coordinates(c, w, s.root, 0, 0),
            xcb_icccm_get_wm_class(c, w),
            xcb_ewmh_get_wm_pid(s.ewmh, w),
            xcb_ewmh_get_wm_state(s.ewmh, w)};
}

// Every reply is read, so none is left waiting on the connection; a window
// whose attributes, size or place can't be read is gone.
std::optional<AppWindow> collect(const Session& s, const Pending& p)
{
    xcb_connection_t* c = s.connection;
    const auto attributes = X11Connection::reply(c, p.attributes, xcb_get_window_attributes_reply);
    const auto geometry = X11Connection::reply(c, p.geometry, xcb_get_geometry_reply);
    const auto position = X11Connection::reply(c, p.position, xcb_translate_coordinates_reply);
    AppWindow window;
    window.id = p.window;
    xcb_icccm_get_wm_class_reply_t names{};
    xcb_generic_error_t* error = nullptr;
    // The two names point into the reply, so they are turned into QStrings before the wipe frees
    // it.
    if (xcb_icccm_get_wm_class_reply(c, p.windowClass, &names, &error)) {
        window.instanceName = QString::fromLocal8Bit(names.instance_name);
        window.windowClass = QString::fromLocal8Bit(names.class_name);
        xcb_icccm_get_wm_class_reply_wipe(&names);
    }
    // The pointer is set back to null as it is freed, so the shared variable never carries a freed
    // error into the next call.
    std::free(std::exchange(error, nullptr));
    uint32_t pid = 0;
    // The pid is a property that a window may lack; the field then keeps its default and the
    // window is still reported.
    if (xcb_ewmh_get_wm_pid_reply(s.ewmh, p.pid, &pid, &error))
        window.pid = pid;
    std::free(std::exchange(error, nullptr));
    xcb_ewmh_get_atoms_reply_t states{};
    bool minimised = false;
    if (xcb_ewmh_get_wm_state_reply(s.ewmh, p.state, &states, &error)) {
        for (uint32_t i = 0; i < states.atoms_len; ++i)
            minimised = minimised || states.atoms[i] == s.ewmh->_NET_WM_STATE_HIDDEN;
        xcb_ewmh_get_atoms_reply_wipe(&states);
    }
    std::free(error);
    if (!attributes || !geometry || !position)
        return std::nullopt;
    // Place from the translation, size from the geometry: a client at 4,24 inside a borderless
    // frame at 100,100 gets bounds that start at 104,124.
    window.bounds =
        QRect((*position)->dst_x, (*position)->dst_y, (*geometry)->width, (*geometry)->height);
    // Viewable means that the window and all its ancestors are mapped, so a client in an unmapped
    // frame counts as hidden. The state atom adds windows that a window manager calls minimised
    // while leaving them mapped.
    window.hidden = (*attributes)->map_state != XCB_MAP_STATE_VIEWABLE || minimised;
    return window;
}

// Keeps the order of `windows`, which callers rely on for stacking, but may return fewer entries,
// since vanished windows are dropped. The two loops must stay apart: collecting inside the first
// would wait for the server once per window.
QList<AppWindow> describe(const Session& s, const std::vector<xcb_window_t>& windows)
{
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t w : windows)
        pending.push_back(ask(s, w));
    QList<AppWindow> out;
    for (const Pending& p : pending) {
        if (auto window = collect(s, p))
            out << *window;
    }
    return out;
}

// Direct children, bottom to top as the server stacks them. Nullopt means the query failed, for
// instance because the window is gone; a window without children gives an empty vector.
std::optional<std::vector<xcb_window_t>> children(const Session& s, xcb_window_t w)
{
    const auto tree =
        X11Connection::reply(s.connection, xcb_query_tree(s.connection, w), xcb_query_tree_reply);
    if (!tree)
        return std::nullopt;
    // The array lies inside the reply, so it is copied out while `tree` is still alive.
    const xcb_window_t* first = xcb_query_tree_children(tree->get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree->get()));
}

// Whether the window carries WM_CLASS, which clientWindow() takes as the mark of an application's
// window.
bool hasClassHint(const Session& s, xcb_window_t w)
{
    xcb_icccm_get_wm_class_reply_t names{};
    xcb_generic_error_t* error = nullptr;
    const bool found = xcb_icccm_get_wm_class_reply(
        s.connection, xcb_icccm_get_wm_class(s.connection, w), &names, &error);
    std::free(error);
    // The names hold a reply only after a success, so only then is there something to wipe.
    if (found)
        xcb_icccm_get_wm_class_reply_wipe(&names);
    return found;
}

// The application window at or below `w`: without a window manager the
// top-level windows are the root's children; with a reparenting one the
// client sits inside a frame.
xcb_window_t clientWindow(const Session& s, xcb_window_t w)
{
    // The window itself is tried before its descendants, so the search stops at the outermost
    // window with a class and never goes on into its inner widgets.
    if (hasClassHint(s, w))
        return w;
    const auto inside = children(s, w);
    if (!inside)
        return XCB_WINDOW_NONE;
    // Children are tried from the top down, each with its whole subtree. For a classless frame
    // holding a title bar below a client, the client is tried first and returned. A branch that
    // vanishes meanwhile yields none and the search goes on with the next child.
    for (auto it = inside->rbegin(); it != inside->rend(); ++it) {
        if (const xcb_window_t found = clientWindow(s, *it); found != XCB_WINDOW_NONE)
            return found;
    }
    return XCB_WINDOW_NONE;
}

// The top-level ancestor of `w` (the child of the root that holds it).
xcb_window_t topLevel(const Session& s, xcb_window_t w)
{
    // Climbs one parent per round trip: from an entry field in a client in a frame it goes to the
    // client, then to the frame, whose parent is the root, and returns the frame. The root itself,
    // no window, or one that vanishes on the way gives none.
    while (w != XCB_WINDOW_NONE && w != s.root) {
        const auto tree = X11Connection::reply(s.connection, xcb_query_tree(s.connection, w),
                                               xcb_query_tree_reply);
        if (!tree)
            return XCB_WINDOW_NONE;
        if ((*tree)->parent == s.root)
            return w;
        w = (*tree)->parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<AppWindow> describeOne(const Session& s, xcb_window_t w)
{
    // Empty when the window vanished before it could be described.
    const QList<AppWindow> found = describe(s, {w});
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

// Whether `w` is there still: a request that goes to the root can't fail for
// a vanished window.
bool exists(const Session& s, xcb_window_t w)
{
    return bool(X11Connection::reply(s.connection, xcb_get_window_attributes(s.connection, w),
                                     xcb_get_window_attributes_reply));
}

// What a request about a window came to: `unavailable` where there was no
// server to ask, `refused` where it was not carried out.
Result<void, DesktopError> outcome(bool ran, bool done)
{
    // Tested first, because `done` is still false when the lambda never ran, and that must not
    // read as a refusal.
    if (!ran)
        return failure(DesktopError::unavailable);
    if (!done)
        return failure(DesktopError::refused);
    return {};
}

// Stands in for the active window property with the input focus. The focus often lies on an inner
// window, so the search climbs to the top level and comes down again through clientWindow(), the
// same way list() does, and both report the same id for the same application.
std::optional<AppWindow> activeWithoutWindowManager(const Session& s)
{
    xcb_connection_t* c = s.connection;
    const auto focus = X11Connection::reply(c, xcb_get_input_focus(c), xcb_get_input_focus_reply);
    if (!focus)
        return std::nullopt;
    xcb_window_t focused = (*focus)->focus;
    // In this mode the keyboard follows the pointer, so the root's child under the pointer is
    // taken; over the bare root that child is none.
    if (focused == XCB_INPUT_FOCUS_POINTER_ROOT) {
        const auto pointer =
            X11Connection::reply(c, xcb_query_pointer(c, s.root), xcb_query_pointer_reply);
        focused = pointer ? (*pointer)->child : noWindow;
    }
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT)
        return std::nullopt;
    const xcb_window_t top = topLevel(s, focused);
    const xcb_window_t client = top != noWindow ? clientWindow(s, top) : noWindow;
    if (client == XCB_WINDOW_NONE)
        return std::nullopt;
    return describeOne(s, client);
}
} // namespace

namespace X11Windows {

QList<AppWindow> list(X11Connection& x11)
{
    QList<AppWindow> out;
    x11.run([&](const Session& s) {
        if (hasWindowManager(s)) {
            xcb_ewmh_get_windows_reply_t clients{};
            xcb_generic_error_t* error = nullptr;
            // This property is ordered bottom to top, like the root's children in the other
            // branch, so callers get one order either way.
            if (xcb_ewmh_get_client_list_stacking_reply(
                    s.ewmh, xcb_ewmh_get_client_list_stacking(s.ewmh, s.screenNumber), &clients,
                    &error)) {
                // Copied first, since the wipe frees the array that `clients` points to.
                const std::vector<xcb_window_t> windows(clients.windows,
                                                        clients.windows + clients.windows_len);
                xcb_ewmh_get_windows_reply_wipe(&clients);
                out = describe(s, windows);
            }
            std::free(error);
            return;
        }
        const auto topLevels = children(s, s.root);
        if (!topLevels)
            return;
        std::vector<xcb_window_t> clients;
        // A top-level window with no class hint anywhere inside it is not counted as an
        // application and is left out.
        for (xcb_window_t w : *topLevels) {
            if (const xcb_window_t client = clientWindow(s, w); client != XCB_WINDOW_NONE)
                clients.push_back(client);
        }
        out = describe(s, clients);
    });
    return out;
}

std::optional<AppWindow> active(X11Connection& x11)
{
    std::optional<AppWindow> out;
    x11.run([&](const Session& s) {
        if (!hasWindowManager(s)) {
            out = activeWithoutWindowManager(s);
            return;
        }
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_generic_error_t* error = nullptr;
        const bool found = xcb_ewmh_get_active_window_reply(
            s.ewmh, xcb_ewmh_get_active_window(s.ewmh, s.screenNumber), &window, &error);
        std::free(error);
        // The property can name no window, when nothing is active; the result then stays empty.
        if (found && window != XCB_WINDOW_NONE)
            out = describeOne(s, window);
    });
    return out;
}

Result<void, DesktopError> activate(X11Connection& x11, quint64 windowId)
{
    bool activated = false;
    if (!x11.run([&](const Session& s) {
            xcb_connection_t* c = s.connection;
            const auto w = static_cast<xcb_window_t>(windowId);
            if (hasWindowManager(s)) {
                // Source 2 (a pager): the user asked for this window, and window
                // managers with focus-stealing prevention refuse many requests
                // from applications. The request goes to the root, so it can't
                // fail for a vanished window: the window is looked at first.
                if (!X11Connection::reply(c, xcb_get_window_attributes(c, w),
                                          xcb_get_window_attributes_reply))
                    return;
                xcb_ewmh_request_change_active_window(s.ewmh, s.screenNumber, w,
                                                      XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                      XCB_CURRENT_TIME, XCB_WINDOW_NONE);
                // Says that the request was sent, not that the window manager followed it.
                activated = true;
            } else {
                // The order counts: the server refuses the focus to a window that isn't viewable,
                // so mapping comes first. All three requests are queued before any is checked.
                const uint32_t above = XCB_STACK_MODE_ABOVE;
                const auto mapped = xcb_map_window_checked(c, w);
                const auto raised =
                    xcb_configure_window_checked(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
                const auto focused =
                    xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
                // Each result has its own variable so that all three cookies are checked; one
                // chained condition would stop at the first failure.
                const bool mapFailed = X11Connection::check(c, mapped).has_value();
                const bool raiseFailed = X11Connection::check(c, raised).has_value();
                const bool focusFailed = X11Connection::check(c, focused).has_value();
                activated = !mapFailed && !raiseFailed && !focusFailed;
            }
            // A round trip: the server has acted on the requests when this returns.
            X11Connection::reply(c, xcb_get_input_focus(c), xcb_get_input_focus_reply);
        }))
        return failure(DesktopError::unavailable);
    // Also reached when the window was found missing above, where the lambda returns with the flag
    // still false.
    if (!activated)
        return failure(DesktopError::refused);
    return {};
}

Result<void, DesktopError> raise(X11Connection& x11, quint64 windowId)
{
    bool raised = false;
    const bool ran = x11.run([&](const Session& s) {
        xcb_connection_t* c = s.connection;
        const auto w = static_cast<xcb_window_t>(windowId);
        if (hasWindowManager(s)) {
            // A window manager may keep a program from restacking its own
            // windows, but follows a pager.
            if (!exists(s, w))
                return;
            // With no sibling named, above means the top of the whole stack.
            xcb_ewmh_request_restack_window(s.ewmh, s.screenNumber, w, XCB_WINDOW_NONE,
                                            XCB_STACK_MODE_ABOVE);
            // No reply is awaited after this request, so it is flushed explicitly. Unlike
            // activate(), this does not wait for the server to have handled it.
            xcb_flush(c);
            raised = true;
            return;
        }
        // Without one (or one that keeps to ICCCM alone, which is asked by the
        // same request) the server restacks it.
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        // Here the checked request itself reveals a vanished window, so no look beforehand is
        // needed.
        raised = !X11Connection::check(
            c, xcb_configure_window_checked(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above));
    });
    return outcome(ran, raised);
}

// Reads the window's WM_PROTOCOLS list, takes one atom out and writes the rest back. The effect
// lasts until something sets the property anew, so it has to come after whatever else fills that
// list.
Result<void, DesktopError> takeFocusOnlyAsHinted(X11Connection& x11, quint64 windowId)
{
    bool kept = false;
    const bool ran = x11.run([&](const Session& s) {
        xcb_connection_t* c = s.connection;
        const auto w = static_cast<xcb_window_t>(windowId);
        // The numbers 12 and 13 are the lengths of the names in bytes and must change with them;
        // the 0 before them has the server create an atom that doesn't exist yet.
        const auto protocolsAtom = X11Connection::reply(
            c, xcb_intern_atom(c, 0, 12, "WM_PROTOCOLS"), xcb_intern_atom_reply);
        const auto takeFocusAtom = X11Connection::reply(
            c, xcb_intern_atom(c, 0, 13, "WM_TAKE_FOCUS"), xcb_intern_atom_reply);
        if (!protocolsAtom || !takeFocusAtom)
            return;
        const xcb_atom_t protocols = (*protocolsAtom)->atom;
        const auto now = X11Connection::reply(
            c, xcb_get_property(c, 0, w, protocols, XCB_ATOM_ATOM, 0, 64), xcb_get_property_reply);
        // Only a failed request ends here, as for a vanished window. A window without the property
        // still gets a reply, of length zero, and goes on with an empty list.
        if (!now)
            return;
        const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(now->get()));
        // The length is in bytes, so it is divided by the size of an atom: 12 bytes make three
        // atoms.
        std::vector<xcb_atom_t> left(first, first + xcb_get_property_value_length(now->get()) /
                                                        int(sizeof(xcb_atom_t)));
        std::erase(left, (*takeFocusAtom)->atom);
        // Replaces the whole property, so the other protocols survive only because they were
        // copied into `left`. The write is checked, which catches a window that vanished after the
        // read.
        kept = !X11Connection::check(
            c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM,
                                           32, uint32_t(left.size()), left.data()));
    });
    return outcome(ran, kept);
}

Result<void, DesktopError> showOnEveryWorkspace(X11Connection& x11, quint64 windowId)
{
    // The value EWMH reserves for a window shown on all desktops.
    constexpr uint32_t everyDesktop = 0xFFFFFFFF;
    bool shown = false;
    if (!x11.run([&](const Session& s) {
            const auto w = static_cast<xcb_window_t>(windowId);
            // Written whether or not the window is mapped, and checked, so that a vanished window
            // is noticed here; the message below goes to the root and would not show it.
            const bool set = !X11Connection::check(
                s.connection, xcb_ewmh_set_wm_desktop_checked(s.ewmh, w, everyDesktop));
            if (set && hasWindowManager(s))
                xcb_ewmh_request_change_wm_desktop(s.ewmh, s.screenNumber, w, everyDesktop,
                                                   XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
            xcb_flush(s.connection);
            // Rests on the property write alone; whether a window manager acted on the message
            // isn't known here.
            shown = set;
        }))
        return failure(DesktopError::unavailable);
    if (!shown)
        return failure(DesktopError::refused);
    return {};
}

bool compositingActive(X11Connection& x11)
{
    bool active = false;
    x11.run([&](const Session& s) {
        // A compositing manager owns the selection _NET_WM_CM_S<screen>.
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(s.screenNumber);
        // The name ends in the screen's number, such as _NET_WM_CM_S0 for screen 0. Interning
        // creates a missing atom, so without a compositor this still succeeds and the owner query
        // below answers none.
        const auto atom = X11Connection::reply(
            s.connection, xcb_intern_atom(s.connection, 0, uint16_t(name.size()), name.data()),
            xcb_intern_atom_reply);
        if (!atom)
            return;
        const auto owner =
            X11Connection::reply(s.connection, xcb_get_selection_owner(s.connection, (*atom)->atom),
                                 xcb_get_selection_owner_reply);
        // A failed query counts as no compositor, so the answer is true only when an owner was
        // actually seen.
        active = owner && (*owner)->owner != XCB_WINDOW_NONE;
    });
    return active;
}

} // namespace X11Windows
