// launch_snippet: the snippet as last saved, the target, what the launch
// still needs from the user, and then either the fill form, which launches
// on its own, or the delivery every launch goes through. Every answer
// becomes the launch result or the failure's message. The call only
// waits on callbacks, so the server goes on answering everyone else.
#include "agent/MCPLaunch.h"
#include "agent/MCPToolArguments.h"
#include "agent/MCPToolHandlers.h"
#include "library/LibrarySnapshotStore.h"

#include <algorithm>

namespace MCPToolHandlers {

namespace {

QString targetWords()
{
    QStringList words;
    for (const LaunchTarget target : LaunchTarget::allCases())
        words << launchTargetWord(target);
    return words.join(QStringLiteral(", "));
}

ToolResult<FlatSnippet> findSnippet(const LibrarySnapshot& snapshot, const QUuid& id)
{
    const FlatSnippetList& snippets = snapshot.snippets();
    const auto found = std::find_if(snippets.begin(), snippets.end(),
                                    [&id](const FlatSnippet& flat) { return flat.id == id; });
    if (found == snippets.end())
        return failure(ToolError{QStringLiteral("No snippet found with id ") + uuidString(id) +
                                 QLatin1Char('.')});
    return *found;
}

// A `target` string must name a target ("none" doesn't); any other kind of
// member leaves the snippet's own.
ToolResult<LaunchTarget> chosenTarget(const JSONValue& arguments, const Snippet& snippet)
{
    if (const auto text = optionalString(arguments, QStringLiteral("target"))) {
        if (const auto target = LaunchTarget::parse(*text))
            return *target;
        return failure(ToolError{QStringLiteral("`target` must be one of: ") + targetWords() +
                                 QLatin1Char('.')});
    }
    if (snippet.launchTarget)
        return *snippet.launchTarget;
    return failure(ToolError{QStringLiteral("This snippet has no launch target. Pass target: ") +
                             targetWords() + QLatin1Char('.')});
}

JSONValue launchResult(const QUuid& id, LaunchTarget target, bool launched, bool pasted,
                       const QString& message, const std::optional<QString>& reason = {})
{
    JSONValue result = JSONValue::object({{QStringLiteral("id"), uuidString(id)},
                                          {QStringLiteral("target"), launchTargetWord(target)},
                                          {QStringLiteral("launched"), launched},
                                          {QStringLiteral("pasted"), pasted},
                                          {QStringLiteral("message"), message}});
    if (reason)
        result.objectRef()[QStringLiteral("reason")] = *reason;
    return result;
}

JSONValue notLaunched(const QUuid& id, LaunchTarget target, const QString& message,
                      const QString& reason)
{
    return launchResult(id, target, false, false, message, reason);
}

// A launch that went out; `direct` for one the tool made itself rather than
// the fill form. A text the target didn't take is on the clipboard.
ToolOutcome launchedOutcome(const QUuid& id, LaunchTarget target, const FillOutcome& outcome,
                            bool direct)
{
    if (outcome.kind == FillOutcome::Kind::failed)
        return failure(ToolError{outcome.message});
    const QString name = target.displayName();
    if (!outcome.pasted)
        return ToolOutput::fromObject(
            launchResult(id, target, true, false,
                         QStringLiteral("The snippet is on the clipboard and ") + name +
                             QStringLiteral(" is open. Click the prompt box and press ") +
                             target.pasteKeys() + QLatin1Char('.')));
    const QString message =
        direct && target == LaunchTarget::terminal
            ? QStringLiteral("On the prompt line of a new Terminal window. It runs when the user "
                             "presses Return.")
            : QStringLiteral("Sent to ") + name + QLatin1Char('.');
    return ToolOutput::fromObject(launchResult(id, target, true, true, message));
}

ToolOutcome fillOutcome(const QUuid& id, LaunchTarget target, const FillOutcome& outcome)
{
    switch (outcome.kind) {
    case FillOutcome::Kind::launched:
    case FillOutcome::Kind::failed:
        return launchedOutcome(id, target, outcome, false);
    case FillOutcome::Kind::awaitingInput:
        return ToolOutput::fromObject(notLaunched(
            id, target,
            QStringLiteral("Waiting on the user: the fill window is open on ") +
                target.displayName() +
                QStringLiteral("'s screen and stays open until they answer it. It will launch "
                               "when they confirm \u2014 don't launch again."),
            QStringLiteral("awaiting_input")));
    case FillOutcome::Kind::cancelled:
        return ToolOutput::fromObject(notLaunched(
            id, target, QStringLiteral("The fill window was dismissed, so nothing was launched."),
            QStringLiteral("cancelled")));
    case FillOutcome::Kind::busy:
        return ToolOutput::fromObject(notLaunched(
            id, target,
            QStringLiteral(
                "Another snippet is already waiting to be filled in. Finish that one first."),
            QStringLiteral("busy")));
    }
    return failure(ToolError{});
}

// A review mark cleared on the way is in the snapshot by the time the agent
// hears back, so its next read sees it.
void answerWhenCurrent(LibrarySnapshotStore& snapshots, const ToolDone& done, ToolOutcome outcome)
{
    snapshots.whenCurrent([done, outcome = std::move(outcome)] { done(outcome); });
}

} // namespace

void launchSnippet(const JSONValue& arguments, const Context& context, ToolDone done)
{
    const ToolResult<QUuid> requested = requireSnippetID(arguments, QStringLiteral("id"));
    if (!requested) {
        done(failure(requested.error()));
        return;
    }
    const QUuid id = *requested;
    const ToolResult<FlatSnippet> found = findSnippet(*context.snapshots.snapshot(), id);
    if (!found) {
        done(failure(found.error()));
        return;
    }
    const ToolResult<LaunchTarget> chosen = chosenTarget(arguments, found->snippet);
    if (!chosen) {
        done(failure(chosen.error()));
        return;
    }
    const LaunchTarget target = *chosen;
    if (found->snippet.appRun && target == LaunchTarget::terminal) {
        done(failure(ToolError{QStringLiteral("This snippet is an app. Agents can't start or stop "
                                              "apps; the user does that from its card in "
                                              "Quillory.")}));
        return;
    }
    const auto values = parseValues(arguments, QStringLiteral("values"));
    MCPLaunch::InputCheck check = MCPLaunch::inputNeeds(found->snippet, values);
    Snippet& snippet = check.working;
    snippet.launchTarget = target;
    const MCPLaunch::Services& desk = context.launch;
    LibrarySnapshotStore* snapshots = &context.snapshots;

    if (!check.needs.unfilled.isEmpty() || check.needs.hasChoices) {
        desk.fillAndLaunch(
            snippet, target, check.present, values.value_or(QHash<QString, QString>()),
            [snapshots, id, target, done](const FillOutcome& outcome) {
                answerWhenCurrent(*snapshots, done, fillOutcome(id, target, outcome));
            });
        return;
    }

    QSet<QString> agentValues;
    if (values) {
        for (auto it = values->constBegin(); it != values->constEnd(); ++it)
            agentValues.insert(it.key());
    }
    desk.deliver({snippet, {}, values, agentValues, true, {}},
                 [snapshots, id, target, done](const SnippetDelivery::Outcome& outcome) {
                     using Kind = SnippetDelivery::Failure::Kind;
                     if (!outcome && outcome.error().kind == Kind::emptyText) {
                         done(failure(ToolError{outcome.error().description()}));
                         return;
                     }
                     if (!outcome && outcome.error().kind == Kind::declined) {
                         done(ToolOutput::fromObject(notLaunched(
                             id, target,
                             QStringLiteral("The user declined this launch. Don't launch it "
                                            "again unless they ask."),
                             QStringLiteral("declined"))));
                         return;
                     }
                     answerWhenCurrent(*snapshots, done,
                                       launchedOutcome(id, target, FillOutcome::of(outcome), true));
                 });
}

} // namespace MCPToolHandlers
