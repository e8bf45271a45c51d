// Pastes into one-line fields from a clipboard whose owner leaves once it has
// served one request: every way a paste comes reads the clipboard once and
// inserts its text on one line, whatever flavour it offers, as one step of the field's
// undo; the menus ask whether there is something to paste without using up
// the owner.
#include "app/LineEditPaste.h"
#include "LineEditContextMenu.h"
#include "app/StandardEditCommands.h"
#include "editor/EditorDescriptionField.h"
#include "sidebar/RenameTextField.h"
#include "support/LeavingClipboardOwner.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using StandardEditCommands::Command;

TEST(LineEditPasteTest, EveryWayAPasteComesReadsTheClipboardOnceAndInsertsItsText)
{
    LineEditPaste pastes;
    EditorDescriptionField description;
    RenameTextField rename(QString(), {}, {});
    QLineEdit search;
    struct Field {
        const char* what;
        QLineEdit* edit;
    };
    const Field fields[] = {
        {"the snippet's description", description.lineEdit()},
        {"a rename field", &rename},
        {"a search field or a one-line field of the fill form", &search},
    };
    struct Way {
        const char* what;
        std::function<void(QLineEdit&)> paste;
    };
    const Way ways[] = {
        {"Ctrl+V", [](QLineEdit& f) { QTest::keyClick(&f, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert",
         [](QLineEdit& f) { QTest::keyClick(&f, Qt::Key_Insert, Qt::ShiftModifier); }},
        // The menu asks as it opens, and the entry pastes when chosen.
        {"the Edit menu",
         [](QLineEdit& f) {
             ASSERT_TRUE(StandardEditCommands::canPerform(Command::paste, &f));
             ASSERT_TRUE(StandardEditCommands::perform(Command::paste, &f));
         }},
        {"the context menu",
         [](QLineEdit& f) {
             QAction* paste = contextMenuPaste(f);
             ASSERT_NE(paste, nullptr);
             ASSERT_TRUE(paste->isEnabled());
             paste->trigger();
         }},
    };
    // Lines, in any flavour, go in joined onto the field's one line.
    struct Flavour {
        const char* mimeType;
        QString offered;
    };
    const Flavour flavours[] = {
        {"text/plain", QStringLiteral("pasted text")},
        {"text/html", QStringLiteral("<p>pasted <b>text</b></p>")},
        {"text/rtf", QStringLiteral("{\\rtf1\\ansi pasted \\b text\\b0}")},
        {"text/plain", QStringLiteral("pasted\r\n\ntext\n")},
        {"text/html", QStringLiteral("<p>pasted</p><p>text</p>")},
        {"text/rtf", QStringLiteral("{\\rtf1\\ansi pasted\\par text}")},
    };
    for (const Field& field : fields) {
        for (const Way& way : ways) {
            for (const Flavour& flavour : flavours) {
                SCOPED_TRACE(std::string(field.what) + ", " + way.what + ", " + flavour.mimeType +
                             ", " + flavour.offered.toStdString());
                field.edit->setText(QStringLiteral("Hello world"));
                field.edit->setSelection(6, 5);
                LeavingClipboardOwner::offer(QLatin1String(flavour.mimeType), flavour.offered);
                way.paste(*field.edit);
                EXPECT_EQ(field.edit->text().toStdString(), "Hello pasted text");
            }
        }
    }
}

TEST(LineEditPasteTest, WithNothingToPasteTheMenusOfferNoPaste)
{
    LineEditPaste pastes;
    QLineEdit field;
    const std::function<void()> clipboards[] = {
        [] { QGuiApplication::clipboard()->clear(); },
        [] { LeavingClipboardOwner::offer(QStringLiteral("image/png"), QStringLiteral("PNG")); },
    };
    for (const auto& offer : clipboards) {
        offer();
        EXPECT_FALSE(StandardEditCommands::canPerform(Command::paste, &field));
        QAction* paste = contextMenuPaste(field);
        ASSERT_NE(paste, nullptr);
        EXPECT_FALSE(paste->isEnabled());
    }
}

TEST(LineEditPasteTest, UndoTakesAPasteBackAloneAsQtsOwnPasteDoes)
{
    LineEditPaste pastes;
    QLineEdit field;
    QTest::keyClicks(&field, QStringLiteral("abc"));
    LeavingClipboardOwner::offer(QStringLiteral("text/plain"), QStringLiteral("XYZ"));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(&field, QStringLiteral("d"));
    for (const char* left : {"abcXYZd", "abcXYZ", "abc", ""}) {
        EXPECT_EQ(field.text().toStdString(), left);
        field.undo();
    }
}
