// Finding, activating and sending input to real windows on the shared Xvfb.
#include "platform/DesktopApps.h"
#include "platform/InputSynth.h"
#include "support/XvfbServer.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {
QString s(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

// Windows are found by class, brought to the front and reported active, on
// a bare X server without a window manager.
TEST(DesktopWindows, FindActivateAndSynthesizeInput)
{
    XWindowEvents events;
    QProcess first, second;
    for (auto [process, name] : {std::pair{&first, "QyFirst"}, std::pair{&second, "QySecond"}}) {
        process->start(s("xterm"), {s("-class"), s(name), s("-e"), s("sleep"), s("600")});
        ASSERT_TRUE(process->waitForStarted());
    }
    SystemDesktopApps apps;
    const auto find = [&](const char* name) -> std::optional<AppWindow> {
        for (const AppWindow& w : apps.windows()) {
            if (DesktopApps::hasClass(w, {s(name)}) && !w.hidden)
                return w;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(events.waitUntil([&] { return find("QyFirst") && find("QySecond"); }, 30000));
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
    X11InputSynth input;
    EXPECT_TRUE(input.isAvailable());
    EXPECT_TRUE(input.sendShortcut(InputSynth::Shortcut::ControlShiftV));
    EXPECT_TRUE(input.click(a->bounds.center()));
    first.kill();
    second.kill();
    first.waitForFinished();
    second.waitForFinished();
    EXPECT_TRUE(events.waitUntil([&] { return !find("QyFirst") && !find("QySecond"); }, 30000));
}
