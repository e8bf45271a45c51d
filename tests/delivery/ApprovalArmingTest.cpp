// The launch approval and the launcher's alerts come up on their own, while
// the user may be typing in another window: the window system here gives
// them the keyboard as they show, as some window managers do. Until the user
// has pressed the mouse in them no key or click answers, however long after
// it comes; Escape and Cancel answer at once. Once the user has come to
// them, every approving way answers.
#include "delivery/AlertPresenter.h"
#include "delivery/LaunchApprovalDialog.h"
#include "delivery/LaunchApprovals.h"
#include "delivery/WaitingWindows.h"
#include "support/FakePlatform.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

using Decision = LaunchApproval::Decision;

namespace {

// One way a key or click reaches the dialog.
enum class Way {
    doubleClickAlways,
    returnKey,
    enterKey,
    spaceOnAlways,
    spaceOnOnce,
    clickAlways,
    clickOnce,
    escape,
    clickCancel
};

const char* nameOf(Way way)
{
    switch (way) {
    case Way::doubleClickAlways:
        return "double click on Always";
    case Way::returnKey:
        return "Return";
    case Way::enterKey:
        return "keypad Enter";
    case Way::spaceOnAlways:
        return "Space on Always";
    case Way::spaceOnOnce:
        return "Space on Just This Once";
    case Way::clickAlways:
        return "click on Always";
    case Way::clickOnce:
        return "click on Just This Once";
    case Way::escape:
        return "Escape";
    case Way::clickCancel:
        return "click on Cancel";
    }
    return "";
}

// A double click as the window system sends it: press, release, and a
// second press that is also the double click, within the double-click time.
void doubleClick(QWidget* widget)
{
    const QPoint at = widget->rect().center();
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held, int after) {
        QTest::lastMouseTimestamp += after;
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(QTest::lastMouseTimestamp);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, 1000);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 60);
    send(QEvent::MouseButtonPress, Qt::LeftButton, 60);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, 0);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 60);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

// Keys go where the window system sends them: to the dialog's focus widget,
// which passes what it does not take on to the dialog. Space is typed on a
// button the user has moved the focus to, as far as it can take the focus.
void reach(LaunchApprovalDialog& dialog, Way way)
{
    const auto keyTo = [&dialog](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = dialog.focusWidget();
        QTest::keyClick(focus ? focus : &dialog, key, modifiers);
    };
    switch (way) {
    case Way::doubleClickAlways:
        doubleClick(dialog.alwaysButton());
        break;
    case Way::returnKey:
        keyTo(Qt::Key_Return);
        break;
    case Way::enterKey:
        keyTo(Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case Way::spaceOnAlways:
        dialog.alwaysButton()->setFocus(Qt::TabFocusReason);
        keyTo(Qt::Key_Space);
        break;
    case Way::spaceOnOnce:
        dialog.onceButton()->setFocus(Qt::TabFocusReason);
        keyTo(Qt::Key_Space);
        break;
    case Way::clickAlways:
        QTest::mouseClick(dialog.alwaysButton(), Qt::LeftButton);
        break;
    case Way::clickOnce:
        QTest::mouseClick(dialog.onceButton(), Qt::LeftButton);
        break;
    case Way::escape:
        keyTo(Qt::Key_Escape);
        break;
    case Way::clickCancel:
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        break;
    }
}

Snippet agentSnippet()
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = QStringLiteral("rm -rf ~/build");
    snippet.launchTarget = LaunchTarget::terminal;
    snippet.needsReview = true;
    return snippet;
}

// An agent's question, shown as the program shows it, and its answer.
struct AgentQuestion {
    AgentQuestion()
    {
        approvals.confirm(agentSnippet(), QStringLiteral("rm -rf ~/build"), {.byAgent = true},
                          [this](Decision decision) { answer = decision; });
        dialog = LaunchApprovalDialog::present(*approvals.pending().first(), waiting);
        QApplication::setActiveWindow(dialog);
        testenv::waitForActive(dialog);
    }
    ~AgentQuestion()
    {
        if (dialog)
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeDesktopApps desktop;
    WaitingWindows waiting{desktop, [] { return nullptr; }, [] { return QString(); }};
    LaunchApprovals approvals;
    QPointer<LaunchApprovalDialog> dialog;
    std::optional<Decision> answer;
};

} // namespace

// Right after it comes up, before its buttons are armed, the approval
// answers no approving key or click (nor the second press of a double click
// whose first press armed it), and Escape and Cancel decline at once.
TEST(ApprovalArmingTest, WhatReachesTheApprovalAsItComesUpApprovesNothing)
{
    struct Case {
        Way way;
        std::optional<Decision> answer;
    };
    const Case cases[] = {
        {Way::doubleClickAlways, std::nullopt}, {Way::returnKey, std::nullopt},
        {Way::enterKey, std::nullopt},          {Way::spaceOnAlways, std::nullopt},
        {Way::spaceOnOnce, std::nullopt},       {Way::clickAlways, std::nullopt},
        {Way::clickOnce, std::nullopt},         {Way::escape, Decision::cancel},
        {Way::clickCancel, Decision::cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.way));
        AgentQuestion question;
        reach(*question.dialog, c.way);
        testenv::handlePostedEvents();
        EXPECT_EQ(question.answer, c.answer);
        EXPECT_EQ(bool(question.dialog && question.dialog->isVisible()), !c.answer.has_value());
    }
}

// Keys go on reaching it for as long as the user types: a held Return's
// repeats, a line typed, Space and Tab; none of them answers or arms it.
TEST(ApprovalArmingTest, KeysAloneNeverArmTheApproval)
{
    AgentQuestion question;
    QWidget* focus =
        question.dialog->focusWidget() ? question.dialog->focusWidget() : question.dialog.data();
    for (int repeat = 0; repeat < 30; ++repeat) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"), repeat > 0);
        QApplication::sendEvent(focus, &held);
    }
    QTest::keyClicks(focus, QStringLiteral("date"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return})
        QTest::keyClick(question.dialog->focusWidget() ? question.dialog->focusWidget()
                                                       : question.dialog.data(),
                        key);
    testenv::handlePostedEvents();
    EXPECT_FALSE(question.answer);
    EXPECT_FALSE(question.dialog->arming().isArmed());
    EXPECT_FALSE(question.dialog->alwaysButton()->isEnabled());
}

// Once the user has pressed the mouse in it, every way answers as its
// button says.
TEST(ApprovalArmingTest, OnceArmedEveryWayAnswers)
{
    const std::pair<Way, Decision> cases[] = {
        {Way::returnKey, Decision::always},     {Way::enterKey, Decision::always},
        {Way::spaceOnAlways, Decision::always}, {Way::spaceOnOnce, Decision::once},
        {Way::clickAlways, Decision::always},   {Way::clickOnce, Decision::once},
        {Way::escape, Decision::cancel},        {Way::clickCancel, Decision::cancel},
    };
    for (const auto& [way, decision] : cases) {
        SCOPED_TRACE(nameOf(way));
        AgentQuestion question;
        QTest::mouseClick(question.dialog->titleLabel(), Qt::LeftButton);
        ASSERT_TRUE(question.dialog->arming().isArmed());
        reach(*question.dialog, way);
        testenv::handlePostedEvents();
        EXPECT_EQ(question.answer, decision);
    }
}

// A user who leaves the approval leaves it inert: whatever gives it the
// keyboard again may not be them, and a press on an approving button that
// arms it answers nothing; the next click does.
TEST(ApprovalArmingTest, TheApprovalIsInertAgainOnceTheUserLeavesIt)
{
    AgentQuestion question;
    QTest::mouseClick(question.dialog->titleLabel(), Qt::LeftButton);
    ASSERT_TRUE(question.dialog->arming().isArmed());

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    testenv::waitForActive(&other);
    // It no longer takes the keyboard; keys that reach it all the same
    // answer nothing.
    EXPECT_TRUE(question.dialog->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_FALSE(question.dialog->alwaysButton()->isEnabled());
    EXPECT_FALSE(question.dialog->onceButton()->isEnabled());
    EXPECT_TRUE(question.dialog->cancelButton()->isEnabled());
    reach(*question.dialog, Way::returnKey);
    reach(*question.dialog, Way::clickOnce);
    testenv::handlePostedEvents();
    EXPECT_FALSE(question.answer);
    ASSERT_TRUE(question.dialog->arming().isArmed());
    reach(*question.dialog, Way::clickOnce);
    EXPECT_EQ(question.answer, Decision::once);
}

// A launch failure told on its own: the alert blocks no window, and a key
// that reaches it as it comes up does not close it unread; once the user has
// clicked into it, Return closes it.
TEST(ApprovalArmingTest, ALaunchAlertIsNotClosedByAKeyAsItComesUp)
{
    for (const bool armedFirst : {false, true}) {
        SCOPED_TRACE(armedFirst ? "armed" : "as it comes up");
        MessageBoxAlertPresenter alerts;
        alerts.tell({QStringLiteral("Couldn’t launch in Terminal"),
                     QStringLiteral("The text is on the clipboard."),
                     {}});
        QPointer<QMessageBox> box;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QMessageBox*>(window); found && found->isVisible())
                box = found;
        }
        ASSERT_TRUE(box);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        QApplication::setActiveWindow(box);
        testenv::waitForActive(box);
        if (armedFirst)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, 2));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.data(), key);
            testenv::handlePostedEvents();
            if (!box || !box->isVisible())
                break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!box, armedFirst);
        if (box)
            box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
