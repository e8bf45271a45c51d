#include "platform/x11/X11HeldText.h"

#include "platform/x11/X11InputSynth.h"

#include <chrono>
#include <cstring>

namespace {

xcb_atom_t intern(xcb_connection_t* connection, const QByteArray& name)
{
    const auto reply = X11Connection::reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.constData()),
        xcb_intern_atom_reply);
    return reply ? (*reply)->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The server's time now, read from the PropertyNotify of an empty append to
// `window`: ownership and requests are compared in server time.
xcb_timestamp_t serverTime(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool notified = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        const xcb_timestamp_t time =
            notified ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (notified)
            return time;
    }
    return XCB_CURRENT_TIME;
}

// Whether the keyboard's focus is in `window` or a window inside it.
bool focusWithin(xcb_connection_t* connection, xcb_window_t window)
{
    const auto focus = X11Connection::reply(connection, xcb_get_input_focus(connection),
                                            xcb_get_input_focus_reply);
    if (!focus)
        return false;
    for (xcb_window_t at = (*focus)->focus; at != XCB_WINDOW_NONE;) {
        if (at == window)
            return true;
        const auto tree =
            X11Connection::reply(connection, xcb_query_tree(connection, at), xcb_query_tree_reply);
        if (!tree || at == (*tree)->root)
            return false;
        at = (*tree)->parent;
    }
    return false;
}

bool isLatin1(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

} // namespace

bool X11HeldText::hold(const QString& text, const QString& selection)
{
    utf8_ = text.toUtf8();
    const bool latin1 = isLatin1(text);
    // The listener is in place before the selection is taken, so that no
    // request finds the text's owner deaf.
    if (!x11_.listen([this](const X11Connection::Session& session,
                            const xcb_generic_event_t& event) { handle(session, event); }))
        return false;
    bool owned = false;
    x11_.run([&](const X11Connection::Session& s) {
        xcb_connection_t* c = s.connection;
        selection_ = intern(c, selection.toUtf8());
        // STRING is Latin-1: offered only for a text that has no other characters.
        atoms_ = {intern(c, "TARGETS"), intern(c, "UTF8_STRING"), intern(c, "TEXT"),
                  intern(c, "text/plain;charset=utf-8"),
                  xcb_atom_t(latin1 ? XCB_ATOM_STRING : XCB_ATOM_NONE)};
        if (selection_ == XCB_ATOM_NONE || atoms_.targets == XCB_ATOM_NONE ||
            atoms_.utf8String == XCB_ATOM_NONE)
            return;
        clientMask_ = xcb_get_setup(c)->resource_id_mask;
        window_ = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (X11Connection::check(
                c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window_, s.root, 0, 0, 1, 1,
                                             0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                                             XCB_CW_EVENT_MASK, &mask))) {
            window_ = XCB_WINDOW_NONE;
            return;
        }
        since_ = serverTime(c, window_, selection_);
        xcb_set_selection_owner(c, window_, selection_, since_);
        const auto owner = X11Connection::reply(c, xcb_get_selection_owner(c, selection_),
                                                xcb_get_selection_owner_reply);
        owned = owner && (*owner)->owner == window_;
    });
    return owned;
}

X11HeldText::~X11HeldText()
{
    // No event reaches this object once it is going; closing the connection
    // gives the selection up.
    x11_.listen({});
}

void X11HeldText::handle(const X11Connection::Session& session, const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7f) {
    case XCB_SELECTION_REQUEST: {
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
        if (request.owner == window_ && request.selection == selection_)
            answer(session, request);
        break;
    }
    case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        if (clear.owner != window_ || clear.selection != selection_)
            break;
        std::lock_guard lock(mutex_);
        if (pressed_) {
            // The time of the clear is the new owner's, which the server
            // takes from an owner that comes after it.
            xcb_set_selection_owner(session.connection, window_, selection_, clear.time);
            xcb_flush(session.connection);
            takenOver_ = true;
        } else {
            lost_ = true;
        }
        changed_.notify_all();
        break;
    }
    default:
        break;
    }
}

void X11HeldText::answer(const X11Connection::Session& session,
                         const xcb_selection_request_event_t& request)
{
    xcb_connection_t* c = session.connection;
    // A requestor of the old convention names no property: the target is it.
    const xcb_atom_t property = request.property ? request.property : request.target;
    bool lost = false;
    {
        std::lock_guard lock(mutex_);
        lost = lost_;
    }
    // A request made before this text owned the selection was meant for
    // its owner then.
    const bool current = request.time == XCB_CURRENT_TIME || request.time >= since_;
    const auto textTarget = [&](xcb_atom_t target) {
        return target == atoms_.utf8String || target == atoms_.text || target == atoms_.plainUtf8 ||
               (target == atoms_.string && atoms_.string != XCB_ATOM_NONE);
    };
    bool served = false;
    bool read = false;
    if (!lost && current && property != XCB_ATOM_NONE) {
        if (request.target == atoms_.targets) {
            std::vector<xcb_atom_t> targets{atoms_.targets, atoms_.utf8String, atoms_.text,
                                            atoms_.plainUtf8};
            if (atoms_.string != XCB_ATOM_NONE)
                targets.push_back(atoms_.string);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, targets.size(), targets.data());
            served = true;
        } else if (textTarget(request.target)) {
            const QByteArray data =
                request.target == atoms_.string ? QString::fromUtf8(utf8_).toLatin1() : utf8_;
            const xcb_atom_t type =
                request.target == atoms_.string ? atoms_.string : atoms_.utf8String;
            // A text larger than one request holds would need the
            // incremental transfer, which this owner doesn't offer.
            if (data.size() + 64 <= qsizetype(xcb_get_maximum_request_length(c)) * 4) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                                    data.size(), data.constData());
                served = read = true;
            }
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = served ? property : xcb_atom_t(XCB_ATOM_NONE);
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
    if (read) {
        // A read counts once the server has carried out the answer: until
        // then a key the user presses next can reach the window ahead of the
        // text it answers.
        X11Connection::reply(c, xcb_get_input_focus(c), xcb_get_input_focus_reply);
        std::lock_guard lock(mutex_);
        readers_.push_back(request.requestor);
        changed_.notify_all();
    }
}

Result<void, DesktopError> X11HeldText::pressKeys(InputSynth::Shortcut keys, quint32 window)
{
    Result<void, DesktopError> pressed = failure(DesktopError::unavailable);
    x11_.run([&](const X11Connection::Session& s) {
        xcb_connection_t* c = s.connection;
        // While the server is grabbed no other program's request is carried
        // out: the selection is this text's and the focus in `window` when
        // the keys go out.
        xcb_grab_server(c);
        if (!focusWithin(c, window)) {
            pressed = failure(DesktopError::refused);
            xcb_ungrab_server(c);
            xcb_flush(c);
            return;
        }
        const auto owner = X11Connection::reply(c, xcb_get_selection_owner(c, selection_),
                                                xcb_get_selection_owner_reply);
        // The events sent before the grab came ahead of the reply: a clear
        // among them was before the keys, and requests are answered.
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
            handle(s, *event);
            std::free(event);
        }
        if (!owner || (*owner)->owner != window_)
            xcb_set_selection_owner(c, window_, selection_, XCB_CURRENT_TIME);
        {
            std::lock_guard lock(mutex_);
            lost_ = false;
            pressed_ = true;
        }
        pressed = X11InputSynth::pressShortcut(s, keys);
        xcb_ungrab_server(c);
        xcb_flush(c);
    });
    return pressed;
}

InputSynth::HeldText::Read X11HeldText::waitForRead(quint32 window, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::size_t checked = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        // The server hands each client the ids of one block: a window of the
        // same block is one the same program made, such as a widget inside
        // the window or the clipboard window of a browser engine.
        while (checked < readers_.size()) {
            const xcb_window_t reader = readers_[checked++];
            if ((reader & ~clientMask_) == (window & ~clientMask_))
                return Read::byWindow;
        }
        if (lost_)
            return Read::takenOver;
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
            checked == readers_.size() && !lost_)
            return takenOver_ ? Read::takenOver : Read::notRead;
    }
}
