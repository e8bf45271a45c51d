// The search panel's shortcut as the application registers it: its release
// toggles the panel, and what the user is told when it can't be had.
#include "app/QuilloryAppDelegate.h"

#include "platform/GlobalHotkey.h"
#include "support/FakePlatform.h"
#include "support/MemoryPreferences.h"

#include <gtest/gtest.h>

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
    emit hotkey.released("someOtherShortcut");
    EXPECT_EQ(toggles, 1);
}

TEST(SearchHotKeyTest, WhatTheUserIsToldWhenTheShortcutCantBeHad)
{
    struct Case {
        const char* name;
        HotkeyError::Kind kind;
        const char* message; // on each start; nullptr: nothing
        const char* again;   // on the next start
    };
    const std::vector<Case> cases = {
        {"a combination another program holds", HotkeyError::Kind::taken,
         "Quillory could not take the shortcut Ctrl+Super+Space for quick search.",
         "Quillory could not take the shortcut Ctrl+Super+Space for quick search."},
        {"a desktop without global shortcuts, said once", HotkeyError::Kind::unsupported,
         "The quick-search shortcut is not available on this desktop.", nullptr},
    };
    for (const Case& c : cases) {
        MemoryPreferences preferences;
        for (const char* expected : {c.message, c.again}) {
            QuilloryAppDelegate delegate;
            FakeGlobalHotkey hotkey;
            hotkey.refusal = c.kind;
            const auto alert = delegate.registerSearchHotKey(hotkey, preferences, [] {});
            if (!expected) {
                EXPECT_FALSE(alert) << c.name;
                continue;
            }
            ASSERT_TRUE(alert) << c.name;
            EXPECT_EQ(alert->message, QString::fromUtf8(expected)) << c.name;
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
