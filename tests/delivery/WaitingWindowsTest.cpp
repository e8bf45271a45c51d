// The windows that come up on their own and wait for the user: an agent's
// approval blocks the program's other windows, a click in one of them or its
// activation brings the approval forward, and the program's global shortcut
// brings the waiting window forward armed; the window names that shortcut.
#include "delivery/WaitingWindows.h"
#include "delivery/AlertPresenter.h"
#include "delivery/ButtonArming.h"
#include "delivery/LaunchApprovalDialog.h"
#include "delivery/LaunchApprovals.h"
#include "support/FakePlatform.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

using Decision = LaunchApproval::Decision;

namespace {

// The main window with a field the user types in and a button, and the
// program's waiting windows over it.
struct Program {
    Program()
    {
        auto* layout = new QVBoxLayout(&main);
        field = new QLineEdit(&main);
        button = new QPushButton(QStringLiteral("Copy"), &main);
        layout->addWidget(field);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::pressed, [this] { ++presses; });
        main.show();
        main.activateWindow();
        testenv::waitForActive(&main);
        field->setFocus();
    }
    ~Program()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != &main)
                window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An agent's approval, shown as the program shows it.
    LaunchApprovalDialog* ask()
    {
        Snippet launched = fixtures::snippet("rm -rf ~/build");
        launched.launchTarget = LaunchTarget::terminal;
        approvals.confirm(launched, QStringLiteral("rm -rf ~/build"), {.byAgent = true},
                          [this](Decision decision) { answer = decision; });
        auto* dialog = LaunchApprovalDialog::present(*approvals.pending().last(), waiting);
        testenv::waitForExposed(dialog);
        return dialog;
    }

    FakeDesktopApps desktop;
    QString keys = QStringLiteral("Ctrl+Super+Space");
    WaitingWindows waiting{desktop, [this] { return &main; }, [this] { return keys; }};
    QWidget main;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    int presses = 0;
    LaunchApprovals approvals;
    std::optional<Decision> answer;
};

// One way the user reaches for the main window while the approval waits.
enum class Reach { click, typing, shortcut, activation };

const char* nameOf(Reach reach)
{
    switch (reach) {
    case Reach::click:
        return "click";
    case Reach::typing:
        return "typing";
    case Reach::shortcut:
        return "a shortcut of the window";
    case Reach::activation:
        return "the window manager's activation";
    }
    return "";
}

} // namespace

// While an agent's approval waits, the main window takes no click, key or
// shortcut from the user; a click in it, or its activation (Alt+Tab), brings
// the approval forward above it. Once the approval is answered, the main
// window is the user's again.
TEST(WaitingWindowsTest, AnApprovalBlocksTheOtherWindowsAndComesForwardWhenOneIsReached)
{
    struct Case {
        Reach reach;
        bool comesForward;
    };
    const Case cases[] = {
        {Reach::click, true},
        {Reach::typing, false},
        {Reach::shortcut, false},
        {Reach::activation, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.reach));
        Program program;
        int shortcuts = 0;
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &program.main);
        QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
        QPointer<LaunchApprovalDialog> dialog = program.ask();
        EXPECT_EQ(dialog->windowHandle()->transientParent(), program.main.windowHandle())
            << "not a dialog of the main window";

        const auto reach = [&] {
            switch (c.reach) {
            case Reach::click:
                QTest::mouseClick(program.button, Qt::LeftButton);
                break;
            case Reach::typing:
                QTest::keyClicks(program.field, QStringLiteral("ls"));
                break;
            case Reach::shortcut:
                QTest::keyClick(program.field, Qt::Key_K, Qt::ControlModifier);
                break;
            case Reach::activation:
                QApplication::setActiveWindow(dialog);
                testenv::handlePostedEvents();
                QApplication::setActiveWindow(&program.main);
                break;
            }
            testenv::handlePostedEvents();
        };
        // The user is in the main window, where the window system here may
        // not leave them as the approval shows.
        QApplication::setActiveWindow(&program.main);
        testenv::handlePostedEvents();
        program.desktop.raised.clear();
        reach();
        EXPECT_EQ(program.field->text(), QString()) << "a key reached the main window";
        EXPECT_EQ(program.presses, 0) << "a click reached the main window";
        EXPECT_EQ(shortcuts, 0);
        EXPECT_EQ(program.desktop.raised.contains(dialog->winId()), c.comesForward);
        EXPECT_FALSE(program.answer);

        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        EXPECT_EQ(program.answer, Decision::cancel);
        testenv::handlePostedEvents();
        EXPECT_FALSE(dialog) << "the approval stayed";
        if (c.reach != Reach::activation) {
            QApplication::setActiveWindow(&program.main);
            program.field->setFocus();
            reach();
            EXPECT_EQ(program.field->text(), c.reach == Reach::typing ? "ls" : "");
            EXPECT_EQ(shortcuts, c.reach == Reach::shortcut ? 1 : 0);
            EXPECT_EQ(program.presses, c.reach == Reach::click ? 1 : 0);
        }
    }
}

// The program's global shortcut, while a window that came up on its own
// waits, brings it forward with the keyboard, armed, and it answers the
// keys; the window names the shortcut while it waits and says that the keys
// answer it once they do. An approval goes before a window that came up
// later; with none waiting, the shortcut is the search panel's.
TEST(WaitingWindowsTest, TheShortcutBringsTheWaitingWindowForwardArmed)
{
    Program program;
    EXPECT_FALSE(program.waiting.bringForward());

    QPointer<LaunchApprovalDialog> dialog = program.ask();
    MessageBoxAlertPresenter alerts;
    alerts.setWaitingWindows(program.waiting);
    alerts.tell({QStringLiteral("Couldn’t launch in Terminal"), QString(), {}});
    EXPECT_EQ(dialog->wayInLine()->text(),
              QString("To answer from the keyboard, press Ctrl+Super+Space."));
    EXPECT_TRUE(dialog->wayInLine()->isVisibleTo(dialog));

    ASSERT_TRUE(program.waiting.bringForward());
    EXPECT_TRUE(dialog->arming().isArmed());
    EXPECT_TRUE(dialog->alwaysButton()->isEnabled());
    EXPECT_EQ(program.desktop.activated, QList<quint64>{dialog->winId()});
    EXPECT_EQ(dialog->wayInLine()->text(), QString("Your keys answer this window now."));
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Return);
    EXPECT_EQ(program.answer, Decision::always);

    // The alert that came up meanwhile waits still.
    testenv::handlePostedEvents();
    QMessageBox* alert = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            alert = box;
    }
    ASSERT_TRUE(alert);
    ASSERT_TRUE(program.waiting.bringForward());
    EXPECT_EQ(program.desktop.activated.last(), alert->winId());
    EXPECT_TRUE(alert->defaultButton()->isEnabled());
    EXPECT_FALSE(program.waiting.bringForward()) << "the armed alert waits no more";
}

// Without a global shortcut the program holds, no line names one.
TEST(WaitingWindowsTest, NoLineNamesAShortcutThatIsNotHeld)
{
    Program program;
    program.keys.clear();
    QPointer<LaunchApprovalDialog> dialog = program.ask();
    EXPECT_FALSE(dialog->wayInLine()->isVisibleTo(dialog));
}
