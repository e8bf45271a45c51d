// The fill form, its controls and the approval dialog as real widgets,
// driven by keys and clicks on the offscreen platform.
#include "DeliveryFakes.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/CardActions.h"
#include "delivery/FillFormControls.h"
#include "delivery/FillSheetPresenter.h"
#include "delivery/GrowingTextEditor.h"
#include "delivery/LaunchApprovalDialog.h"
#include "delivery/VariableFillSheetView.h"
#include "library/RecentSnippetsStore.h"
#include "support/FakePlatform.h"
#include "support/FixedClock.h"
#include "support/LeavingClipboardOwner.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"
#include "template/PlainTextCache.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Drives the fill form and the approval dialog as shown widgets and checks what reaches the
// clipboard, the launcher and the stored answers. In the fixture a card press goes through
// CardActions, FillSheetPresenter opens a dialog over the shown window, and a test finds each
// control through the view's focus targets before sending keys or clicks. The surrounding services
// are fakes or in-memory stores, so a copy or launch is read back from them. Tests without the
// fixture build one widget directly.
class FillSheetWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The edit tests announce a change by the snippet's id and no text, so the new content can
        // reach an open form only through this lookup.
        actions.findSnippet = library.lookup();
        window.resize(800, 600);
        window.show();
    }
    static Snippet snippetWith(const QString& content)
    {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.content = content;
        // Follows the assignment of the content, since it works on the content; tests that rewrite
        // a snippet repeat the call for the same reason.
        snippet.syncCustomVariables();
        return snippet;
    }
    // Adds the snippet to the library, presses its card and hands back the dialog the presenter
    // then holds. The result is null when the press opened no form, so callers assert on it before
    // using it.
    FillSheetDialog* openForm(const Snippet& snippet)
    {
        actions.handleCardPress(library.add(snippet));
        FillSheetDialog* dialog = presenter.dialog();
        if (dialog) {
            QApplication::setActiveWindow(dialog);
            // Qt reports a focus widget only inside the active window, so the hasFocus() checks
            // that follow would fail without this wait.
            testenv::waitForActive(dialog);
        }
        return dialog;
    }
    // The marker keeps a clipboard with no plain text apart from one that holds an empty string.
    QString clipboardText() const { return clipboard.contents().plainText.value_or("<none>"); }

    // Members are built in the order they are declared, so what a constructor is given stands
    // above it: preferences before recents, the services before actions, actions and window before
    // presenter. Destruction runs the other way, and the presenter goes before what it was given.
    MemoryClipboard clipboard;
    MemoryPreferences preferences;
    FixedClock clock{QDateTime::currentDateTime()};
    RecentSnippetsStore recents{preferences};
    StaticBlock::PlainTextCache plainTexts;
    FakeSoundPlayer sound;
    FakeDialogs dialogs;
    FakeLauncher launcher;
    FakeDesktopApps desktop;
    FakePortProbe portProbe;
    ManualTimers timers;
    AppPortMonitor ports{preferences, desktop, portProbe, timers};
    FakeLibrary library;
    CardActions actions{{clipboard, sound, preferences, clock, recents, plainTexts, dialogs,
                         launcher, ports, timers},
                        {60000, 60000, {60000, 60000}}};
    QWidget window;
    FillSheetPresenter presenter{actions, &window};
};

} // namespace

TEST_F(FillSheetWidgetTest, TypingANameAndReturnCopiesTheFilledText)
{
    FillSheetDialog* dialog =
        openForm(snippetWith(QStringLiteral("Dear {{client_name}},\nthanks")));
    ASSERT_TRUE(dialog);
    VariableFillSheetView* view = dialog->view();
    // One single-line field gives a form 420 wide without a keyboard hint; the form with a text
    // area further down expects 560 and a hint.
    EXPECT_EQ(view->width(), 420);
    EXPECT_FALSE(view->hintLabel());
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Copy"));
    // The cast checks the kind of control as well: it gives null if the variable were asked with
    // anything but a one-line field.
    auto* field = qobject_cast<QLineEdit*>(
        view->focusWidget(VariableFillSheet::FocusTarget::field("client_name")));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasFocus());

    QTest::keyClicks(field, QStringLiteral("Ada"));
    // The answer is already in the actions' state after the keys, before anything confirms the
    // form.
    EXPECT_EQ(actions.variableFillValues().value("client_name"), QStringLiteral("Ada"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(clipboardText(), QStringLiteral("Dear Ada,\nthanks"));
    EXPECT_FALSE(actions.variableFillSnippet());
    // The form's state ends with Return, but the dialog may go a little later, so its end is
    // waited for instead of being checked at once.
    testenv::waitFor([&] { return !presenter.dialog(); });
}

// An edit of the snippet while its form is open (an agent's update): the
// form is built again in the same sheet, which says so and stays where it
// is. The user typing in another window keeps it and the keys: nothing is
// typed into the form and nothing copied. Back in the form, and typing in
// it while an edit comes, the user is in the question they were in, the
// caret where it was.
TEST_F(FillSheetWidgetTest, AFormThatFollowsAnEditLeavesTheKeyboardWhereItIs)
{
    using VariableFillSheet::FocusTarget;
    Snippet snippet = snippetWith(QStringLiteral("Main {{who}} card {{where}}"));
    // A QPointer turns null when its dialog is destroyed, so the later comparison can't be met by
    // a new dialog that happens to get the old address.
    const QPointer<FillSheetDialog> dialog = openForm(snippet);
    ASSERT_TRUE(dialog);
    const QPoint place = dialog->pos();
    // Looks the field up afresh on each call, because an edit rebuilds the form and a pointer kept
    // from before it could dangle.
    const auto field = [&](const char* key) {
        return qobject_cast<QLineEdit*>(
            presenter.dialog()->view()->focusWidget(FocusTarget::field(key)));
    };
    // Plays an outside edit in the order the form needs: the library holds the new text first,
    // then the change is announced.
    const auto edit = [&](const QString& content) {
        snippet.content = content;
        snippet.syncCustomVariables();
        library.add(snippet);
        actions.libraryChanged(LibraryChange::snippetEdited(snippet.id, {}));
        // What the edit set off is done before the user's next key.
        QCoreApplication::processEvents();
    };
    field("where")->setFocus();
    QTest::keyClicks(field("where"), QStringLiteral("desk"));
    // The caret moves from 4 to 3 in "desk", a place that neither a fresh field nor one with the
    // caret put at its end would show.
    QTest::keyClick(field("where"), Qt::Key_Left);

    QLineEdit terminal;
    terminal.show();
    QApplication::setActiveWindow(&terminal);
    testenv::waitForActive(&terminal);
    edit(QStringLiteral("Main {{who}} card {{where}} v2"));
    EXPECT_EQ(QApplication::activeWindow(), &terminal);
    // The keys go to whichever widget has the focus, not to the terminal by name. Had the rebuilt
    // form taken the focus, "ls" would land in its field and Return would copy.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ls"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(terminal.text(), QStringLiteral("ls"));
    EXPECT_EQ(clipboardText(), QStringLiteral("<none>"));
    ASSERT_TRUE(presenter.dialog());
    EXPECT_EQ(presenter.dialog(), dialog) << "the sheet is the same window";
    EXPECT_EQ(presenter.dialog()->pos(), place);
    // Asks whether the notice is shown within the dialog, whatever the state of the dialog's own
    // window.
    EXPECT_TRUE(presenter.dialog()->view()->noticeLabel()->isVisibleTo(presenter.dialog()));

    QApplication::setActiveWindow(presenter.dialog());
    testenv::waitForActive(presenter.dialog());
    EXPECT_EQ(QApplication::focusWidget(), field("where"));
    EXPECT_EQ(field("where")->cursorPosition(), 3);
    edit(QStringLiteral("Main {{who}} card {{where}} v3"));
    EXPECT_EQ(QApplication::focusWidget(), field("where"));
    EXPECT_EQ(field("where")->cursorPosition(), 3);
    // With the caret at 3 the letter lands inside the old answer: "des" + "k" + "k". If the
    // rebuild had left the text selected, the key would have replaced it and only "k" would
    // remain.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("k"));
    EXPECT_EQ(actions.variableFillValues().value("where"), QStringLiteral("deskk"));
}

TEST_F(FillSheetWidgetTest, EscapeCancelsAndLeavesTheClipboardAlone)
{
    // A known text beforehand makes an unwanted copy visible, and an unwanted clearing too.
    clipboard.setText(QStringLiteral("untouched"));
    FillSheetDialog* dialog = openForm(snippetWith(QStringLiteral("Hi {{name}}")));
    ASSERT_TRUE(dialog);
    QWidget* field = dialog->view()->focusWidget(VariableFillSheet::FocusTarget::field("name"));
    QTest::keyClicks(field, QStringLiteral("Bo"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(actions.variableFillSnippet());
    EXPECT_EQ(clipboardText(), QStringLiteral("untouched"));
    EXPECT_TRUE(sound.events.isEmpty());
}

TEST_F(FillSheetWidgetTest, AMultiLineFieldTakesReturnAndCopyTakesCtrlReturn)
{
    Snippet snippet = snippetWith(QStringLiteral("Notes:\n{{notes[[textarea]]}}"));
    snippet.launchTarget = LaunchTarget::textEdit;
    // Trust is recorded for the snippet as it stands, so this comes after the content and the
    // target are set. With it the confirmed form launches directly, and no approval has to be
    // answered in this test.
    LaunchApproval::rememberTrust(snippet, preferences);
    FillSheetDialog* dialog = openForm(snippet);
    ASSERT_TRUE(dialog);
    VariableFillSheetView* view = dialog->view();
    EXPECT_EQ(view->width(), 560);
    ASSERT_TRUE(view->hintLabel());
    EXPECT_EQ(view->hintLabel()->text(), QStringLiteral("Ctrl+\u21a9 to launch"));
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Launch"));

    auto* editor = qobject_cast<QPlainTextEdit*>(
        view->focusWidget(VariableFillSheet::FocusTarget::field("notes")));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("one"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("two"));
    // Return has only added a line so far: the form is still open, and the answer holds the line
    // break.
    EXPECT_TRUE(actions.variableFillSnippet());
    EXPECT_EQ(actions.variableFillValues().value("notes"), QStringLiteral("one\ntwo"));

    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(actions.variableFillSnippet());
    ASSERT_EQ(launcher.sent.size(), 1);
    EXPECT_EQ(launcher.sent[0].first, QStringLiteral("Notes:\none\ntwo"));
}

TEST_F(FillSheetWidgetTest, ChoiceControlsAnswerKeysAndClicks)
{
    // Blank lines part the text into four sections: radio, select, toggle and checkbox. A label
    // line heads its section, and the text in << >> is what an option puts into the result in
    // place of its name.
    const QString text =
        QStringLiteral("{{Tone[[label]]}}\n{{warm <<W>>[[radio]]}}\n{{cool <<C>>[[radio]]}}\n\n"
                       "{{Size[[label]]}}\n{{small <<S>>[[select]]}} {{large <<L>>[[select]]}}\n\n"
                       "{{sign <<Thanks!>>[[toggle]]}}\n\n"
                       "{{cc <<CC>>[[checkbox]]}}\n{{bcc <<BCC>>[[checkbox]]}}");
    FillSheetDialog* dialog = openForm(snippetWith(text));
    ASSERT_TRUE(dialog);
    VariableFillSheetView* view = dialog->view();
    using VariableFillSheet::FocusTarget;
    ASSERT_EQ(view->sections().size(), 4);
    EXPECT_EQ(view->sections()[0].header, QStringLiteral("Tone"));

    // Rows of the radio section: None, warm, cool. The first focus is the None row.
    auto* none = qobject_cast<ChoiceRow*>(view->focusWidget(FocusTarget::control(0, 0)));
    // The None row takes place 0, so cool is row 2 on screen but option 1 in the answers, which is
    // why the selection below is {1}.
    auto* cool = qobject_cast<ChoiceRow*>(view->focusWidget(FocusTarget::control(0, 2)));
    ASSERT_TRUE(none && cool);
    EXPECT_TRUE(none->hasFocus());
    EXPECT_TRUE(none->isOn());
    cool->setFocus();
    QTest::keyClick(cool, Qt::Key_Space);
    EXPECT_EQ(actions.variableFillSelections().value(0), QSet<int>{1});
    EXPECT_TRUE(cool->isOn());
    EXPECT_FALSE(none->isOn());
    // Choosing None is stored as an empty selection, not as an option of its own.
    QTest::mouseClick(none->label(), Qt::LeftButton);
    EXPECT_TRUE(actions.variableFillSelections().value(0).isEmpty());
    QTest::mouseClick(cool, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(actions.variableFillSelections().value(0), QSet<int>{1});

    auto* popUp = qobject_cast<QComboBox*>(view->focusWidget(FocusTarget::control(1, 0)));
    ASSERT_TRUE(popUp);
    popUp->setFocus();
    QList<int> shown;
    // Entries are None, small and large at 0, 1 and 2. Down goes to 1, Space steps on to 2 without
    // stopping at a popup, Down wraps round to 0, and Up wraps back to 2.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(popUp, key);
        shown << popUp->currentIndex();
    }
    EXPECT_EQ(shown, (QList<int>{1, 2, 0, 2}));
    // Entry 2 of the list is option 1, again because None comes first.
    EXPECT_EQ(actions.variableFillSelections().value(1), QSet<int>{1});

    auto* toggle = qobject_cast<ChoiceRow*>(view->focusWidget(FocusTarget::control(2, 0)));
    ASSERT_TRUE(toggle);
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(actions.fillAnswers().isOptionChosen(2, 0));

    auto* bcc = qobject_cast<QCheckBox*>(view->focusWidget(FocusTarget::control(3, 1)));
    ASSERT_TRUE(bcc);
    QTest::mouseClick(bcc, Qt::LeftButton, {}, QPoint(6, bcc->height() / 2));
    EXPECT_EQ(actions.variableFillSelections().value(3), QSet<int>{1});

    view->primaryButton()->click();
    // Headings and the lines of options left out vanish, with no gap in their place. The two
    // selects share a line, so the unchosen small leaves just the space that stood between them,
    // hence " L". The cc line goes and BCC remains.
    EXPECT_EQ(clipboardText(), QStringLiteral("C\n\n L\n\nThanks!\n\nBCC"));
}

// Tab stops once on a radio group, at its chosen row; the arrows choose
// within the group, round its ends.
TEST_F(FillSheetWidgetTest, TabStopsOnceOnARadioGroupAndTheArrowsChooseWithinIt)
{
    const QString text = QStringLiteral("{{name}}\n\n{{Tone[[label]]}}\n{{warm <<W>>[[radio]]}}\n"
                                        "{{cool <<C>>[[radio]]}}\n\n{{city}}");
    FillSheetDialog* dialog = openForm(snippetWith(text));
    ASSERT_TRUE(dialog);
    VariableFillSheetView* view = dialog->view();
    using VariableFillSheet::FocusTarget;
    QWidget* name = view->focusWidget(FocusTarget::field("name"));
    QWidget* city = view->focusWidget(FocusTarget::field("city"));
    // Rows of the radio section: None, warm, cool.
    QList<ChoiceRow*> rows;
    // The field for name makes up section 0 of the view, so the radio group is section 1 here.
    for (int r = 0; r < 3; ++r)
        rows << qobject_cast<ChoiceRow*>(view->focusWidget(FocusTarget::control(1, r)));
    ASSERT_TRUE(name && city && rows[0] && rows[1] && rows[2]);

    // Puts the focus on a widget, presses Tab or Shift+Tab there and returns where the focus went,
    // so each check starts from a known place.
    const auto tabFrom = [](QWidget* from, bool back = false) {
        from->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(from, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tabFrom(name), rows[0]) << "nothing chosen yet: the None row";
    EXPECT_EQ(tabFrom(rows[0]), city) << "the other rows of the group are no stops";

    struct Step {
        Qt::Key key;
        int focused;
    };
    rows[0]->setFocus();
    // From None at row 0: Down to 1, Right to 2, Down wraps to 0, Up wraps to 2, Left to 1. Each
    // step must move the focus and the choice together.
    for (const Step& step : {Step{Qt::Key_Down, 1}, Step{Qt::Key_Right, 2}, Step{Qt::Key_Down, 0},
                             Step{Qt::Key_Up, 2}, Step{Qt::Key_Left, 1}}) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(QApplication::focusWidget(), rows[step.focused]) << step.focused;
        EXPECT_TRUE(rows[step.focused]->isOn()) << step.focused;
    }
    // The answers number the groups of options apart from the text fields, so the view's section 1
    // is group 0 here. The walk ended on row 1, warm, which is option 0 once None is discounted.
    EXPECT_EQ(actions.variableFillSelections().value(0), QSet<int>{0});
    // Coming backwards from city, plain tab order would reach the last row, 2; the chosen row 1
    // shows that the group decides where it is entered.
    EXPECT_EQ(tabFrom(city, true), rows[1]) << "back into the group at its chosen row";
    EXPECT_EQ(tabFrom(name), rows[1]);
}

TEST_F(FillSheetWidgetTest, ManyQuestionsScrollInsideTheCap)
{
    QStringList lines;
    // Each name carries its number, since a repeated name would be asked only once and the form
    // would stay short.
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("{{question %1}}").arg(i);
    FillSheetDialog* dialog = openForm(snippetWith(lines.join('\n')));
    ASSERT_TRUE(dialog);
    QScrollArea* scroll = dialog->view()->scrollArea();
    const int content = scroll->widget()->sizeHint().height();
    const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
    // Proves that the questions really are taller than the area showing them; otherwise the
    // comparison with the computed height would say nothing about the cap.
    EXPECT_GT(content, scroll->height());
    EXPECT_EQ(scroll->height(), VariableFillSheet::scrollAreaHeight(content, available));

    // One panel of forty rows, a divider between each two.
    const QList<FillPanel*> panels = scroll->widget()->findChildren<FillPanel*>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0]->rowCount(), 40);
    int dividers = 0;
    // The search goes through all descendants and QLabel is a QFrame too, so only frames drawn as
    // horizontal lines are counted: 39 between 40 rows.
    for (const QFrame* frame : panels[0]->findChildren<QFrame*>())
        dividers += frame->frameShape() == QFrame::HLine ? 1 : 0;
    EXPECT_EQ(dividers, 39);
}

// An agent's edit that gives the open sheet more to ask makes it taller
// where it stands: it moves up as far as it must to stay on the screen. Also
// run on a screen of 1024 x 600 (delivery_small_screen).
TEST_F(FillSheetWidgetTest, ASheetThatGrowsWithAnEditStaysOnTheScreen)
{
    const QRect free = window.screen()->availableGeometry();
    window.setGeometry(free);
    Snippet snippet = snippetWith(QStringLiteral("Ask {{v0}}"));
    const QPointer<FillSheetDialog> dialog = openForm(snippet);
    ASSERT_TRUE(dialog);
    QString grown = QStringLiteral("Ask");
    // Runs from v0 to v20, which keeps the first question and adds 20.
    for (int i = 0; i <= 20; ++i)
        grown += QStringLiteral(" {{v%1}}").arg(i);
    snippet.content = grown;
    snippet.syncCustomVariables();
    library.add(snippet);
    actions.libraryChanged(LibraryChange::snippetEdited(snippet.id, {}));
    QCoreApplication::processEvents();
    ASSERT_EQ(presenter.dialog(), dialog);
    // Without this a sheet that had missed the edit would still be small and would pass the check
    // of its place.
    ASSERT_TRUE(actions.variableFillEdited());
    // The frame's geometry includes the window's title bar and borders, which must fit on the
    // screen as well.
    const QRect frame = dialog->frameGeometry();
    EXPECT_TRUE(free.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " in "
        << free.width() << "x" << free.height();
}

TEST_F(FillSheetWidgetTest, AnswersGivenBeforeShowingAreShown)
{
    VariableFillAnswers answers;
    answers.setValues({{"name", "Ada"}});
    // Group 0 with option 1 chosen. The same group is section 1 in the view, after the section
    // with the name field, and its entry reads "b".
    answers.setSelections({{0, {1}}});
    const Snippet snippet =
        snippetWith(QStringLiteral("{{name}}\n\n{{a[[select]]}} {{b[[select]]}}"));
    VariableFillSheetView view(snippet, answers);
    using VariableFillSheet::FocusTarget;
    EXPECT_EQ(qobject_cast<QLineEdit*>(view.focusWidget(FocusTarget::field("name")))->text(),
              "Ada");
    EXPECT_EQ(qobject_cast<QComboBox*>(view.focusWidget(FocusTarget::control(1, 0)))->currentText(),
              "b");
}

// The clipboard's owner leaves as the paste reads it: the field keeps what it
// read once, also after a menu has asked whether there is something to
// paste, and an HTML-only clipboard gives its text.
TEST(GrowingTextEditorTest, APasteFromAClipboardWhoseOwnerLeavesInsertsWhatItRead)
{
    struct Case {
        const char* mimeType;
        QString offered;
    };
    const Case cases[] = {{"text/plain", QStringLiteral("pasted text")},
                          {"text/html", QStringLiteral("<p>pasted <i>text</i></p>")}};
    for (const Case& c : cases) {
        for (const bool askedFirst : {false, true}) {
            GrowingTextEditor field(QStringLiteral("Enter value..."));
            // Offered anew in each round, because an owner that has left cannot serve the next
            // paste.
            LeavingClipboardOwner::offer(QLatin1String(c.mimeType), c.offered);
            if (askedFirst) {
                EXPECT_TRUE(field.editor()->canPaste()) << c.mimeType;
            }
            field.editor()->paste();
            EXPECT_EQ(field.text(), QStringLiteral("pasted text"))
                << c.mimeType << (askedFirst ? ", asked first" : "");
        }
    }
}

TEST(GrowingTextEditorTest, GrowsWithItsTextBetweenItsLimits)
{
    // These four values fit one rule: the text's height plus 12, held between 58 and 232. So 46
    // gives exactly 58, 100 gives 112, and 500 would give 512 but stops at 232.
    EXPECT_EQ(GrowingTextEditor::boxHeight(0), 58);
    EXPECT_EQ(GrowingTextEditor::boxHeight(46), 58);
    EXPECT_EQ(GrowingTextEditor::boxHeight(100), 112);
    EXPECT_EQ(GrowingTextEditor::boxHeight(500), 232);

    GrowingTextEditor editor(QStringLiteral("Enter value..."));
    editor.resize(300, editor.sizeHint().height());
    editor.show();
    EXPECT_GT(editor.measured(), 0);
    // The widget is 6 taller than its box, at the lower limit here and at the upper one below.
    EXPECT_EQ(editor.height(), 58 + 6);
    EXPECT_FALSE(editor.placeholderLabel()->isHidden());
    // One letter hides the placeholder but still fits the smallest box, so the height stays the
    // same.
    editor.setText(QStringLiteral("x"));
    EXPECT_TRUE(editor.placeholderLabel()->isHidden());
    EXPECT_EQ(editor.height(), 58 + 6);
    editor.setText(QStringLiteral("line\n").repeated(40));
    EXPECT_EQ(editor.height(), 232 + 6);

    editor.editor()->setFocus();
    QApplication::setActiveWindow(&editor);
    // The ring reaches full opacity some time after the focus arrives, so the test waits for the
    // final value.
    testenv::waitFor([&] { return editor.focusRingOpacity() == 1.0; });
    EXPECT_TRUE(editor.isFocused());
}

// Every approval's preview (a launch, an agent's launch, an app's start or
// stop) shows a right-to-left override as a marker, not as reversed text.
TEST(LaunchApprovalDialogTest, TheReorderingOfABidiControlIsNotShown)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = QStringLiteral("\u202Etouch RLOPWN #");
    snippet.launchTarget = LaunchTarget::terminal;
    // Both kinds of asker are run, so the marker can't depend on who asked for the launch.
    for (const bool byAgent : {false, true}) {
        LaunchApproval::Asking asking;
        asking.byAgent = byAgent;
        LaunchApprovalDialog dialog(snippet, snippet.content.toString(), asking, {});
        EXPECT_EQ(dialog.commandView()->toPlainText(), QStringLiteral("<U+202E>touch RLOPWN #"));
        // The fixed direction keeps the preview's lines running from the left whatever characters
        // the command contains.
        EXPECT_EQ(dialog.commandView()->document()->defaultTextOption().textDirection(),
                  Qt::LeftToRight);
    }
}

// Where a long text is shown whole outside the editor, a line with nowhere to
// break it is wrapped anywhere, as the editor wraps it: breaking it at words,
// Qt walks each run to its end for every line it fills (the approval of an
// agent's launch of 1 M letters held the window half a minute). A text of
// words keeps them whole, also in a field that held such a line before.
TEST(LongTextViewsTest, ALineWithNowhereToBreakIsWrappedAnywhere)
{
    using Mode = QTextOption::WrapMode;
    const QString unbroken(256 * 1024, u'x');
    // 16 characters repeated 16 * 1024 times make 262144, the same length as the unbroken text, so
    // the two differ in their break points and not in size.
    const QString words = QStringLiteral("echo some words ").repeated(16 * 1024);
    const std::pair<QString, Mode> texts[] = {{unbroken, QTextOption::WrapAnywhere},
                                              {words, QTextOption::WrapAtWordBoundaryOrAnywhere}};
    // Shared by the two ways that use the field. The text of words follows the unbroken one in it,
    // so the wrap mode has to change back and not merely start out right.
    GrowingTextEditor field(QStringLiteral("Enter value..."));
    struct Way {
        const char* what;
        std::function<Mode(const QString&)> shown;
    };
    const Way ways[] = {
        {"an approval's preview",
         [](const QString& text) {
             Snippet snippet;
             snippet.id = QUuid::createUuid();
             snippet.content = text;
             snippet.launchTarget = LaunchTarget::terminal;
             const LaunchApprovalDialog dialog(snippet, text, {}, {});
             return dialog.commandView()->wordWrapMode();
         }},
        {"the field's value set",
         [&](const QString& text) {
             field.setText(text);
             return field.editor()->wordWrapMode();
         }},
        {"pasted into the field",
         [&](const QString& text) {
             // Emptied first, or the paste would be added to what the previous way left in the
             // field.
             field.setText(QString());
             // The editor pastes from Qt's own clipboard, so the fixture's in-memory one would not
             // serve here.
             QApplication::clipboard()->setText(text);
             field.editor()->paste();
             return field.editor()->wordWrapMode();
         }},
    };
    for (const Way& way : ways) {
        for (const auto& [text, mode] : texts)
            EXPECT_EQ(way.shown(text), mode) << way.what << ", " << text.left(12).toStdString();
    }
}

TEST(LaunchApprovalDialogTest, ShowsTheTextsAndAnswersWithItsButtons)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = QStringLiteral("git push");
    snippet.launchTarget = LaunchTarget::terminal;
    struct Case {
        int button;
        LaunchApproval::Decision decision;
    };
    // Closing the window, case 3, counts as Cancel, so a dialog dismissed without a button never
    // approves anything.
    const Case cases[] = {{0, LaunchApproval::Decision::always},
                          {1, LaunchApproval::Decision::once},
                          {2, LaunchApproval::Decision::cancel},
                          {3, LaunchApproval::Decision::cancel}};
    for (const Case& c : cases) {
        LaunchApprovalDialog dialog(snippet, QStringLiteral("git push"), {},
                                    ButtonArming::Raised::byTheUser);
        EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Paste this into Terminal?"));
        EXPECT_EQ(dialog.alwaysButton()->text(), QStringLiteral("Always for This Snippet"));
        EXPECT_EQ(dialog.onceButton()->text(), QStringLiteral("Just This Once"));
        EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        EXPECT_TRUE(dialog.commandView()->isReadOnly());
        EXPECT_EQ(dialog.commandView()->size(), QSize(680, 120));
        // Listens before the dialog opens, so that the count covers its whole time on screen; each
        // way out must finish it exactly once.
        QSignalSpy finished(&dialog, &QDialog::finished);
        // open() returns at once where exec() would block, which lets the test press the buttons
        // itself.
        dialog.open();
        switch (c.button) {
        case 0:
            dialog.alwaysButton()->click();
            break;
        case 1:
            dialog.onceButton()->click();
            break;
        case 2:
            dialog.cancelButton()->click();
            break;
        default:
            dialog.close();
        }
        EXPECT_EQ(finished.size(), 1) << c.button;
        EXPECT_EQ(dialog.decision(), c.decision) << c.button;
    }
}

namespace {

// Answers the approval dialog on screen with the button at `button` (0
// Always, 1 Once, 2 Cancel); false when none is shown.
bool answerApproval(int button)
{
    // The cast gives null both when no modal window is up and when it is some other dialog, and
    // either counts as not asked.
    auto* dialog = qobject_cast<LaunchApprovalDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return false;
    QPushButton* buttons[] = {dialog->alwaysButton(), dialog->onceButton(), dialog->cancelButton()};
    // The number indexes the array directly, so callers must pass 0, 1 or 2.
    buttons[button]->click();
    return true;
}

} // namespace

TEST_F(FillSheetWidgetTest, TheApprovalDialogAsksFirstNotAfterAlwaysAndAgainAfterAnEdit)
{
    // The fixture's own actions answer through fake dialogs. A second CardActions is built around
    // the real ones, sharing the fixture's launcher, clipboard and preferences so that its effects
    // can still be read there.
    WidgetCardDialogs widgetDialogs(&window);
    CardActions gated({clipboard, sound, preferences, clock, recents, plainTexts, widgetDialogs,
                       launcher, ports, timers},
                      {60000, 60000, {60000, 60000}});
    // The lookup given in SetUp belongs to the other CardActions, so this one needs its own.
    gated.findSnippet = library.lookup();
    Snippet snippet = snippetWith(QStringLiteral("ls -la"));
    snippet.launchTarget = LaunchTarget::terminal;
    clipboard.setText(QStringLiteral("untouched"));

    gated.handleCardPress(library.add(snippet));
    EXPECT_TRUE(launcher.sent.isEmpty()) << "nothing goes out while the dialog asks";
    EXPECT_TRUE(answerApproval(2));
    EXPECT_TRUE(launcher.sent.isEmpty());
    EXPECT_EQ(clipboardText(), QStringLiteral("untouched"));

    gated.handleCardPress(library.add(snippet));
    EXPECT_TRUE(answerApproval(0));
    EXPECT_EQ(launcher.sent.size(), 1);
    // Reports the launch as done before the next press, so that each press starts with no launch
    // left open.
    launcher.answerNext(true);

    // The snippet is unchanged, so the lasting approval given above covers it: no dialog comes up
    // and the count of launches goes from 1 to 2.
    gated.handleCardPress(library.add(snippet));
    EXPECT_FALSE(answerApproval(0)) << "always: not asked again";
    EXPECT_EQ(launcher.sent.size(), 2);
    launcher.answerNext(true);

    // The id stays the same and only the text changes, which is enough to end the lasting approval
    // and bring the question back.
    snippet.content = QStringLiteral("ls -la ~");
    gated.handleCardPress(library.add(snippet));
    EXPECT_TRUE(answerApproval(1));
    EXPECT_EQ(launcher.sent.size(), 3);
    // Still the text from the start, after one refusal and three launches: none of them left the
    // command on the clipboard.
    EXPECT_EQ(clipboardText(), QStringLiteral("untouched"));
}
