// The list's own state: selection with Ctrl and Shift, drops and their
// cool-down, a change of list, Escape, the measured width; and which toolbar
// buttons each situation of the pane shows.
#include "app/SnippetListScreenModel.h"
#include "app/DetailToolbar.h"
#include "sidebar/SnippetDragPayload.h"
#include "support/ManualTimers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Each model test drives a SnippetListScreenModel over a page of five cards, then reads its
// getters, a signal spy or the recorded moves. The fixture gives the model its page before the
// test body runs, and the tests name cards by their index in that same page. The cool-down and the
// delayed scroll end when a test calls timers.advance. The toolbar test needs no model: it turns a
// situation into its list of buttons.
Prompt listOf(int count)
{
    Prompt p;
    // A fresh id on each call makes the result another list to the model, whatever its cards.
    p.id = QUuid::createUuid();
    p.title = QStringLiteral("List");
    for (int i = 0; i < count; ++i) {
        Snippet s;
        s.id = QUuid::createUuid();
        s.content = QString::number(i);
        p.snippets.append(s);
    }
    return p;
}

struct Move {
    QUuid snippet, from, to;
    std::optional<QUuid> before;
};

class SnippetListScreenModelTest : public ::testing::Test {
protected:
    // 40 is how long a drop's cool-down lasts, 20 the wait before Escape scrolls back; the tests
    // below advance by these same numbers.
    SnippetListScreenModelTest() : model(timers, SnippetListScreenModel::Timing{40, 20})
    {
        // Moves are only recorded: page keeps its order, so id(i) names the same card after a
        // drop.
        model.onMoveSnippet = [this](const QUuid& s, const QUuid& f, const QUuid& t,
                                     const std::optional<QUuid>& b) {
            moves.push_back({s, f, t, b});
        };
        model.setSelectedPage(page);
    }
    QUuid id(int i) const { return page.snippets[i].id; }

    Prompt page = listOf(5);
    // Declared before model, whose constructor takes it: members are built in this order and
    // destroyed in reverse.
    ManualTimers timers;
    SnippetListScreenModel model;
    std::vector<Move> moves;
};

TEST_F(SnippetListScreenModelTest, CtrlAndShiftClicksSelect)
{
    model.extendSelection(id(2));
    EXPECT_EQ(model.selectedSnippetIDs(), (QSet<QUuid>{id(0), id(1), id(2)}))
        << "no anchor: from the first card";

    model.toggleSelection(id(3));
    EXPECT_EQ(model.snippetRangeAnchor(), id(3));
    // The range runs up from anchor 3 to card 1 and replaces the selection, so card 0 drops out.
    model.extendSelection(id(1));
    EXPECT_EQ(model.selectedSnippetIDs(), (QSet<QUuid>{id(1), id(2), id(3)}));
    EXPECT_EQ(model.snippetRangeAnchor(), id(3));

    // Taking a card out of the selection still makes it the anchor.
    model.toggleSelection(id(2));
    EXPECT_EQ(model.selectedSnippetIDs(), (QSet<QUuid>{id(1), id(3)}));
    EXPECT_EQ(model.snippetRangeAnchor(), id(2));

    // An anchor that left the list: the clicked card alone.
    Prompt shorter = page;
    // The shorter copy keeps the page's id, so the model sees the same list with card 2, the
    // anchor, gone; page itself still holds all five for id().
    shorter.snippets.removeAt(2);
    model.setSelectedPage(shorter);
    model.extendSelection(id(4));
    EXPECT_EQ(model.selectedSnippetIDs(), QSet<QUuid>{id(4)});
    EXPECT_EQ(model.snippetRangeAnchor(), id(4));
}

TEST_F(SnippetListScreenModelTest, DropsMoveBeforeTheTargetOrToTheEnd)
{
    const SnippetDragPayload second{page.id, id(1)};
    EXPECT_FALSE(model.handleCardDrop({page.id, id(2)}, id(2))) << "onto itself";
    EXPECT_TRUE(moves.empty());

    EXPECT_TRUE(model.handleCardDrop(second, id(0)));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].snippet, id(1));
    EXPECT_EQ(moves[0].to, page.id);
    EXPECT_EQ(moves[0].before, id(0));

    const QUuid otherList = QUuid::createUuid();
    EXPECT_TRUE(model.handleAppendDrop({otherList, id(4)}));
    EXPECT_EQ(moves[1].from, otherList);
    EXPECT_EQ(moves[1].before, std::nullopt);

    // The same card onto itself from another list is a real move.
    EXPECT_TRUE(model.handleCardDrop({otherList, id(3)}, id(3)));
    EXPECT_EQ(moves.size(), 3u);
}

TEST_F(SnippetListScreenModelTest, TargetingIsIgnoredForAMomentAfterADrop)
{
    using Kind = SnippetListScreenModel::DropState::Kind;
    model.cardTargeted(id(1), true);
    EXPECT_EQ(model.dropState()->kind, Kind::targetingSnippet);
    model.appendTargeted(false);
    EXPECT_FALSE(model.dropState()) << "any exit clears whatever was lit";

    // The drop starts the cool-down, so the two targetings after it leave justCompleted in place.
    model.handleAppendDrop({page.id, id(0)});
    model.cardTargeted(id(2), true);
    model.appendTargeted(true);
    EXPECT_EQ(model.dropState()->kind, Kind::justCompleted);
    timers.advance(40);
    EXPECT_FALSE(model.dropState());
    model.appendTargeted(true);
    EXPECT_EQ(model.dropState()->kind, Kind::targetingAppend);
}

TEST_F(SnippetListScreenModelTest, AnotherListClearsSelectionExpansionAndDropState)
{
    // Made after the fixture has set the page, so that first change is not counted.
    QSignalSpy listChanged(&model, &SnippetListScreenModel::listChanged);
    model.setSelectedPage(page); // the same list again: nothing resets
    EXPECT_EQ(listChanged.count(), 0);

    model.toggleSelection(id(0));
    model.toggleExpanded(id(1));
    model.cardTargeted(id(2), true);
    model.setHovered(id(3), true);
    model.setSelectedPage(listOf(2));
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_TRUE(model.selectedSnippetIDs().isEmpty());
    EXPECT_FALSE(model.expandedCardID());
    EXPECT_FALSE(model.snippetRangeAnchor());
    EXPECT_FALSE(model.dropState());
    EXPECT_EQ(model.hoveredCardID(), id(3)) << "hover is left alone";
}

TEST_F(SnippetListScreenModelTest, EscapeCollapsesAndScrollsBackLater)
{
    QSignalSpy scroll(&model, &SnippetListScreenModel::scrollToCard);
    EXPECT_FALSE(model.collapseExpandedCard());
    model.toggleExpanded(id(1));
    model.toggleExpanded(id(2));
    EXPECT_EQ(model.expandedCardID(), id(2)) << "one card at a time";
    // Selected here so that the last check can show that collapsing leaves the selection alone.
    model.toggleSelection(id(0));
    EXPECT_TRUE(model.collapseExpandedCard());
    EXPECT_FALSE(model.expandedCardID());
    // 19 of the 20 have passed, so no signal yet; one more brings it.
    timers.advance(19);
    EXPECT_EQ(scroll.count(), 0);
    timers.advance(1);
    ASSERT_EQ(scroll.count(), 1);
    EXPECT_EQ(scroll.first().first().value<QUuid>(), id(2));
    EXPECT_EQ(model.selectedSnippetIDs(), QSet<QUuid>{id(0)});
}

TEST_F(SnippetListScreenModelTest, HoverAndPressClearOnlyTheirOwnCard)
{
    model.setHovered(id(0), true);
    model.setHovered(id(1), true);
    // The leave of card 0 arrives after the enter of card 1 and must not clear the newer hover.
    model.setHovered(id(0), false);
    EXPECT_EQ(model.hoveredCardID(), id(1));
    model.setPressed(id(2), true);
    model.setPressed(id(1), false);
    EXPECT_EQ(model.pressedCardID(), id(2));

    model.updateCardContentWidth(300);
    // A change of 0.4 is ignored and so is a width as small as 1, while 301, a full point more
    // than 300, is taken.
    model.updateCardContentWidth(300.4);
    EXPECT_EQ(model.cardContentWidth(), 300);
    model.updateCardContentWidth(1);
    EXPECT_EQ(model.cardContentWidth(), 300);
    model.updateCardContentWidth(301);
    EXPECT_EQ(model.cardContentWidth(), 301);
}

TEST(DetailToolbarItems, EachSituationShowsItsButtons)
{
    using A = DetailToolbar::Action;
    auto actions = [](const DetailToolbar::Situation& s) {
        QList<A> out;
        for (const DetailToolbar::Item& item : DetailToolbar::items(s))
            out << item.action;
        return out;
    };
    // Situation is filled by position. With the first flag off, the second brings the create
    // button; with it on, the third chooses between the reading pair and the editing row.
    EXPECT_TRUE(actions({false, false, true, {}}).isEmpty());
    EXPECT_EQ(actions({false, true, true, {}}), QList<A>{A::showCreateSnippet});
    EXPECT_EQ(DetailToolbar::items({false, true, true, {}}).first().help,
              QStringLiteral("Add block"));
    EXPECT_EQ(actions({true, true, false, {}}), (QList<A>{A::enterEditMode, A::done}));
    EXPECT_EQ(actions({true, true, true, {}}),
              (QList<A>{A::insertVariable, A::openCodeBlockPopover, A::openLaunchPopover,
                        A::openFormatPopover, A::undo, A::redo, A::enterReadMode, A::done}));

    // Index 2 is openLaunchPopover in the row checked above; the launch target changes its symbol,
    // help and accent.
    const DetailToolbar::Item noTarget = DetailToolbar::items({true, true, true, {}})[2];
    EXPECT_EQ(noTarget.symbol, QStringLiteral("paperplane"));
    EXPECT_EQ(noTarget.help, QStringLiteral("Launch"));
    EXPECT_FALSE(noTarget.accent);
    const DetailToolbar::Item cursor =
        DetailToolbar::items({true, true, true, LaunchTarget::cursor})[2];
    EXPECT_EQ(cursor.symbol, QStringLiteral("paperplane.fill"));
    EXPECT_EQ(cursor.help, QStringLiteral("Launches in Cursor"));
    EXPECT_TRUE(cursor.accent);
}

} // namespace
