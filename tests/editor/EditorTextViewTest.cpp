// The text view's header margin, focus reports, key hook and scroll reports,
// its wrap mode following its own text, pastes from a clipboard whose owner
// leaves, and the editor colouring a real snippet through the shared
// highlighter.
#include "EditorTestPrinters.h"
#include "editor/CodeBlockInputEditor.h"
#include "editor/FocusAwareTextView.h"
#include "editor/SnippetEditor.h"
#include "editor/SyntaxColoring.h"
#include "platform/linux/SystemTimers.h"
#include "support/LeavingClipboardOwner.h"
#include "support/ManualTimers.h"
#include "support/TestEnvironment.h"
#include "support/TestHighlighter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <functional>

TEST(EditorTextViewTest, HeaderSetsTheTopInset)
{
    HeaderHostingTextView view;
    view.resize(400, 300);
    view.setBaseTextInsetHeight(24);
    EXPECT_EQ(view.topTextInset(), 24);

    QLabel header(QStringLiteral("description"));
    header.setFixedHeight(30);
    view.setHeaderView(&header, 30);
    EXPECT_EQ(view.headerView(), &header);
    EXPECT_EQ(header.parentWidget(), &view);
    EXPECT_EQ(view.topTextInset(), 24 + 30 + 10);
    EXPECT_EQ(header.geometry().top(), 24);

    // The same header again stays in place; a removed one takes its gap with it.
    view.setHeaderView(&header, 30);
    EXPECT_EQ(header.parentWidget(), &view);
    view.setHeaderView(nullptr, 40);
    EXPECT_EQ(view.headerView(), nullptr);
    EXPECT_EQ(view.topTextInset(), 24);
    EXPECT_EQ(header.parentWidget(), nullptr);
}

TEST(EditorTextViewTest, FocusIsReportedOncePerChangeAndKeysCanBeTaken)
{
    QList<bool> reports; // outlives the window, which reports losing focus as it closes
    QWidget window;
    auto* other = new QLabel(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    auto* view = new FocusAwareTextView(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    view->onFocusChanged = [&](bool focused) { reports.append(focused); };
    view->setFocus();
    view->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton);
    other->setFocus();
    EXPECT_EQ(reports, (QList<bool>{true, false}));

    view->setFocus();
    view->onKeyDown = [](QKeyEvent* event) { return event->key() == Qt::Key_X; };
    QTest::keyClicks(view, QStringLiteral("axb"));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("ab"));

    EXPECT_NEAR(FocusAwareTextView::insertionIndicatorWidthScale(2), 1.933, 0.001);
    EXPECT_NEAR(FocusAwareTextView::insertionIndicatorWidthScale(1), 1.517, 0.001);
    EXPECT_NEAR(FocusAwareTextView::insertionIndicatorWidthScale(0.5), 1.517, 0.001);
}

TEST(EditorTextViewTest, ScrollOffsetIsReportedWhenItChanges)
{
    QTextEdit view;
    view.resize(200, 100);
    view.setPlainText(QString(200, QLatin1Char('\n')));
    view.show();
    QList<double> offsets;
    observeScrollOffset(&view, [&](double offset) { offsets.append(offset); });
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(30);
    bar->setValue(30);
    bar->setValue(0);
    EXPECT_EQ(offsets, (QList<double>{30, 0}));
}

// The view reads its own document, so the switch holds whoever else listens
// to the document and in whatever order they were connected.
TEST(EditorTextViewTest, AKeyJoiningTwoRunsWrapsTheBareViewAnywhereAndTakingItBackDoesNot)
{
    HeaderHostingTextView view;
    view.resize(500, 400);
    view.show();
    const QString run(6000, QLatin1Char('f'));
    view.setPlainText(run + u' ' + run);
    EXPECT_EQ(view.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(int(run.size()));
    cursor.setPosition(int(run.size()) + 1, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    QTest::keyClicks(&view, QStringLiteral("x"));
    EXPECT_EQ(view.wordWrapMode(), QTextOption::WrapAnywhere);
    cursor = view.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(int(run.size()) + 1, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(view.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// Whatever the clipboard's owner does, a paste into the editor's multi-line
// fields reads the clipboard once and inserts what it read, also after a
// menu has asked whether there is something to paste; a clipboard with only
// HTML pastes its text. (One-line fields paste through the application's
// LineEditPaste.)
TEST(EditorTextViewTest, APasteFromAClipboardWhoseOwnerLeavesInsertsWhatItRead)
{
    ManualTimers timers;
    SnippetEditor editor(testHighlighter(), timers);
    CodeBlockInputEditor code(
        [](const QString&, const QString&, ColorScheme, double, const SyntaxPalette&) {
            return QtFuture::makeReadyFuture(std::optional<StyledText>());
        },
        timers);
    struct Field {
        const char* what;
        QWidget* widget;
        std::function<bool()> canPaste;
    };
    const Field fields[] = {
        {"the snippet's text", editor.textView(), [&] { return editor.textView()->canPaste(); }},
        {"the code block's code", &code, [&] { return code.canPaste(); }},
    };
    struct Flavour {
        const char* mimeType;
        QString offered, pasted;
    };
    const Flavour flavours[] = {
        {"text/plain", QStringLiteral("pasted text"), QStringLiteral("pasted text")},
        {"text/html", QStringLiteral("<p>pasted <b>text</b></p>"), QStringLiteral("pasted text")},
    };
    for (const Field& field : fields) {
        for (const Flavour& flavour : flavours) {
            for (const bool askedFirst : {false, true}) {
                SCOPED_TRACE(std::string(field.what) + ", " + flavour.mimeType +
                             (askedFirst ? ", asked first as a menu does" : ""));
                field.widget->setProperty("plainText", QString());
                LeavingClipboardOwner::offer(QLatin1String(flavour.mimeType), flavour.offered);
                if (askedFirst) {
                    EXPECT_TRUE(field.canPaste());
                }
                QMetaObject::invokeMethod(field.widget, "paste");
                EXPECT_EQ(field.widget->property("plainText").toString(), flavour.pasted);
            }
        }
    }
}

TEST(EditorTextViewTest, PastedLinesTakeTheEditorsOwnLineHeight)
{
    ManualTimers timers;
    SnippetEditor editor(testHighlighter(), timers);
    editor.setText(QStringLiteral("typed\n"));
    FocusAwareTextView* view = editor.textView();
    view->moveCursor(QTextCursor::End);
    LeavingClipboardOwner::offer(QStringLiteral("text/plain"), QStringLiteral("one\ntwo\nthree"));
    view->paste();
    EXPECT_EQ(editor.text(), QStringLiteral("typed\none\ntwo\nthree"));
    const QTextBlockFormat typed = view->document()->firstBlock().blockFormat();
    ASSERT_EQ(typed.lineHeightType(), QTextBlockFormat::FixedHeight);
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().lineHeightType(), typed.lineHeightType())
            << block.text().toStdString();
        EXPECT_EQ(block.blockFormat().lineHeight(), typed.lineHeight())
            << block.text().toStdString();
    }
}

// The block that holds the caret keeps its shaped text between paints,
// however the caret or the text came there, and the block the caret left
// lets go of its own: the caret's blink would otherwise shape a long
// paragraph again each time it is drawn. A document emptied on the way keeps
// no cursor of the view's that the view has let go of.
TEST(EditorTextViewTest, OnlyTheCaretsBlockKeepsItsShapedText)
{
    ManualTimers timers;
    SnippetEditor editor(testHighlighter(), timers);
    FocusAwareTextView* view = editor.textView();
    view->resize(400, 300);
    view->show();
    const QString thai = QStringLiteral("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35").repeated(200);
    const auto toLine = [&](int line) {
        QTextCursor at(view->document()->findBlockByNumber(line));
        view->setTextCursor(at);
    };
    const struct {
        const char* way;
        std::function<void()> step;
        int caretLine;
    } ways[] = {
        {"text put in whole", [&] { editor.setText(QStringLiteral("first\n") + thai); }, 0},
        {"caret moved", [&] { toLine(1); }, 1},
        {"caret moved by a key", [&] { QTest::keyClick(view, Qt::Key_Up); }, 0},
        {"pasted",
         [&] {
             LeavingClipboardOwner::offer(QStringLiteral("text/plain"),
                                          QStringLiteral("\n") + thai + QStringLiteral("\nlast"));
             view->paste();
         },
         2},
        {"undone", [&] { view->undo(); }, 0},
        {"redone", [&] { view->redo(); }, 2},
        // The document's clear() reports its change to the view while it
        // holds its list of cursors aside: a cursor the view made anew then
        // was left in that list freed, and written into by the edits after
        // it and at the document's end (seen under valgrind).
        {"emptied and given a text again, as the read view is",
         [&] {
             view->document()->clear();
             editor.setText(thai + QStringLiteral("\nlast"));
         },
         0},
        {"caret moved after it", [&] { toLine(1); }, 1},
    };
    for (const auto& [way, step, caretLine] : ways) {
        step();
        ASSERT_EQ(view->textCursor().blockNumber(), caretLine) << way;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            EXPECT_EQ(block.layout()->cacheEnabled(), block.blockNumber() == caretLine)
                << way << ", line " << block.blockNumber();
    }
}

TEST(EditorTextViewTest, EditorColoursFencesAndTokensWithTheSharedHighlighter)
{
    SystemTimers timers;
    SnippetEditor editor(testHighlighter(), timers);
    editor.setColorScheme(ColorScheme::Dark);
    editor.setSyntaxPalette({0, 0, 0.85});
    const QString text = QStringLiteral("Say {{date}}\n```python\ndef f(): pass\n```\n");
    editor.setText(text);
    testenv::waitFor([&] {
        return editor.coloring().styleAt(text.indexOf("def")).foreground ==
               DisplayColor::hex(0xC678DD);
    });
    const StyledText& coloring = editor.coloring();
    ASSERT_EQ(coloring.text(), text);
    EXPECT_TRUE(editor.isRevealed());
    EXPECT_EQ(coloring.styleAt(text.indexOf("def")).foreground, DisplayColor::hex(0xC678DD));
    EXPECT_EQ(coloring.styleAt(text.indexOf("def")).font.pointSize, 14);
    const auto tokens = SyntaxColoring::tokenColors(ColorScheme::Dark);
    EXPECT_EQ(coloring.styleAt(text.indexOf("{{")).foreground, tokens.braces);
    EXPECT_EQ(coloring.styleAt(text.indexOf("date")).foreground, tokens.systemName);
    EXPECT_EQ(coloring.styleAt(0).foreground, SyntaxPalette::proseColor(ColorScheme::Dark, 0.85));
    EXPECT_FALSE(editor.textView()->document()->isUndoAvailable());
}
