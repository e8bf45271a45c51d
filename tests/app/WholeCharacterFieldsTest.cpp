// The main window's text fields driven as a user would, offscreen, over lines
// of Thai, Devanagari, Khmer, Myanmar and Latin with an emoji, a flag, a
// skin-tone emoji or a joined family between two words: the caret stops
// only between characters, whichever way it moves, and no edit made at it
// leaves part of a character in what the field stores (the snippet saved,
// its description, a list's name, what the fill form copies). And the whole
// program's text fields, whoever made them, all have the rule.
#include "app/WholeCharacterFields.h"

#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/DetailToolbar.h"
#include "app/DetailView.h"
#include "app/MainWindowDialogs.h"
#include "app/MainWindowState.h"
#include "app/QuilloryApp.h"
#include "delivery/CardActions.h"
#include "delivery/FillSheetPresenter.h"
#include "delivery/VariableFillSheetView.h"
#include "editor/EditorDescriptionField.h"
#include "editor/FocusAwareTextView.h"
#include "editor/SnippetEditor.h"
#include "library/DataFolder.h"
#include "library/LibraryStore.h"
#include "sidebar/RenameTextField.h"
#include "sidebar/SidebarController.h"
#include "support/FakePlatform.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"
#include "text/TextUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Puts a line of text into a field of the main window, moves or edits in it, then checks the
// caret, the selection and what the program kept. The fixture builds store, services and window
// for each test, and fields() pairs the way to open a field with the way to read its result back;
// the tables of scripts, characters and steps are run against those pairs. Reading the result may
// commit or submit the field, so it comes last in a round. The final test runs the whole program
// instead and looks at its widgets. NoDialogs answers the window's questions with no or cancel, so
// nothing waits for a person.
class NoDialogs : public MainWindowDialogs {
public:
    std::optional<QString> saveBackupPath(QWidget*, const QString&) override { return {}; }
    LibraryIOCoordinator::ImportResult openRestoreFile(QWidget*) override
    {
        // The cancelled error makes a restore end as if the user had closed the file panel.
        return failure(LibraryIOCoordinator::PanelError::cancelledByUser());
    }
    bool confirmRestore(QWidget*, const QString&) override { return false; }
    void showError(QWidget*, const QString&, const QString&) override {}
    bool confirmQuitUnsaved(QWidget*, const QString&, const QString&) override { return false; }
    void withdrawQuitQuestion() override {}
};

// Where a text holds half of a surrogate pair without the other half.
bool holdsAHalf(const QString& text)
{
    // A matched pair is stepped over whole, so a surrogate that reaches the second test is alone,
    // also a high one at the very end. Empty text holds none. A flag cut between its two code
    // points passes here, as both pairs are intact; the comparison with the expected text catches
    // that.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

bool betweenCharacters(const QString& text, qsizetype at)
{
    // A position is a boundary when the character found there also starts there. In "Latin "
    // followed by a flag, the flag covers units 6 to 9: 6 passes, while 8, between its two code
    // points, finds a character that starts at 6.
    return text::characterAt(text, at).location == at;
}

// The three kinds of text field, seen alike.
QString textOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(field))
        return text->toPlainText();
    // The last cast is not checked, so callers must pass one of the three kinds.
    return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
}

QTextCursor textCursorOf(QWidget* field)
{
    if (auto* text = qobject_cast<QTextEdit*>(field))
        return text->textCursor();
    return qobject_cast<QPlainTextEdit*>(field)->textCursor();
}

// The caret and the other end of the selection.
std::pair<qsizetype, qsizetype> endsOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        const qsizetype caret = line->cursorPosition();
        if (!line->hasSelectedText())
            return {caret, caret};
        // QLineEdit tells only where the selection starts and ends, so the anchor is whichever of
        // the two the caret is not at: with 3 to 7 selected and the caret at 3, it is 7.
        return {caret,
                caret == line->selectionStart() ? line->selectionEnd() : line->selectionStart()};
    }
    const QTextCursor cursor = textCursorOf(field);
    return {cursor.position(), cursor.anchor()};
}

void placeCaret(QWidget* field, qsizetype at)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setCursorPosition(int(at));
        return;
    }
    // textCursor() gives a copy: moving it changes nothing on screen until it is set back below.
    // Moving without keeping the anchor also drops the selection.
    QTextCursor cursor = textCursorOf(field);
    cursor.setPosition(int(at));
    if (auto* text = qobject_cast<QTextEdit*>(field))
        text->setTextCursor(cursor);
    else
        qobject_cast<QPlainTextEdit*>(field)->setTextCursor(cursor);
}

// Where mouse input for the field goes, and the height of its first line there.
std::pair<QWidget*, int> clickTarget(QWidget* field)
{
    // The two multi-line kinds take mouse input on their viewport, and cursorRect is in viewport
    // coordinates. The height is that of the caret's line, so this must be asked while the caret
    // is on the first line.
    if (auto* text = qobject_cast<QTextEdit*>(field))
        return {text->viewport(), text->cursorRect(text->textCursor()).center().y()};
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return {plain->viewport(), plain->cursorRect(plain->textCursor()).center().y()};
    return {field, field->height() / 2};
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // `buttons` is what is held after the event: left for press and move, none for release.
    // sendEvent delivers at once, so the caller can read the caret right after.
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// An input method's commit of `commit` in place of `replaced` units before
// the caret, putting the caret at `caret` when there is one.
void inputMethod(QWidget* field, const QString& commit, std::optional<qsizetype> caret,
                 int replaced = 0)
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (caret)
        attributes.append({QInputMethodEvent::Selection, int(*caret), 0});
    QInputMethodEvent event(QString(), attributes);
    // The start is counted from the caret: with replaced = 1 it is -1 and one unit long, which in
    // an emoji is only the second half of its surrogate pair. With 0 this is a plain insertion.
    event.setCommitString(commit, -replaced, replaced);
    QApplication::sendEvent(field, &event);
}

// A text field of the main window, and what the program keeps of its text.
struct Field {
    const char* name;
    // The field, focused, holding `text`.
    std::function<QWidget*(const QString& text)> open;
    // What the program stores or copies from it.
    std::function<QString()> stored;
};

struct Script {
    const char* name;
    QString word;
};

struct Character {
    const char* name;
    QString units;
};

QString withoutLastCodePoint(const QString& s)
{
    // For text that is not empty. A low surrogate at the end means the last code point takes two
    // units: a flag of 4 units keeps its first 2, a joined family of 8 keeps 6, a lone emoji
    // leaves nothing.
    return s.chopped(s.size() >= 2 && s.back().isLowSurrogate() ? 2 : 1);
}

// Moves and edits made at the character between two words; `act` is given
// where the character starts and ends, `expected` the first word and a
// space, the character, and a space and the second word.
struct Step {
    const char* name;
    // Both positions count UTF-16 units: for "Latin " and a flag they are 6 and 10.
    std::function<void(QWidget* field, qsizetype before, qsizetype after)> act;
    std::function<QString(const QString& head, const QString& character, const QString& tail)>
        expected;
    // The step cuts: the clipboard holds the character.
    bool cuts = false;
};

class WholeCharacterFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the editor, description and rename helpers use snippet 0 or its list,
        // while fillField takes 1 for the one-line field and 2 for the field of several lines.
        const Prompt list = fixtures::list(
            QStringLiteral("Inbox"), {fixtures::snippet(QStringLiteral("text")),
                                      fixtures::snippet(QStringLiteral("{{one}}")),
                                      fixtures::snippet(QStringLiteral("{{many [[textarea]]}}"))});
        AppData library;
        library.loosePrompts = {list};
        // Built from the inside out: the services take the store, the window takes the services.
        store = std::make_unique<LibraryStore>(library, dir.filePath(QStringLiteral("data.json")));
        services =
            std::make_unique<AppServices>(platform.seams, *store, *DataFolder::at(dir.path()));
        window = std::make_unique<ContentView>(*services, dialogs);
        window->resize(1100, 720);
        window->show();
        testenv::waitForExposed(window.get());
        // A widget gets the keyboard focus only in the active window, and the helpers below rely
        // on setFocus and focusWidget.
        QApplication::setActiveWindow(window.get());
        window->state().navigation().setSelection(SidebarSelection::prompt(list.id));
        QApplication::processEvents();
    }

    const Snippet& snippet(int index) const
    {
        return store->value().loosePrompts.first().snippets.at(index);
    }

    SnippetEditor* editor() const { return window->findChild<DetailView*>()->editor(); }

    QWidget* editorText(const QString& line)
    {
        // The line goes into the store first and the editor loads it from there, so the check
        // below also shows that loading left it unchanged.
        store->edit([&](AppData& data) { data.loosePrompts[0].snippets[0].content = line; });
        window->state().editSnippet(snippet(0), false);
        QApplication::processEvents();
        QWidget* view = editor()->textView();
        EXPECT_EQ(textOf(view), line);
        view->setFocus();
        return view;
    }

    QWidget* description(const QString& line)
    {
        window->state().editSnippet(snippet(0), false);
        QApplication::processEvents();
        QLineEdit* field = editor()->descriptionField()->lineEdit();
        field->setFocus();
        // The same snippet is opened again for each round, so this also replaces what the last
        // step left.
        field->setText(line);
        return field;
    }

    QWidget* rename(const QString& line)
    {
        auto* sidebar = window->findChild<SidebarController*>();
        sidebar->beginRename(SidebarSelection::prompt(store->value().loosePrompts[0].id));
        QApplication::processEvents();
        RenameTextField* field = nullptr;
        // The window may hold rename fields that are hidden; the visible one is the one just
        // opened.
        for (RenameTextField* open : window->findChildren<RenameTextField*>()) {
            if (open->isVisible())
                field = open;
        }
        EXPECT_TRUE(field);
        if (!field)
            return nullptr;
        field->setFocus();
        // Selecting first makes the insertion replace the list's present title.
        field->selectAll();
        field->insert(line);
        return field;
    }

    QWidget* fillField(int index, const QString& line)
    {
        window->findChild<CardActions*>()->handleCardPress(snippet(index).id);
        QApplication::processEvents();
        FillSheetPresenter* sheet = window->findChild<FillSheetPresenter*>();
        EXPECT_TRUE(sheet && sheet->dialog());
        if (!sheet || !sheet->dialog())
            return nullptr;
        // "one" and "many" are the placeholder names in the snippets made by SetUp.
        QWidget* box = sheet->dialog()->view()->focusWidget(VariableFillSheet::FocusTarget::field(
            index == 1 ? QStringLiteral("one") : QStringLiteral("many")));
        QWidget* field = nullptr;
        // The form's focus widget may be the field itself or a widget around it; in that case the
        // field is searched for inside.
        if (qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box))
            field = box;
        else if (box)
            field = box->findChild<QPlainTextEdit*>();
        EXPECT_TRUE(field);
        if (!field)
            return nullptr;
        field->setFocus();
        if (auto* one = qobject_cast<QLineEdit*>(field))
            one->setText(line);
        else
            qobject_cast<QPlainTextEdit*>(field)->setPlainText(line);
        return field;
    }

    QString copiedFromFillForm()
    {
        FillSheetPresenter* sheet = window->findChild<FillSheetPresenter*>();
        // A marker text instead of a crash: it differs from every expected line, so the failure
        // message says what went wrong.
        if (!sheet || !sheet->dialog())
            return QStringLiteral("<no fill form>");
        sheet->dialog()->view()->primaryButton()->click();
        QApplication::processEvents();
        // The program copies to the fake platform's clipboard; Cut in a field uses Qt's own, which
        // the test reads separately.
        return platform.clipboard.contents().plainText.value_or(QStringLiteral("<nothing>"));
    }

    // The functions capture this, so the list must not outlive the fixture. All five fields belong
    // to one window and are opened one after another.
    std::vector<Field> fields()
    {
        return {
            {"the snippet editor", [this](const QString& line) { return editorText(line); },
             [this] { return snippet(0).content.toString(); }},
            {"the description", [this](const QString& line) { return description(line); },
             [this] { return snippet(0).description; }},
            {"a list's rename field", [this](const QString& line) { return rename(line); },
             [this] { return renamed(); }},
            {"the fill form's one-line field",
             [this](const QString& line) { return fillField(1, line); },
             [this] { return copiedFromFillForm(); }},
            {"the fill form's field of several lines",
             [this](const QString& line) { return fillField(2, line); },
             [this] { return copiedFromFillForm(); }},
        };
    }

    QString renamed()
    {
        // Return commits the rename. It goes to the focused widget, which is the field that
        // rename() left with the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        return store->value().loosePrompts[0].title;
    }

    // Members go in reverse order, so the window is destroyed before the services, and those
    // before the store, the platform and the folder.
    QTemporaryDir dir;
    FakePlatform platform;
    NoDialogs dialogs;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<ContentView> window;
};

// Several of these words carry vowel signs or joining marks, so a character of the word itself can
// take more than one unit; Latin is the plain case.
const Script scripts[] = {
    {"Thai", QStringLiteral("\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22")},
    {"Devanagari", QStringLiteral("\u0939\u093F\u0928\u094D\u0926\u0940")},
    {"Khmer", QStringLiteral("\u1797\u17B6\u179F\u17B6\u1781\u17D2\u1798\u17C2\u179A")},
    {"Myanmar", QStringLiteral("\u1019\u103C\u1014\u103A\u1019\u102C")},
    {"Latin", QStringLiteral("Latin")},
};

// One character each to a reader, but 2 units for the emoji, 4 for the flag and for the skin-tone
// emoji, and 8 for the family, whose joiners take one unit each.
const Character characters[] = {
    {"an emoji", QStringLiteral("\U0001F600")},
    {"a flag", QStringLiteral("\U0001F1F9\U0001F1ED")},
    {"a skin-tone emoji", QStringLiteral("\U0001F44D\U0001F3FD")},
    {"a joined family", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
};

} // namespace

TEST_F(WholeCharacterFieldsTest, TheCaretAndItsEditsStayBetweenCharactersInEveryField)
{
    // This window is built without QuilloryApp, so the test puts the rule in place itself; the
    // object must live as long as the fields are used.
    WholeCharacterFields rule;
    const auto keys = [](QWidget* field,
                         std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses) {
        for (const auto& [key, modifiers] : presses)
            QTest::keyClick(field, key, modifiers);
    };
    const Step steps[] = {
        {"Right into it, then typing",
         [&](QWidget* f, qsizetype before, qsizetype) {
             placeCaret(f, before);
             // One press has to cross the whole character: with a flag after "Latin " the caret
             // goes from 6 to 10.
             keys(f, {{Qt::Key_Right, {}}});
             QTest::keyClicks(f, QStringLiteral("x"));
         },
         [](const QString& h, const QString& c, const QString& t) { return h + c + "x" + t; }},
        {"Left into it, then typing",
         [&](QWidget* f, qsizetype, qsizetype after) {
             placeCaret(f, after);
             keys(f, {{Qt::Key_Left, {}}});
             QTest::keyClicks(f, QStringLiteral("x"));
         },
         [](const QString& h, const QString& c, const QString& t) { return h + "x" + c + t; }},
        {"Delete before it",
         [&](QWidget* f, qsizetype before, qsizetype) {
             placeCaret(f, before);
             // One press removes all units; the spaces on both sides stay, so two now stand
             // together.
             keys(f, {{Qt::Key_Delete, {}}});
         },
         [](const QString& h, const QString&, const QString& t) { return h + t; }},
        {"Backspace after it",
         [&](QWidget* f, qsizetype, qsizetype after) {
             placeCaret(f, after);
             keys(f, {{Qt::Key_Backspace, {}}});
         },
         // Backspace takes back the last code point typed, as Qt's does
         // beside Latin letters.
         [](const QString& h, const QString& c, const QString& t) {
             // A flag is left with its first code point: a changed character, but one without a
             // split surrogate pair.
             return h + withoutLastCodePoint(c) + t;
         }},
        {"Shift+Right, then Cut",
         [&](QWidget* f, qsizetype before, qsizetype) {
             placeCaret(f, before);
             keys(f, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_X, Qt::ControlModifier}});
         },
         [](const QString& h, const QString&, const QString& t) { return h + t; }, true},
        {"Shift+Left into it from after the word, then typing",
         [&](QWidget* f, qsizetype, qsizetype after) {
             // The caret starts behind the space that follows the character. The first press
             // selects that space, the second the whole character, and typing replaces both, which
             // is why the tail loses its first unit.
             placeCaret(f, after + 1);
             keys(f, {{Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier}});
             QTest::keyClicks(f, QStringLiteral("x"));
         },
         [](const QString& h, const QString&, const QString& t) { return h + "x" + t.mid(1); }},
        {"an input method's caret inside it, then its commit",
         [&](QWidget* f, qsizetype before, qsizetype) {
             placeCaret(f, before);
             // before + 1 lies inside each of the characters; the expected text shows the caret
             // moved on to the character's end, not back to its start.
             inputMethod(f, QString(), before + 1);
             inputMethod(f, QStringLiteral("x"), std::nullopt);
         },
         [](const QString& h, const QString& c, const QString& t) { return h + c + "x" + t; }},
        {"an input method's commit in place of the unit before the caret",
         [&](QWidget* f, qsizetype, qsizetype after) {
             placeCaret(f, after);
             // One unit is asked for, but the whole character has to go.
             inputMethod(f, QStringLiteral("x"), std::nullopt, 1);
         },
         [](const QString& h, const QString&, const QString& t) { return h + "x" + t; }},
        {"End, Left to it, then typing and undoing",
         [&](QWidget* f, qsizetype, qsizetype after) {
             // The loop below presses Left once more than the tail has characters. For " Latin"
             // that is 6 and 1: with a flag in the line the caret goes from 16 to 10, then over
             // the flag to 6.
             const qsizetype fromEnd = text::characterCount(textOf(f).mid(after));
             keys(f, {{Qt::Key_End, {}}});
             for (qsizetype i = 0; i <= fromEnd; ++i)
                 keys(f, {{Qt::Key_Left, {}}});
             QTest::keyClicks(f, QStringLiteral("xy"));
             // No exact text is expected after this: it is enough that the character is still
             // whole and no half of a pair is stored.
             keys(f, {{Qt::Key_Z, Qt::ControlModifier}});
             QTest::keyClicks(f, QStringLiteral("z"));
         },
         // Undo takes back the typing before; Left may stop inside the word.
         {}},
    };

    // 5 fields, 5 scripts, 4 characters and 9 steps make 900 rounds in one window, so each round
    // opens its field anew with a fresh line.
    for (const Field& field : fields()) {
        for (const auto& [script, word] : scripts) {
            const QString head = word + u' ';
            const QString tail = u' ' + word;
            for (const auto& [what, character] : characters) {
                const QString line = head + character + tail;
                for (const Step& step : steps) {
                    SCOPED_TRACE(std::string(field.name) + ", " + script + ", " + what + ", " +
                                 step.name);
                    QWidget* open = field.open(line);
                    ASSERT_NE(open, nullptr);
                    // The positions given to the step are right only if the field holds exactly
                    // this line.
                    ASSERT_EQ(textOf(open), line);
                    // Without this, the text of an earlier cut of the same character could make a
                    // failed cut pass.
                    QGuiApplication::clipboard()->clear();
                    step.act(open, head.size(), head.size() + character.size());
                    // Caret and text are read before stored(), which may commit the rename or
                    // submit the form and so end the field.
                    const auto [caret, anchor] = endsOf(open);
                    const QString shown = textOf(open);
                    EXPECT_TRUE(betweenCharacters(shown, caret)) << caret;
                    EXPECT_TRUE(betweenCharacters(shown, anchor)) << anchor;
                    if (step.cuts) {
                        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                                  character.toStdString());
                    }
                    const QString stored = field.stored();
                    // Checked on the QString itself, since the UTF-8 used for messages cannot
                    // carry a lone surrogate.
                    EXPECT_FALSE(holdsAHalf(stored)) << stored.toStdString();
                    if (step.expected) {
                        EXPECT_EQ(stored.toStdString(),
                                  step.expected(head, character, tail).toStdString());
                    } else {
                        EXPECT_TRUE(stored.contains(character)) << stored.toStdString();
                    }
                }
            }
        }
    }
}

// Clicks and drags across a line that holds all four: each leaves the caret
// and the selection's ends between characters.
TEST_F(WholeCharacterFieldsTest, ClicksAndDragsLandBetweenCharacters)
{
    WholeCharacterFields rule;
    for (const Field& field : fields()) {
        for (const auto& [script, word] : scripts) {
            SCOPED_TRACE(std::string(field.name) + ", " + script);
            // The word comes first and again after each character; in Latin the line is 51 units
            // long.
            QString line = word;
            for (const auto& [what, character] : characters)
                line += u' ' + character + u' ' + word;
            QWidget* open = field.open(line);
            ASSERT_NE(open, nullptr);
            // Taken once, before a click can move the caret that the height is read from.
            const auto [target, y] = clickTarget(open);
            int clicks = 0;
            int clicksInside = 0;
            // Every second pixel is clicked. Misses are counted rather than reported one by one,
            // and clicks leave the text alone, so `line` still describes it.
            for (int x = 1; x < target->width(); x += 2, ++clicks) {
                QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(x, y));
                if (!betweenCharacters(line, endsOf(open).first))
                    ++clicksInside;
            }
            EXPECT_EQ(clicksInside, 0) << "of " << clicks << " clicks across the line";
            int drags = 0;
            int dragsInside = 0;
            // Each drag presses at the line's start and moves with the button held, so the anchor
            // comes from the press and the caret from the move; both must be boundaries.
            for (int x = 3; x < target->width(); x += 5, ++drags) {
                sendMouse(target, QEvent::MouseButtonPress, QPoint(1, y), Qt::LeftButton);
                sendMouse(target, QEvent::MouseMove, QPoint(x, y), Qt::LeftButton);
                sendMouse(target, QEvent::MouseButtonRelease, QPoint(x, y), Qt::NoButton);
                const auto [caret, anchor] = endsOf(open);
                if (!betweenCharacters(line, caret) || !betweenCharacters(line, anchor))
                    ++dragsInside;
            }
            EXPECT_EQ(dragsInside, 0) << "of " << drags << " drags from the line's start";
            // Typed where the last drag ended, in place of what it selected.
            QTest::keyClicks(open, QStringLiteral("x"));
            // What is left depends on where the pixels fell in the font, so only split pairs are
            // looked for.
            const QString stored = field.stored();
            EXPECT_FALSE(holdsAHalf(stored)) << stored.toStdString();
        }
    }
}

// The whole program, with every window it has open at once that holds text
// fields (the main window editing a snippet, its popovers, a rename, the fill
// form, Settings, the search panel, the guide): each of its text fields,
// whoever made it, has the rule, which the program applies by itself.
TEST(WholeCharacterFieldsProgramTest, EveryTextFieldOfTheProgramHasTheRule)
{
    FakePlatform platform;
    QTemporaryDir dir;
    QuilloryApp app(platform.seams, *DataFolder::at(dir.path()));
    app.launch({});
    ContentView& window = app.showMainWindow();
    testenv::waitForExposed(&window);
    // Both placeholders in one snippet, so a single form shows both kinds of field.
    const Snippet form = fixtures::snippet(QStringLiteral("{{one}} {{many [[textarea]]}}"));
    const Prompt list = fixtures::list(QStringLiteral("Inbox"), {form});
    AppData library;
    library.loosePrompts = {list};
    // Committed after the launch, so the open window has to take up the new list before it is
    // selected.
    app.library().commit(library);
    window.state().navigation().setSelection(SidebarSelection::prompt(list.id));
    QApplication::processEvents();

    // The class names of the text fields there are now; each must have the rule.
    const auto held = [](const char* where) {
        QStringList bare;
        QSet<QString> kinds;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QTextEdit*>(widget) &&
                !qobject_cast<QPlainTextEdit*>(widget))
                continue;
            // Qt polishes a widget before it is first shown, so a field that never was on screen
            // is left out.
            if (!widget->testAttribute(Qt::WA_WState_Polished))
                continue;
            // The name comes from the meta-object, so a field of a plain Qt class appears under
            // Qt's own class name.
            const QString kind = QString::fromLatin1(widget->metaObject()->className());
            kinds.insert(kind);
            if (!WholeCharacterFields::holds(*widget))
                bare << kind;
        }
        EXPECT_EQ(bare.join(u", ").toStdString(), "") << where;
        return kinds;
    };

    window.findChild<CardActions*>()->handleCardPress(form.id);
    QApplication::processEvents();
    FillSheetPresenter* sheet = window.findChild<FillSheetPresenter*>();
    ASSERT_TRUE(sheet && sheet->dialog());
    // The returned names matter too: with no field on screen the check inside would pass without
    // having looked at anything.
    EXPECT_TRUE(held("the fill form").contains(QStringLiteral("QPlainTextEdit")));
    sheet->dialog()->reject();
    QApplication::processEvents();

    window.findChild<SidebarController*>()->beginRename(SidebarSelection::prompt(list.id));
    QApplication::processEvents();
    EXPECT_TRUE(held("a rename").contains(QStringLiteral("RenameTextField")));
    // Ends the rename before the same window goes on to edit a snippet.
    window.commitOpenRename();

    window.state().editSnippet(app.library().value().loosePrompts[0].snippets[0], false);
    QApplication::processEvents();
    DetailToolbar* toolbar = window.findChild<DetailView*>()->toolbar();
    const std::pair<DetailToolbar::Action, const char*> popovers[] = {
        {DetailToolbar::Action::openCodeBlockPopover, "CodeBlockInputEditor"},
        {DetailToolbar::Action::openLaunchPopover, "QLineEdit"},
    };
    for (const auto& [action, field] : popovers) {
        QToolButton* button = toolbar->button(action);
        ASSERT_TRUE(button);
        button->click();
        QApplication::processEvents();
        EXPECT_TRUE(held("a popover of the editor").contains(QLatin1String(field))) << field;
        // An open popup would take the input meant for the next button; there is none when the
        // popover is not a popup window.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QApplication::processEvents();
    }

    // These are opened without closing one another, so a single look covers them all together.
    app.openSettings();
    app.toggleSearchPanel();
    emit window.helpWindowRequested();
    QApplication::processEvents();
    const QSet<QString> open = held("every window open");
    // Naming classes that must be present keeps the check from passing when a window did not open.
    for (const char* kind :
         {"FocusAwareTextView", "HeaderHostingTextView", "HelpPageView", "QLineEdit"})
        EXPECT_TRUE(open.contains(QLatin1String(kind))) << kind;
}
