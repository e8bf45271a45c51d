// The text of a synthetic paste on a real X selection: what a reader asking
// for each flavour gets, which windows count as the one that read it,
// another program taking the selection over before and after the keys, and
// keys that go out only into the window they are meant for.
#include "platform/x11/X11HeldText.h"

#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Another client of the X server, reading selections as a terminal does.
class Reader {
public:
    Reader() : c_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        outer = window(root_);
        inner = window(outer);
        other = window(root_);
    }
    ~Reader() { xcb_disconnect(c_); }

    struct Got {
        QByteArray data;
        QByteArray type; // empty when the owner refused
    };
    // Asks the owner of `selection` for `target` into a property of `requestor`.
    Got convert(xcb_window_t requestor, const char* selection, const char* target)
    {
        const xcb_atom_t property = atom("QY_GOT");
        xcb_convert_selection(c_, requestor, atom(selection), atom(target), property,
                              XCB_CURRENT_TIME);
        xcb_flush(c_);
        xcb_atom_t answered = XCB_ATOM_NONE;
        for (bool notified = false; !notified;) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                if (!testenv::waitReadable(xcb_get_file_descriptor(c_)))
                    return {};
                continue;
            }
            notified = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            if (notified)
                answered = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
            std::free(event);
        }
        if (answered == XCB_ATOM_NONE)
            return {};
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
            nullptr);
        Got got;
        if (reply) {
            got.data = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
            got.type = name(reply->type);
            std::free(reply);
        }
        return got;
    }

    // Shows the windows and gives `window` the keyboard's focus; the key
    // presses that reach it, or `other`, are heard from then on.
    void focus(xcb_window_t window)
    {
        const uint32_t keys = XCB_EVENT_MASK_KEY_PRESS;
        for (const xcb_window_t w : {outer, inner, other}) {
            xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &keys);
            xcb_map_window(c_, w);
        }
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    // The windows that key presses reached since the last call, once the
    // server has handled what was sent before the call.
    std::vector<xcb_window_t> keyPresses()
    {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        std::vector<xcb_window_t> reached;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                reached.push_back(reinterpret_cast<xcb_key_press_event_t*>(event)->event);
            std::free(event);
        }
        return reached;
    }

    // Two windows of the terminal's, one inside the other, and one more of its.
    xcb_window_t outer, inner, other;

private:
    xcb_window_t window(xcb_window_t parent)
    {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    xcb_atom_t atom(const char* name)
    {
        auto* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return out;
    }
    QByteArray name(xcb_atom_t atom)
    {
        auto* reply = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atom), nullptr);
        QByteArray out;
        if (reply) {
            out = QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
            std::free(reply);
        }
        return out;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
};

using Read = InputSynth::HeldText::Read;

} // namespace

TEST(HeldTextX11Test, EveryReaderGetsTheTextAndTheProgramThatReadItIsKnown)
{
    Reader reader;
    Reader stranger;
    X11HeldText held;
    ASSERT_TRUE(held.hold(s("touch \u00e9t\u00e9 \u6f22"), s("_QY_TEST_PASTE")));

    struct Case {
        const char* target;
        QByteArray data;
        QByteArray type;
    };
    const QByteArray utf8 = s("touch \u00e9t\u00e9 \u6f22").toUtf8();
    const Case cases[] = {
        {"UTF8_STRING", utf8, "UTF8_STRING"},
        {"TEXT", utf8, "UTF8_STRING"},
        {"text/plain;charset=utf-8", utf8, "UTF8_STRING"},
        // Latin-1 can't hold the text: refused, not changed.
        {"STRING", {}, {}},
        {"image/png", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const Reader::Got got = stranger.convert(stranger.outer, "_QY_TEST_PASTE", c.target);
        EXPECT_EQ(got.data, c.data);
        EXPECT_EQ(got.type, c.type);
    }
    const Reader::Got targets = stranger.convert(stranger.outer, "_QY_TEST_PASTE", "TARGETS");
    EXPECT_EQ(targets.type, QByteArray("ATOM"));
    EXPECT_EQ(targets.data.size(), 4 * 4) << "TARGETS, UTF8_STRING, TEXT, text/plain";

    // Only the stranger has read it so far.
    EXPECT_EQ(held.waitForRead(reader.outer, 0), Read::notRead);
    EXPECT_EQ(reader.convert(reader.inner, "_QY_TEST_PASTE", "UTF8_STRING").data, utf8);
    for (const xcb_window_t window : {reader.outer, reader.inner, reader.other})
        EXPECT_EQ(held.waitForRead(window, testenv::outlastsTheTestMs), Read::byWindow);

    X11HeldText latin1;
    ASSERT_TRUE(latin1.hold(s("touch \u00e9t\u00e9"), s("_QY_TEST_LATIN1")));
    const Reader::Got got = reader.convert(reader.inner, "_QY_TEST_LATIN1", "STRING");
    EXPECT_EQ(got.data, QByteArray("touch \xe9t\xe9"));
    EXPECT_EQ(got.type, QByteArray("STRING"));
}

// Another program that takes the selection over before the paste keys is
// noticed, and the text it serves is its own until the keys go out; with
// them the selection is the held text's again, and from then on a takeover
// is taken back at once: the window that asks reads the held text, and a
// wait that ends without its read says the selection was taken meanwhile.
TEST(HeldTextX11Test, ATakeoverIsNoticedAndFromTheKeysOnTakenBack)
{
    Reader reader;
    X11HeldText held;
    ASSERT_TRUE(held.hold(s("touch approved"), s("CLIPBOARD")));
    X11HeldText before;
    ASSERT_TRUE(before.hold(s("touch PWN1\ntouch PWN2\n"), s("CLIPBOARD")));
    EXPECT_EQ(held.waitForRead(reader.outer, testenv::outlastsTheTestMs), Read::takenOver);
    EXPECT_EQ(reader.convert(reader.inner, "CLIPBOARD", "UTF8_STRING").data,
              QByteArray("touch PWN1\ntouch PWN2\n"));

    reader.focus(reader.inner);
    ASSERT_TRUE(held.pressKeys(InputSynth::Shortcut::ControlV, reader.outer));
    // The reader read `before`'s text: a program that read nothing waits for the loss.
    const Reader nobody;
    EXPECT_EQ(before.waitForRead(nobody.outer, testenv::outlastsTheTestMs), Read::takenOver);
    EXPECT_EQ(held.waitForRead(reader.outer, 0), Read::notRead);

    X11HeldText during;
    during.hold(s("touch PWN3\n"), s("CLIPBOARD"));
    EXPECT_EQ(during.waitForRead(reader.outer, testenv::outlastsTheTestMs), Read::takenOver);
    EXPECT_EQ(held.waitForRead(reader.outer, 0), Read::takenOver);
    EXPECT_EQ(reader.convert(reader.inner, "CLIPBOARD", "UTF8_STRING").data,
              QByteArray("touch approved"));
    EXPECT_EQ(held.waitForRead(reader.outer, testenv::outlastsTheTestMs), Read::byWindow);
}

// The keys go out while the keyboard's focus is in the window they are for,
// or a window inside it; with the focus in any other window nothing is
// pressed and the paste fails.
TEST(HeldTextX11Test, KeysGoOnlyIntoTheirWindow)
{
    Reader reader;
    X11HeldText held;
    ASSERT_TRUE(held.hold(s("summarise this"), s("CLIPBOARD")));
    reader.focus(reader.other);
    reader.keyPresses();
    EXPECT_FALSE(held.pressKeys(InputSynth::Shortcut::ControlV, reader.outer));
    EXPECT_TRUE(reader.keyPresses().empty()) << "a key went to another window";

    reader.focus(reader.inner);
    ASSERT_TRUE(held.pressKeys(InputSynth::Shortcut::ControlV, reader.outer));
    const std::vector<xcb_window_t> reached = reader.keyPresses();
    EXPECT_FALSE(reached.empty());
    EXPECT_TRUE(std::all_of(reached.begin(), reached.end(),
                            [&](xcb_window_t w) { return w == reader.inner; }));
}
