// Ctrl+, opens Settings from any window of the program, not only from the
// main window's menu, and leaves a field that records a key combination
// alone.
#include "app/SettingsShortcut.h"

#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(SettingsShortcutTest, ControlCommaOpensSettingsFromAnyWindowButARecordingField)
{
    int opened = 0;
    SettingsShortcut shortcut([&] { ++opened; });
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* recorder = new QKeySequenceEdit(&window);
    layout->addWidget(field);
    layout->addWidget(recorder);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (QWidget* target : {static_cast<QWidget*>(&window), static_cast<QWidget*>(field)}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Comma, Qt::ControlModifier);
    }
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(field->text().isEmpty());

    QTest::keyClick(field, Qt::Key_Comma);
    EXPECT_EQ(field->text(), QString(","));
    recorder->setFocus();
    QTest::keyClick(recorder, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
}
