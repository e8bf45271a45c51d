// The global shortcut on a private X server: the combination fires when its
// keys are released, with Caps Lock or Num Lock on too, a combination
// another client holds is refused by name, and a key that moves to another
// key code is taken again.
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11GlobalHotkey.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QSignalSpy>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

namespace {

constexpr xcb_keysym_t controlKey = 0xffe3, superKey = 0xffeb, altKey = 0xffe9, f5Key = 0xffc2,
                       spaceKey = 0x20, capsLockKey = 0xffe5, numLockKey = 0xff7f;
const QKeySequence searchDefault(Qt::CTRL | Qt::META | Qt::Key_Space);

// Another client on the server: types through XTest and holds grabs of its own.
class KeyboardClient {
public:
    KeyboardClient() : c_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        symbols_ = xcb_key_symbols_alloc(c_);
    }
    ~KeyboardClient()
    {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }

    xcb_keycode_t code(xcb_keysym_t sym)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    }
    void send(uint8_t type, xcb_keycode_t code)
    {
        xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
        sync();
    }
    void press(const std::vector<xcb_keycode_t>& codes)
    {
        for (xcb_keycode_t code : codes)
            send(XCB_KEY_PRESS, code);
    }
    void release(const std::vector<xcb_keycode_t>& codes)
    {
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            send(XCB_KEY_RELEASE, *it);
    }
    void tap(xcb_keysym_t sym) { press({code(sym)}), release({code(sym)}); }
    bool grab(xcb_keycode_t code, uint16_t modifiers)
    {
        return !X11Connection::check(c_, xcb_grab_key_checked(c_, 1, root_, modifiers, code,
                                                              XCB_GRAB_MODE_ASYNC,
                                                              XCB_GRAB_MODE_ASYNC));
    }
    void ungrab(xcb_keycode_t code, uint16_t modifiers)
    {
        xcb_ungrab_key(c_, code, root_, modifiers);
        sync();
    }
    // Puts `sym` on key code `code` alone.
    void map(xcb_keycode_t code, xcb_keysym_t sym)
    {
        const auto mapping = X11Connection::reply(c_, xcb_get_keyboard_mapping(c_, code, 1),
                                                  xcb_get_keyboard_mapping_reply);
        std::vector<xcb_keysym_t> syms((*mapping)->keysyms_per_keycode, XCB_NO_SYMBOL);
        syms[0] = sym;
        xcb_change_keyboard_mapping(c_, 1, code, uint8_t(syms.size()), syms.data());
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_key_symbols_t* symbols_;
};

// Once this returns, the shortcut's connection has handed its listener every
// event the server sent it before: the server tells a client of events
// before it answers a later request, and the connection hands what it heard
// to its listener before its next task is done.
void roundTrip(X11Connection& x11)
{
    x11.run([](const X11Connection::Session& session) {
        std::free(xcb_get_input_focus_reply(session.connection,
                                            xcb_get_input_focus(session.connection), nullptr));
    });
}

class GlobalHotkeyX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(XvfbEnvironment::display().isEmpty());
        keyboard = std::make_unique<KeyboardClient>();
    }
    void TearDown() override { keyboard.reset(); }

    MemoryPreferences preferences;
    std::unique_ptr<KeyboardClient> keyboard;
};

} // namespace

TEST_F(GlobalHotkeyX11Test, FiresOnceWhenTheKeysAreReleased)
{
    struct Case {
        const char* name;
        const char* stored; // under the shortcut's name; none: the default
        std::vector<xcb_keysym_t> keys;
        xcb_keysym_t lock; // toggled on before the press, off after
    };
    const std::vector<Case> cases = {
        {"the default", nullptr, {controlKey, superKey, spaceKey}, 0},
        {"with Caps Lock on", nullptr, {controlKey, superKey, spaceKey}, capsLockKey},
        {"with Num Lock on", nullptr, {controlKey, superKey, spaceKey}, numLockKey},
        {"a stored combination", "Alt+F5", {altKey, f5Key}, 0},
    };
    for (const Case& c : cases) {
        X11Connection x11;
        if (c.stored)
            preferences.setValue("toggleSearchPanel", QString::fromUtf8(c.stored));
        else
            preferences.remove("toggleSearchPanel");
        X11GlobalHotkey hotkey(x11, preferences);
        ASSERT_TRUE(hotkey.registerShortcut("toggleSearchPanel", searchDefault)) << c.name;
        QSignalSpy released(&hotkey, &GlobalHotkey::released);
        if (c.lock)
            keyboard->tap(c.lock);
        std::vector<xcb_keycode_t> codes;
        for (xcb_keysym_t sym : c.keys)
            codes.push_back(keyboard->code(sym));
        keyboard->press(codes);
        // The key held down: the repeats of a held key are presses alone.
        keyboard->send(XCB_KEY_PRESS, codes.back());
        keyboard->send(XCB_KEY_PRESS, codes.back());
        // What the presses fired has reached this thread.
        roundTrip(x11);
        testenv::handlePostedEvents();
        EXPECT_TRUE(released.isEmpty()) << c.name << ": nothing fires while the keys are down";
        keyboard->release(codes);
        testenv::waitForSignal(released);
        EXPECT_EQ(released.takeFirst().value(0).toString(), QString("toggleSearchPanel"));
        if (c.lock)
            keyboard->tap(c.lock);
        // A second press fires again, once.
        keyboard->press(codes);
        keyboard->release(codes);
        testenv::waitForSignal(released);
        roundTrip(x11);
        testenv::handlePostedEvents();
        EXPECT_EQ(released.size(), 1) << c.name;
    }
}

TEST_F(GlobalHotkeyX11Test, ACombinationAnotherProgramHoldsIsRefusedByName)
{
    KeyboardClient other;
    const xcb_keycode_t space = other.code(spaceKey);
    ASSERT_TRUE(other.grab(space, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4));

    X11Connection x11;
    X11GlobalHotkey hotkey(x11, preferences);
    const auto outcome = hotkey.registerShortcut("toggleSearchPanel", searchDefault);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, HotkeyError::Kind::taken);
    EXPECT_EQ(outcome.error().keysText(), QString("Ctrl+Super+Space"));

    // None of its lock variants stays grabbed: once the other program lets
    // go, the combination is free for anyone.
    other.ungrab(space, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4);
    KeyboardClient third;
    EXPECT_TRUE(third.grab(space, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK));
}

TEST_F(GlobalHotkeyX11Test, AKeyThatMovesIsTakenAgain)
{
    X11Connection x11;
    X11GlobalHotkey hotkey(x11, preferences);
    ASSERT_TRUE(hotkey.registerShortcut("toggleSearchPanel", searchDefault));
    QSignalSpy released(&hotkey, &GlobalHotkey::released);

    const xcb_keycode_t before = keyboard->code(spaceKey);
    const xcb_keycode_t after = 200;
    keyboard->map(before, XCB_NO_SYMBOL);
    keyboard->map(after, spaceKey);

    // The shortcut has heard of the change.
    roundTrip(x11);
    keyboard->press({keyboard->code(controlKey), keyboard->code(superKey), after});
    keyboard->release({keyboard->code(controlKey), keyboard->code(superKey), after});
    testenv::waitForSignal(released);
    keyboard->map(after, XCB_NO_SYMBOL);
    keyboard->map(before, spaceKey);
}

TEST_F(GlobalHotkeyX11Test, ANewCombinationThatCantBeHadLeavesTheOldOne)
{
    X11Connection x11;
    X11GlobalHotkey hotkey(x11, preferences);
    ASSERT_TRUE(hotkey.registerShortcut("toggleSearchPanel", searchDefault));
    QSignalSpy released(&hotkey, &GlobalHotkey::released);

    KeyboardClient other;
    ASSERT_TRUE(other.grab(other.code(f5Key), XCB_MOD_MASK_1));
    preferences.setValue("toggleSearchPanel", "Alt+F5");
    const auto outcome = hotkey.registerShortcut("toggleSearchPanel", searchDefault);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().keysText(), QString("Alt+F5"));

    const std::vector<xcb_keycode_t> codes = {keyboard->code(controlKey), keyboard->code(superKey),
                                              keyboard->code(spaceKey)};
    keyboard->press(codes);
    keyboard->release(codes);
    testenv::waitForSignal(released); // the old combination still fires

    // Registering the combination it already holds changes nothing.
    preferences.remove("toggleSearchPanel");
    EXPECT_TRUE(hotkey.registerShortcut("toggleSearchPanel", searchDefault));
    keyboard->press(codes);
    keyboard->release(codes);
    testenv::waitForSignal(released);
}
