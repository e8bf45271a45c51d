// The format and code-block popovers: what each entry sends, the language
// list, the live colouring of the code box without stale results, its wrap
// mode for a line with nowhere to break it, and a composed block landing at
// the snippet editor's caret.
#include "EditorTestPrinters.h"
#include "editor/CodeBlockPopover.h"
#include "editor/FormatPopover.h"
#include "editor/SnippetEditor.h"
#include "support/ManualTimers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Answers colouring requests when told to; paints everything in one colour.
struct HeldCodeHighlighter {
    // One request as the code box made it, with the promise whose future it was handed. Tests
    // refer to requests by their place in the order they came.
    struct Request {
        QString code, language;
        std::shared_ptr<QPromise<std::optional<StyledText>>> promise;
    };
    std::vector<Request> requests;

    // The returned function keeps a pointer to this object, so the highlighter is declared before
    // the popover that uses it and outlives it.
    CodeBlockInputEditor::CodeHighlighter function()
    {
        return [this](const QString& code, const QString& language, ColorScheme, double,
                      const SyntaxPalette&) {
            // QPromise can be moved but not copied; sharing it lets the request keep it in a
            // copyable struct until the test answers.
            auto promise = std::make_shared<QPromise<std::optional<StyledText>>>();
            promise->start();
            requests.push_back({code, language, promise});
            return promise->future();
        };
    }

    // Finishes the request at index with its own code in the given colour. Each request can be
    // answered once, as finishing closes its promise.
    void answer(size_t index, const DisplayColor& color)
    {
        TextStyle style;
        style.foreground = color;
        requests[index].promise->addResult(StyledText(requests[index].code, style));
        requests[index].promise->finish();
    }
};

} // namespace

TEST(FormatPopoverTest, EachEntrySendsItsActionOnce)
{
    FormatPopover popover;
    QList<FormatAction> sent;
    popover.onAction = [&](const FormatAction& action) { sent.append(action); };
    const QList<FormatPopover::Entry>& entries = FormatPopover::entries();
    // Button i must belong to entry i; the loop and indexOf both rely on it.
    ASSERT_EQ(entries.size(), 15);
    for (int i = 0; i < entries.size(); ++i) {
        sent.clear();
        popover.button(i)->click();
        ASSERT_EQ(sent.size(), 1) << i;
        EXPECT_EQ(sent.first(), entries[i].action) << i;
    }
    auto indexOf = [&](const QString& name) {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].title == name || entries[i].help == name)
                return i;
        }
        return -1;
    };
    sent.clear();
    popover.button(indexOf(QStringLiteral("Heading 3")))->click();
    popover.button(indexOf(QStringLiteral("Undo")))->click();
    // The list is not cleared between the two clicks, so it also shows that they arrive in the
    // order clicked.
    EXPECT_EQ(sent, (QList<FormatAction>{FormatAction::heading(3),
                                         FormatAction::of(FormatAction::Kind::undo)}));
    // The heading level has to count in the comparison, or the check above would accept any
    // heading for Heading 3.
    EXPECT_NE(FormatAction::heading(3), FormatAction::heading(2));
}

TEST(CodeBlockPopoverTest, LanguagesAreOfferedSorted)
{
    EXPECT_EQ(codeBlockLanguages().size(), 26);
    EXPECT_EQ(sortedCodeBlockLanguages(),
              QStringList({"bash",   "c",          "cpp",  "csharp", "css",      "go",  "html",
                           "java",   "javascript", "json", "kotlin", "markdown", "php", "plaintext",
                           "python", "r",          "ruby", "rust",   "shell",    "sql", "swift",
                           "toml",   "typescript", "xml",  "yaml",   "zsh"}));
}

TEST(CodeBlockPopoverTest, LiveColouringDropsStaleResults)
{
    ManualTimers timers;
    HeldCodeHighlighter highlighter;
    CodeBlockPopover popover(QStringLiteral("python"), QStringLiteral("x = 1"), {},
                             ColorScheme::Dark, highlighter.function(), timers);
    popover.show();
    const int pause = CodeBlockInputEditor::highlightDelayMs;
    // The text the box opens with is coloured after the same pause as typed text, so the first
    // request comes without a key press.
    timers.advance(pause);
    ASSERT_EQ(highlighter.requests.size(), 1u);
    EXPECT_EQ(highlighter.requests[0].language, QStringLiteral("python"));

    // Choosing another language colours again without an edit.
    popover.languagePicker()->setCurrentText(QStringLiteral("go"));
    timers.advance(pause);
    ASSERT_EQ(highlighter.requests.size(), 2u);
    EXPECT_EQ(highlighter.requests[1].language, QStringLiteral("go"));

    CodeBlockInputEditor* editor = popover.inputEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_2);
    // Each key restarts the pause: after the second wait, 2 * pause - 2 ms have gone by since the
    // 2 was typed but just pause - 1 since the 3, so no request has been made yet. One ms more
    // brings a single request for both keys.
    timers.advance(pause - 1);
    QTest::keyClick(editor, Qt::Key_3);
    timers.advance(pause - 1);
    EXPECT_EQ(highlighter.requests.size(), 2u) << "colouring waits for a pause in typing";
    timers.advance(1);
    ASSERT_EQ(highlighter.requests.size(), 3u) << "fast typing colours once";

    const DisplayColor stale = DisplayColor::srgb(1, 0, 0);
    const DisplayColor fresh = DisplayColor::srgb(0, 0, 1);
    // The late answers belong to the text before the edit. They come ahead of the fresh one, so
    // that showing either would be seen and not be painted over by it.
    highlighter.answer(0, stale);
    highlighter.answer(1, stale);
    QCoreApplication::processEvents();
    EXPECT_NE(editor->coloring().styleAt(0).foreground, stale);
    highlighter.answer(2, fresh);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->coloring().text(), QStringLiteral("x = 123"));
    EXPECT_EQ(editor->coloring().styleAt(0).foreground, fresh);
    // "x = 1" ends at 5 and two typed digits move the caret to 7; putting the colouring in must
    // not move it.
    EXPECT_EQ(editor->textCursor().position(), 7) << "the caret stays where it was";
}

// A line with nowhere to break it (a minified script, a base64 blob) is
// wrapped anywhere whichever way it comes into the code box, and at words
// again once it has gone: laid out at word boundaries, a long one holds the
// window for seconds.
TEST(CodeBlockPopoverTest, ALineWithNowhereToBreakItIsWrappedAnywhere)
{
    const QString line(20'000, QLatin1Char('w'));
    struct Way {
        const char* what;
        // What the popover opens with (the clipboard's text).
        QString opened;
        // How the line gets in once the popover is open; it does nothing where the popover opened
        // with it.
        std::function<void(CodeBlockInputEditor&)> put;
    };
    const Way ways[] = {
        {"opened with it", line, [](CodeBlockInputEditor&) {}},
        {"pasted", QString(),
         [&](CodeBlockInputEditor& editor) {
             QApplication::clipboard()->setText(line);
             editor.paste();
         }},
        {"typed or committed at the caret", QStringLiteral("x = 1\n"),
         [&](CodeBlockInputEditor& editor) { editor.insertPlainText(line); }},
        {"put in by the popover's owner", QString(),
         [&](CodeBlockInputEditor& editor) { editor.setText(line); }},
    };
    for (const Way& way : ways) {
        ManualTimers timers;
        HeldCodeHighlighter highlighter;
        CodeBlockPopover popover(QStringLiteral("python"), way.opened, {}, ColorScheme::Dark,
                                 highlighter.function(), timers);
        popover.show();
        CodeBlockInputEditor& editor = *popover.inputEditor();
        editor.setFocus();
        way.put(editor);
        // Contains, not equals: the box opened with "x = 1\n" keeps that text beside the line.
        EXPECT_TRUE(editor.text().contains(line)) << way.what;
        EXPECT_EQ(editor.wordWrapMode(), QTextOption::WrapAnywhere) << way.what;
        // Deleting by key leaves an empty text, for which word wrapping must be back at once, with
        // no timer advanced.
        editor.selectAll();
        QTest::keyClick(&editor, Qt::Key_Delete);
        EXPECT_EQ(editor.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere) << way.what;
    }
}

TEST(CodeBlockPopoverTest, ComposedBlockLandsAtTheEditorCaret)
{
    ManualTimers timers;
    SnippetEditor snippetEditor(
        SnippetEditor::Timing{40, 1000},
        [](const QString&, ColorScheme, double) { return QtFuture::makeReadyFuture(StyledText()); },
        timers);
    snippetEditor.setText(QStringLiteral("Run:\nthen done"));
    QTextCursor cursor = snippetEditor.textView()->textCursor();
    // Position 4 is between "Run:" and its line break. The insertion has to add a break before the
    // opening fence, while the one already there ends the closing fence's line.
    cursor.setPosition(4);
    snippetEditor.textView()->setTextCursor(cursor);

    HeldCodeHighlighter highlighter;
    QString keptLanguage;
    CodeBlockPopover popover(QStringLiteral("python"), QString(), {}, ColorScheme::Light,
                             highlighter.function(), timers);
    popover.onLanguageChanged = [&](const QString& language) { keptLanguage = language; };
    popover.onInsert = [&](const QString& block) { snippetEditor.insertCodeBlock(block); };
    popover.show();
    popover.languagePicker()->setCurrentText(QStringLiteral("bash"));
    EXPECT_EQ(keptLanguage, QStringLiteral("bash"));
    QTest::keyClicks(popover.inputEditor(), QStringLiteral("ls -la"));
    // Return pressed in the language picker inserts the block, just as the button does.
    popover.languagePicker()->setFocus();
    QTest::keyClick(popover.languagePicker(), Qt::Key_Return);
    EXPECT_EQ(snippetEditor.text(), QStringLiteral("Run:\n```bash\nls -la\n```\nthen done"));

    // A blank language falls back to plaintext, and empty code still gets a line of its own
    // between the fences.
    CodeBlockPopover empty(QStringLiteral("  "), QString(), {}, ColorScheme::Light,
                           highlighter.function(), timers);
    QString block;
    empty.onInsert = [&](const QString& b) { block = b; };
    empty.insertButton()->click();
    EXPECT_EQ(block, QStringLiteral("```plaintext\n\n```"));
}
