// The notices said once at start-up (no tray, a shortcut that can't be had)
// block no other window: a fill form that comes up meanwhile keeps the
// keyboard.
#include "delivery/AlertPresenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClicks(&form, "ok");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.text(), QString("ok"));
    EXPECT_TRUE(box->isVisible()) << "the Escape meant for the form closed the notice";

    box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
}
