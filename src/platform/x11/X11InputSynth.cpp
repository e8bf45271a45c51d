/*
 * Builds lists of fake key, motion and button events, sends each list through one helper, and
 * reports whether the server took them all. Each call that uses the shared connection goes through
 * x11_.run with its result preset to a failure, so a run that never reaches the lambda leaves that
 * answer standing. The shortcut path is a static step that takes a session, so code already inside
 * a session can press keys without starting a second run. Holding text is separate: it creates an
 * object with its own connection.
 */
#include "platform/x11/X11InputSynth.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11HeldText.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <vector>

namespace {
using Session = X11Connection::Session;

bool hasXTest(const Session& s)
{
    // The reply is cached and owned by xcb, so it must not be freed; the first call for an
    // extension may wait for the server.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(s.connection, &xcb_test_id);
    return extension && extension->present;
}

// Sends the fake events as checked requests and waits for their answers: the
// events have reached the server when this returns.
bool fake(const Session& s, const std::vector<std::pair<uint8_t, uint8_t>>& events, int16_t x = 0,
          int16_t y = 0)
{
    // The whole batch is queued before the first answer is awaited, so its length adds no round
    // trips.
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto& [type, detail] : events)
        cookies.push_back(xcb_test_fake_input_checked(s.connection, type, detail, XCB_CURRENT_TIME,
                                                      s.root, x, y, 0));
    bool sent = true;
    // The check stands left of `&&` so that it runs for every cookie, even after one has failed;
    // swapped round, the remaining answers would go unread.
    for (xcb_void_cookie_t cookie : cookies)
        sent = !X11Connection::check(s.connection, cookie).has_value() && sent;
    return sent;
}
} // namespace

bool X11InputSynth::isAvailable() const
{
    bool available = false;
    x11_.run([&](const Session& s) { available = hasXTest(s); });
    return available;
}

Result<void, DesktopError> X11InputSynth::sendShortcut(Shortcut shortcut)
{
    Result<void, DesktopError> sent = failure(DesktopError::unavailable);
    x11_.run([&](const Session& s) { sent = pressShortcut(s, shortcut); });
    return sent;
}

Result<void, DesktopError> X11InputSynth::pressShortcut(const Session& s, Shortcut shortcut)
{
    std::vector<xcb_keysym_t> keys;
    switch (shortcut) {
    case Shortcut::ControlV:
        keys = {XK_Control_L, XK_v};
        break;
    case Shortcut::ControlShiftV:
        keys = {XK_Control_L, XK_Shift_L, XK_v};
        break;
    }
    if (!hasXTest(s))
        return failure(DesktopError::unavailable);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(s.connection);
    std::vector<xcb_keycode_t> codes;
    for (xcb_keysym_t key : keys) {
        // The array found is allocated for the caller and null when no key carries the symbol; its
        // first keycode is enough.
        xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, key);
        codes.push_back(found ? found[0] : XCB_NO_SYMBOL);
        std::free(found);
    }
    xcb_key_symbols_free(symbols);
    // Checked before anything is sent, so a missing key can't leave Control pressed on its own.
    for (xcb_keycode_t code : codes) {
        if (code == XCB_NO_SYMBOL)
            return failure(DesktopError::refused);
    }
    // Released in reverse order, so the modifiers enclose the letter: Control, Shift, V down, then
    // V, Shift, Control up.
    std::vector<std::pair<uint8_t, uint8_t>> events;
    for (xcb_keycode_t code : codes)
        events.emplace_back(XCB_KEY_PRESS, code);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        events.emplace_back(XCB_KEY_RELEASE, *it);
    if (!fake(s, events))
        return failure(DesktopError::refused);
    return {};
}

Result<void, DesktopError> X11InputSynth::click(QPoint position)
{
    Result<void, DesktopError> sent = failure(DesktopError::unavailable);
    x11_.run([&](const Session& s) {
        if (!hasXTest(s))
            return;
        const auto x = static_cast<int16_t>(position.x());
        const auto y = static_cast<int16_t>(position.y());
        // Detail 0 makes the motion absolute, in root coordinates. It is confirmed before the
        // button events go out, so nothing is clicked when the pointer could not be moved.
        if (fake(s, {{XCB_MOTION_NOTIFY, 0}}, x, y) &&
            fake(s, {{XCB_BUTTON_PRESS, 1}, {XCB_BUTTON_RELEASE, 1}}))
            sent = {};
        else
            sent = failure(DesktopError::refused);
    });
    return sent;
}

std::unique_ptr<InputSynth::HeldText> X11InputSynth::holdText(const QString& text,
                                                              const QString& selection)
{
    auto held = std::make_unique<X11HeldText>();
    // On failure the half-made holder is destroyed here and the caller gets null; otherwise the
    // caller owns it.
    if (!held->hold(text, selection))
        return nullptr;
    return held;
}
