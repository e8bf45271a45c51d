// The main window's own dialogs as the user sees them: the restore
// confirmation is a question, with Cancel as its default and Escape answer.
#include "app/MainWindowDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(MainWindowDialogsTest, TheRestoreConfirmationAsksAQuestion)
{
    StandardMainWindowDialogs dialogs;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, defaultButton;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        icon = box->icon();
        title = box->windowTitle();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        box->escapeButton()->click();
    });
    EXPECT_FALSE(dialogs.confirmRestore(nullptr, "Replace the library with backup.quillory?"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(title, QString("Replace your library?"));
    EXPECT_EQ(defaultButton, QString("Cancel"));
}
