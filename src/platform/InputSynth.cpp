#include "platform/InputSynth.h"

#include "platform/DesktopApps.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace {
std::shared_ptr<InputSynth>& sharedSlot()
{
    static std::shared_ptr<InputSynth> slot;
    return slot;
}

// An X connection that has the XTest extension, closed on scope exit.
class TestDisplay {
public:
    TestDisplay()
    {
        if (!DesktopApps::isX11Session())
            return;
        display_ = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }
    ~TestDisplay()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_ = nullptr;
};
} // namespace

InputSynth& InputSynth::shared()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<X11InputSynth>();
    return *slot;
}

void InputSynth::setShared(std::shared_ptr<InputSynth> synth)
{
    sharedSlot() = std::move(synth);
}

bool X11InputSynth::isAvailable() const
{
    return TestDisplay().get() != nullptr;
}

bool X11InputSynth::sendShortcut(Shortcut shortcut)
{
    TestDisplay display;
    Display* d = display.get();
    if (!d)
        return false;
    std::vector<KeySym> modifiers;
    KeySym key = XK_v;
    switch (shortcut) {
    case Shortcut::ControlV:
        modifiers = {XK_Control_L};
        break;
    case Shortcut::ControlShiftV:
        modifiers = {XK_Control_L, XK_Shift_L};
        break;
    case Shortcut::ShiftInsert:
        modifiers = {XK_Shift_L};
        key = XK_Insert;
        break;
    }
    std::vector<KeyCode> codes;
    for (KeySym sym : modifiers)
        codes.push_back(XKeysymToKeycode(d, sym));
    codes.push_back(XKeysymToKeycode(d, key));
    for (KeyCode code : codes) {
        if (code == 0)
            return false;
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(d, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(d, *it, False, CurrentTime);
    XSync(d, False);
    return true;
}

bool X11InputSynth::click(QPoint position)
{
    TestDisplay display;
    Display* d = display.get();
    if (!d)
        return false;
    XTestFakeMotionEvent(d, -1, position.x(), position.y(), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return true;
}
