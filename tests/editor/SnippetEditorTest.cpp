// The snippet editor driven offscreen with key presses: colouring, typing and
// undo together, the commands as undo steps, list continuation, the "{{"
// completion list, outside changes while focused, and texts too long to
// colour opened uncoloured under a note. The highlighter is a
// stand-in whose answers the tests hold back or give at once.
#include "editor/SnippetEditor.h"
#include "EditorTestPrinters.h"
#include "editor/EditorDescriptionField.h"
#include "editor/FocusAwareTextView.h"
#include "editor/HeaderHostingTextView.h"
#include "editor/VariableAutocompletePanel.h"
#include "support/ManualTimers.h"
#include "support/TestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPromise>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include <memory>

namespace {

// The colour the tests look for. It differs from the green that paint gives the rest, so finding
// it at a position shows that the colouring which reached the editor was made from a text with a
// match there.
const DisplayColor red = DisplayColor::srgb(1, 0, 0);

// Paints every character whose text is in `redText` red, the rest green.
class FakeHighlighter {
public:
    // While this is true a request is only recorded, and its future stays unfinished until the
    // test calls answer with its index. While it is false the request is answered before the
    // editor gets the future back.
    bool holdAnswers = false;
    // Read when a request is answered, not when it is made, so a change to it also affects
    // requests still held back.
    QString redText;
    // One call from an editor: the text as it was when asked, and the promise through which the
    // answer goes back.
    struct Request {
        QString text;
        // Shared because a QPromise can be moved but not copied, and both the function that makes
        // it and the list of requests need it. The copy kept in the list lets a test finish it
        // long after the call returned.
        std::shared_ptr<QPromise<StyledText>> promise;
    };
    // In the order asked, and kept after being answered. Tests compare its size before and after
    // an action to count colouring passes, and use size() - 1 as the index of the latest request,
    // since SetUp has already left some here.
    std::vector<Request> requests;

    // Starts from a text that is green throughout and lays red over each match. The next search
    // begins one character after the last match, so overlapping matches count too: "aa" in "aaa"
    // is found at 0 and at 1. With an empty redText nothing turns red.
    StyledText paint(const QString& text) const
    {
        TextStyle green;
        green.font = {true, 15, false, false};
        green.foreground = DisplayColor::srgb(0.2, 0.8, 0.3);
        StyledText styled(text, green);
        if (!redText.isEmpty()) {
            for (qsizetype at = text.indexOf(redText); at >= 0; at = text.indexOf(redText, at + 1))
                styled.setForeground({at, redText.size()}, red);
        }
        return styled;
    }

    // The returned function keeps a pointer to this object, so the highlighter has to outlive
    // every editor given it; the tests declare it before the editor for that reason. The colour
    // scheme and the number passed along are ignored, so the answer depends only on the text and
    // redText.
    SnippetEditor::SegmentHighlighter function()
    {
        return [this](const QString& text, ColorScheme, double) {
            auto promise = std::make_shared<QPromise<StyledText>>();
            promise->start();
            requests.push_back({text, promise});
            // Goes through answer by index, so immediate and held back answers take the same path.
            // The promise is finished here before its future is handed out, and the editor then
            // receives one that is already complete.
            if (!holdAnswers)
                answer(requests.size() - 1);
            return promise->future();
        };
    }

    // Paints the text stored with the request, not what the editor holds now. A test can therefore
    // deliver an answer that has gone stale by answering an older index after more typing.
    void answer(size_t index)
    {
        requests[index].promise->addResult(paint(requests[index].text));
        requests[index].promise->finish();
    }
};

// Gives each test a shown, focused editor with an empty text, a clock that moves only when the
// test advances it, and a highlighter that answers at once unless told otherwise. The tests act
// through key presses or the editor's public calls, then settle, then look at the text, the
// colouring or the undo history.
class SnippetEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second number is the fallback after which an editor still waiting for its colours is
        // shown without them. The first is the pause before colouring, which settle's default of
        // 150 outlasts while a settle of 10 does not.
        editor = std::make_unique<SnippetEditor>(SnippetEditor::Timing{30, 1000},
                                                 highlighter.function(), timers);
        editor->resize(600, 400);
        editor->setColorScheme(ColorScheme::Dark);
        // The third value, 0.85, turns up again in TypingAfterRedContinuesInProseColour, which
        // works out the expected prose colour from it. Change both together.
        editor->setSyntaxPalette({0, 0, 0.85});
        editor->show();
        // Has to come before setFocus: Qt gives keyboard focus only to a widget in the active
        // window, and in an inactive one it merely remembers the wish. Tests that check hasFocus
        // or count focus reports depend on this.
        QApplication::setActiveWindow(editor.get());
        editor->textView()->setFocus();
        settle();
    }

    // Lets queued work and the colouring pause run out.
    void settle(int ms = 150)
    {
        // Events run first so that work already queued can start its timers before the clock
        // moves; otherwise those timers would miss the advance. They run again afterwards to
        // deliver what the timers set off, such as a finished colouring. With 0 the clock stands
        // still and only queued work is delivered.
        QCoreApplication::processEvents();
        timers.advance(ms);
        QCoreApplication::processEvents();
    }

    QTextDocument* document() const { return editor->textView()->document(); }
    FocusAwareTextView* view() const { return editor->textView(); }

    // Each character is a key press of its own, so typing "abc" makes three separate edits and
    // three textChanged reports.
    void type(const QString& keys) { QTest::keyClicks(view(), keys); }

    // Without an anchor the caret lands at `position` with nothing selected. With one, the text
    // between the two is selected and the caret sits at `position`: setCaret(3, 1) in "abcd"
    // selects "bc" with the caret after the "c". The anchor must be set first, because the second
    // move keeps it.
    void setCaret(int position, int anchor = -1)
    {
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }

    // Drops `data`, dragged in from another program, at `at` in the text.
    void dropAt(const QPoint& at, const QMimeData& data)
    {
        // A scroll area takes drags on its viewport, not on its frame, and the drop point is in
        // the viewport's coordinates.
        QWidget* area = view()->viewport();
        // Qt sends the move and the drop on to the widget that accepted the enter, so the three
        // events have to be sent in this order. They carry no source widget, which is what makes
        // the drag look like one from another program.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &dropped);
        // A failure here leaves only this helper; the test that called it carries on and reports
        // its own failures after it.
        ASSERT_TRUE(dropped.isAccepted());
    }

    // Puts the text in while the view is unfocused, then focuses it and lets the colouring finish,
    // so a test starts from a coloured text with no undo steps. Spies are made after this call
    // where they should count only what follows. Tests that need the caret at a given place set it
    // themselves.
    void load(const QString& text)
    {
        view()->clearFocus();
        editor->setText(text);
        view()->setFocus();
        settle();
    }

    // Members are destroyed in reverse order, so the editor goes first, while the highlighter its
    // function points to still exists. Keep the editor last.
    ManualTimers timers;
    FakeHighlighter highlighter;
    std::unique_ptr<SnippetEditor> editor;
};

} // namespace

TEST_F(SnippetEditorTest, FirstColouringIsImmediateAndReveals)
{
    // The editor made in SetUp coloured its empty text at once and is visible.
    EXPECT_TRUE(editor->isRevealed());
    EXPECT_TRUE(editor->hasCompletedFirstHighlight());
    // Without waiting for the clock: one that never moves shows it too.
    FakeHighlighter answering;
    SnippetEditor unstepped(SnippetEditor::Timing{40, 60}, answering.function(), timers);
    unstepped.setText(QStringLiteral("hello"));
    // Lets real events run until the editor is revealed. The manual clock is not advanced here, so
    // neither the pause of 40 nor the fallback of 60 can be what reveals it.
    testenv::waitFor([&] { return unstepped.isRevealed(); });
    EXPECT_TRUE(unstepped.hasCompletedFirstHighlight());
    EXPECT_EQ(unstepped.coloring().text(), QStringLiteral("hello"));

    FakeHighlighter silent;
    silent.holdAnswers = true;
    SnippetEditor waiting(SnippetEditor::Timing{40, 60}, silent.function(), timers);
    waiting.setText(QStringLiteral("hello"));
    // One short of the fallback of 60, so together with the settle(1) below the reveal is pinned
    // to exactly that moment.
    settle(59);
    EXPECT_FALSE(waiting.isRevealed());
    // Shows that colours had been asked for by now, so the editor is hidden because the answer is
    // missing and not because nobody asked.
    ASSERT_FALSE(silent.requests.empty());
    settle(1);
    EXPECT_TRUE(waiting.isRevealed()) << "the fallback shows the editor uncoloured";
    // The latest request is the one for "hello"; an earlier one may have been for the empty text.
    // An answer that comes after the fallback still counts as the first colouring.
    silent.answer(silent.requests.size() - 1);
    settle(0);
    EXPECT_TRUE(waiting.hasCompletedFirstHighlight());
}

TEST_F(SnippetEditorTest, TypingColouringAndUndoInterleave)
{
    // Follows the same text through typing, colouring passes, undo and redo. The counts are taken
    // from a baseline because SetUp has already caused requests.
    QSignalSpy changes(editor.get(), &SnippetEditor::textChanged);
    const size_t before = highlighter.requests.size();
    type(QStringLiteral("abc"));
    EXPECT_EQ(highlighter.requests.size(), before) << "colouring waits for the pause";
    settle();
    EXPECT_EQ(highlighter.requests.size(), before + 1) << "a burst of keys costs one pass";
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(changes.last().first().toString(), QStringLiteral("abc"));

    // Typing at a new place starts a new undo step. After "X" the caret stands at 2 and is moved
    // on to 4, so "abc", "X" and " def" become three steps, which the undo loop below takes back
    // one at a time.
    setCaret(1);
    type(QStringLiteral("X"));
    settle();
    setCaret(4);
    type(QStringLiteral(" def"));
    // Checked before settling: the colouring's text keeps up with every key, although the colours
    // for the new characters are only asked for after the pause.
    EXPECT_EQ(editor->coloring().text(), QStringLiteral("aXbc def"));
    settle();

    // Undo takes back the typing, never the colouring, and leaves text and colours aligned.
    QStringList seen;
    // No text was loaded in this test, so the history reaches back to the empty editor and the
    // last text seen is empty.
    while (document()->isUndoAvailable()) {
        editor->applyFormatAction(FormatAction::of(FormatAction::Kind::undo));
        seen.append(editor->text());
        EXPECT_EQ(editor->coloring().text(), editor->text());
        settle(10);
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("aXbc"), QStringLiteral("abc"), QString()}));
    EXPECT_EQ(changes.last().first().toString(), QString());
    while (document()->isRedoAvailable())
        editor->applyFormatAction(FormatAction::of(FormatAction::Kind::redo));
    EXPECT_EQ(editor->text(), QStringLiteral("aXbc def"));
    settle();
    EXPECT_EQ(editor->coloring().text(), QStringLiteral("aXbc def"));

    // Colouring passes add no undo steps.
    const int steps = document()->availableUndoSteps();
    // The number of steps was read just before this, so a recolouring that went into the document
    // as an ordinary edit would raise it.
    editor->setSyntaxPalette({0.5, 0.5, 0.5});
    editor->setColorScheme(ColorScheme::Light);
    settle();
    EXPECT_EQ(document()->availableUndoSteps(), steps);
}

TEST_F(SnippetEditorTest, StaleColouringIsDropped)
{
    // Two passes are left open at once, one for "x" and one for "xy", and answered in the order
    // they were asked. The first is out of date by then and must change neither the text nor the
    // colours.
    highlighter.holdAnswers = true;
    highlighter.redText = QStringLiteral("x");
    type(QStringLiteral("x"));
    settle();
    ASSERT_FALSE(highlighter.requests.empty());
    const size_t first = highlighter.requests.size() - 1;
    type(QStringLiteral("y"));
    settle();
    const size_t second = highlighter.requests.size() - 1;
    ASSERT_GT(second, first);

    highlighter.answer(first);
    settle(10);
    EXPECT_EQ(editor->text(), QStringLiteral("xy"));
    EXPECT_EQ(editor->coloring().text(), QStringLiteral("xy"));
    // The old answer would have painted this character red, since its text was "x". Finding
    // another colour here is what shows it was thrown away.
    EXPECT_NE(editor->coloring().styleAt(0).foreground, red) << "the old pass was applied";

    highlighter.answer(second);
    settle(10);
    EXPECT_EQ(editor->coloring().styleAt(0).foreground, red);
    EXPECT_EQ(editor->text(), QStringLiteral("xy"));
}

TEST_F(SnippetEditorTest, TypingAfterRedContinuesInProseColour)
{
    highlighter.redText = QStringLiteral("err");
    load(QStringLiteral("err"));
    ASSERT_EQ(editor->coloring().styleAt(0).foreground, red);
    // Right behind the red word, where text put into a document would normally take on the format
    // of the character before it.
    setCaret(3);
    type(QStringLiteral("x"));
    // Read before any settle, so this is the colour given to the key itself. After the next pass
    // the highlighter's green would replace it and the check would say nothing about typing.
    const auto typed = editor->coloring().styleAt(3).foreground;
    ASSERT_TRUE(typed);
    EXPECT_EQ(*typed, SyntaxPalette::proseColor(ColorScheme::Dark, 0.85));
}

TEST_F(SnippetEditorTest, EveryCommandIsOneUndoStep)
{
    load(QStringLiteral("one\ntwo"));
    // The anchor comes before the position here, while setCaret takes the position first. A range
    // of 0 to 7 covers both lines of "one\ntwo"; the divider uses 1 and 1, a bare caret inside the
    // first word.
    const struct {
        FormatAction action;
        int anchor, position;
        const char* after;
    } cases[] = {
        {FormatAction::of(FormatAction::Kind::toggleBold), 0, 3, "**one**\ntwo"},
        {FormatAction::heading(2), 0, 7, "## one\n## two"},
        {FormatAction::of(FormatAction::Kind::numberedList), 0, 7, "1. one\n2. two"},
        {FormatAction::of(FormatAction::Kind::setMonospace), 0, 7, "```\none\ntwo\n```"},
        {FormatAction::of(FormatAction::Kind::insertDivider), 1, 1, "o\n---\nne\ntwo"},
    };
    for (const auto& c : cases) {
        load(QStringLiteral("one\ntwo"));
        QSignalSpy changes(editor.get(), &SnippetEditor::textChanged);
        setCaret(c.position, c.anchor);
        editor->applyFormatAction(c.action);
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.after));
        // One report for the whole command, even where it changes several lines: the heading case
        // adds "## " to both lines and is still reported once, with the finished text.
        ASSERT_EQ(changes.size(), 1);
        EXPECT_EQ(changes.first().first().toString(), QString::fromUtf8(c.after));
        settle();
        editor->applyFormatAction(FormatAction::of(FormatAction::Kind::undo));
        EXPECT_EQ(editor->text(), QStringLiteral("one\ntwo"));
        // A loaded text starts without history, so if one undo empties it, the command was exactly
        // one step. A command made of two edits would leave one behind.
        EXPECT_FALSE(document()->isUndoAvailable()) << c.after;
        EXPECT_EQ(editor->coloring().text(), QStringLiteral("one\ntwo"));
        editor->applyFormatAction(FormatAction::of(FormatAction::Kind::redo));
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.after));
    }
}

TEST_F(SnippetEditorTest, TypingAfterACommandIsAStepOfItsOwn)
{
    using K = FormatAction::Kind;
    const struct {
        const char* text;
        int caret;
        // Takes the editor as an argument because not every case is a format action: one inserts a
        // code block and one presses Return in the view to continue a list.
        std::function<void(SnippetEditor&)> command;
        const char* after;
    } cases[] = {
        {"abc", 3, [](SnippetEditor& e) { e.applyFormatAction(FormatAction::heading(1)); },
         "# abc"},
        {"abc", 3, [](SnippetEditor& e) { e.applyFormatAction(FormatAction::of(K::bulletedList)); },
         "- abc"},
        {"abc", 3, [](SnippetEditor& e) { e.applyFormatAction(FormatAction::of(K::toggleBold)); },
         "abc****"},
        {"abc", 3,
         [](SnippetEditor& e) { e.applyFormatAction(FormatAction::of(K::insertDivider)); },
         "abc\n---\n"},
        {"abc", 3, [](SnippetEditor& e) { e.insertCodeBlock(QStringLiteral("```sh\nls\n```")); },
         "abc\n```sh\nls\n```"},
        {"- abc", 5, [](SnippetEditor& e) { QTest::keyClick(e.textView(), Qt::Key_Return); },
         "- abc\n- "},
    };
    for (const auto& c : cases) {
        load(QString::fromUtf8(c.text));
        setCaret(c.caret);
        c.command(*editor);
        ASSERT_EQ(editor->text(), QString::fromUtf8(c.after));
        // Typed straight after the command, with no settle between, at the place where the command
        // left the caret. This is where a text document would otherwise join the new character to
        // the edit before it.
        type(QStringLiteral("d"));
        editor->applyFormatAction(FormatAction::of(K::undo));
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.after)) << "the typing alone goes";
        editor->applyFormatAction(FormatAction::of(K::undo));
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.text)) << "then the command";
    }
}

TEST_F(SnippetEditorTest, ReturnContinuesLists)
{
    // The cases cover a bullet carried on, a number raised with its indent kept ("  3." gives "
    // 4."), an empty item whose marker is removed instead of a new line being added, Shift+Return
    // as a bare line break, and a plain line that continues as usual.
    const struct {
        const char* text;
        Qt::KeyboardModifiers modifiers;
        const char* after;
    } cases[] = {
        {"- a", Qt::NoModifier, "- a\n- "},   {"  3. c", Qt::NoModifier, "  3. c\n  4. "},
        {"- ", Qt::NoModifier, ""},           {"- a", Qt::ShiftModifier, "- a\n"},
        {"plain", Qt::NoModifier, "plain\n"},
    };
    for (const auto& c : cases) {
        load(QString::fromUtf8(c.text));
        // The samples are plain ASCII, so their length in bytes is also the caret position at
        // their end. A sample with other characters would need a different count.
        setCaret(int(qstrlen(c.text)));
        QTest::keyClick(view(), Qt::Key_Return, c.modifiers);
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.after)) << c.text;
    }
    load(QStringLiteral("- a"));
    setCaret(3);
    QTest::keyClick(view(), Qt::Key_Return);
    type(QStringLiteral("b"));
    // The first undo takes back "b", the second both the line break and the marker that Return
    // added. Ending at "- a" after two shows that the continuation is one step.
    document()->undo();
    document()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("- a"));
}

TEST_F(SnippetEditorTest, BracesOpenTheListUnderTheCaretAndReturnInserts)
{
    load(QStringLiteral("Hi "));
    setCaret(3);
    type(QStringLiteral("{{"));
    VariableAutocompletePanel* panel = editor->autocompletePanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    // 4 points under the caret's lower edge.
    const QRect caret = view()->cursorRect();
    EXPECT_EQ(panel->pos(),
              view()->viewport()->mapToGlobal(QPoint(caret.x(), caret.y() + caret.height() + 4)));
    ASSERT_FALSE(panel->model().suggestions.isEmpty());
    const AutocompleteSuggestion first = panel->model().suggestions.first();

    // Down and then Up returns to the first row, so the keys reach the list through the view, the
    // caret stays where it is, and Return still inserts the first suggestion.
    QTest::keyClick(view(), Qt::Key_Down);
    QTest::keyClick(view(), Qt::Key_Up);
    QTest::keyClick(view(), Qt::Key_Return);
    // The closing braces are added only by a suggestion that completes the token. One that needs a
    // further choice leaves it open, as the click below shows.
    EXPECT_EQ(editor->text(), QStringLiteral("Hi {{") + first.insertText +
                                  (first.closesExpression ? QStringLiteral("}}") : QString()));

    // A click on a row that keeps the token open shows the next list.
    load(QStringLiteral("y "));
    setCaret(2);
    type(QStringLiteral("{{"));
    ASSERT_TRUE(editor->autocompletePanel());
    const AutocompleteSuggestion top = editor->autocompletePanel()->model().suggestions.first();
    ASSERT_FALSE(top.closesExpression);
    QTest::mouseClick(editor->autocompletePanel()->rowWidget(0), Qt::LeftButton);
    EXPECT_EQ(editor->text(), QStringLiteral("y {{") + top.insertText);
    EXPECT_TRUE(editor->autocompletePanel());
    settle(10);

    // Tab chooses too, and stays in the editor.
    load(QStringLiteral("x "));
    setCaret(2);
    type(QStringLiteral("{{"));
    ASSERT_TRUE(editor->autocompletePanel());
    QTest::keyClick(view(), Qt::Key_Down);
    // Down moved the choice from row 0 to row 1. The suggestion is read before Tab is pressed,
    // because choosing it replaces or closes the list.
    const AutocompleteSuggestion second = editor->autocompletePanel()->model().suggestions[1];
    QTest::keyClick(view(), Qt::Key_Tab);
    EXPECT_TRUE(editor->text().startsWith(QStringLiteral("x {{") + second.insertText));
    // Tab could also have moved the focus to the next widget, so this checks that the list took
    // the key.
    EXPECT_TRUE(view()->hasFocus());

    // Typing the closing braces closes the list.
    load(QStringLiteral("{{name"));
    setCaret(6);
    // Loading an open token does not show the list by itself; typing inside it does. The name is
    // now "namex", the one reported when the braces are closed.
    type(QStringLiteral("x"));
    ASSERT_TRUE(editor->autocompletePanel());
    QSignalSpy created(editor.get(), &SnippetEditor::customVariableCreated);
    type(QStringLiteral("}}"));
    EXPECT_FALSE(editor->autocompletePanel());
    // Two braces are typed but there is a single report, made when the token is complete.
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.first().first().toString(), QStringLiteral("namex"));
}

TEST_F(SnippetEditorTest, ListClosesWhenTheCaretLeavesTheToken)
{
    load(QStringLiteral("ab {{x}} cd"));
    // Position 6 lies between "x" and the first closing brace, so inside a token that is already
    // closed. The list depends on typing, not merely on where the caret is.
    setCaret(6);
    EXPECT_FALSE(editor->autocompletePanel()) << "moving into a closed token opens nothing";

    load(QStringLiteral("ab  cd"));
    setCaret(3);
    type(QStringLiteral("{{da"));
    ASSERT_TRUE(editor->autocompletePanel());
    // Moves the caret in front of the token without changing the text, so it is the caret's move
    // that must close the list.
    setCaret(1);
    EXPECT_FALSE(editor->autocompletePanel());

    load(QStringLiteral("ab"));
    setCaret(2);
    type(QStringLiteral("{{"));
    ASSERT_TRUE(editor->autocompletePanel());
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_FALSE(editor->autocompletePanel());
}

TEST_F(SnippetEditorTest, ChoosingAModifierReplacesThePartlyTypedOption)
{
    load(QStringLiteral("{{date | text_modifie"));
    // The loaded text is 21 characters long, so this is its end. The "r" typed next completes the
    // option and opens the list on it.
    setCaret(21);
    type(QStringLiteral("r"));
    VariableAutocompletePanel* panel = editor->autocompletePanel();
    ASSERT_TRUE(panel);
    int upper = -1;
    for (int i = 0; i < panel->model().suggestions.size(); ++i) {
        if (panel->model().suggestions[i].insertText == QStringLiteral("upper"))
            upper = i;
    }
    ASSERT_GE(upper, 0);
    panel->tapRow(upper);
    // The whole word after the bar is replaced, not only the letter just typed, and the token is
    // closed.
    EXPECT_EQ(editor->text(), QStringLiteral("{{date | upper}}"));
    EXPECT_FALSE(editor->autocompletePanel());
}

TEST_F(SnippetEditorTest, InsertVariableOpenerKeepsTheSelectionAsText)
{
    load(QStringLiteral("abcd"));
    // Selects "bc". The braces go in at the start of the selection, at 1, and push the selected
    // text along instead of replacing it, so the caret ends at 1 + 2 = 3, behind them.
    setCaret(3, 1);
    editor->insertVariableOpener();
    EXPECT_EQ(editor->text(), QStringLiteral("a{{bcd"));
    EXPECT_EQ(view()->textCursor().position(), 3);
    EXPECT_FALSE(view()->textCursor().hasSelection());
    EXPECT_TRUE(editor->autocompletePanel());
}

TEST_F(SnippetEditorTest, EscapeTakesOutOnlyTheBracesTheInsertVariableCommandTyped)
{
    struct Case {
        const char* name;
        bool byCommand; // else the user typed the braces
        const char* typedAfter;
        const char* expected;
        int caret;
    };
    // The sentence is 11 characters long. When the command's braces are taken out the caret moves
    // back by two, to 11, or to 13 with "na" kept. Braces the user typed stay, so the caret is at
    // 13 there as well.
    const Case cases[] = {
        {"the command, nothing typed", true, "", "see you at ", 11},
        {"the command, a name begun", true, "na", "see you at na", 13},
        {"braces the user typed", false, "", "see you at {{", 13},
    };
    for (const Case& c : cases) {
        load(QStringLiteral("see you at "));
        setCaret(11);
        QSignalSpy saved(editor.get(), &SnippetEditor::textChanged);
        if (c.byCommand)
            editor->insertVariableOpener();
        else
            type(QStringLiteral("{{"));
        type(QString::fromUtf8(c.typedAfter));
        ASSERT_TRUE(editor->autocompletePanel()) << c.name;
        QTest::keyClick(view(), Qt::Key_Escape);
        EXPECT_FALSE(editor->autocompletePanel()) << c.name;
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.expected)) << c.name;
        ASSERT_FALSE(saved.isEmpty()) << c.name;
        // The last report must match the text after Escape. If taking the braces out were not
        // reported, whoever listens would be left with a text that still has them.
        EXPECT_EQ(saved.last().value(0).toString(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(view()->textCursor().position(), c.caret) << c.name;
    }
}

TEST_F(SnippetEditorTest, CodeBlockLandsAtTheCaretOnItsOwnLine)
{
    load(QStringLiteral("run this now"));
    setCaret(8);
    editor->insertCodeBlock(QStringLiteral("```bash\nls\n```"));
    EXPECT_EQ(editor->text(), QStringLiteral("run this\n```bash\nls\n``` now"));
    // The caret was at 8; one line break and the 14 characters of the block put it at 8 + 1 + 14 =
    // 23, right behind the closing fence and before " now".
    EXPECT_EQ(view()->textCursor().position(), 23);
    // An empty block adds nothing to the history. If it did, the single undo that follows would
    // take back that step and leave the code block in place.
    editor->insertCodeBlock(QString());
    document()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("run this now"));
}

TEST_F(SnippetEditorTest, OutsideChangeWhileFocusedIsOneUndoStep)
{
    load(QStringLiteral("theirs"));
    ASSERT_TRUE(view()->hasFocus());
    QSignalSpy changes(editor.get(), &SnippetEditor::textChanged);

    // No-break spaces and tabs survive the round trip through the text view.
    setCaret(6);
    // QTextDocument's toPlainText turns no-break spaces into ordinary ones, so the editor cannot
    // simply report what that returns.
    type(QStringLiteral("\u00A0\tz"));
    EXPECT_EQ(changes.last().first().toString(), QStringLiteral("theirs\u00A0\tz"));

    // Unlike setText, this keeps the history: the whole replacement is one step, and undoing it
    // brings back what the user had typed.
    editor->replaceText(QStringLiteral("merged"));
    EXPECT_EQ(editor->text(), QStringLiteral("merged"));
    document()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("theirs\u00A0\tz"));
}

TEST_F(SnippetEditorTest, OpeningAnotherSnippetStartsAFreshHistory)
{
    load(QStringLiteral("first"));
    setCaret(5);
    type(QStringLiteral("!"));
    ASSERT_TRUE(view()->hasFocus());
    // Called with the focus still in the view, unlike load, and with a step in the history, so
    // neither may keep the old snippet's undo alive.
    editor->setText(QStringLiteral("second"));
    EXPECT_EQ(editor->text(), QStringLiteral("second"));
    EXPECT_FALSE(document()->isUndoAvailable()) << "undo never brings back another snippet";
}

TEST_F(SnippetEditorTest, ChoosingACustomVariableReportsIt)
{
    editor->setCustomVariables({CustomVariable{QStringLiteral("client"), QStringLiteral("Client"),
                                               VariableInputType::text}});
    load(QStringLiteral("Hi "));
    setCaret(3);
    type(QStringLiteral("{{Cli"));
    VariableAutocompletePanel* panel = editor->autocompletePanel();
    ASSERT_TRUE(panel);
    int custom = -1;
    for (int i = 0; i < panel->model().suggestions.size(); ++i) {
        if (panel->model().suggestions[i].kind == SuggestionKind::custom)
            custom = i;
    }
    ASSERT_GE(custom, 0);
    QSignalSpy created(editor.get(), &SnippetEditor::customVariableCreated);
    // The row number is the suggestion's index in the model. "Cli", typed so far, is replaced by
    // the variable's own name, "client", and the token is closed.
    panel->tapRow(custom);
    EXPECT_EQ(editor->text(), QStringLiteral("Hi {{client}}"));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.first().first().toString(), QStringLiteral("client"));
    EXPECT_FALSE(editor->autocompletePanel());
}

TEST_F(SnippetEditorTest, PaletteChangeReusesTheLastColouring)
{
    load(QStringLiteral("abc"));
    const size_t passes = highlighter.requests.size();
    // A palette change with no edit waiting is painted from the answer already received, so no
    // request is added.
    editor->setSyntaxPalette({0.3, 0.3, 0.3});
    settle();
    EXPECT_EQ(highlighter.requests.size(), passes);
    type(QStringLiteral("d"));
    // Changed while the pass for "d" is still waiting. The palette neither cancels that pass nor
    // adds another, so exactly one request follows.
    editor->setSyntaxPalette({0.6, 0.6, 0.6});
    settle();
    EXPECT_EQ(highlighter.requests.size(), passes + 1);
}

TEST_F(SnippetEditorTest, FocusAndDescriptionReports)
{
    QSignalSpy focus(editor.get(), &SnippetEditor::focusChanged);
    QSignalSpy description(editor.get(), &SnippetEditor::descriptionChanged);
    view()->clearFocus();
    view()->setFocus();
    // The view already has the focus, so this second call must not be reported. Two reports are
    // expected from three calls.
    view()->setFocus();
    ASSERT_EQ(focus.size(), 2);
    EXPECT_FALSE(focus[0].first().toBool());
    EXPECT_TRUE(focus[1].first().toBool());

    QLineEdit* field = editor->descriptionField()->lineEdit();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("  two  words "));
    // The reports made while typing are counted here, so the Return below can be shown to add
    // exactly one. While typing the text is reported as it stands; Return then trims the ends and
    // keeps the two spaces inside.
    const int typed = int(description.size());
    EXPECT_EQ(description.last().first().toString(), QStringLiteral("  two  words "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(description.size(), typed + 1);
    EXPECT_EQ(description.last().first().toString(), QStringLiteral("two  words"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(description.size(), typed + 1) << "an unchanged description is not written";
}

TEST_F(SnippetEditorTest, AKeystrokeAndItsColouringCostTheSameWhateverTheLength)
{
    // The typed "x" is red once coloured, green until then: the colouring
    // after the key changes the colours of that one line.
    highlighter.redText = QStringLiteral("x");
    std::vector<qint64> formatted;
    // The same key is pressed at the end of a short text and of one 300 times longer, and the
    // lines formatted for it are compared. Work that grew with the length of the text would show
    // up in the second count.
    for (int count : {10, 3000}) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("line %1").arg(i);
        load(lines.join(u'\n'));
        setCaret(int(editor->text().size()));
        int wholeTextChanges = 0;
        const QMetaObject::Connection watch = QObject::connect(
            document(), &QTextDocument::contentsChange, [&](int, int removed, int added) {
                // The character count includes the document's closing paragraph mark, so one less
                // is the length of the text. A change reported over that much touches the whole
                // text, which would have all of it laid out again.
                if (std::max(removed, added) >= document()->characterCount() - 1)
                    ++wholeTextChanges;
            });
        const qint64 before = editor->formattedLineCount();
        type(QStringLiteral("x"));
        settle();
        QObject::disconnect(watch);
        formatted.push_back(editor->formattedLineCount() - before);
        EXPECT_EQ(wholeTextChanges, 0) << count << " lines";
        // Without this the low counts would prove little: a pass that never arrived formats no
        // lines either.
        EXPECT_EQ(editor->coloring().styleAt(editor->text().size() - 1).foreground, red)
            << "the colouring after the key is in";
    }
    EXPECT_EQ(formatted.front(), formatted.back());
    EXPECT_LE(formatted.back(), 2);
}

TEST_F(SnippetEditorTest, EveryLineHasTheEditorsLineHeight)
{
    for (const QString& text : {QString(), QStringLiteral("one"), QStringLiteral("a\nb\n\nc")}) {
        load(text);
        setCaret(int(text.size()));
        type(QStringLiteral("x"));
        QTest::keyClick(view(), Qt::Key_Return);
        type(QStringLiteral("y"));
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            ++lines;
            EXPECT_EQ(block.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight))
                << text.toStdString() << " line " << lines;
        }
        // A text with n line breaks has n + 1 lines and Return adds one more. The empty text gives
        // 2 and "a\nb\n\nc", with three breaks, gives 5. This makes sure the loop saw every line,
        // the one just made by Return included.
        EXPECT_EQ(lines, text.count(u'\n') + 2);
    }
}

// Each edit decides again: the one that takes the text past the limit turns
// colouring off and shows the note, the one that brings it back turns it on.
TEST_F(SnippetEditorTest, ATextLongerThanTheLimitIsUncolouredFromTheEditThatTakesItThere)
{
    // Lines of a hundred characters, the line break included, to the length asked.
    const auto textOf = [](qsizetype length) {
        QString text;
        text.reserve(length);
        const QString line = QString(99, u'a') + u'\n';
        // Adds whole lines while they fit and fills up with "b": a length of 250 gives two lines
        // and 50 more characters, a length of 20 gives no full line, just 20 of them.
        while (text.size() + line.size() <= length)
            text += line;
        return text + QString(length - text.size(), u'b');
    };
    // Checks the flag, the note, the requests and the colours on the text against one expected
    // answer. The requests must have been cleared before the same text comes round again, since
    // any request with the current text counts as asked.
    const auto expectColoured = [&](bool colored) {
        EXPECT_EQ(editor->isColoringText(), colored);
        EXPECT_EQ(editor->coloringOffLabel()->isVisible(), !colored);
        EXPECT_EQ(editor->coloringOffLabel()->text(), SnippetEditor::coloringOffNote());
        const bool asked =
            std::any_of(highlighter.requests.begin(), highlighter.requests.end(),
                        [&](const auto& request) { return request.text == editor->text(); });
        EXPECT_EQ(asked, colored);
        EXPECT_EQ(document()->firstBlock().layout()->formats().isEmpty(), !colored)
            << "the colouring's green is on the text only when it is coloured";
    };
    const qsizetype limit = SnippetEditor::longestColoredText;
    // At the limit the typed key turns colouring off and Backspace turns it on again. One past the
    // limit it stays off throughout, and at 20 it stays on, so edits that cross nothing are
    // covered too.
    for (const qsizetype length : {limit, limit + 1, qsizetype(20)}) {
        SCOPED_TRACE(length);
        const QString text = textOf(length);
        ASSERT_EQ(text.size(), length);
        highlighter.requests.clear();
        load(text);
        expectColoured(length <= limit);

        QSignalSpy changes(editor.get(), &SnippetEditor::textChanged);
        setCaret(int(text.size()));
        type(QStringLiteral("x"));
        settle();
        ASSERT_EQ(changes.size(), 1);
        EXPECT_EQ(changes.last().first().toString(), text + u'x');
        EXPECT_EQ(editor->text(), text + u'x');
        expectColoured(length + 1 <= limit);

        // Backspace restores the loaded text, for which a request may already be on the list.
        // Cleared here, the list can only hold requests made after this edit.
        highlighter.requests.clear();
        QTest::keyClick(view(), Qt::Key_Backspace);
        settle();
        EXPECT_EQ(editor->text(), text);
        expectColoured(length <= limit);
    }

    // A paste past the limit into a short text, then its undo.
    highlighter.requests.clear();
    load(QStringLiteral("Pasted below:\n"));
    expectColoured(true);
    // The 14 characters already in the editor and a paste of exactly the limit come to 14 over it,
    // although neither is too long alone.
    QApplication::clipboard()->setText(textOf(limit));
    setCaret(int(editor->text().size()));
    view()->paste();
    settle();
    expectColoured(false);
    editor->applyFormatAction({FormatAction::Kind::undo});
    settle();
    EXPECT_EQ(editor->text(), QStringLiteral("Pasted below:\n"));
    expectColoured(true);
}

namespace {

// About a megabyte on one line: words, or hex digits with nowhere to break.
QString megabyteLine(bool words)
{
    QString text;
    text.reserve(1'000'000);
    for (int i = 0; text.size() < 1'000'000; ++i)
        text += words ? QStringLiteral("word%1 ").arg(i % 997) : QStringLiteral("%1").arg(i, 8, 16);
    // The numbers are padded to eight places with spaces, which would be places to break the line.
    // Turned into zeros they leave one unbroken run: 10 becomes "0000000a".
    if (!words)
        text.replace(QLatin1Char(' '), QLatin1Char('0'));
    return text;
}

} // namespace

// Laid out a character or two a line (the width of a page the window has not
// shown yet), or at word boundaries with nowhere to break, these took minutes.
TEST_F(SnippetEditorTest, ALongLineOpensInAnEditorNotYetShownOrSized)
{
    for (const bool words : {true, false}) {
        SCOPED_TRACE(words ? "words" : "no break points");
        const QString text = megabyteLine(words);
        // As the window's first Edit meets it: on a page of a stack that has
        // not shown it, so at the size every new widget starts with.
        QStackedWidget stack;
        // The stack shows its first page, the label, so the page with the editor stays hidden
        // until setCurrentWidget. The stack owns both pages and the page owns the editor, so they
        // are deleted with it at the end of each round.
        stack.resize(800, 600);
        stack.addWidget(new QLabel(QStringLiteral("cards")));
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 8);
        auto* fresh = new SnippetEditor(SnippetEditor::Timing{30, 1000}, highlighter.function(),
                                        timers, page);
        layout->addWidget(fresh);
        stack.addWidget(page);
        stack.show();
        QCoreApplication::processEvents();

        // Checked before the text goes in: laid out narrower, it would take
        // minutes to fail.
        QTextDocument* shown = fresh->textView()->document();
        ASSERT_GE(shown->documentLayout()->documentSize().width(),
                  HeaderHostingTextView::narrowestLayoutWidth)
            << "the text of a page not yet shown is laid out at least this wide";
        // The widths the text is laid out at (the empty document's layouts
        // are a line high).
        QList<double> layoutWidths;
        QObject::connect(shown->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                         page, [&](const QSizeF& size) {
                             if (size.height() > 1000)
                                 layoutWidths << size.width();
                         });
        fresh->setText(text);
        // Putting the text in only stores it. The layout is put off until the page is shown, when
        // its real width is known.
        EXPECT_EQ(shown->firstBlock().layout()->lineCount(), 0)
            << "not laid out before the page has its width";
        stack.setCurrentWidget(page);
        QCoreApplication::processEvents();
        EXPECT_EQ(layoutWidths, QList<double>{double(fresh->textView()->viewport()->width())})
            << "laid out once, at the width the page is shown at, with its scroll bar";
        EXPECT_EQ(fresh->text(), text);
        EXPECT_EQ(fresh->textView()->wordWrapMode(),
                  words ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WrapAnywhere);
        EXPECT_EQ(shown->documentLayout()->documentSize().width(),
                  fresh->textView()->viewport()->width())
            << "laid out at the width the page is shown at";
        // A megabyte at the shown width takes far more than a thousand lines. This makes sure the
        // text was really wrapped and not left as one endless line.
        EXPECT_GT(shown->firstBlock().layout()->lineCount(), 1000);
    }
}

// The text put in while the editor was hidden waits for a width; shown
// narrower than the floor, it is laid out at the floor.
TEST_F(SnippetEditorTest, ATextPutInWhileHiddenIsLaidOutWhenShownNarrow)
{
    SnippetEditor narrow(SnippetEditor::Timing{30, 1000}, highlighter.function(), timers);
    // Narrower than narrowestLayoutWidth, as the check below needs: the document comes out at that
    // width and not at the view's own. The 680 characters put in are enough for more than one
    // line.
    narrow.resize(150, 400);
    narrow.setText(QStringLiteral("words to lay out ").repeated(40));
    QTextDocument* shown = narrow.textView()->document();
    narrow.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown->documentLayout()->documentSize().width(),
              HeaderHostingTextView::narrowestLayoutWidth);
    EXPECT_GT(shown->firstBlock().layout()->lineCount(), 1);
}

TEST_F(SnippetEditorTest, APasteWithNowhereToBreakIsWrappedAnywhere)
{
    load(QStringLiteral("Before the dump:\n"));
    EXPECT_EQ(view()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The length of the text at each switch: one made with the dump already
    // in lays it out twice, first as it was and then wrapped anywhere.
    QList<int> lengthsAtSwitch;
    QObject::connect(view(), &HeaderHostingTextView::wrapModeChanged, editor.get(),
                     [&] { lengthsAtSwitch << document()->characterCount(); });
    // Half a megabyte with no place to break. The text before it ends in a line break, so the dump
    // lands in a block of its own, the last one.
    const QString dump = megabyteLine(false).left(512 * 1024);
    QApplication::clipboard()->setText(dump);
    setCaret(int(editor->text().size()));
    view()->paste();
    EXPECT_EQ(editor->text(), QStringLiteral("Before the dump:\n") + dump);
    EXPECT_EQ(view()->wordWrapMode(), QTextOption::WrapAnywhere);
    ASSERT_EQ(lengthsAtSwitch.size(), 1);
    // A switch made before the paste sees about 18 characters; one made after it would see more
    // than half a million.
    EXPECT_LT(lengthsAtSwitch.first(), dump.size()) << "switched before the dump went in";
    EXPECT_GT(document()->lastBlock().layout()->lineCount(), 1000);

    // A snippet of words opened next wraps at words again.
    load(QStringLiteral("Words only."));
    EXPECT_EQ(view()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// Whatever puts a long text in, turning colouring off or switching the wrap
// mode happens before the layout hears of the change: done as the document
// reports the change, either would have the layout place the new text there
// and then, when it hears of the change, a second time. So does the scroll
// bar the text needs: shown once the text is laid out, it narrows the view
// and has the text laid out again.
TEST_F(SnippetEditorTest, EveryWayALongTextComesInLaysItOutOnce)
{
    // Past the colouring limit, in lines of words; and a line with nowhere
    // to break.
    const QString pastLimit =
        (QString(99, u'w') + u'\n').repeated(SnippetEditor::longestColoredText / 100 + 10);
    const QString unbroken = megabyteLine(false).left(256 * 1024);
    const auto keys = [this](Qt::KeyboardModifiers modifiers) {
        // The inner function copies the modifiers, because it runs after this one has returned.
        return [this, modifiers] { QTest::keyClick(view(), Qt::Key_Z, modifiers); };
    };
    for (const QString& text : {pastLimit, unbroken}) {
        SCOPED_TRACE(text.size());
        load(QStringLiteral("Pasted below:\n"));
        QApplication::clipboard()->setText(text);
        struct Step {
            const char* what;
            std::function<void()> act;
        };
        // Each step starts from the text the one before it left, so their order matters: an undo
        // is only the undo of a paste because the paste comes before it. Between them they put the
        // long text in by paste, redo, undone deletion, drop and replacement from outside.
        const Step steps[] = {
            {"pasted",
             [&] {
                 setCaret(int(editor->text().size()));
                 view()->paste();
             }},
            {"undone by Ctrl+Z", keys(Qt::ControlModifier)},
            {"redone by Ctrl+Shift+Z", keys(Qt::ControlModifier | Qt::ShiftModifier)},
            {"undone by the toolbar",
             [&] { editor->applyFormatAction(FormatAction::of(FormatAction::Kind::undo)); }},
            {"redone by the toolbar",
             [&] { editor->applyFormatAction(FormatAction::of(FormatAction::Kind::redo)); }},
            {"all of it deleted",
             [&] {
                 view()->selectAll();
                 QTest::keyClick(view(), Qt::Key_Delete);
             }},
            {"the deletion undone", keys(Qt::ControlModifier)},
            {"short again from outside", [&] { editor->replaceText(QStringLiteral("Short.")); }},
            {"dropped from another program",
             [&] {
                 // Lives until the step returns, which is long enough: the drag events are sent
                 // directly and handled before dropAt comes back.
                 QMimeData dragged;
                 dragged.setText(text);
                 dropAt(view()->viewport()->rect().bottomRight(), dragged);
             }},
            {"short again by undoing the drop", keys(Qt::ControlModifier)},
            {"written whole from outside", [&] { editor->replaceText(text); }},
        };
        for (const Step& step : steps) {
            // The widths the long text is laid out at (a short one is a
            // few lines high).
            QList<double> layoutWidths;
            const QMetaObject::Connection widths = QObject::connect(
                document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                [&](const QSizeF& size) {
                    // The layout may report its size several times as it goes on at one width, so
                    // a repeat of the last width is not counted again. A layout redone because a
                    // scroll bar appeared comes at another width and is added as a second entry.
                    if (size.height() > 2 * view()->viewport()->height() &&
                        (layoutWidths.isEmpty() || layoutWidths.last() != size.width()))
                        layoutWidths << size.width();
                });
            // Lines laid out, as the report of a change that puts the text
            // in ends, in the line that holds its end.
            std::optional<int> linesAtReport;
            // Qt calls slots in the order they were connected, and the document sends this signal
            // before it tells its layout of the change. Connected last, this runs after the
            // editor's own handlers and catches any layout they forced too early.
            const QMetaObject::Connection watch = QObject::connect(
                document(), &QTextDocument::contentsChange, [&](int position, int, int added) {
                    // Only a change that adds at least the long text is of interest. For the steps
                    // that make the text short the value stays unset, and the layout checks below
                    // are skipped.
                    if (added >= text.size())
                        linesAtReport =
                            document()->findBlock(position + added - 1).layout()->lineCount();
                });
            step.act();
            QObject::disconnect(watch);
            // The widths are still being recorded here, so a second layout set off by queued work,
            // such as a scroll bar appearing late, is caught as well.
            settle();
            QObject::disconnect(widths);
            if (linesAtReport) {
                EXPECT_LE(*linesAtReport, 1)
                    << step.what << ": laid out before the layout heard of it";
                EXPECT_EQ(layoutWidths, QList<double>{double(view()->viewport()->width())})
                    << step.what
                    << ": laid out once, at the width it is shown at, with its scroll bar";
            }
            EXPECT_EQ(editor->isColoringText(),
                      editor->text().size() <= SnippetEditor::longestColoredText)
                << step.what;
            EXPECT_GT(document()->lastBlock().layout()->lineCount(), 0) << step.what;
        }
    }
}

// One owner sets the wrap mode, from every kind of change, both ways.
TEST_F(SnippetEditorTest, TheWrapModeFollowsEveryChangeBothWays)
{
    const QString dump = megabyteLine(false).left(64 * 1024);
    // Two runs each cheap to lay out at words, one space between them: joined
    // into one they are not.
    const QString run(6000, QLatin1Char('f'));
    const QString twoRuns = QStringLiteral("intro ") + run + u' ' + run;
    // "intro " is 6 characters and the first run 6000, so the space between the runs is at 6006.
    // The key step selects just that space and types an "x" over it, which leaves one run of 12001
    // characters.
    const int space = 6 + int(run.size());
    const auto words = QTextOption::WrapAtWordBoundaryOrAnywhere;
    const auto anywhere = QTextOption::WrapAnywhere;
    const auto pasteDump = [&] {
        QApplication::clipboard()->setText(dump);
        setCaret(int(editor->text().size()));
        view()->paste();
    };
    const auto keys = [&](Qt::KeyboardModifiers modifiers, Qt::Key key) {
        return [this, modifiers, key] { QTest::keyClick(view(), key, modifiers); };
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        QTextOption::WrapMode mode;
    };
    // The steps run in this order on one document, each from the text the last one left. The mode
    // given is the one expected after the step, so neighbouring steps mostly check a switch, in
    // one direction or the other.
    const Step steps[] = {
        {"a text of words opened", [&] { load(QStringLiteral("Notes:\n")); }, words},
        {"a dump pasted", pasteDump, anywhere},
        {"the dump deleted",
         [&] {
             // "Notes:\n" is 7 characters long, so this selects from there to the end, which is
             // the dump alone, and leaves the words.
             setCaret(int(editor->text().size()), 7);
             QTest::keyClick(view(), Qt::Key_Backspace);
         },
         words},
        {"two runs opened", [&] { load(twoRuns); }, words},
        {"a key joining them",
         [&] {
             setCaret(space + 1, space);
             type(QStringLiteral("x"));
         },
         anywhere},
        {"an outside change to words", [&] { editor->replaceText(QStringLiteral("Words.")); },
         words},
        {"an outside change to a dump", [&] { editor->replaceText(dump); }, anywhere},
        {"undone", [&] { editor->applyFormatAction(FormatAction::of(FormatAction::Kind::undo)); },
         words},
        {"redone", [&] { editor->applyFormatAction(FormatAction::of(FormatAction::Kind::redo)); },
         anywhere},
        // An undo and a redo set a line's revision back to what it was
        // before the step: the redone paste is not the text its undo left.
        {"words opened again", [&] { load(QStringLiteral("Notes:\n")); }, words},
        {"the dump pasted again", pasteDump, anywhere},
        {"its paste undone by Ctrl+Z", keys(Qt::ControlModifier, Qt::Key_Z), words},
        {"redone by Ctrl+Shift+Z", keys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z),
         anywhere},
        {"undone and redone by the toolbar",
         [&] {
             editor->applyFormatAction(FormatAction::of(FormatAction::Kind::undo));
             // Settling between the two lets everything that follows from the undo finish, so the
             // redo meets an editor that has gone back to wrapping at words.
             settle();
             editor->applyFormatAction(FormatAction::of(FormatAction::Kind::redo));
         },
         anywhere},
        {"all of it deleted",
         [&] {
             view()->selectAll();
             QTest::keyClick(view(), Qt::Key_Delete);
         },
         words},
        {"the deletion undone", keys(Qt::ControlModifier, Qt::Key_Z), anywhere},
    };
    for (const Step& step : steps) {
        step.act();
        settle();
        // Read after settling, so a mode that was right at first and then changed by later work
        // would fail too.
        EXPECT_EQ(view()->wordWrapMode(), step.mode) << step.what;
    }
}
