// The guide window's rules without a screen: history through selections,
// Back, Forward and Home; search ending on a selection; links.
#include "panels/HelpWindowState.h"
#include "panels/HelpContent.h"

#include <gtest/gtest.h>

namespace {

// Read from the content itself, so the starting test needs no change when a group is added.
QStringList groupIDs()
{
    QStringList out;
    for (const HelpGroup& group : helpGroups())
        out << group.id;
    return out;
}

} // namespace

TEST(HelpWindowStateTest, StartsOnWelcomeWithEveryGroupOpenAndNoWayBackOrForward)
{
    HelpWindowState state;
    EXPECT_EQ(state.selection(), QString("welcome"));
    EXPECT_EQ(state.shownTopic().id, "welcome");
    const QStringList groups = groupIDs();
    // Compared as sets, since the order in which groups are open carries no meaning.
    EXPECT_EQ(state.expandedGroups(), QSet<QString>(groups.begin(), groups.end()));
    // The starting topic is already entry 0, so the first real selection lands at index 1 and
    // makes Back possible.
    EXPECT_EQ(state.history(), QStringList{"welcome"});
    EXPECT_EQ(state.historyIndex(), 0);
    EXPECT_FALSE(state.canGoBack());
    EXPECT_FALSE(state.canGoForward());
}

TEST(HelpWindowStateTest, BackAndForwardWalkTheHistoryAndANewSelectionDropsTheForwardPart)
{
    HelpWindowState state;
    state.setSelection(QString("copying"));
    state.setSelection(QString("variables"));
    EXPECT_EQ(state.history(), (QStringList{"welcome", "copying", "variables"}));

    state.travel(-1);
    EXPECT_EQ(state.selection(), QString("copying"));
    EXPECT_TRUE(state.canGoForward());
    state.travel(-1);
    EXPECT_EQ(state.selection(), QString("welcome"));
    EXPECT_FALSE(state.canGoBack());
    // A step past the start is ignored: the index stays 0 instead of becoming -1.
    state.travel(-1);
    EXPECT_EQ(state.selection(), QString("welcome"));
    EXPECT_EQ(state.historyIndex(), 0);
    // Stepping through the history adds nothing to it.
    EXPECT_EQ(state.history().size(), 3);

    // Forward and Back again leave the index at 0 with both "copying" and "variables" still ahead,
    // so the next selection has two entries to drop.
    state.travel(+1);
    EXPECT_EQ(state.selection(), QString("copying"));
    state.travel(-1);

    // Everything after index 0 is cut before the new topic is appended, which leaves two entries
    // and the index on the last.
    state.setSelection(QString("ports"));
    EXPECT_EQ(state.history(), (QStringList{"welcome", "ports"}));
    EXPECT_EQ(state.historyIndex(), 1);
    EXPECT_FALSE(state.canGoForward());
    // Nothing lies ahead any more, so this step changes nothing.
    state.travel(+1);
    EXPECT_EQ(state.selection(), QString("ports"));
}

TEST(HelpWindowStateTest, SelectingTheCurrentTopicOrNothingLeavesTheHistory)
{
    HelpWindowState state;
    state.setSelection(QString("apps"));
    state.setSelection(QString("apps"));
    EXPECT_EQ(state.history(), (QStringList{"welcome", "apps"}));

    // Having no selection is a state of its own. It is not recorded, and the page falls back to
    // Welcome while the history still ends on "apps".
    state.setSelection(std::nullopt);
    EXPECT_EQ(state.history(), (QStringList{"welcome", "apps"}));
    EXPECT_EQ(state.shownTopic().id, "welcome");
    // Coming back to the topic the history ends on records nothing either.
    state.setSelection(QString("apps"));
    EXPECT_EQ(state.history(), (QStringList{"welcome", "apps"}));
}

TEST(HelpWindowStateTest, ASelectionNamingNoTopicShowsWelcomeAndStaysAsItIs)
{
    HelpWindowState state;
    state.setSelection(QString("no-such-topic"));
    // The unknown id is kept and only shownTopic() falls back, so code that reads selection()
    // can't assume that it names a topic.
    EXPECT_EQ(state.selection(), QString("no-such-topic"));
    EXPECT_EQ(state.shownTopic().id, "welcome");
}

TEST(HelpWindowStateTest, NavigateEndsTheSearchAndSelectsOnlyTopicsThatExist)
{
    HelpWindowState state;
    state.setSearchText("sound");
    // An unknown id is turned away before anything changes, so a dead link does not wipe what the
    // reader typed.
    state.navigate("nothing-here");
    EXPECT_EQ(state.searchText(), "sound");
    EXPECT_EQ(state.selection(), QString("welcome"));

    state.navigate("copying");
    EXPECT_EQ(state.searchText(), "");
    EXPECT_EQ(state.selection(), QString("copying"));
    EXPECT_EQ(state.history(), (QStringList{"welcome", "copying"}));

    // The topic already selected: only the search ends.
    state.setSearchText("copy");
    // The selection does not change here, so ending the search must not depend on a change of
    // selection.
    state.navigate("copying");
    EXPECT_EQ(state.searchText(), "");
    EXPECT_EQ(state.history().size(), 2);

    // Going home is an ordinary entry. Only a repeat of the current topic is skipped, so "welcome"
    // may stand in the history twice.
    state.navigate(HelpWindowState::homeTopicID);
    EXPECT_EQ(state.history(), (QStringList{"welcome", "copying", "welcome"}));
}

TEST(HelpWindowStateTest, ASelectionEndsASearchButNotTextOfSpacesOnly)
{
    HelpWindowState state;
    state.setSearchText("  sound ");
    // query() trims what searchText() keeps as typed. A search counts as running only while the
    // trimmed text is not empty.
    EXPECT_EQ(state.query(), "sound");
    state.setSelection(QString("markdown"));
    EXPECT_EQ(state.searchText(), "");

    state.setSearchText("   ");
    EXPECT_TRUE(state.query().isEmpty());
    // With an empty query there is no search to end, so the spaces stay in place.
    state.setSelection(QString("apps"));
    EXPECT_EQ(state.searchText(), "   ");
}

TEST(HelpWindowStateTest, HelpLinksOpenTopicsAndOtherLinksGoToTheSystem)
{
    using Action = HelpWindowState::LinkAction;
    const QList<std::tuple<QString, Action, QString>> cases = {
        {"help:variables", Action::handled, "variables"},
        {"help://variables", Action::handled, "variables"},
        {"help://ports/ignored/path", Action::handled, "ports"},
        {"help://user@apps:8080", Action::handled, "apps"},
        {"help:/a/b/ports", Action::handled, "ports"},
        {"help:guide/ports/", Action::handled, "ports"},
        {"help:choices?from=welcome#top", Action::handled, "choices"},
        {"help:forms%2Din%2Dcode", Action::handled, "forms-in-code"},
        // The host is taken as written, percent signs and all.
        {"help://forms%2Din%2Dcode", Action::handled, "welcome"},
        // Handled, though it names no topic: nothing changes.
        {"help:no-such-topic", Action::handled, "welcome"},
        {"help:Variables", Action::handled, "welcome"},
        // No topic named at all, another scheme, or no scheme.
        {"help:", Action::openInSystem, "welcome"},
        {"help://", Action::openInSystem, "welcome"},
        {"HELP:variables", Action::openInSystem, "welcome"},
        {"Help:variables", Action::openInSystem, "welcome"},
        {"https://example.com/help:variables", Action::openInSystem, "welcome"},
        {"mailto:someone@example.com", Action::openInSystem, "welcome"},
        {"variables", Action::openInSystem, "welcome"},
        {":variables", Action::openInSystem, "welcome"},
        {"1help:variables", Action::openInSystem, "welcome"},
    };
    for (const auto& [url, action, shown] : cases) {
        // A new state for each case, so a topic opened by one URL can't pass for the result of the
        // next.
        HelpWindowState state;
        // The search text is a marker: opening a topic clears it, while a link that changes
        // nothing must leave it.
        state.setSearchText("port");
        EXPECT_EQ(state.handleOpenURL(url), action) << qPrintable(url);
        EXPECT_EQ(state.shownTopic().id, shown) << qPrintable(url);
        // Here "welcome" stands for "nothing was opened". That holds because no case links to
        // Welcome itself; adding help:welcome would need a different check.
        EXPECT_EQ(state.searchText().isEmpty(), shown != "welcome") << qPrintable(url);
    }
}

TEST(HelpWindowStateTest, GroupsOpenAndCloseByTheirIds)
{
    HelpWindowState state;
    state.setGroupExpanded("forms", false);
    EXPECT_FALSE(state.expandedGroups().contains("forms"));
    // Selecting a topic must not bring back a group that the reader has closed.
    state.setSelection(QString("apps"));
    EXPECT_FALSE(state.expandedGroups().contains("forms"));
    state.setGroupExpanded("forms", true);
    EXPECT_TRUE(state.expandedGroups().contains("forms"));
}
