// The order of an app start's questions and what each answer leads to, with
// the answers given by hand: no socket, no timer.
#include "delivery/AppStartFlow.h"

#include "library/Snippet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using State = AppStartFlow::State;
using After = AppStartFlow::AfterStart;
using Holder = PortProbe::Holder;

// Builds a terminal card around the given command text. The app-run part has a fixed folder and no
// stop line, so within a test the cards differ only in command and port.
Snippet appCard(const char* content, std::optional<qint64> port)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = QString::fromUtf8(content);
    snippet.launchTarget = LaunchTarget::terminal;
    // The port goes in unchecked and as wide as qint64, which lets a case pass a value such as
    // 70000 that no real port can have.
    snippet.appRun = AppRun{QStringLiteral("/srv/site"), port, std::nullopt};
    return snippet;
}

} // namespace

TEST(AppStartFlowTest, EachAnswerLeadsToTheNextQuestionOrTheStart)
{
    // One row is a full conversation: what the flow is built from, the answers it gets if it asks,
    // and the path and outcome expected.
    struct Case {
        const char* name;
        const char* content;
        std::optional<qint64> appRunPort;
        // Set, it makes the flow ask about this port first. The loop dereferences it in that
        // state, so a row without it relies on the flow never entering checkingStartedPort.
        std::optional<int> startedOn;
        // The answers, given when the flow asks.
        bool startedListens;
        // Counts only in rows whose path includes checkingPreferredPort; elsewhere it is a filler
        // the flow never sees.
        Holder preferredHolder;
        // Empty means the search found nothing when the path includes findingFreePort, and is
        // unused otherwise.
        std::optional<int> freePort;
        // Holds the state right after construction, then the state after each answer, so a row
        // with one entry expects no question at all.
        std::vector<State> visited;
        std::optional<int> alternative;
        After after;
    };
    // The same busy port leads two ways. With 5173 written in the command, the flow goes straight
    // to starting and opens nothing. With {{port}} and 5173 on the card, it asks for a free port,
    // gets 5174, and ends with that as the alternative to record.
    const Case cases[] = {
        {"no port to check starts at once",
         "npm run dev",
         std::nullopt,
         std::nullopt,
         false,
         Holder::nobody,
         std::nullopt,
         {State::starting},
         std::nullopt,
         After::nothing},
        {"a free preferred port starts and waits to open it",
         "npm run dev -- --port 5173",
         std::nullopt,
         std::nullopt,
         false,
         Holder::nobody,
         std::nullopt,
         {State::checkingPreferredPort, State::starting},
         std::nullopt,
         After::openPreferred},
        {"our own listener on a fixed port is left to the start line",
         "vite --port 5173",
         std::nullopt,
         std::nullopt,
         false,
         Holder::thisUser,
         std::nullopt,
         {State::checkingPreferredPort, State::starting},
         std::nullopt,
         After::nothing},
        {"another user's listener on a fixed port is as busy",
         "vite --port 5173",
         std::nullopt,
         std::nullopt,
         false,
         Holder::anotherUser,
         std::nullopt,
         {State::checkingPreferredPort, State::starting},
         std::nullopt,
         After::nothing},
        {"another user's listener moves {{port}} to a free one",
         "vite --port {{port}}",
         5173,
         std::nullopt,
         false,
         Holder::anotherUser,
         5174,
         {State::checkingPreferredPort, State::findingFreePort, State::starting},
         5174,
         After::recordAlternative},
        {"no free port still starts, and opens nothing",
         "vite --port {{port}}",
         5173,
         std::nullopt,
         false,
         Holder::thisUser,
         std::nullopt,
         {State::checkingPreferredPort, State::findingFreePort, State::starting},
         std::nullopt,
         After::nothing},
        {"the recorded port still up is opened, not started again",
         "vite --port {{port}}",
         5173,
         5180,
         true,
         Holder::nobody,
         std::nullopt,
         {State::checkingStartedPort, State::openingRunning},
         std::nullopt,
         After::nothing},
        {"a recorded port gone goes on to the preferred one",
         "vite --port {{port}}",
         5173,
         5180,
         false,
         Holder::nobody,
         std::nullopt,
         {State::checkingStartedPort, State::checkingPreferredPort, State::starting},
         std::nullopt,
         After::openPreferred},
    };
    for (const Case& c : cases) {
        AppStartFlow flow(appCard(c.content, c.appRunPort), c.startedOn);
        std::vector<State> visited{flow.state()};
        // The longest path in the table takes two answers, so five steps are enough, and a flow
        // that kept asking would fail the comparison below instead of hanging the test.
        for (int step = 0; step < 5; ++step) {
            switch (flow.state()) {
            case State::checkingStartedPort:
                // While this question is open, port() is the recorded port (5180 in the rows
                // above), not the card's 5173.
                EXPECT_EQ(flow.port(), *c.startedOn) << c.name;
                flow.startedPortAnswered(c.startedListens);
                break;
            case State::checkingPreferredPort:
                flow.preferredPortAnswered(c.preferredHolder);
                break;
            case State::findingFreePort:
                flow.freePortFound(c.freePort);
                break;
            case State::openingRunning:
            case State::starting:
                // This continues the for loop, not the switch, so it skips the push below and a
                // final state is listed once however many steps remain.
                continue;
            }
            visited.push_back(flow.state());
        }
        EXPECT_EQ(visited, c.visited) << c.name;
        EXPECT_EQ(flow.alternativePort(), c.alternative) << c.name;
        EXPECT_EQ(flow.afterStart(), c.after) << c.name;
    }
}

// A port written in the command wins over the card's, so 3000 beats 4000; with {{port}} or no port
// in the command, the card's 4000 is used.
TEST(AppStartFlowTest, ThePreferredPortIsTheCommandsUnlessItTakesPortFromTheCard)
{
    const std::tuple<const char*, std::optional<qint64>, int> cases[] = {
        {"serve --port 3000", 4000, 3000},
        {"serve --port {{port}}", 4000, 4000},
        {"serve", 4000, 4000},
    };
    for (const auto& [content, appRunPort, expected] : cases) {
        const AppStartFlow flow(appCard(content, appRunPort), std::nullopt);
        // With no recorded port, the preferred port is the first question, so port() can be read
        // without giving an answer.
        EXPECT_EQ(flow.state(), State::checkingPreferredPort) << content;
        EXPECT_EQ(flow.port(), expected) << content;
    }
    // An app-run port out of range is no port: nothing to check.
    EXPECT_EQ(AppStartFlow(appCard("serve", 70000), std::nullopt).state(), State::starting);
}

TEST(AppStartFlowTest, AnAnswerToAQuestionNotAskedChangesNothing)
{
    AppStartFlow flow(appCard("vite --port {{port}}", 5173), std::nullopt);
    // Neither this answer nor the next fits the open question about the preferred port. Had this
    // one counted, the flow would have gone to openingRunning.
    flow.startedPortAnswered(true);
    flow.freePortFound(5200);
    EXPECT_EQ(flow.state(), State::checkingPreferredPort);
    flow.preferredPortAnswered(Holder::nobody);
    // The question is already answered, so this late reply must not send the {{port}} card looking
    // for a free port.
    flow.preferredPortAnswered(Holder::thisUser);
    EXPECT_EQ(flow.state(), State::starting);
    EXPECT_EQ(flow.afterStart(), After::openPreferred);
    // Shows that the 5200 offered too early was not kept.
    EXPECT_EQ(flow.alternativePort(), std::nullopt);
}
