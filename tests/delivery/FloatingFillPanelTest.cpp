// A copy from outside the main window: copied at once when the snippet asks
// nothing, else through the floating form, whose Copy renders the answers;
// the keyboard going back to the window the user came from; the form's place.
#include "delivery/FocusReturn.h"
#include "delivery/SnippetCopier.h"
#include "delivery/VariableFillPanel.h"
#include "delivery/VariableFillPanelController.h"
#include "delivery/VariableFillSheetView.h"

#include "DeliveryFakes.h"
#include "library/RecentSnippetsStore.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "support/FakePlatform.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

Snippet snippetWith(const QString& content)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = content;
    return snippet;
}

AppWindow windowOf(quint64 id, qint64 pid)
{
    AppWindow window;
    window.id = id;
    window.pid = pid;
    return window;
}

class FloatingFillPanelTest : public testing::Test {
protected:
    FloatingFillPanelTest()
    {
        desktop.windowList = {windowOf(7, 4242)};
        desktop.active = desktop.windowList.first();
    }

    void copy(const Snippet& snippet) { SnippetCopier::copy(snippet, services, form); }
    QString clipboardText() const { return clipboard.contents().plainText.value_or("<none>"); }

    MemoryClipboard clipboard;
    MemoryPreferences preferences;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 30))};
    RecentSnippetsStore recents{preferences};
    FakeSoundPlayer sound;
    FakeDesktopApps desktop;
    FocusReturn focus{desktop};
    SnippetCopier::Services services{clipboard, sound, preferences, clock, recents};
    VariableFillPanelController form{services, focus};
};

} // namespace

TEST_F(FloatingFillPanelTest, WhatACopyAsksForBeforeItCopies)
{
    struct Case {
        const char* content;
        QStringList asked; // empty with `copied`: copied at once
        const char* copied;
    };
    const std::vector<Case> cases = {
        {"Today is {{date}}", {}, "Today is Mar 5, 2024"},
        {":::static\nHi {{client}}\n:::\nBye", {}, "Hi {{client}}\nBye"},
        {"Dear {{Client Name}}", {"client_name"}, nullptr},
        {"{{client_name | upper}} and {{client_name [[textarea]]}}", {"client_name"}, nullptr},
        {"Size:\n{{S [[radio]]}}\n{{M [[radio]]}}", {}, nullptr},
    };
    for (const Case& c : cases) {
        clipboard.setText("before");
        form.cancel();
        const Snippet snippet = snippetWith(QString::fromUtf8(c.content));
        copy(snippet);
        if (c.copied) {
            EXPECT_FALSE(form.formSnippet()) << c.content;
            EXPECT_EQ(clipboardText(), QString::fromUtf8(c.copied)) << c.content;
            EXPECT_EQ(recents.recentIDs().value(0), snippet.id) << c.content;
            continue;
        }
        ASSERT_TRUE(form.formSnippet()) << c.content;
        EXPECT_EQ(clipboardText(), QString("before")) << c.content;
        EXPECT_EQ(form.model().values().keys(), c.asked) << c.content;
        EXPECT_EQ(form.formSnippet()->content, snippet.content);
    }
}

TEST_F(FloatingFillPanelTest, CopyRendersTheAnswersAndChoicesAndClosesTheForm)
{
    const Snippet snippet = snippetWith(
        "Hi {{name | upper}}, size\n{{S <<small>>[[radio]]}}\n{{M <<medium>>[[radio]]}}");
    copy(snippet);
    ASSERT_TRUE(form.formSnippet());
    form.model().setTextAnswer("name", "ada");
    form.model().setSingleChoice(0, 1);
    const int plays = sound.playCount();

    form.copyRendered();
    EXPECT_EQ(clipboardText(), QString("Hi ADA, size\nmedium"));
    EXPECT_FALSE(form.formSnippet());
    EXPECT_EQ(recents.recentIDs().value(0), snippet.id);
    EXPECT_EQ(sound.playCount(), plays + 1);
}

TEST_F(FloatingFillPanelTest, CancelOrClosingCopiesNothing)
{
    for (auto close : std::vector<std::function<void()>>{[&] { form.cancel(); },
                                                         [&] { form.windowWillClose(); }}) {
        clipboard.setText("before");
        copy(snippetWith("Hi {{name}}"));
        close();
        EXPECT_FALSE(form.formSnippet());
        EXPECT_EQ(clipboardText(), QString("before"));
        EXPECT_TRUE(recents.recentIDs().isEmpty());
    }
}

TEST_F(FloatingFillPanelTest, TheWindowDrawsTheFormItsControllerHolds)
{
    VariableFillPanel panel(form);
    copy(snippetWith("Hi {{name}}"));
    ASSERT_TRUE(panel.isVisible());
    ASSERT_TRUE(panel.view());
    EXPECT_EQ(panel.view()->primaryButton()->text(), QString("Copy"));

    // A second copy replaces the open form.
    copy(snippetWith("Bye {{other}}"));
    EXPECT_EQ(form.model().values().keys(), QStringList{"other"});

    QTest::keyClick(panel.view(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(form.formSnippet());

    copy(snippetWith("Hi {{name}}"));
    panel.close();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(form.formSnippet());
}

TEST_F(FloatingFillPanelTest, TheKeyboardGoesBackOnceTheLastPanelHasGone)
{
    // The search panel hands over to the form: nothing is given back between.
    focus.enter();
    desktop.active = windowOf(99, QCoreApplication::applicationPid());
    focus.leave(true);
    copy(snippetWith("Hi {{name}}"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop.activated.isEmpty());
    EXPECT_EQ(focus.rememberedWindow(), 7u) << "this program's own window is never remembered";

    form.copyRendered();
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.activated, QList<quint64>{7});

    // Left by a click into another window: that window keeps the keyboard.
    desktop.activated.clear();
    focus.enter();
    focus.leave(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop.activated.isEmpty());
}

TEST(VariableFillPanelPlacement, CentredAcrossATenthAboveTheMiddleAndInsideTheScreen)
{
    const QRect visible(0, 30, 1000, 800); // middle at y 430
    struct Case {
        const char* name;
        QSize size;
        QPoint at;
    };
    const std::vector<Case> cases = {
        {"small", {400, 200}, {300, 250}},
        {"near the top", {400, 720}, {300, 30}},
        {"taller than the area: bottom edges meet", {400, 900}, {300, -70}},
        {"wider than the area", {1200, 200}, {0, 250}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariableFillPanelController::placePanel(visible, c.size), c.at) << c.name;
}
