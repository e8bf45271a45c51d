// Ctrl+, (Settings) and Ctrl+Q (quit) work from any window of the program,
// not only from the main window's menu, and leave a field that records a
// key combination alone.
#include "app/ApplicationShortcut.h"
#include "support/TestEnvironment.h"

#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ApplicationShortcutTest, WorksFromAnyWindowButARecordingField)
{
    for (const Qt::Key key : {Qt::Key_Comma, Qt::Key_Q}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        int ran = 0;
        ApplicationShortcut shortcut(Qt::CTRL | key, [&] { ++ran; });
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit(&window);
        auto* recorder = new QKeySequenceEdit(&window);
        layout->addWidget(field);
        layout->addWidget(recorder);
        window.show();
        window.activateWindow();
        testenv::waitForActive(&window);

        for (QWidget* target : {static_cast<QWidget*>(&window), static_cast<QWidget*>(field)}) {
            target->setFocus();
            QTest::keyClick(target, key, Qt::ControlModifier);
        }
        EXPECT_EQ(ran, 2);
        EXPECT_TRUE(field->text().isEmpty());

        QTest::keyClick(field, key);
        EXPECT_EQ(field->text().size(), 1);
        recorder->setFocus();
        QTest::keyClick(recorder, key, Qt::ControlModifier);
        EXPECT_EQ(ran, 2);
        EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | key));
    }
}
