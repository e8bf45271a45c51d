// The search panel's shortcut as the application registers it: its release
// toggles the panel, and what the user is told when it can't be had.
#include "app/QuilloryAppDelegate.h"

#include "platform/GlobalHotkey.h"
#include "support/FakePlatform.h"
#include "support/MemoryPreferences.h"

#include <gtest/gtest.h>

// Registers the quick-search shortcut through a fake hotkey service and in-memory preferences,
// then plays the service's part: it emits a release or refuses the registration, and reads back
// what the delegate did. The delegate returns a notice when the registration was refused and none
// when it went through. A notice can carry a key under which its having been seen is recorded, and
// the preferences take that record from one start to the next.
TEST(SearchHotKeyTest, TheReleaseOfControlSuperSpaceTogglesThePanel)
{
    QuilloryAppDelegate delegate;
    FakeGlobalHotkey hotkey;
    MemoryPreferences preferences;
    int toggles = 0;
    EXPECT_FALSE(delegate.registerSearchHotKey(hotkey, preferences, [&] { ++toggles; }));
    ASSERT_EQ(hotkey.registered.size(), 1);
    EXPECT_EQ(hotkey.registered[0].first, QString("toggleSearchPanel"));
    EXPECT_EQ(hotkey.registered[0].second, QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Space));

    emit hotkey.released("toggleSearchPanel");
    // A release under another name must not count, so the two signals make one toggle.
    emit hotkey.released("someOtherShortcut");
    EXPECT_EQ(toggles, 1);
}

TEST(SearchHotKeyTest, WhatTheUserIsToldWhenTheShortcutCantBeHad)
{
    // Each start registers again; the notice is seen between the second and
    // the third.
    struct Case {
        const char* name;
        HotkeyError::Kind kind;
        const char* message;
        bool saidAfterSeen;
    };
    const std::vector<Case> cases = {
        {"a combination another program holds", HotkeyError::Kind::taken,
         "Quillory could not take the shortcut Ctrl+Super+Space for quick search.", true},
        {"a desktop without global shortcuts, said until seen", HotkeyError::Kind::unsupported,
         "The quick-search shortcut is not available on this desktop.", false},
    };
    for (const Case& c : cases) {
        MemoryPreferences preferences;
        for (int start = 0; start < 3; ++start) {
            // A fresh delegate and a fresh service in each round stand for a restart; only the
            // preferences outlive it.
            QuilloryAppDelegate delegate;
            FakeGlobalHotkey hotkey;
            hotkey.refusal = c.kind;
            const auto notice = delegate.registerSearchHotKey(hotkey, preferences, [] {});
            // In the unsupported case rounds 0 and 1 still give a notice, round 1 stores its key,
            // and round 2 must give none. The taken case is told in all three rounds.
            if (start == 2 && !c.saidAfterSeen) {
                EXPECT_FALSE(notice) << c.name;
                continue;
            }
            ASSERT_TRUE(notice) << c.name << " start " << start;
            EXPECT_EQ(notice->alert.message, QString::fromUtf8(c.message)) << c.name;
            if (start == 1 && !notice->toldKey.isEmpty())
                preferences.setValue(notice->toldKey, true);
        }
    }
    const auto unsupported = QuilloryAppDelegate::searchHotKeyAlert(
        {HotkeyError::Kind::unsupported, QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Space)});
    EXPECT_TRUE(unsupported.informativeText.contains("quillory --toggle-search"));
    // Settings takes a new combination at once: no file to edit, no restart.
    const auto taken = QuilloryAppDelegate::searchHotKeyAlert(
        {HotkeyError::Kind::taken, QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Space)});
    EXPECT_EQ(taken.informativeText,
              QString("Another program already uses Ctrl+Super+Space. Free it there, or give "
                      "quick search another combination in Settings > General, which takes it "
                      "at once."));
}
