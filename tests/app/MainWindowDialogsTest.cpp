// The main window's own dialogs as the user sees them: the restore
// confirmation is a question, with Cancel as its default and Escape answer;
// the quit question keeps Quillory open unless told otherwise.
#include "app/MainWindowDialogs.h"

#include <QApplication>
#include <QLabel>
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

// The question before a quit that would leave the library unsaved: a warning
// whose default and Escape answer keeps Quillory open; its texts, which
// name a file, are shown as they are.
TEST(MainWindowDialogsTest, TheQuitQuestionKeepsQuilloryOpenUnlessToldToQuit)
{
    const struct {
        const char* button;
        bool quits;
    } cases[] = {
        {nullptr, false},
        {"Keep Quillory Open", false},
        {"Quit Without Saving", true},
    };
    const QString details = QStringLiteral("Quillory couldn't save your library to "
                                           "\"/tmp/<b>x</b>/data.json\": No space left on device.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        StandardMainWindowDialogs dialogs;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString defaultButton;
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            icon = box->icon();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (label->textFormat() == Qt::PlainText && !label->text().isEmpty())
                    shown << label->text();
            }
            QAbstractButton* answer = box->escapeButton();
            for (QAbstractButton* button : box->buttons()) {
                if (c.button && button->text() == QLatin1String(c.button))
                    answer = button;
            }
            answer->click();
        });
        EXPECT_EQ(
            dialogs.confirmQuitUnsaved(nullptr, "Your changes to 1 snippet aren’t saved.", details),
            c.quits);
        EXPECT_EQ(icon, QMessageBox::Warning);
        EXPECT_EQ(defaultButton, QString("Keep Quillory Open"));
        EXPECT_TRUE(shown.contains(details)) << shown.join(" | ").toStdString();
    }
}

// A quit question taken away (the library was saved meanwhile) closes,
// answered "keep open": the caller decides what follows.
TEST(MainWindowDialogsTest, AWithdrawnQuitQuestionCloses)
{
    StandardMainWindowDialogs dialogs;
    dialogs.withdrawQuitQuestion();
    QTimer::singleShot(0, [&] { dialogs.withdrawQuitQuestion(); });
    EXPECT_FALSE(dialogs.confirmQuitUnsaved(nullptr, "Your changes aren’t saved.", "Full."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
