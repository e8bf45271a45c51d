// The notices said once at start-up (no tray, a shortcut that can't be had)
// block no other window: a fill form that comes up meanwhile keeps the
// keyboard.
#include "delivery/AlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

TEST(AlertPresenterTest, ANoticeReturnsAtOnceAndLeavesOtherWindowsTheKeyboard)
{
    MessageBoxAlertPresenter alerts;
    alerts.notify({"This desktop shows no system tray.", "Start Quillory again.", {}});
    QPointer<QMessageBox> box;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QMessageBox*>(window); found && found->isVisible())
            box = found;
    }
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QString("This desktop shows no system tray."));
    EXPECT_EQ(box->informativeText(), QString("Start Quillory again."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QLineEdit form;
    form.show();
    form.activateWindow();
    testenv::waitForActive(&form);
    QTest::keyClicks(&form, "ok");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.text(), QString("ok"));
    EXPECT_TRUE(box->isVisible()) << "the Escape meant for the form closed the notice";

    box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
}

// A notice over a window is that window's dialog, which window managers keep
// above it; it reports once that it reached the screen, however often it is
// shown again.
TEST(AlertPresenterTest, ANoticeOverAWindowIsItsDialogAndReportsBeingSeenOnce)
{
    QWidget window;
    window.show();
    testenv::waitForExposed(&window);
    MessageBoxAlertPresenter alerts;
    int seen = 0;
    alerts.notify({"This desktop shows no system tray.", {}, {}}, &window, [&] { ++seen; });
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    testenv::waitForExposed(box);
    EXPECT_EQ(box->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_EQ(seen, 1);
    box->hide();
    box->show();
    testenv::waitForExposed(box);
    EXPECT_EQ(seen, 1);
}
