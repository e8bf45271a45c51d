// The detail column driven as a user would, offscreen: clicks on cards, the
// chevron, drops, the toolbar and the context menus.
#include "DetailFixture.h"

#include "app/DetailView.h"
#include "app/SnippetCard.h"
#include "app/SnippetListScreen.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/FillSheetPresenter.h"
#include "delivery/LaunchApprovalDialog.h"
#include "delivery/VariableFillSheet.h"
#include "delivery/VariableFillSheetView.h"
#include "editor/CodeBlockPopover.h"
#include "editor/EditorDescriptionField.h"
#include "editor/FocusAwareTextView.h"
#include "editor/FormatPopover.h"
#include "editor/LaunchPopover.h"
#include "editor/SnippetDescriptionViews.h"
#include "editor/SnippetEditor.h"
#include "editor/SnippetHighlightedDocumentView.h"
#include "editor/SnippetHighlightedPreviewView.h"
#include "editor/SyntaxColoring.h"
#include "editor/SyntaxPaletteStore.h"
#include "editor/VariableAutocompletePanel.h"
#include "panels/HelpPageView.h"
#include "panels/HelpWindowView.h"
#include "sidebar/SnippetDragMime.h"
#include "sidebar/SnippetDragPayload.h"
#include "support/FixedAppearance.h"
#include "support/ManualTimers.h"
#include "support/TestEnvironment.h"
#include "support/TestHighlighter.h"
#include "text/LineWrapFollower.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

using namespace detailtest;

namespace {

// Separators are left out, so a test can compare the result with a plain list of labels in menu
// order. Where the dividers matter the actions have to be walked by hand, as the launch menu test
// does. An empty menu gives an empty list.
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            out << action->text();
    }
    return out;
}

// Finds the first action whose text is exactly this label, without looking into submenus, and
// gives null when there is none. clickPopupItem() turns that null into false; the tests that
// trigger the result directly compare the menu's labels first.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Puts a real DetailView over the window, actions, store and recording clipboard, launcher and
// dialogs of the fixture. A test builds an AppData, calls show() once before it touches view,
// screen() or card(), acts through widgets or models, and reads the outcome from both the cards
// and the store. Two clocks run: viewTimers stands still until a test advances it, while badges,
// eases and fades pass in real time and are awaited with waitFor().
class DetailViewTest : public DetailFixture {
protected:
    // start() comes first because *window and *actions are dereferenced for the view's services,
    // and the palettes are made before the view for the same reason. copyFeedback is how long the
    // copied badge stays: the short default lets a test wait it out, and 60000 keeps it up for a
    // whole test.
    void show(const AppData& library, int copyFeedback = 150)
    {
        CardActions::Timing timing;
        timing.copyFeedback = copyFeedback;
        start(library, timing);
        palettes = std::make_unique<SyntaxPaletteStore>(prefs, appearance);
        view = std::make_unique<DetailView>(
            DetailView::Services{*window, *actions, *palettes, monitor, prefs, clipboard,
                                 testHighlighter(), appearance, viewTimers});
        // Whatever a test does to the list, its rows keep the item-model
        // contract; the tester only watches, through the model's signals,
        // and goes with the model.
        auto* rows = const_cast<SnippetListModel*>(&screen().rows());
        // Fatal mode stops the test program at the first breach, so the step that caused it is
        // still on the stack. The rows are passed twice, as the model to watch and as the parent
        // that deletes the tester; both need a non-const pointer, hence the cast.
        new QAbstractItemModelTester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     rows);
        // How many cards get made and where their lines wrap follows from this size. A test that
        // needs another width resizes the view after show() and runs the events again before it
        // measures.
        view->resize(700, 600);
        view->show();
        // Showing and resizing post layout work. Running it here gives the cards their geometry,
        // which the clicks at rect().center() and the measurements depend on.
        QApplication::processEvents();
    }
    SnippetListScreen& screen() const { return *view->listScreen(); }
    // The index counts the cards that exist now, in the order of cards(), and not the rows of the
    // list. In a list scrolled to its end card(0) is no longer the first snippet;
    // screen().card(id) is the way to a given one. An index out of range gives null, because
    // QList::value() returns a default.
    SnippetCard* card(int index) const { return screen().cards().value(index); }
    // Plays the end of a drag as two events sent straight to the target, so no blocking drag loop
    // runs. Both events happen at the target's centre, in its own coordinates. The function takes
    // over data and deletes it, so callers pass a fresh object for each drop.
    void drop(QWidget* target, QMimeData* data)
    {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        // A drag event starts out ignored, so the target has to accept the enter event itself. As
        // in a real drag, one that doesn't gets no drop at all.
        if (enter.isAccepted())
            QApplication::sendEvent(target, &dropped);
        // Work the drop posted runs before the data goes: both events point at it, so it has to
        // outlive them and whatever they set off.
        QApplication::processEvents();
        delete data;
    }

    // Members are destroyed in reverse order: the view goes first, then the palettes, the clock
    // and the appearance it was given, and the base fixture's members last. Moving view further up
    // would leave it alive after things it was built on.
    FixedAppearance appearance;
    // A card's hold and a drop's cool-down: a step of this clock.
    ManualTimers viewTimers;
    std::unique_ptr<SyntaxPaletteStore> palettes;
    std::unique_ptr<DetailView> view;
};

// The second card is the one clicked, so the copied text and the badge both show that the card
// under the pointer answered, and not simply the first one in the list.
TEST_F(DetailViewTest, AClickCopiesAndTheBadgeShowsForItsTime)
{
    AppData library;
    library.loosePrompts = {
        list(QStringLiteral("Inbox"),
             {snippet(QStringLiteral("Hello ```\nthere")), snippet(QStringLiteral("second"))})};
    show(library);
    // Fatal, because card() gives null for a card that was not made and the lines below
    // dereference it.
    ASSERT_EQ(screen().cards().size(), 2);
    SnippetCard* second = card(1);

    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, second->rect().center());
    QApplication::processEvents(); // the copy runs after the card's own click handling
    EXPECT_EQ(clipboard.contents().plainText, QStringLiteral("second"));
    EXPECT_TRUE(second->feedbackLabel()->isVisible());
    EXPECT_TRUE(second->feedbackLabel()->text().endsWith(QStringLiteral("Copied to clipboard")));
    EXPECT_FALSE(card(0)->feedbackLabel()->isVisible());
    // No step of viewTimers is needed here: the badge's time passes on the real clock, with the
    // short default that show() sets.
    testenv::waitFor([&] { return !second->feedbackLabel()->isVisible(); });
}

// The Ctrl-click selects the second card and leaves it as the anchor; the Shift-click extends from
// there to the third. That makes two selected cards, with the first outside the range.
TEST_F(DetailViewTest, CtrlAndShiftClicksSelectWithoutCopying)
{
    AppData library;
    library.loosePrompts = {
        list(QStringLiteral("Inbox"), {snippet(QStringLiteral("a")), snippet(QStringLiteral("b")),
                                       snippet(QStringLiteral("c"))})};
    show(library);
    QTest::mouseClick(card(1), Qt::LeftButton, Qt::ControlModifier, card(1)->rect().center());
    QTest::mouseClick(card(2), Qt::LeftButton, Qt::ShiftModifier, card(2)->rect().center());
    // plainText is an optional, so this says that nothing was written, which is more than saying
    // that the text is empty.
    EXPECT_FALSE(clipboard.contents().plainText);
    EXPECT_EQ(screen().model().selectedSnippetIDs().size(), 2);
    EXPECT_TRUE(card(2)->buttonStyle().isSelected);
    EXPECT_FALSE(card(0)->buttonStyle().isSelected);
}

// Six lines are two more than a collapsed card shows, so the card gets its chevron. The test
// follows the state from the click through the card's values to the preview's inputs, then takes
// it back with Escape.
TEST_F(DetailViewTest, ALongCardExpandsAndCollapsesWithItsChevronAndEscape)
{
    AppData library;
    library.loosePrompts = {
        list(QStringLiteral("Inbox"), {snippet(QStringLiteral("1\n2\n3\n4\n5\n6"))})};
    show(library);
    SnippetCard* c = card(0);
    ASSERT_TRUE(c->bottomButton()->isVisible());
    // Collapsed, the preview is told to stop at four lines. After the click the same input is 0,
    // which stands for no cap.
    EXPECT_EQ(c->preview()->inputs().maxLines, 4);
    // Taken before the click as the mark for both directions: the card has to grow past it and
    // later come back to exactly this height.
    const int collapsedHeight = c->height();

    QTest::mouseClick(c->bottomButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(c->values().expanded);
    EXPECT_EQ(c->preview()->inputs().maxLines, 0);
    EXPECT_FALSE(clipboard.contents().plainText) << "the chevron does not copy";
    // The values and the preview's inputs change with the click, but the height eases towards its
    // new size, so it is awaited and not read at once.
    testenv::waitFor([&] { return c->height() > collapsedHeight; });

    // Escape goes to the list and not to the card: the list screen takes the key and collapses
    // whichever card is expanded.
    screen().setFocus();
    QTest::keyClick(&screen(), Qt::Key_Escape);
    EXPECT_FALSE(c->values().expanded);
    // The card eases back as well. Besides the height, the preview's minimum height has to be 0
    // again, so that nothing set for the ease stays behind on it.
    testenv::waitFor(
        [&] { return c->height() == collapsedHeight && c->preview()->minimumHeight() == 0; });

    // Opening the editor and coming back gives a fresh list.
    screen().model().toggleExpanded(c->snippet().id);
    screen().model().toggleSelection(c->snippet().id);
    window->editSnippet(c->snippet(), true);
    window->finishEditing();
    EXPECT_FALSE(screen().model().expandedCardID());
    EXPECT_TRUE(screen().model().selectedSnippetIDs().isEmpty());
}

// A card caps its text at four wrapped lines (twelve expanded), however long
// its lines: the lines it shows are whole, on the card, clear of the bottom
// control; a huge text is laid out only as far as those lines reach, and the
// toolbar stands at the card's top.
TEST_F(DetailViewTest, ACardCapsAtWrappedLinesAndShowsThoseWhole)
{
    // Eleven numbered lines and one with words of its own. Once the card is expanded, finding
    // those words at the end of the shown text proves that the twelfth line was not cut.
    QStringList twelve;
    for (int i = 0; i < 11; ++i)
        twelve << QStringLiteral("line %1").arg(i);
    twelve << QStringLiteral("the last line");
    // maxLines is the cap handed to the preview, with 0 for none, while shownLines is the number
    // of wrapped lines it really lays out. The two differ for the expanded card, which has no cap
    // and shows twelve. With expand set the test clicks the bottom control before it measures.
    struct Case {
        const char* name;
        QString content;
        bool expand;
        int maxLines;
        int shownLines;
        SnippetCardValues::BottomControl bottom;
    };
    using Bottom = SnippetCardValues::BottomControl;
    // Wrapped lines count here, not newlines. The first case is one source line of 5 * 210000 =
    // 1,050,000 characters and still hides lines. The two kinds of bottom control are both
    // covered: moreLines for texts that run far past twelve lines, and the chevron for those that
    // fit once expanded.
    const QList<Case> cases{
        {"a megabyte on one line", QStringLiteral("word ").repeated(210000), false, 4, 4,
         Bottom::moreLines},
        {"short lines too long to colour", QStringLiteral("a short line\n").repeated(50000), false,
         4, 4, Bottom::moreLines},
        {"three lines of 10,000 characters",
         QStringLiteral("first\n") + QStringLiteral("lorem ipsum dolor ").repeated(550) +
             QStringLiteral("\nTHE END"),
         false, 4, 4, Bottom::moreLines},
        {"a reply that wraps past four lines",
         QStringLiteral("Hi {{Client Name}},\n\nThanks for getting in touch about {{topic}}. I'll "
                        "get back to you by {{reply by}} at the very latest, with every answer "
                        "you asked for.\n\nBest,\n{{your name}}"),
         false, 4, 4, Bottom::expandChevron},
        {"twelve short lines, expanded", twelve.join(u'\n'), true, 0, 12, Bottom::expandChevron},
    };
    QList<Snippet> snippets;
    for (const Case& c : cases)
        snippets.append(snippet(c.content));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), snippets)};
    show(library);
    for (int i = 0; i < int(cases.size()); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // A card far from the screen may not have been made yet, so the list is scrolled to it
        // first. It is then looked up by the snippet's id, because its index among the made cards
        // can shift with the scrolling.
        screen().scrollToCard(snippets[i].id);
        QApplication::processEvents();
        SnippetCard* card = screen().card(snippets[i].id);
        ASSERT_TRUE(card);
        if (c.expand) {
            QTest::mouseClick(card->bottomButton(), Qt::LeftButton);
            QApplication::processEvents();
        }
        SnippetHighlightedPreview::View* preview = card->preview();
        EXPECT_EQ(preview->inputs().maxLines, c.maxLines);
        EXPECT_EQ(card->values().bottomControl, c.bottom);
        // The preview first shows a preliminary text and replaces it later. Lines measured before
        // that could belong to a text that is about to go.
        testenv::waitFor([&] { return !preview->isPreliminary(); });
        // The final text can ask for another height, and the layout grants it through posted
        // events. Measuring waits until the preview has the height it wants at its present width.
        testenv::waitFor([&] {
            QApplication::processEvents();
            return preview->height() == preview->heightForWidth(preview->width());
        });
        const QList<QRectF> lines = preview->lineRects();
        ASSERT_EQ(lines.size(), c.shownLines);
        EXPECT_LE(lines.last().bottom(), preview->height()) << "the last line is whole";
        const QRect control = card->bottomButton()->geometry();
        // Line rectangles are in the preview's coordinates and the control's geometry is in the
        // card's, so each line is moved by the preview's position before the two are compared.
        for (const QRectF& line : lines)
            EXPECT_FALSE(QRectF(control).intersects(line.translated(preview->pos())))
                << "the bottom control over the line at " << line.top();
        // The expanded card ends its checks here: it must show the whole text, so the checks on
        // truncation and on the hidden lines that follow don't apply to it.
        if (c.maxLines == 0) {
            EXPECT_FALSE(preview->isTruncated());
            EXPECT_TRUE(preview->shownText().text().endsWith(twelve.last()));
            continue;
        }
        EXPECT_TRUE(preview->isTruncated());
        if (c.bottom == Bottom::moreLines) {
            // Each of the four lines takes in at most what four lines can hold.
            EXPECT_LE(preview->laidOutRange().length, 4 * 4 * (preview->width() + 1));
            // A small number here would mean that only the part laid out for the four lines had
            // been counted, and not the rest of the text.
            EXPECT_GT(card->values().hiddenLines, 100);
            // The expected label is built by the function that owns its wording, so the test
            // checks that the card's own count reaches the button and doesn't fix the phrase.
            EXPECT_EQ(card->bottomButton()->text(),
                      CardContent::moreLinesText(card->values().hiddenLines));
        }
        // These snippets have no launch target, and such a card has a toolbar only while it is
        // hovered. Hovering is set on the model, so no pointer has to move.
        screen().model().setHovered(card->snippet().id, true);
        QApplication::processEvents();
        ASSERT_TRUE(card->toolbar());
        EXPECT_LT(card->toolbar()->y(), preview->pos().y() + lines.first().bottom())
            << "the toolbar stands at the card's top, beside its first line";
        screen().model().setHovered(card->snippet().id, false);
    }
}

// A card of a text too long to colour is given only the start of it, but
// the whole text while it shows the values of a copy: they line up with the
// tokens of the whole text, here one past the start.
TEST_F(DetailViewTest, ACardOfATextTooLongToColourHoldsItsStartButShowsTheValuesOfACopy)
{
    // One token stands in the first line and the other at the very end, behind 18 * 40000 =
    // 720,000 characters. A card that holds only the start of the text can't reach the second one.
    const QString start = QStringLiteral("Sent on {{date}}\n");
    const QString content = start + QStringLiteral("a line of the log\n").repeated(40000) +
                            QStringLiteral("Done at {{time}}");
    // The test rests on this text being past the colouring limit. If that limit were raised, this
    // line would fail and say so, instead of the checks below passing for a text of the ordinary
    // kind.
    ASSERT_FALSE(SyntaxColoring::coloursCode(content));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(content)})};
    show(library);
    SnippetHighlightedPreview::View* preview = card(0)->preview();
    // Waits for the final text, not the preliminary one, to begin with the given words. The
    // default argument is evaluated where the lambda is called, so a wait that runs out is
    // reported at the calling line and not in here.
    const auto shows = [&](const QString& text,
                           std::source_location where = std::source_location::current()) {
        testenv::waitFor(
            [&] {
                return !preview->isPreliminary() && preview->shownText().text().startsWith(text);
            },
            where);
    };
    EXPECT_LE(preview->inputs().request.content.size(), SnippetCardValues::longestPreviewStart);
    // The shortened content has to be a plain prefix of the snippet. Tokens are found by their
    // place in the text, so an excerpt put together in another way would shift them.
    EXPECT_TRUE(content.startsWith(preview->inputs().request.content));
    shows(start);

    // Both tokens can be filled without asking, so this click copies at once and opens no form,
    // and the card goes over to showing the values.
    QTest::mouseClick(card(0), Qt::LeftButton, Qt::NoModifier, card(0)->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(preview->inputs().request.variableOverride);
    // Compared inside EXPECT_TRUE, so a failure doesn't print two texts of 720,000 characters
    // each.
    EXPECT_TRUE(preview->inputs().request.content == content);
    shows(QStringLiteral("Sent on "));
    // The words before the token match with the token or with a date behind them. This second wait
    // is the one that proves that a value took the place of {{date}}.
    testenv::waitFor([&] { return !preview->shownText().text().startsWith(start); });

    // Ends the showing of values at once instead of waiting for its time to run out. The card has
    // to go back to the short start of the text, not keep the whole of it.
    actions->revertController().cancelAll();
    QApplication::processEvents();
    EXPECT_FALSE(preview->inputs().request.variableOverride);
    EXPECT_LE(preview->inputs().request.content.size(), SnippetCardValues::longestPreviewStart);
    shows(start);
}

// A drop on a card puts the dragged one before it, so c dropped on a turns a, b, c into c, a, b.
// The zone after the last card is the way to the end of the list, and the second drop there
// restores a, b, c.
TEST_F(DetailViewTest, ACardDroppedOnAnotherMovesBeforeIt)
{
    const Snippet a = snippet(QStringLiteral("a"));
    const Snippet b = snippet(QStringLiteral("b"));
    const Snippet c = snippet(QStringLiteral("c"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a, b, c})};
    show(library);
    // The drag carries the list's id along with the snippet's, so the id is read from the same
    // library that was handed to show().
    const QUuid listID = library.loosePrompts.first().id;

    drop(card(0), SnippetDragMime::mimeData({listID, c.id}));
    EXPECT_EQ(contents(),
              (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    // A drop starts a cool-down on viewTimers, and that clock moves only when told to. Without
    // this step the second drop would still fall within it.
    viewTimers.advance(SnippetListScreenModel::Timing().dropCooldown);
    drop(screen().appendZone(), SnippetDragMime::mimeData({listID, c.id}));
    EXPECT_EQ(contents(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(DetailViewTest, DropsFromOtherProgramsAreRefused)
{
    const Snippet a = snippet(QStringLiteral("a"));
    const Snippet b = snippet(QStringLiteral("b"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a, b})};
    show(library);
    // The same JSON another program could put on a drag, without this
    // process's mark.
    auto* foreign = new QMimeData;
    // The payload is well formed and names a real list and a real snippet. A refusal can therefore
    // rest only on the missing mark and not on bad data.
    foreign->setData(QStringLiteral("application/json"),
                     SnippetDragPayload{library.loosePrompts.first().id, b.id}.toJson());
    drop(card(0), foreign);
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The refused drag must leave no trace either: a drop state left behind would keep the list
    // looking as if something hovered over it.
    EXPECT_FALSE(screen().model().dropState());
}

// Goes once round the pane: from the list to the editor of a new snippet, on to reading, back to
// editing, and with Done to the list. Buttons are looked up by their action at each step, because
// every mode has its own set.
TEST_F(DetailViewTest, AddCreatesASnippetAtTheEndAndEditViewDoneSwitchThePane)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(QStringLiteral("first"))})};
    show(library);
    EXPECT_EQ(view->currentPage(), view->listScreen());

    QToolButton* add = view->toolbar()->button(DetailToolbar::Action::showCreateSnippet);
    ASSERT_TRUE(add);
    EXPECT_EQ(view->toolbar()->buttons().size(), 1);
    QTest::mouseClick(add, Qt::LeftButton);
    // The editor sits inside a page with its surroundings, so the page is recognised by holding
    // the editor and not by being it.
    ASSERT_TRUE(view->currentPage()->isAncestorOf(view->editor()));
    view->editor()->textView()->setFocus();
    QTest::keyClicks(view->editor()->textView(), QStringLiteral("New one"));
    // Typing reaches the store as it happens: no save, no focus change and no turn of the event
    // loop lies between the last key and this check.
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("first"), QStringLiteral("New one")}));

    QTest::mouseClick(view->toolbar()->button(DetailToolbar::Action::enterReadMode),
                      Qt::LeftButton);
    EXPECT_EQ(view->currentPage(), view->documentView());
    EXPECT_EQ(view->toolbar()->buttons().size(), 2);
    QTest::mouseClick(view->toolbar()->button(DetailToolbar::Action::enterEditMode),
                      Qt::LeftButton);
    EXPECT_TRUE(view->currentPage()->isAncestorOf(view->editor()));
    QTest::mouseClick(view->toolbar()->button(DetailToolbar::Action::done), Qt::LeftButton);
    EXPECT_EQ(view->currentPage(), view->listScreen());
    EXPECT_EQ(screen().cards().size(), 2);
}

TEST_F(DetailViewTest, BlankTextReadsAsNoContentYet)
{
    const Snippet blank = snippet(QString(), QStringLiteral("Just a note"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {blank})};
    show(library);
    // With true the snippet opens for reading; with false, as in the popover tests, it opens in
    // the editor. A snippet without text has a read page of its own, even when it carries a
    // description.
    window->editSnippet(blank, true);
    EXPECT_EQ(view->currentPage(), view->blankReadPage());
    // The whole library is compared, so opening a snippet to read it may not write anything, not
    // even a tidied copy of the same snippet.
    EXPECT_EQ(store->value(), library);
}

TEST_F(DetailViewTest, EmptyStatesAndTheListMenu)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Empty"))};
    show(library);
    ASSERT_TRUE(screen().emptyLabel());
    EXPECT_EQ(screen().emptyLabel()->text(),
              QStringLiteral("No blocks yet. Use the + button to add one."));
    // Made without a parent, so the unique_ptr is its sole owner. Given a parent it would have
    // two.
    std::unique_ptr<QMenu> menu(screen().makeContextMenu(nullptr));
    EXPECT_EQ(menuTexts(menu.get()), QStringList{QStringLiteral("Add snippet")});
    menuAction(menu.get(), QStringLiteral("Add snippet"))->trigger();
    EXPECT_TRUE(window->isEditingSnippet());

    window->finishEditing();
    // The first half had a list without snippets; this one has no list at all. Clearing the
    // selection before the empty library is committed leaves nothing shown that the new data
    // lacks, and the label asks for a list instead of a block.
    window->navigation().setSelection(std::nullopt);
    AppData none;
    store->commit(none);
    ASSERT_TRUE(screen().emptyLabel());
    EXPECT_EQ(screen().emptyLabel()->text(), QStringLiteral("Create your first list"));
    std::unique_ptr<QMenu> noMenu(screen().makeContextMenu(nullptr));
    // Without a list there is nothing a snippet could be added to, so the menu comes back empty,
    // but not null.
    EXPECT_TRUE(noMenu->actions().isEmpty());
}

// What the menu offers follows from the snippet: a {{number}} token brings the counter reset, and
// an appRun brings the items for starting, stopping and opening the app. Edit and Move to Bin
// frame both menus.
TEST_F(DetailViewTest, CardMenuOffersCounterResetAndMovesToTheBin)
{
    const Snippet numbered = snippet(QStringLiteral("Ticket {{number}}"));
    Snippet app = snippet(QStringLiteral("npm run dev --port 5173"));
    app.launchTarget = LaunchTarget::terminal;
    app.appRun = AppRun{QStringLiteral("~/site"), std::nullopt, std::nullopt};
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {numbered, app})};
    show(library);

    std::unique_ptr<QMenu> appMenu(card(1)->makeContextMenu(nullptr));
    EXPECT_EQ(menuTexts(appMenu.get()),
              (QStringList{QStringLiteral("Edit"), QStringLiteral("Start"), QStringLiteral("Stop"),
                           QStringLiteral("Open in Browser"), QStringLiteral("Move to Bin")}));

    std::unique_ptr<QMenu> menu(card(0)->makeContextMenu(nullptr));
    EXPECT_EQ(menuTexts(menu.get()),
              (QStringList{QStringLiteral("Edit"), QStringLiteral("Reset counter to 0"),
                           QStringLiteral("Move to Bin")}));
    // trigger() runs the action without a popup being open, and the menu belongs to the test, so
    // the card can go while the menu stays. The card's own popup menu has a test further down.
    menuAction(menu.get(), QStringLiteral("Move to Bin"))->trigger();
    EXPECT_EQ(contents(), QStringList{app.content.toString()});
    // The snippet is moved and not deleted: it leaves the list and turns up among the trashed
    // ones.
    EXPECT_EQ(store->value().trashedSnippets.size(), 1);
}

// A card without a target gets its toolbar from hovering; one with a target has it at rest as
// well. The feedback after a launch then takes the toolbar's place on either kind of card.
TEST_F(DetailViewTest, CardToolbarFollowsHoverTargetAndFeedback)
{
    Snippet launched = snippet(QStringLiteral("say hi"));
    launched.launchTarget = LaunchTarget::claude;
    launched.needsReview = true;
    AppData library;
    library.loosePrompts = {
        list(QStringLiteral("Inbox"), {snippet(QStringLiteral("plain")), launched})};
    show(library);

    EXPECT_FALSE(card(0)->toolbar()) << "no target: only while hovered";
    screen().model().setHovered(card(0)->snippet().id, true);
    ASSERT_TRUE(card(0)->toolbar());
    EXPECT_EQ(card(0)->toolbarButtons().size(), 1);
    EXPECT_EQ(card(0)->toolbarButtons().first()->accessibleName(), QStringLiteral("Edit snippet"));

    // This card was not hovered: its launch target alone is enough for the toolbar to stand there.
    ASSERT_TRUE(card(1)->toolbar());
    const QList<QLabel*> labels = card(1)->toolbar()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("Not reviewed"); }));
    QStringList names;
    for (QAbstractButton* b : card(1)->toolbarButtons())
        names << b->text();
    EXPECT_TRUE(names.contains(QStringLiteral("Launch in Claude")));

    // The launch button is the first in toolbarButtons(). As the snippet still needs a review, the
    // click goes through the approval dialog, counted in dialogs.asked, before the text arrives in
    // launcher.sent.
    QTest::mouseClick(card(1)->toolbarButtons().first(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(launcher.sent, QStringList{QStringLiteral("say hi")});
    EXPECT_EQ(dialogs.asked, 1);
    EXPECT_FALSE(card(1)->toolbar()) << "the feedback replaces the toolbar";
    EXPECT_TRUE(card(1)->feedbackLabel()->text().endsWith(QStringLiteral("Launched in Claude")));
}

// A double-click on a toolbar button: the first click launches or starts,
// the card says so in the toolbar's place, and the second click, on the
// feedback or where a button stood, does nothing.
TEST_F(DetailViewTest, TheFeedbackTakesTheClicksWhereTheToolbarStood)
{
    Snippet command = snippet(QStringLiteral("echo hello"));
    command.launchTarget = LaunchTarget::terminal;
    Snippet app = snippet(QStringLiteral("npm run dev"));
    app.launchTarget = LaunchTarget::terminal;
    app.appRun = AppRun{QStringLiteral("~/site"), std::nullopt, QStringLiteral("pkill -f vite")};
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {command, app})};
    launcher.terminalRuns = true;
    // The feedback stays while the test clicks.
    show(library, 60000);

    // Row i goes with card(i), so the order here has to match the order of the snippets in the
    // library above.
    const struct {
        const char* name;
        QString button;
    } cases[] = {
        {"launch chip", QStringLiteral("Launch in Terminal")},
        {"app start", QStringLiteral("Start")},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        SnippetCard* c = card(i);
        screen().model().setHovered(c->snippet().id, true);
        QApplication::processEvents();
        // The buttons' places are kept in the card's coordinates before the click. Afterwards the
        // feedback has replaced the toolbar, and there would be no buttons left to ask.
        QList<QRect> buttons;
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* b : c->toolbarButtons()) {
            buttons << QRect(b->mapTo(c, QPoint(0, 0)), b->size());
            if (b->text() == cases[i].button)
                pressed = b;
        }
        ASSERT_TRUE(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
        testenv::waitFor([&] { return c->feedbackLabel()->isVisible(); });
        // A launch is recorded either as sent text or as a command line, so the sum counts it
        // whichever way it went. The lists are not cleared between the cards, which is why the
        // count is 1 after the first card and 2 after the second.
        const int launches = launcher.sent.size() + launcher.commandLines.size();
        const int asked = dialogs.asked;
        ASSERT_EQ(launches, i + 1);
        // Made after the launching click, so it records just the clicks that follow on the
        // feedback and on the old places of the buttons.
        QSignalSpy cardClicks(c, &SnippetCard::clicked);

        // The feedback's own rectangle joins the list, because it need not cover the same area as
        // the buttons did.
        buttons << c->feedbackLabel()->geometry();
        for (const QRect& spot : std::as_const(buttons)) {
            // Asks what really lies at the spot, as a pointer would find it. Null means the card's
            // own ground with no child on it, so the card itself takes the click.
            QWidget* under = c->childAt(spot.center());
            if (!under)
                under = c;
            const QPoint at = under->mapFrom(c, spot.center());
            QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, at);
            // Sent besides the single click because Qt delivers a double-click as an event of its
            // own, which a widget can handle apart from a press.
            QTest::mouseDClick(under, Qt::LeftButton, Qt::NoModifier, at);
        }
        QApplication::processEvents();
        EXPECT_EQ(cardClicks.size(), 0);
        EXPECT_EQ(launcher.sent.size() + launcher.commandLines.size(), launches);
        EXPECT_EQ(dialogs.asked, asked);
        EXPECT_TRUE(c->feedbackLabel()->isVisible());
        screen().model().setHovered(c->snippet().id, false);
    }
}

// Looks at each card at rest, hovered and with its feedback up. In all three states the drawn text
// must stay clear of what stands at the top of the card, and the preview must keep one width, so
// that the words don't jump when the pointer passes.
TEST_F(DetailViewTest, NoTextLiesUnderTheToolbarHoveredOrNot)
{
    const QString description =
        QStringLiteral("Opens the staging database shell with the read-only role and the "
                       "statement timeout the on-call runbook asks for");
    const QString longLine = QStringLiteral("psql --host staging.internal --username readonly "
                                            "--set statement_timeout=30000 --dbname orders");
    struct Case {
        const char* name;
        std::optional<LaunchTarget> target;
        bool needsReview;
        QString content;
    };
    // The cases vary what takes up room in the toolbar and how the text fills its lines. The short
    // words matter because they can fill a line almost to its edge, while a long word moves to the
    // next line and may leave a gap just where the toolbar stands.
    const QList<Case> cases{
        {"launch chip, one line", LaunchTarget::terminal, false, longLine},
        {"badge and chip, several lines", LaunchTarget::claude, true,
         longLine + QStringLiteral("\n") + longLine + QStringLiteral("\n") + longLine},
        {"no target, Edit only", std::nullopt, false, longLine},
        {"no target, short words filling each line", std::nullopt, false,
         QStringLiteral("ab cd ").repeated(40)},
    };
    QList<Snippet> snippets;
    for (const Case& c : cases) {
        Snippet s = snippet(c.content, description);
        s.launchTarget = c.target;
        s.needsReview = c.needsReview;
        snippets.append(s);
    }
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), snippets)};
    show(library);
    // The detail column of a 900-pixel window.
    view->resize(640, 600);
    QApplication::processEvents();

    for (int i = 0; i < int(cases.size()); ++i) {
        SCOPED_TRACE(cases[i].name);
        SnippetCard* c = card(i);
        ASSERT_TRUE(c);
        // Measured before any hovering. The later comparisons with it catch a text that is wrapped
        // anew when the toolbar or the feedback appears.
        const int previewWidth = c->preview()->width();
        for (const bool hovered : {false, true}) {
            screen().model().setHovered(c->snippet().id, hovered);
            QApplication::processEvents();
            // No toolbar is right in one situation only: a card without a target that is not
            // hovered. Any other card that lacks one fails here before the loop goes on.
            if (!c->toolbar()) {
                EXPECT_FALSE(hovered || cases[i].target) << "hovered " << hovered;
                continue;
            }
            const QRect strip = c->toolbar()->geometry();
            // drawnRect() is the area the words take up, moved into the card's coordinates. The
            // label's full geometry could reach under the toolbar with nothing drawn there.
            const QRect descriptionRect =
                c->subtitle()->drawnRect().translated(c->subtitle()->pos());
            EXPECT_FALSE(strip.intersects(descriptionRect)) << "hovered " << hovered;
            const QList<QRectF> lines = c->preview()->lineRects();
            ASSERT_FALSE(lines.isEmpty());
            for (const QRectF& line : lines) {
                EXPECT_FALSE(QRectF(strip).intersects(line.translated(c->preview()->pos())))
                    << "hovered " << hovered << ", line at " << line.top();
            }
            EXPECT_EQ(c->preview()->width(), previewWidth) << "the text keeps its place";
        }
        screen().model().setHovered(c->snippet().id, false);
        // The copy feedback stands where the toolbar stood, for its seconds.
        screen().setCopiedCardID(c->snippet().id);
        QApplication::processEvents();
        // The feedback is a different widget with its own size, so it is checked against the lines
        // separately: a text that clears the toolbar might still run under the label.
        const QRect feedback = c->feedbackLabel()->geometry();
        ASSERT_TRUE(c->feedbackLabel()->isVisible());
        for (const QRectF& line : c->preview()->lineRects()) {
            EXPECT_FALSE(QRectF(feedback).intersects(line.translated(c->preview()->pos())))
                << "feedback over the line at " << line.top();
        }
        EXPECT_EQ(c->preview()->width(), previewWidth) << "the text keeps its place";
        // Cleared so that the next card starts without feedback. The list holds one copied id at a
        // time.
        screen().setCopiedCardID(std::nullopt);
    }
}

// A launch card with the "Not reviewed" badge and a launch chip keeps its
// text's width at any window width: where the toolbar would squeeze the text,
// it stands above it instead.
TEST_F(DetailViewTest, ALaunchCardKeepsItsTextsWidthAtNarrowWindows)
{
    Snippet command =
        snippet(QStringLiteral("echo deploying the site now"), QStringLiteral("Deploys the site"));
    command.launchTarget = LaunchTarget::terminal;
    command.needsReview = true;
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {command})};
    show(library);
    // The sidebar takes 260 of the window's pixels.
    for (const int window : {650, 750, 800, 850, 1200}) {
        SCOPED_TRACE(window);
        // The widths tried run from 650 - 260 = 390 to 1200 - 260 = 940 pixels, on both sides of
        // the point where the toolbar has to move above the text.
        view->resize(window - 260, 600);
        QApplication::processEvents();
        SnippetCard* c = card(0);
        ASSERT_TRUE(c);
        for (const bool hovered : {false, true}) {
            screen().model().setHovered(c->snippet().id, hovered);
            QApplication::processEvents();
            ASSERT_TRUE(c->toolbar());
            const QList<QRectF> lines = c->preview()->lineRects();
            // The command is short enough for one line at each of these widths. A second line
            // would mean that the toolbar had taken some of the text's room.
            EXPECT_EQ(lines.size(), 1) << "hovered " << hovered;
            const QRect strip = c->toolbar()->geometry();
            for (const QRectF& line : lines)
                EXPECT_FALSE(QRectF(strip).intersects(line.translated(c->preview()->pos())))
                    << "hovered " << hovered;
            EXPECT_FALSE(
                strip.intersects(c->subtitle()->drawnRect().translated(c->subtitle()->pos())))
                << "hovered " << hovered;
        }
        screen().model().setHovered(c->snippet().id, false);
    }
}

// The chevron of a card of five to twelve lines is drawn at the size of its
// symbol, not squeezed into a stroke.
TEST_F(DetailViewTest, TheExpandChevronIsDrawnAtItsSymbolSize)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"),
                                 {snippet(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"))})};
    show(library);
    SnippetCard* c = card(0);
    ASSERT_TRUE(c);
    // The click at the end of each turn switches the card over, so the first turn measures the
    // collapsed chevron and the second the expanded one.
    for (const bool expanded : {false, true}) {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        QToolButton* chevron = c->bottomButton();
        ASSERT_TRUE(chevron->isVisible());
        const QImage shot = chevron->grab().toImage();
        // A pixel near the top edge, halfway across, stands for the button's background. The
        // symbol is then found by contrast with it, whatever the colours of the style.
        const QColor ground = shot.pixelColor(shot.width() / 2, 2);
        // Grows into the bounding box of the pixels that differ from the background by more than
        // 40 of 255 in lightness. If nothing is drawn it stays empty, its width is 0, and the size
        // checks fail.
        QRect ink;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor p = shot.pixelColor(x, y);
                if (std::abs(p.lightness() - ground.lightness()) > 40)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        // Both directions need a floor: a chevron squeezed flat would keep its width and lose its
        // height, and one squeezed from the sides the other way round.
        EXPECT_GE(ink.width(), 8) << "ink " << ink.width() << "x" << ink.height();
        EXPECT_GE(ink.height(), 4) << "ink " << ink.width() << "x" << ink.height();
        QTest::mouseClick(chevron, Qt::LeftButton);
        QApplication::processEvents();
    }
}

TEST_F(DetailViewTest, TheDescriptionIsASmallerSecondaryLineCutAtItsTail)
{
    const QString description = QStringLiteral("A description much too long for one line of a "
                                               "narrow card, so that its end has to give way");
    AppData library;
    library.loosePrompts = {
        list(QStringLiteral("Inbox"), {snippet(QStringLiteral("echo hi"), description)})};
    show(library);
    // Narrow enough that the description can't fit on its line and has to be cut.
    view->resize(360, 600);
    QApplication::processEvents();
    SnippetCard* c = card(0);
    ASSERT_TRUE(c);
    auto* line = c->subtitle();

    // The size a card's text is drawn at, put into Qt's points. The comparison goes through
    // QFontInfo in pixels, which gives the size really used, however the font was specified.
    QFont previewFont;
    previewFont.setPointSizeF(Appearance::qtPointSize(15));
    EXPECT_LT(QFontInfo(line->font()).pixelSize(), QFontInfo(previewFont).pixelSize());
    EXPECT_TRUE(line->font().italic());
    EXPECT_LE(line->geometry().right(), c->preview()->geometry().right())
        << "a long description does not widen the card";
    const QString drawn = line->drawnText();
    EXPECT_TRUE(drawn.endsWith(QStringLiteral("…"))) << drawn.toStdString();
    // chopped(1) takes off the ellipsis. What remains must be an unchanged beginning of the
    // description, so a cut in the middle or at the front would fail.
    EXPECT_TRUE(description.startsWith(drawn.chopped(1)));
    // The accessible name carries the full description, although the drawn line stops early.
    EXPECT_EQ(line->accessibleName(), QStringLiteral("Description: ") + description);

    // Secondary: no pixel of the line is as dark as the full text colour.
    const QImage image = line->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    EXPECT_LT(darkest, 200) << "the line is drawn";
    // The line has to be clearly paler than normal text and still there. With black text, whose
    // grey value is 0, the darkest pixel must lie between 61 and 199.
    EXPECT_GT(darkest, qGray(line->palette().color(QPalette::WindowText).rgb()) + 60);
}

} // namespace

namespace {

// Opens two popovers from the editing toolbar and then leaves edit mode beneath them. Both must
// go, as the read view's toolbar no longer has the buttons they hang from.
TEST_F(DetailViewTest, PopoversHangFromTheToolbarAndCloseInReadMode)
{
    const Snippet a = snippet(QStringLiteral("a"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a})};
    show(library);
    window->editSnippet(a, false);
    // Set before the popover opens, because the code field takes over what the clipboard holds at
    // that moment.
    clipboard.setText(QStringLiteral("print(1)"));

    QTest::mouseClick(view->toolbar()->button(DetailToolbar::Action::openCodeBlockPopover),
                      Qt::LeftButton);
    ASSERT_TRUE(view->codeBlockPopover());
    EXPECT_EQ(view->codeBlockPopover()->input(), QStringLiteral("print(1)"));
    QTest::mouseClick(view->toolbar()->button(DetailToolbar::Action::openLaunchPopover),
                      Qt::LeftButton);
    ASSERT_TRUE(view->launchPopover());

    view->model().enterReadMode();
    QApplication::processEvents();
    EXPECT_FALSE(view->codeBlockPopover());
    EXPECT_FALSE(view->launchPopover());
    EXPECT_EQ(view->currentPage(), view->documentView());
}

// A variable without a value of its own has to be asked for, so the click opens the form and
// copies nothing yet. A date, in contrast, is filled in without asking.
TEST_F(DetailViewTest, ACardWithVariablesOpensTheFillForm)
{
    AppData library;
    library.loosePrompts = {
        list(QStringLiteral("Inbox"), {snippet(QStringLiteral("Hi {{client_name}}"))})};
    show(library);
    QTest::mouseClick(card(0), Qt::LeftButton, Qt::NoModifier, card(0)->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(actions->variableFillSnippet());
    EXPECT_FALSE(clipboard.contents().plainText);
    // Closes the form again, so that no sheet is left open when the fixture is taken down.
    actions->cancelFillSheet();
}

// After a copy the card shows each value in its own token, a date written
// before the typed value included, and a hidden block's answer nowhere.
TEST_F(DetailViewTest, TheCardShowsEachCopiedValueInItsOwnToken)
{
    AppData library;
    library.loosePrompts = {
        list(QStringLiteral("Inbox"),
             {snippet(QStringLiteral("A {{date(iso)}} B {{v}}\n:::hide\nKey {{secret}}\n:::"))})};
    show(library);
    QTest::mouseClick(card(0), Qt::LeftButton, Qt::NoModifier, card(0)->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(actions->variableFillSnippet());
    // The answers are set on the form's model instead of being typed. The date is not among them:
    // it gets its value when the copy is made.
    actions->fillAnswers().setValues({{QStringLiteral("v"), QStringLiteral("WXYZ")},
                                      {QStringLiteral("secret"), QStringLiteral("s3cr3t")}});
    actions->commitFillSheet(VariableFillSheet::copyAnswers(*actions->variableFillSnippet(),
                                                            actions->variableFillValues()));
    const QString copied = clipboard.contents().plainText.value_or(QString());
    // The date depends on the day the test runs, so the copy is checked from behind it. The hidden
    // block's answer does belong in the copied text; it is the card that must leave it out.
    ASSERT_TRUE(copied.endsWith(QStringLiteral(" B WXYZ\nKey s3cr3t"))) << copied.toStdString();
    // The first line of the copy, date included, is exactly what the card should show: the hidden
    // block with its answer starts on the next line.
    const QString shown = copied.section(QLatin1Char('\n'), 0, 0);
    testenv::waitFor([&] { return card(0)->preview()->shownText().text() == shown; });
}

} // namespace

namespace {

// Typing and outside writes meet in one open snippet. If the editor kept its old text, the next
// key would write that back over the other change, giving "draft!." where "agent wrote this." is
// expected.
TEST_F(DetailViewTest, TypingAfterAnAgentChangedTheOpenSnippetKeepsTheAgentsText)
{
    const Snippet open = snippet(QStringLiteral("draft"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {open})};
    show(library);
    window->editSnippet(open, false);
    QWidget* text = view->editor()->textView();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral("!"));
    // Confirms that the editor's own text was saved first, so the write below replaces something
    // that both sides had already agreed on.
    ASSERT_EQ(contents(), QStringList{QStringLiteral("draft!")});

    // Writes to the store directly, past the editor, as any other source of changes would.
    store->edit([&](AppData& data) {
        data.loosePrompts.first().snippets.first().content = QStringLiteral("agent wrote this");
    });
    QApplication::processEvents();
    EXPECT_EQ(view->editor()->text(), QStringLiteral("agent wrote this"));
    // The text was replaced as a whole, so the caret is put at its end again and no assumption is
    // made about where it was left.
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral("."));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("agent wrote this.")});
}

// What is typed goes to the store, and the store's change comes back to the pane. If that echo
// were set into the editor as new text, the whole document would be replaced on every key, which
// is what the counter and the two spies watch for.
TEST_F(DetailViewTest, TheEditorsOwnKeystrokesAreNeverWrittenBackIntoIt)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1 for {{client}}").arg(i);
    const Snippet open = snippet(lines.join(u'\n'));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {open})};
    show(library);
    window->editSnippet(open, false);
    SnippetEditor* editor = view->editor();
    // The first colouring works on the whole document too. The counter is connected after it, so
    // that it sees nothing but the effects of the typing.
    testenv::waitFor([&] { return editor->hasCompletedFirstHighlight(); });
    QTextDocument* document = editor->textView()->document();
    int wholeTextChanges = 0;
    // characterCount() includes the document's closing paragraph mark, hence the - 1. A typed
    // letter reports a change of one character or little more; a replaced text reports about as
    // many as the document holds.
    QObject::connect(document, &QTextDocument::contentsChange, view.get(),
                     [&](int, int removed, int added) {
                         if (std::max(removed, added) >= document->characterCount() - 1)
                             ++wholeTextChanges;
                     });
    // Both spies must stay empty: text that returns from the store after being typed here may not
    // pass for a change made elsewhere, nor set off the handling of a description block.
    QSignalSpy elsewhere(&view->model(), &DetailPaneModel::workingCopyChangedElsewhere);
    QSignalSpy takenOut(&view->model(), &DetailPaneModel::descriptionBlockTakenOut);

    QWidget* text = editor->textView();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral("abc"));
    QApplication::processEvents();
    // The colouring after the typing, on the highlighter's thread.
    viewTimers.advance(EditorColoringSchedule::Timing{}.highlightDelayMs);
    // The highlighter works on its own thread, so the test waits until it has finished; the events
    // run afterwards bring its result to the editor. Checking earlier would miss a replacement
    // caused by the colouring.
    testenv::waitFor([] { return testHighlighter().isIdle(); });
    QApplication::processEvents();

    EXPECT_EQ(contents(), QStringList{lines.join(u'\n') + QStringLiteral("abc")});
    EXPECT_EQ(wholeTextChanges, 0);
    EXPECT_TRUE(elsewhere.isEmpty());
    EXPECT_TRUE(takenOut.isEmpty());
}

} // namespace

namespace {

// Removing the target from the card's own menu has to reach the stored snippet. The card, not
// being hovered, then loses its toolbar along with the chip.
TEST_F(DetailViewTest, ChoosingNoneInTheLaunchMenuRemovesTheChip)
{
    Snippet launched = snippet(QStringLiteral("say hi"));
    launched.launchTarget = LaunchTarget::codex;
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {launched})};
    show(library);
    QToolButton* picker = nullptr;
    // The picker is found by its accessible name among the card's buttons. The cast is needed
    // because menu() belongs to QToolButton and not to its base class.
    for (QAbstractButton* b : card(0)->toolbarButtons()) {
        if (b->accessibleName() == QStringLiteral("Choose where to launch"))
            picker = qobject_cast<QToolButton*>(b);
    }
    ASSERT_TRUE(picker && picker->menu());
    // Built by hand instead of with menuTexts(), which drops separators. Here each one becomes
    // "-", so that the two dividers can be counted.
    QStringList rows;
    for (QAction* a : picker->menu()->actions())
        rows << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(rows.first(), QStringLiteral("None"));
    EXPECT_EQ(rows.count(QStringLiteral("-")), 2);
    menuAction(picker->menu(), QStringLiteral("None"))->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(firstList().snippets.first().launchTarget);
    EXPECT_FALSE(card(0)->toolbar());
}

} // namespace

namespace {

TEST_F(DetailViewTest, PollingWatchesThePortsOfTheShownListsAppCards)
{
    Snippet app = snippet(QStringLiteral("python3 -m http.server 8765"));
    app.launchTarget = LaunchTarget::terminal;
    app.appRun = AppRun{QStringLiteral("~/site"), std::nullopt, std::nullopt};
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Apps"), {app}), list(QStringLiteral("Other"))};
    show(library);
    EXPECT_EQ(monitor.watched(), QSet<int>{8765});

    Snippet second = app;
    // A copied snippet needs an id of its own, or it would stand for the same snippet twice in one
    // list.
    second.id = QUuid::createUuid();
    second.content = QStringLiteral("npm start -- --port 8766");
    store->edit([&](AppData& data) { data.loosePrompts.first().snippets.append(second); });
    // Checked right after the edit with no events run in between: the set follows the store's
    // change directly.
    EXPECT_EQ(monitor.watched(), (QSet<int>{8765, 8766}));

    window->navigation().setSelection(SidebarSelection::prompt(library.loosePrompts[1].id));
    // The other list has no app cards, so nothing is watched any more. Ports of lists out of sight
    // don't stay in the set.
    EXPECT_TRUE(monitor.watched().isEmpty());
}

// During a rename the pane is covered, and a click on the cover calls the given function and goes
// no further. Once the renaming is over the same spot copies again, and the function is not called
// a second time.
TEST_F(DetailViewTest, WhileTheSidebarRenamesAClickInThePaneOnlyEndsTheRename)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(QStringLiteral("a"))})};
    show(library);
    int commits = 0;
    view->setSidebarRenaming(true, [&] { ++commits; });
    // What lies on top of the card takes the click.
    const QPoint onCard = card(0)->mapTo(view.get(), card(0)->rect().center());
    // childAt() gives the topmost child at that point. It must be neither the card nor something
    // inside it, which shows that the pane is really covered.
    QWidget* top = view->childAt(onCard);
    ASSERT_TRUE(top);
    EXPECT_FALSE(card(0)->isAncestorOf(top) || top == card(0));
    QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, top->mapFrom(view.get(), onCard));
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(clipboard.contents().plainText);

    view->setSidebarRenaming(false);
    QTest::mouseClick(card(0), Qt::LeftButton, Qt::NoModifier, card(0)->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(clipboard.contents().plainText, QStringLiteral("a"));
}

} // namespace

namespace {

// A press can end as a copy or as a drag, and the hold decides which. The hold runs on viewTimers,
// so each case is a matter of steps on that clock and no real time is spent waiting.
TEST_F(DetailViewTest, APressBecomesADragOnlyWhenMovedAfterTheHold)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(QStringLiteral("a"))})};
    show(library);
    SnippetCard* c = card(0);
    const QPoint at(30, 30);
    // copies tells the two outcomes apart: a press that stayed a click fills the clipboard, and
    // one that became a drag leaves it empty.
    struct Case {
        int waitBeforeMove; // -1: no move
        int waitBeforeRelease;
        bool copies;
    };
    const Case cases[] = {
        {-1, 0, true},                            // a quick click
        {-1, SnippetCard::holdDelay + 150, true}, // held still, released
        {50, 50, true},                           // moved before the hold ended
        {SnippetCard::holdDelay + 150, 0, false}, // moved after the hold: a drag
    };
    for (const Case& k : cases) {
        // Emptied for each case, so that has_value() below speaks for this press and not for an
        // earlier one that copied.
        clipboard.setContents({});
        QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_TRUE(c->buttonStyle().isPressedExternally);
        if (k.waitBeforeMove >= 0) {
            viewTimers.advance(k.waitBeforeMove);
            // As in a real move, no button is named as the cause, while the left one is listed as
            // held down. The event is sent by hand to carry exactly that state.
            QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(12, 12)),
                             c->mapToGlobal(QPointF(at + QPoint(12, 12))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c, &move);
        }
        viewTimers.advance(k.waitBeforeRelease);
        // Released where the press began, inside the card, so the move in between is the one thing
        // that can keep it from being a click.
        QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        EXPECT_FALSE(c->buttonStyle().isPressedExternally);
        EXPECT_EQ(clipboard.contents().plainText.has_value(), k.copies)
            << k.waitBeforeMove << " " << k.waitBeforeRelease;
        // A drag may change the application's cursor. Whatever was set has to be gone after the
        // release, or it would stay for the rest of the program.
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

// cacheKey() is the same for copies of one image and differs for a newly drawn one. Two equal keys
// show that the badge was kept, and a new key after the change of scheme shows that it was drawn
// again.
TEST_F(DetailViewTest, TheDragBadgeIsDrawnAgainOnlyForANewTitleOrScheme)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(QStringLiteral("a"))})};
    show(library);
    const qint64 first = card(0)->dragBadge().cacheKey();
    EXPECT_EQ(card(0)->dragBadge().cacheKey(), first);
    appearance.set(ColorScheme::Dark);
    const qint64 dark = card(0)->dragBadge().cacheKey();
    EXPECT_NE(dark, first);
}

} // namespace

namespace {

// A widget without an opacity effect is drawn in full, so it counts as 1.0. A widget with some
// other kind of graphics effect does too.
double opacity(QWidget* widget)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Lightness of the most opaque pixel: the colour the icon is drawn in.
int inkLightness(const QIcon& icon)
{
    const QImage image = icon.pixmap(32, 32).toImage();
    QColor ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The first pixel is taken whatever it is, and later ones only if they are more
            // opaque. Half-transparent pixels at the edges of the icon, which could blur its
            // colour, lose to its solid parts.
            if (!ink.isValid() || c.alpha() > ink.alpha())
                ink = c;
        }
    }
    return ink.lightness();
}

// Follows the badge through its three stages: easing in, standing whole, and easing out after the
// list has already forgotten the copied card. The label is the same widget throughout, so one
// pointer to it is enough.
TEST_F(DetailViewTest, TheCopiedBadgeEasesInAndOutAroundItsTime)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(QStringLiteral("hi"))})};
    // The badge stays well past the card's ease in, so that it is seen whole.
    show(library, 4 * SnippetCard::Motion().feedbackIn);
    QLabel* badge = card(0)->feedbackLabel();

    QTest::mouseClick(card(0), Qt::LeftButton, Qt::NoModifier, card(0)->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(badge->isVisible());
    EXPECT_LT(opacity(badge), 1.0) << "it eases in";
    testenv::waitFor([&] { return opacity(badge) == 1.0; });

    // The copied id is cleared when the badge's time is up, but the label stays visible for its
    // ease out. That gap between state and picture is what the next checks look at.
    testenv::waitFor([&] { return !screen().copiedCardID(); });
    EXPECT_TRUE(badge->isVisible()) << "it eases out after its time";
    // While it fades, the badge lets clicks through to the card below, so that the card can be
    // used again before the label has gone.
    EXPECT_TRUE(badge->testAttribute(Qt::WA_TransparentForMouseEvents));
    testenv::waitFor([&] { return !badge->isVisible(); });
    EXPECT_EQ(opacity(badge), 0.0);
}

// The page changes at once, and what fades is a widget laid over it with the look of the page
// being left. Opening a snippet from the list has no such fade; only the switch between editing
// and reading does.
TEST_F(DetailViewTest, SwitchingBetweenEditingAndReadingFadesTheLeavingPageOut)
{
    const Snippet a = snippet(QStringLiteral("a"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a})};
    show(library);
    // Set before the first switch. Long enough for the fade to be found right after it starts, and
    // short enough to wait for.
    view->setModeFadeDuration(80);
    window->editSnippet(a, false);
    QApplication::processEvents();
    EXPECT_FALSE(view->modeFade()) << "opening a snippet does not fade";

    view->model().enterReadMode();
    EXPECT_EQ(view->currentPage(), view->documentView()) << "the new page is there at once";
    ASSERT_TRUE(view->modeFade());
    // The fading picture must not take clicks meant for the page that is already there beneath it.
    EXPECT_TRUE(view->modeFade()->testAttribute(Qt::WA_TransparentForMouseEvents));
    testenv::waitFor([&] { return !view->modeFade(); });

    view->model().enterEditMode();
    EXPECT_EQ(view->currentPage(), view->editor()->parentWidget());
    EXPECT_TRUE(view->modeFade());
    testenv::waitFor([&] { return !view->modeFade(); });
}

// Icons are drawn in a colour taken at the time, so a change of palette has to have them drawn
// again. The test looks at the editor's toolbar and at a card in the list behind it, because both
// keep drawn icons.
TEST_F(DetailViewTest, ToolbarIconsAndCardChipsFollowASwitchToDark)
{
    Snippet launched = snippet(QStringLiteral("say hi"));
    launched.launchTarget = LaunchTarget::claude;
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {launched})};
    show(library);
    window->editSnippet(launched, false);
    QApplication::processEvents();

    const QPalette light = QApplication::palette();
    QPalette dark = light;
    for (const auto& [role, color] : {std::pair{QPalette::Window, QColor(0x1e, 0x1e, 0x1e)},
                                      {QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0)},
                                      {QPalette::Base, QColor(0x25, 0x25, 0x25)},
                                      {QPalette::Text, QColor(0xf0, 0xf0, 0xf0)},
                                      {QPalette::Button, QColor(0x30, 0x30, 0x30)},
                                      {QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0)}})
        dark.setColor(role, color);
    // The palette belongs to the whole application. The destructor puts it back even when a fatal
    // assertion leaves the test early, so later tests don't start in the dark.
    struct Restore {
        QPalette palette;
        ~Restore() { QApplication::setPalette(palette); }
    } restore{light};

    // Both lambdas look the button up on each call, since a pointer kept from before the change
    // might belong to a button that has been replaced.
    const auto undoInk = [&] {
        return inkLightness(view->toolbar()->button(DetailToolbar::Action::undo)->icon());
    };
    const auto chipInk = [&] {
        return inkLightness(screen().card(launched.id)->toolbarButtons().first()->icon());
    };
    ASSERT_EQ(screen().colorScheme(), ColorScheme::Light);
    // Lightness runs from 0 to 255, and 128 splits it: dark ink on a light ground lies below it,
    // light ink on a dark ground above.
    EXPECT_LT(undoInk(), 128);
    EXPECT_LT(chipInk(), 128);

    // The desktop turns dark: its scheme and its palette change together.
    appearance.set(ColorScheme::Dark);
    QApplication::setPalette(dark);
    QApplication::processEvents();
    ASSERT_EQ(screen().colorScheme(), ColorScheme::Dark);
    EXPECT_GT(undoInk(), 128) << "the toolbar draws its icons again";
    EXPECT_GT(chipInk(), 128) << "the card draws its launch chip again";
    EXPECT_EQ(view->editor()->colorScheme(), ColorScheme::Dark) << "the open snippet follows";

    // Only the palette goes back; the scheme in appearance stays dark. That the icons turn dark
    // again shows that their colour follows the palette.
    QApplication::setPalette(light);
    QApplication::processEvents();
    EXPECT_LT(undoInk(), 128);
    EXPECT_LT(chipInk(), 128);
}

} // namespace

namespace {

// The open popup menu's item with this text, clicked as the user would.
bool clickPopupItem(const QString& text)
{
    // Null when no popup is open, and null too when the open one is not a menu; either way the
    // result is false and nothing is clicked.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    QAction* action = menuAction(menu, text);
    if (!action)
        return false;
    // Goes through the menu's own mouse handling, which closes the menu and runs the action from
    // within it. trigger() would skip that and miss what can go wrong when the action removes the
    // menu's owner.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    return true;
}

TEST_F(DetailViewTest, MoveToBinFromTheCardsOwnMenuRemovesTheCard)
{
    const Snippet gone = snippet(QStringLiteral("going"));
    const Snippet kept = snippet(QStringLiteral("staying"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {gone, kept})};
    show(library);
    // A QPointer becomes null when its object is deleted, which lets the end of the test see that
    // the card has really gone.
    QPointer<SnippetCard> c = screen().card(gone.id);
    ASSERT_TRUE(c);

    // The menu belongs to the card, and its item's action takes the card
    // out of the list while the menu is still handling the click.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, c->rect().center(),
                                 c->mapToGlobal(c->rect().center()));
    // The call returns with the menu still open, so the card has to show it without blocking. A
    // menu run in a nested loop would leave no chance to click the item.
    QApplication::sendEvent(c, &rightClick);
    ASSERT_TRUE(clickPopupItem(QStringLiteral("Move to Bin")));
    QApplication::processEvents();
    // deleteLater() posts a deletion that processEvents() leaves alone when no event loop is
    // running. Sending that kind of event explicitly carries it out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(contents(), QStringList{kept.content.toString()});
    ASSERT_EQ(store->value().trashedSnippets.size(), 1);
    EXPECT_FALSE(c) << "the list let go of the card";
    EXPECT_EQ(screen().cards().size(), 1);
}

} // namespace

namespace {

TEST_F(DetailViewTest, ACardMovedToTheBinWhileItsLaunchIsApprovedStillLaunchesWhatWasShown)
{
    Snippet launched = snippet(QStringLiteral("say hi"));
    launched.launchTarget = LaunchTarget::claude;
    launched.needsReview = true;
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {launched})};
    show(library);
    // While the dialog is open an agent's write takes the snippet out of the
    // list, and the list lets its card go.
    dialogs.whileAsking = [&] {
        store->edit([&](AppData& data) {
            TrashedSnippet trashed;
            // takeFirst() removes the snippet from the list and hands it over in one step, so the
            // data never holds it in both places.
            trashed.snippet = data.loosePrompts.first().snippets.takeFirst();
            data.trashedSnippets.append(trashed);
        });
        QApplication::processEvents();
        // The posted deletions are carried out while the dialog is still waiting for its answer,
        // so the launch can't rely on the card that started it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QTest::mouseClick(card(0), Qt::LeftButton, Qt::NoModifier, card(0)->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(dialogs.asked, 1);
    // The text launched is the one that was put up for approval, even though the list no longer
    // holds the snippet.
    EXPECT_EQ(launcher.sent, QStringList{QStringLiteral("say hi")});
    EXPECT_TRUE(screen().cards().isEmpty());
    ASSERT_EQ(store->value().trashedSnippets.size(), 1);
    // The approval does not reach into the bin: the trashed snippet keeps its mark and would ask
    // again if it came back.
    EXPECT_TRUE(store->value().trashedSnippets.first().snippet.needsReview);
}

} // namespace

namespace {

// Works through a list of 2000 snippets with a handful of cards in existence. Selection, copying
// and drops must therefore rest on ids and the model, because the cards involved may be gone by
// the time they matter.
TEST_F(DetailViewTest, AListOfThousandsMakesCardsOnlyNearTheScreenAndWorksAtItsEnd)
{
    QList<Snippet> many;
    for (int i = 0; i < 2000; ++i)
        many.append(snippet(QStringLiteral("card %1").arg(i)));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Long"), many)};
    show(library);
    const QUuid listID = library.loosePrompts.first().id;
    const auto madeIDs = [&] {
        QList<QUuid> ids;
        for (SnippetCard* c : screen().cards())
            ids << c->snippet().id;
        return ids;
    };
    // Scrolling makes new cards and lets others go by posted events. Running the deletions as well
    // leaves cards() with the ones that really remain.
    const auto settle = [] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // Only the cards on screen and a margin exist, in list order, each
    // below the one before.
    QList<SnippetCard*> shown = screen().cards();
    ASSERT_FALSE(shown.isEmpty());
    // A loose ceiling: far below the 2000 snippets, but with room for the margin around the
    // screen.
    EXPECT_LT(shown.size(), 40);
    EXPECT_EQ(shown.first()->snippet().id, many.first().id);
    for (qsizetype i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i]->y(), shown[i - 1]->y() + shown[i - 1]->height() - 8);

    // Ctrl-click near the top, then at the very end a Shift-click selects
    // everything between; a plain click there copies and shows the badge.
    QTest::mouseClick(card(1), Qt::LeftButton, Qt::ControlModifier, card(1)->rect().center());
    QScrollBar* bar = screen().verticalScrollBar();
    // Jumps to the end in one step, so the cards in between need not have been made on the way.
    bar->setValue(bar->maximum());
    settle();
    const QList<QUuid> atEnd = madeIDs();
    ASSERT_TRUE(atEnd.contains(many.last().id));
    // The first card is let go once it is far off the screen. Without that the number of cards
    // would grow with the scrolling.
    EXPECT_FALSE(atEnd.contains(many.first().id));
    EXPECT_LT(atEnd.size(), 40);
    SnippetCard* last = screen().card(many.last().id);
    ASSERT_TRUE(last->isVisible());
    EXPECT_LE(last->geometry().bottom(), screen().viewport()->height());
    QTest::mouseClick(last, Qt::LeftButton, Qt::ShiftModifier, last->rect().center());
    // The range runs from "card 1", the Ctrl-clicked anchor, to "card 1999", both included: 1999 -
    // 1 + 1 = 1999 snippets. It covers rows for which no card exists at this moment.
    EXPECT_EQ(screen().model().selectedSnippetIDs().size(), 1999);
    // A plain click after the selection copies the one card clicked, not the 1999 selected ones.
    QTest::mouseClick(last, Qt::LeftButton, Qt::NoModifier, last->rect().center());
    settle();
    EXPECT_EQ(clipboard.contents().plainText, QStringLiteral("card 1999"));
    EXPECT_TRUE(screen().card(many.last().id)->feedbackLabel()->isVisible());

    // A drop on a card far down moves the first snippet before it.
    drop(screen().card(many.last().id), SnippetDragMime::mimeData({listID, many.first().id}));
    settle();
    const QList<Snippet>& after = firstList().snippets;
    ASSERT_EQ(after.size(), 2000);
    // The first snippet is taken out and put back before the last. The count stays 2000, the last
    // one keeps index 1999, and the moved one stands at 1998.
    EXPECT_EQ(after[1998].id, many.first().id);
    EXPECT_EQ(after.last().id, many.last().id);
    EXPECT_TRUE(screen().card(many.first().id)) << "the moved card is on screen now";
}

TEST_F(DetailViewTest, ExpandingACardMovesTheCardsBelowItAndCollapsingMovesThemBack)
{
    // Ten lines are within what an expanded card shows in full, so this card gets a chevron and
    // grows by several lines. The short ones below it are there to be moved.
    QList<Snippet> snippets{snippet(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"))};
    for (int i = 0; i < 200; ++i)
        snippets.append(snippet(QStringLiteral("short %1").arg(i)));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), snippets)};
    show(library);
    SnippetCard* below = card(1);
    const int collapsedY = below->y();

    // The card's height eases; once the ease is over and the list has been
    // laid out after it, the cards stand where they stay.
    const auto clickAndSettle = [&] {
        QTest::mouseClick(card(0)->bottomButton(), Qt::LeftButton);
        // Without this check the wait on the next line would be over at once if no ease had
        // started, and the positions would be read too early.
        ASSERT_TRUE(card(0)->isEasingHeight());
        testenv::waitFor([&] { return !card(0)->isEasingHeight(); });
        // The card's request for its new height, then the layout it asks for.
        testenv::handlePostedEvents();
        testenv::waitFor([&] { return !screen().isLayoutPending(); });
    };
    // A fatal assertion inside the lambda ends the lambda and not the test. This wrapper makes the
    // test stop as well.
    ASSERT_NO_FATAL_FAILURE(clickAndSettle());
    // The cards below keep clear of the grown card.
    EXPECT_GT(below->y(), collapsedY + 40);
    // A card may start up to 8 pixels above the lower edge of the one before it, the same
    // allowance as in the test of the long list.
    EXPECT_GE(below->y(), card(0)->geometry().bottom() - 8);
    ASSERT_NO_FATAL_FAILURE(clickAndSettle());
    // Exact, without a tolerance: a rounding left over from the ease would shift the list a little
    // further with each expanding and collapsing.
    EXPECT_EQ(below->y(), collapsedY);
}

} // namespace

namespace {

TEST_F(DetailViewTest, AddPutsTheCaretInTheNewTextAndTabMovesBetweenDescriptionAndText)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(QStringLiteral("first"))})};
    show(library);
    // Qt reports a focus widget only in the active window, and offscreen there is no window
    // manager to activate it. Without this line focusWidget() would be null.
    QApplication::setActiveWindow(view.get());
    QTest::mouseClick(view->toolbar()->button(DetailToolbar::Action::showCreateSnippet),
                      Qt::LeftButton);
    QWidget* text = view->editor()->textView();
    QWidget* description = view->editor()->descriptionField()->lineEdit();
    ASSERT_EQ(QApplication::focusWidget(), text);
    // The keys go to whatever has the focus, as a user's would, and not to the text view by name.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hello"));
    EXPECT_EQ(contents().last(), QStringLiteral("Hello"));

    // Shift+Tab reaches Qt as a Backtab key with the Shift modifier. From the text it leads up to
    // the description, and a plain Tab there leads back.
    QTest::keyClick(text, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), description);
    QTest::keyClicks(description, QStringLiteral("A greeting"));
    QTest::keyClick(description, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), text);
    EXPECT_EQ(firstList().snippets.last().description, QStringLiteral("A greeting"));
    // In the text a Tab is a character of the snippet.
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(contents().last(), QStringLiteral("Hello\t"));
}

// A description block in pasted text is taken out of the body and put into its own field. Text,
// field and store have to agree at once, and the paste has to remain a single step for undo.
TEST_F(DetailViewTest, APastedDescriptionBlockMovesIntoTheDescriptionFieldAtOnce)
{
    const Snippet open = snippet(QStringLiteral("Body"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {open})};
    show(library);
    QApplication::setActiveWindow(view.get());
    window->editSnippet(open, false);
    QWidget* text = view->editor()->textView();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    // This is the application's own clipboard and not the recording one of the fixture, because
    // Ctrl+V in a text view reads from there.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("\n:::description\nSays hello\n:::\nMore"));
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();

    // The paste gave "Body", a line break, the block and "More". With the block's three lines
    // gone, "Body\nMore" is left, without an empty line where they stood.
    EXPECT_EQ(view->editor()->text(), QStringLiteral("Body\nMore"));
    EXPECT_EQ(view->editor()->description(), QStringLiteral("Says hello"));
    EXPECT_EQ(firstList().snippets.first().content, QStringLiteral("Body\nMore"));
    EXPECT_EQ(firstList().snippets.first().description, QStringLiteral("Says hello"));
    // The exclamation mark lands behind "More", so the caret stayed at the end of the pasted text
    // while the block before it was removed.
    QTest::keyClicks(text, QStringLiteral("!"));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("Body\nMore!")});
    // Undo takes back the typing, then the whole paste; the raw block never
    // comes back to be taken out again.
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->editor()->text(), QStringLiteral("Body\nMore"));
    // This second undo has to take back the paste and the removal of the block together. If they
    // were two steps, the block would reappear here.
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(view->editor()->text(), QStringLiteral("Body"));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("Body")});
}

TEST_F(DetailViewTest, PopoversArePopupsAtTheirButtonsClosedByEscapeOrAClickOutside)
{
    const Snippet a = snippet(QStringLiteral("a"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a})};
    show(library);
    QApplication::setActiveWindow(view.get());
    window->editSnippet(a, false);
    using A = DetailToolbar::Action;
    // Each lambda asks the view for its popover anew. A popover is gone once it has closed, so a
    // pointer kept from before could not tell whether it is still shown.
    const QList<std::tuple<const char*, A, std::function<QWidget*()>>> popovers = {
        {"code block", A::openCodeBlockPopover, [&] { return view->codeBlockPopover(); }},
        {"launch", A::openLaunchPopover, [&] { return view->launchPopover(); }},
        {"format", A::openFormatPopover, [&] { return view->formatPopover(); }},
    };
    for (const auto& [name, action, shown] : popovers) {
        SCOPED_TRACE(name);
        // Each popover is opened twice, to be closed once by the key and once by the click. The
        // second opening also shows that the first closing left nothing behind that blocks it.
        for (const bool escape : {true, false}) {
            QToolButton* button = view->toolbar()->button(action);
            QTest::mouseClick(button, Qt::LeftButton);
            QWidget* popover = shown();
            ASSERT_TRUE(popover);
            EXPECT_EQ(popover->windowType(), Qt::Popup);
            EXPECT_TRUE(popover->isVisible());
            // The middle of the button's lower edge, on the screen. The popover has to begin
            // within 10 pixels below it and to lie across it from left to right.
            const QPoint anchor =
                button->mapToGlobal(QPoint(button->width() / 2, button->height()));
            EXPECT_GE(popover->geometry().top(), anchor.y());
            EXPECT_LT(popover->geometry().top(), anchor.y() + 10);
            EXPECT_TRUE(popover->geometry().left() < anchor.x() &&
                        anchor.x() < popover->geometry().right());
            if (escape)
                QTest::keyClick(popover, Qt::Key_Escape);
            else // The popup holds the pointer: a click anywhere else reaches it outside.
                QTest::mouseClick(popover, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
            QApplication::processEvents();
            EXPECT_FALSE(shown());
            // The model keeps its own record of what is open. It has to be cleared when the popup
            // closes itself, or the model and the screen would disagree about the next click.
            EXPECT_FALSE(view->model().isCodeBlockPopoverPresented() ||
                         view->model().isLaunchPopoverPresented() ||
                         view->model().isFormatPopoverPresented());
        }
    }
}

TEST_F(DetailViewTest, TheLaunchPopoverComesBackWithTheFolderChosenInItsDialog)
{
    const Snippet a = snippet(QStringLiteral("npm start"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a})};
    show(library);
    QApplication::setActiveWindow(view.get());
    window->editSnippet(a, false);
    QTest::mouseClick(view->toolbar()->button(DetailToolbar::Action::openLaunchPopover),
                      Qt::LeftButton);
    LaunchPopover* popover = view->launchPopover();
    ASSERT_TRUE(popover);
    // The targets are stored in the list as int, so the search needs the same type. The row is
    // looked up by its data because its position may change.
    popover->targetPicker()->setCurrentIndex(
        popover->targetPicker()->findData(int(LaunchTarget::terminal)));
    // The folder belongs to running the command as an app, so that is switched on before the
    // folder is chosen.
    popover->appSwitch()->setChecked(true);
    bool closedMeanwhile = false;
    // Takes the place of the folder dialog. The answer comes through the chosen callback and not
    // as a return value, so it may arrive after the popover has been hidden.
    popover->folderChooser = [&](const LaunchPopover::FolderChosen& chosen) {
        {
            // The folder dialog is a window of its own, and showing it
            // closes every popup.
            QDialog dialog(view.get());
            dialog.show();
            // Noted while the dialog is up. The popover must be hidden then, but it has to go on
            // existing, because the answer and what was already set in it are still needed.
            closedMeanwhile = !popover->isVisible();
        }
        // It has gone again and the window it belonged to is active.
        QApplication::processEvents();
        QApplication::setActiveWindow(view.get());
        QApplication::processEvents();
        chosen(QStringLiteral("/srv/site"));
    };
    QTest::mouseClick(popover->chooseButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(closedMeanwhile);
    // The same object has come back, not a new one, so what the user had chosen in it before the
    // dialog is still there.
    ASSERT_EQ(view->launchPopover(), popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(view->model().isLaunchPopoverPresented());
    EXPECT_EQ(popover->folderField()->text(), QStringLiteral("/srv/site"));
}

TEST_F(DetailViewTest, AFolderChosenAfterTheEditorClosedGoesNowhere)
{
    const Snippet a = snippet(QStringLiteral("npm start"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a})};
    show(library);
    window->editSnippet(a, false);
    QTest::mouseClick(view->toolbar()->button(DetailToolbar::Action::openLaunchPopover),
                      Qt::LeftButton);
    // Held in a QPointer, so that the test can tell when the popover has been deleted.
    QPointer<LaunchPopover> popover = view->launchPopover();
    ASSERT_TRUE(popover);
    popover->targetPicker()->setCurrentIndex(
        popover->targetPicker()->findData(int(LaunchTarget::terminal)));
    popover->appSwitch()->setChecked(true);
    LaunchPopover::FolderChosen answer;
    // The callback is kept and not called, which leaves the question open for as long as the test
    // wants.
    popover->folderChooser = [&](const LaunchPopover::FolderChosen& chosen) { answer = chosen; };
    QTest::mouseClick(popover->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(answer);

    // While the folder dialog is open the editor closes (a restore that
    // finishes meanwhile does so), and its popover goes with it.
    window->finishEditing();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(popover);

    // The popover that asked no longer exists. The callback has to notice this and do nothing: it
    // may not touch the popover, bring up a new one or write to the snippet.
    answer(QStringLiteral("/srv/site"));
    QApplication::processEvents();
    EXPECT_FALSE(view->launchPopover());
    // Neither the late folder nor the app switch that was turned on before has reached the store.
    EXPECT_FALSE(store->value().loosePrompts.first().snippets.first().appRun);
}

TEST_F(DetailViewTest, TheFillFormIsAWindowModalSheetCentredOnTheWindow)
{
    AppData library;
    library.loosePrompts = {
        list(QStringLiteral("Inbox"), {snippet(QStringLiteral("Hi {{client_name}}"))})};
    show(library);
    // Moved away from the corner of the screen, so that a sheet placed at the screen's origin
    // could not pass for one centred on the window.
    view->move(300, 160);
    QTest::mouseClick(card(0), Qt::LeftButton, Qt::NoModifier, card(0)->rect().center());
    QApplication::processEvents();
    auto* sheet = view->findChild<FillSheetDialog*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowType(), Qt::Dialog);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    const Qt::WindowFlags flags = sheet->windowFlags();
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    // Centres are whole pixels, so a sheet and a window of unequal parity can be off by one in
    // each direction. The limit of 2 allows for that.
    EXPECT_LE((sheet->geometry().center() - view->geometry().center()).manhattanLength(), 2);
    actions->cancelFillSheet();
}

// An agent rewrites the snippet whose form is open: the form asks what the
// new text asks, with the answer already typed, and says why it changed.
TEST_F(DetailViewTest, TheOpenFillFormSaysItsSnippetWasEdited)
{
    AppData library;
    library.loosePrompts = {
        list(QStringLiteral("Inbox"), {snippet(QStringLiteral("Hi {{client_name}}"))})};
    show(library);
    QTest::mouseClick(card(0), Qt::LeftButton, Qt::NoModifier, card(0)->rect().center());
    QApplication::processEvents();
    // Looks the visible sheet up on each call. When the snippet changes the form may be built
    // again, and an earlier sheet can still be among the view's children, hidden, until it is
    // deleted.
    const auto shownSheet = [&]() -> FillSheetDialog* {
        for (FillSheetDialog* sheet : view->findChildren<FillSheetDialog*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    };
    ASSERT_TRUE(shownSheet());
    // The notice is there from the start but hidden. Checking that first makes its appearance
    // after the edit mean something.
    EXPECT_FALSE(shownSheet()->view()->noticeLabel()->isVisible());
    // Fields are found by the name of their variable. That is what lets the same question be found
    // again after the text around it has changed.
    auto* field = qobject_cast<QLineEdit*>(
        shownSheet()->view()->focusWidget(VariableFillSheet::FocusTarget::field("client_name")));
    ASSERT_TRUE(field);
    QTest::keyClicks(field, QStringLiteral("Ada"));

    // The new text keeps one variable and adds another, so one edit tests both that an answer is
    // carried over and that a new question is asked.
    store->edit([&](AppData& data) {
        data.loosePrompts.first().snippets.first().content =
            QStringLiteral("Hello {{client_name}} at {{place}}");
    });
    QApplication::processEvents();
    FillSheetDialog* sheet = shownSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->view()->noticeLabel()->isVisible());
    EXPECT_EQ(sheet->view()->noticeLabel()->text(), VariableFillSheet::editedNotice);
    EXPECT_EQ(sheet->view()->sections().size(), 1);
    auto* kept = qobject_cast<QLineEdit*>(
        sheet->view()->focusWidget(VariableFillSheet::FocusTarget::field("client_name")));
    ASSERT_TRUE(kept);
    // The typed answer has moved to the field of the same name, although the snippet it was typed
    // for reads differently now.
    EXPECT_EQ(kept->text(), QStringLiteral("Ada"));
    EXPECT_TRUE(sheet->view()->focusWidget(VariableFillSheet::FocusTarget::field("place")));
    actions->cancelFillSheet();
}

} // namespace

namespace {

// Every view of the program that shows a whole text takes its wrap mode from
// one place: each follows every change of its text, wrapping a line with
// nowhere to break it anywhere and at words again once it has gone. Found by
// walking the program's widgets with the editor, its code block popover, the
// fill form's multi-line field, a launch approval and the help window open,
// and then the read view.
TEST_F(DetailViewTest, EveryViewOfAWholeTextFollowsItsTextForItsWrapMode)
{
    const Snippet a = snippet(QStringLiteral("a"));
    const Snippet form = snippet(QStringLiteral("Notes: {{notes [[textarea]]}}"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a, form})};
    show(library);
    // A presenter of the test's own, so that its sheet can be reached through sheet.dialog() and
    // included in the walk.
    FillSheetPresenter sheet(*actions, view.get());
    LaunchApproval::Asking asking;
    asking.byAgent = true;
    LaunchApprovalDialog approval(a, QStringLiteral("echo a"), asking,
                                  ButtonArming::Raised::onItsOwn);
    // Shown without being run, so that the test goes on while the dialog is open.
    approval.show();
    HelpWindowView help;
    help.show();

    // Enough to cost more to break at words than to lay out.
    const QString line(20'000, QLatin1Char('w'));
    // Collects the views that were checked, over both walks. It keeps a view from being checked
    // twice and shows at the end whether the expected ones were reached.
    std::set<QWidget*> seen;
    const auto walk = [&](const char* phase) {
        QApplication::processEvents();
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* rich = qobject_cast<QTextEdit*>(widget);
            auto* plain = qobject_cast<QPlainTextEdit*>(widget);
            // The order of these conditions matters: a hidden view is passed over before it is
            // entered in seen, so the second walk can still take it once it is visible.
            if ((!rich && !plain) || !widget->isVisible() || !seen.insert(widget).second)
                continue;
            const std::string what = std::string(widget->metaObject()->className()) + " in " +
                                     widget->window()->metaObject()->className() + ", " + phase;
            // Only a direct child counts. A follower belonging to some widget further inside would
            // otherwise make up for one missing here.
            EXPECT_TRUE(widget->findChild<LineWrapFollower*>(QString(), Qt::FindDirectChildrenOnly))
                << what;
            QTextDocument* document = rich ? rich->document() : plain->document();
            const auto mode = [&] { return rich ? rich->wordWrapMode() : plain->wordWrapMode(); };
            // The text is changed through a cursor on the document and not with keys, so read-only
            // views can be tested in the same way as editors.
            QTextCursor cursor(document);
            cursor.movePosition(QTextCursor::End);
            // The end of the text before the insertion. Removing from here to the new end takes
            // out just the long line and leaves the view's own text as it was for the rest of the
            // test.
            const int end = cursor.position();
            cursor.insertText(line);
            // Read right after the change, with no events run in between: the mode has to follow
            // the text at once, before a costly layout could happen.
            EXPECT_EQ(mode(), QTextOption::WrapAnywhere) << what;
            cursor.setPosition(end);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            EXPECT_EQ(mode(), QTextOption::WrapAtWordBoundaryOrAnywhere) << what;
        }
    };

    // The second card has the multi-line variable, so this click opens the form with the text
    // field that the walk is meant to find.
    QTest::mouseClick(card(1), Qt::LeftButton, Qt::NoModifier, card(1)->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(actions->variableFillSnippet());
    ASSERT_TRUE(sheet.dialog());
    window->editSnippet(a, false);
    clipboard.setText(QStringLiteral("print(1)"));
    QTest::mouseClick(view->toolbar()->button(DetailToolbar::Action::openCodeBlockPopover),
                      Qt::LeftButton);
    ASSERT_TRUE(view->codeBlockPopover());
    walk("in edit mode");
    view->model().enterReadMode();
    walk("in read mode");

    // Names the views that must have been found. Without this list the walk would also pass if one
    // of them had not been open, because it checks only what it meets.
    const std::pair<const char*, QWidget*> expected[] = {
        {"the editor", view->editor()->textView()},
        {"the read view", view->documentView()->textView()},
        {"the fill form's multi-line field", sheet.dialog()->findChild<QPlainTextEdit*>()},
        {"the launch approval", approval.commandView()},
        {"the help page", help.findChild<HelpPageView*>()},
    };
    for (const auto& [what, widget] : expected)
        EXPECT_TRUE(widget && seen.count(widget)) << what << " was not walked";
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](QWidget* widget) {
        return qobject_cast<CodeBlockInputEditor*>(widget);
    })) << "the code block popover was not walked";
    actions->cancelFillSheet();
}

} // namespace
