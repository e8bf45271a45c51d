/*
 * Turns named shortcuts into key grabs on the root window, and key releases back into names.
 * registerShortcut resolves a combination to key codes and modifier bits, grabs them and sets the
 * connection's listener. From then on events go to State::handle, which arms a grab on a matching
 * press, fires it on the release and renews grabs after a mapping change. This runs on the
 * connection's thread; the signal is queued to the object's own.
 */
#include "platform/x11/X11GlobalHotkey.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb_keysyms.h>
// The XKB header names a field "explicit", a keyword of C++.
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit

#include <QLoggingCategory>

#include <vector>

namespace {

Q_LOGGING_CATEGORY(hotkeyLog, "x11.hotkey")

using Session = X11Connection::Session;
constexpr xcb_keysym_t superLeft = 0xffeb, superRight = 0xffec, altLeft = 0xffe9, altRight = 0xffea,
                       numLock = 0xff7f;

// The modifier bits the keys of the running keyboard mapping stand for.
struct ModifierBits {
    uint16_t super = XCB_MOD_MASK_4;
    uint16_t alt = XCB_MOD_MASK_1;
    uint16_t numLock = XCB_MOD_MASK_2;
};

// Finds the bits of Super, Alt and Num Lock by looking up which of the eight modifiers their keys
// are assigned to. The first match wins; a key that no modifier holds, or a failed request, leaves
// the default above.
ModifierBits modifierBits(const Session& s, xcb_key_symbols_t* symbols)
{
    ModifierBits bits;
    const auto map = X11Connection::reply(s.connection, xcb_get_modifier_mapping(s.connection),
                                          xcb_get_modifier_mapping_reply);
    if (!map)
        return bits;
    const int perModifier = (*map)->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map->get());
    bool super = false, alt = false, lock = false;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            // The list has eight rows of perModifier codes, from Shift to Mod5, with 0 in unused
            // places. With four per row, index 25 lies in row 6, so a Super key there gives 1 << 6
            // = 0x40, which is Mod4.
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code == 0)
                continue;
            const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, 0);
            const auto bit = static_cast<uint16_t>(1u << modifier);
            if (!super && (sym == superLeft || sym == superRight))
                bits.super = bit, super = true;
            if (!alt && (sym == altLeft || sym == altRight))
                bits.alt = bit, alt = true;
            if (!lock && sym == numLock)
                bits.numLock = bit, lock = true;
        }
    }
    return bits;
}

} // namespace

struct X11GlobalHotkey::State {
    struct Grab {
        QString name;
        QKeyCombination keys;
        std::vector<xcb_keycode_t> keycodes;
        uint16_t modifiers = 0;
        uint16_t ignored = 0; // Caps Lock and Num Lock
        bool armed = false;
    };
    std::vector<Grab> grabs;
    bool xkbReady = false;
    uint8_t xkbEvent = 0;

    // Detectable auto-repeat, and word of keyboard changes, where XKB runs.
    void setUpXkb(const Session& s)
    {
        if (xkbReady)
            return;
        xkbReady = true;
        xcb_connection_t* c = s.connection;
        const auto use = X11Connection::reply(
            c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
            xcb_xkb_use_extension_reply);
        if (!use || !(*use)->supported) {
            qCInfo(hotkeyLog, "No XKB: a held shortcut may fire more than once");
            return;
        }
        const auto flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        X11Connection::reply(
            c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
            xcb_xkb_per_client_flags_reply);
        const uint16_t events =
            XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, 0xff, 0xff, nullptr);
        // All XKB events share this one code and differ in a subtype. handle needn't look at the
        // subtype, since the two types selected above both mean a changed keyboard.
        if (const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, &xcb_xkb_id))
            xkbEvent = data->first_event;
    }

    // The key codes and modifier bits of the combination in the keyboard
    // mapping of now.
    static void resolve(const Session& s, Grab& g)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(s.connection);
        const ModifierBits bits = modifierBits(s, symbols);
        const Qt::KeyboardModifiers mods = g.keys.keyboardModifiers();
        g.modifiers = 0;
        if (mods & Qt::ShiftModifier)
            g.modifiers |= XCB_MOD_MASK_SHIFT;
        if (mods & Qt::ControlModifier)
            g.modifiers |= XCB_MOD_MASK_CONTROL;
        if (mods & Qt::AltModifier)
            g.modifiers |= bits.alt;
        if (mods & Qt::MetaModifier)
            g.modifiers |= bits.super;
        // With Alt on Mod1 and Num Lock on Mod2, Ctrl+Alt+K gives modifiers 0x04 | 0x08 = 0x0c and
        // ignored 0x02 | 0x10 = 0x12.
        g.ignored = XCB_MOD_MASK_LOCK | bits.numLock;
        g.keycodes.clear();
        // One keysym can sit on several keys; the list ends with 0 and has to be freed here. A Qt
        // key without a keysym, or one that no key produces, leaves keycodes empty, which grab
        // reports as taken.
        if (const xcb_keysym_t sym = keysym(g.keys.key())) {
            if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym)) {
                for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
                    g.keycodes.push_back(*code);
                std::free(codes);
            }
        }
        xcb_key_symbols_free(symbols);
    }

    // Grabs every key code of the combination with every lock state; on a
    // refusal the keys taken so far are let go again.
    static Result<void, HotkeyError> grab(const Session& s, Grab& g)
    {
        resolve(s, g);
        const HotkeyError taken{HotkeyError::Kind::taken, QKeySequence(g.keys)};
        if (g.keycodes.empty())
            return failure(taken);
        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : g.keycodes) {
            // A grab matches the modifier state exactly, so every key code needs one for each lock
            // state. All are sent before the first answer is awaited, which saves a round trip for
            // each.
            for (uint16_t locks : lockStates(g)) {
                cookies.push_back(xcb_grab_key_checked(s.connection, 1, s.root, g.modifiers | locks,
                                                       code, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC));
            }
        }
        // Another client's grab of the same keys gives BadAccess.
        bool refused = false;
        // check stands left of the || so that it runs for every cookie, also after a refusal.
        for (xcb_void_cookie_t cookie : cookies)
            refused = X11Connection::check(s.connection, cookie).has_value() || refused;
        if (refused) {
            // Ungrabbing a key this client doesn't hold has no effect, so the refused ones needn't
            // be told apart.
            release(s, g);
            return failure(taken);
        }
        return {};
    }

    static std::vector<uint16_t> lockStates(const Grab& g)
    {
        // For an ignored of 0x12 the states are 0, 0x02, 0x10 and 0x12.
        const uint16_t numLockBit = g.ignored & ~XCB_MOD_MASK_LOCK;
        return {0, XCB_MOD_MASK_LOCK, numLockBit,
                static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLockBit)};
    }

    static void release(const Session& s, const Grab& g)
    {
        for (xcb_keycode_t code : g.keycodes) {
            for (uint16_t locks : lockStates(g))
                xcb_ungrab_key(s.connection, code, s.root, g.modifiers | locks);
        }
        xcb_flush(s.connection);
    }

    // Returns the names whose keys were released.
    QStringList handle(const Session& s, const xcb_generic_event_t& event)
    {
        QStringList fired;
        const uint8_t type = event.response_type & 0x7f;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
            for (Grab& g : grabs) {
                if (std::find(g.keycodes.begin(), g.keycodes.end(), key.detail) == g.keycodes.end())
                    continue;
                if (type == XCB_KEY_PRESS) {
                    // Above its low eight bits the state carries pointer buttons and the keyboard
                    // group, which 0xff cuts off. With Num Lock on, Ctrl+Alt+K arrives as 0x1c;
                    // without the ignored 0x12 that is 0x0c, a match. A press with other modifiers
                    // disarms the grab.
                    g.armed = (key.state & ~g.ignored & 0xff) == g.modifiers;
                } else if (g.armed) {
                    // The modifiers aren't compared here, as the user may let go of them before
                    // the key.
                    g.armed = false;
                    fired << g.name;
                }
            }
            return fired;
        }
        const bool xkbChange = xkbEvent != 0 && type == xkbEvent;
        if (type == XCB_MAPPING_NOTIFY || xkbChange) {
            // The combination's keys may sit on other key codes now; a
            // grab that still fits is left alone, so no press falls
            // between letting go and taking again.
            for (Grab& g : grabs) {
                // Resolved in a copy: release needs the key codes and modifiers the keys were
                // grabbed with, and grab overwrites them in g.
                Grab now = g;
                resolve(s, now);
                if (now.keycodes == g.keycodes && now.modifiers == g.modifiers &&
                    now.ignored == g.ignored)
                    continue;
                release(s, g);
                if (!grab(s, g))
                    qCDebug(hotkeyLog, "The shortcut %s could not be taken again",
                            qPrintable(QKeySequence(g.keys).toString()));
            }
        }
        return fired;
    }
};

X11GlobalHotkey::X11GlobalHotkey(X11Connection& x11, Preferences& preferences, QObject* parent)
    : GlobalHotkey(parent), x11_(x11), preferences_(preferences), state_(std::make_unique<State>())
{
}

X11GlobalHotkey::~X11GlobalHotkey()
{
    // Both calls wait for the connection's thread, and state_ is destroyed only after this body,
    // so an event handled meanwhile still finds it.
    x11_.run([this](const Session& s) {
        for (const State::Grab& g : state_->grabs)
            State::release(s, g);
    });
    x11_.listen({});
}

Result<void, HotkeyError> X11GlobalHotkey::registerShortcut(const QString& name,
                                                            const QKeySequence& defaultKeys)
{
    const QKeySequence keys = storedKeys(preferences_, name, defaultKeys);
    // This is what the caller gets when the work below never runs, for want of an X11 session or a
    // reachable server.
    Result<void, HotkeyError> outcome = failure(HotkeyError{HotkeyError::Kind::unsupported, keys});
    const bool ran = x11_.run([&](const Session& s) {
        state_->setUpXkb(s);
        auto& grabs = state_->grabs;
        const auto old = std::find_if(grabs.begin(), grabs.end(),
                                      [&](const State::Grab& g) { return g.name == name; });
        State::Grab g{name, keys.isEmpty() ? QKeyCombination() : keys[0], {}, 0, 0, false};
        // Without this, grabbing the same keys again would succeed, as they are this client's own,
        // and releasing the old grab would then drop them.
        if (old != grabs.end() && old->keys == g.keys) {
            outcome = {};
            return;
        }
        // The old combination goes only once the new one is held, so a
        // combination that can't be taken leaves the shortcut as it was.
        outcome = State::grab(s, g);
        if (!outcome)
            return;
        if (old != grabs.end()) {
            State::release(s, *old);
            *old = std::move(g);
        } else {
            grabs.push_back(std::move(g));
        }
    });
    if (!ran)
        return outcome;
    // The connection has room for one listener, so this replaces the one set before. It is called
    // on the connection's thread; the queued call makes the signal go out on this object's thread.
    x11_.listen([this](const Session& s, const xcb_generic_event_t& event) {
        for (const QString& fired : state_->handle(s, event))
            QMetaObject::invokeMethod(
                this, [this, fired] { emit released(fired); }, Qt::QueuedConnection);
    });
    return outcome;
}

quint32 X11GlobalHotkey::keysym(Qt::Key key)
{
    // Letters take their lowercase keysym: Key_K, 0x4b, gives 0x6b. They are tested first because
    // they also lie in the range below, which passes the code through unchanged.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + (key - Qt::Key_A);
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    default:
        return 0;
    }
}
