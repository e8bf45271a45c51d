#include "app/MCPLaunchServices.h"

#include "delivery/ExpansionSources.h"
#include "delivery/LaunchApprovals.h"

MCPLaunch::FillOutcome mcpFillOutcome(const VariableFillPanelController::FillOutcome& outcome)
{
    using Kind = VariableFillPanelController::FillOutcome::Kind;
    using Agent = MCPLaunch::FillOutcome;
    switch (outcome.kind) {
    case Kind::launched:
        return Agent::launched(outcome.pasted);
    case Kind::failed:
        return Agent::failed(outcome.message);
    case Kind::awaitingInput:
        return Agent::of(Agent::Kind::awaitingInput);
    case Kind::cancelled:
        return Agent::of(Agent::Kind::cancelled);
    case Kind::busy:
        return Agent::of(Agent::Kind::busy);
    }
    return Agent::of(Agent::Kind::cancelled);
}

MCPLaunch::Services mcpLaunchServices(const MCPLaunchDesk& desk)
{
    return {
        [&form = desk.form](const Snippet& snippet, LaunchTarget target,
                            const QList<CustomVariable>& variables,
                            const QHash<QString, QString>& seed, MCPLaunch::Answer answer) {
            form.fillAndLaunch(snippet, target, variables, seed,
                               [answer](const VariableFillPanelController::FillOutcome& outcome) {
                                   answer(mcpFillOutcome(outcome));
                               });
        },
        [&clipboard = desk.clipboard, &clock = desk.clock,
         &preferences = desk.preferences](const QUuid& snippetID) {
            return ExpansionSources::context(clipboard, clock, preferences, snippetID);
        },
        [&preferences = desk.preferences](const Snippet& snippet) {
            return LaunchApproval::isTrusted(snippet, preferences);
        },
        [&approvals = desk.approvals, &preferences = desk.preferences](
            const Snippet& snippet, const QString& text, std::function<void(bool)> answer) {
            approvals.confirm(snippet, text, true,
                              [&preferences, snippet, answer](LaunchApproval::Decision decision) {
                                  if (decision == LaunchApproval::Decision::always)
                                      LaunchApproval::rememberTrust(snippet, preferences);
                                  answer(decision != LaunchApproval::Decision::cancel);
                              });
        },
        [send = desk.send](const QString& text, LaunchTarget target, MCPLaunch::Answer answer) {
            send(text, target, [answer](std::optional<SnippetLauncher::LaunchError> error) {
                answer(mcpFillOutcome(VariableFillPanelController::FillOutcome::fromLaunch(error)));
            });
        },
    };
}
