// create_snippet, update_snippet and move_snippet: arguments into write
// requests, through the write coordinator, and the write result object,
// answered once the write's save has ended and the read tools can see it.
#include "agent/MCPToolArguments.h"
#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/LibrarySnapshotStore.h"

namespace MCPToolHandlers {

namespace {

// Present in the arguments at all, whatever its value.
bool named(const JSONValue& arguments, const QString& name)
{
    // A member whose value is null still counts as present: only a missing name gives a null
    // pointer here.
    return arguments.member(name) != nullptr;
}

// The tool's answer once the write's save has ended and the snapshot that
// the read tools search holds it, so an agent reads what it just wrote.
MCPWriteCoordinator::Saved answer(const Context& context, const QString& action, ToolDone done)
{
    // Runs after the tool function has returned, so it keeps a pointer to the snapshot store and
    // copies of the rest, not the `Context` itself. The store has to outlive every write still
    // waiting for its save.
    return [snapshots = &context.snapshots, action,
            done = std::move(done)](const Result<MCPLibraryWrite::WriteResult, QString>& written) {
        // A failed write has nothing for the read tools to catch up with, so its error goes out
        // without waiting for a snapshot.
        if (!written) {
            done(failure(ToolError{written.error()}));
            return;
        }
        // The output is built now, not when the snapshot is current, because `written` is a
        // reference that need not outlast this call.
        snapshots->whenCurrent([done, output = ToolOutput::fromObject(
                                          writeResultJSON(*written, action))] { done(output); });
    };
}

} // namespace

// The three tools here answer with this one shape, and `action` tells them apart: "created",
// "updated" or "moved".
JSONValue writeResultJSON(const MCPLibraryWrite::WriteResult& result, const QString& action)
{
    const Snippet& s = result.snippet;
    return JSONValue::object({
        {QStringLiteral("id"), uuidString(s.id)},
        {QStringLiteral("list_id"), uuidString(result.listID)},
        {QStringLiteral("list_title"), result.listTitle},
        {QStringLiteral("description"), s.description},
        {QStringLiteral("custom_variables"), customVariablesJSON(s.customVariables)},
        {QStringLiteral("action"), action},
        {QStringLiteral("launch_target"), launchTargetJSON(s.launchTarget)},
        {QStringLiteral("app_run"), appRunJSON(s.appRun)},
    });
}

// Each check that fails answers through `done` and returns, so a refused call never reaches the
// coordinator and is answered once. `done` may be moved into the write's answer on the last line
// only because no path gets there after using it.
void createSnippet(const JSONValue& arguments, const Context& context, ToolDone done)
{
    MCPLibraryWrite::CreateRequest request;
    const auto content = optionalString(arguments, QStringLiteral("content"));
    // Missing and empty content are refused alike. `updateSnippet` has no such check, since an
    // update may leave the content out.
    if (!content || content->isEmpty()) {
        done(failure(ToolError{QStringLiteral("`content` is required.")}));
        return;
    }
    request.content = *content;
    request.description = optionalString(arguments, QStringLiteral("description"));
    // `list_id`, `list_name` and `folder` are handed on as they come, even when several are given:
    // nothing here chooses between them.
    request.listID = optionalListID(arguments, QStringLiteral("list_id"));
    request.listName = optionalString(arguments, QStringLiteral("list_name"));
    request.folder = optionalString(arguments, QStringLiteral("folder"));
    const auto target = parseLaunchTarget(arguments, QStringLiteral("launch_target"));
    // False means that the argument was refused. A missing `launch_target` goes through the parser
    // too, and what the parser makes of it becomes the new snippet's target.
    if (!target) {
        done(failure(target.error()));
        return;
    }
    request.launchTarget = *target;
    const auto appRun = parseAppRun(arguments, QStringLiteral("app_run"));
    if (!appRun) {
        done(failure(appRun.error()));
        return;
    }
    request.appRun = *appRun;
    context.writes.create(request, answer(context, QStringLiteral("created"), std::move(done)));
}

// Only `id` is required. What the arguments leave out stays unset in the request, so a partial
// update can be told from one that names a value.
void updateSnippet(const JSONValue& arguments, const Context& context, ToolDone done)
{
    MCPLibraryWrite::UpdateRequest request;
    const ToolResult<QUuid> id = requireSnippetID(arguments, QStringLiteral("id"));
    if (!id) {
        done(failure(id.error()));
        return;
    }
    request.id = *id;
    request.content = optionalString(arguments, QStringLiteral("content"));
    request.description = optionalString(arguments, QStringLiteral("description"));
    // The parser is asked only when the argument is there. With just `id` and `description` given,
    // the request's launch target keeps its default, where `createSnippet` would store the
    // parser's result for a missing one.
    if (named(arguments, QStringLiteral("launch_target"))) {
        const auto target = parseLaunchTarget(arguments, QStringLiteral("launch_target"));
        if (!target) {
            done(failure(target.error()));
            return;
        }
        request.launchTarget = *target;
    }
    // The same distinction for the app run settings. A refusal here also drops a launch target
    // accepted above, as the request is still local.
    if (named(arguments, QStringLiteral("app_run"))) {
        const auto appRun = parseAppRun(arguments, QStringLiteral("app_run"));
        if (!appRun) {
            done(failure(appRun.error()));
            return;
        }
        request.appRun = *appRun;
    }
    context.writes.update(request, answer(context, QStringLiteral("updated"), std::move(done)));
}

// Asks for no destination itself: a call with `id` alone still goes to the coordinator, and a
// refusal from there comes back as the tool's error through `answer`.
void moveSnippet(const JSONValue& arguments, const Context& context, ToolDone done)
{
    MCPLibraryWrite::MoveRequest request;
    const ToolResult<QUuid> id = requireSnippetID(arguments, QStringLiteral("id"));
    if (!id) {
        done(failure(id.error()));
        return;
    }
    request.id = *id;
    request.listID = optionalListID(arguments, QStringLiteral("list_id"));
    request.listName = optionalString(arguments, QStringLiteral("list_name"));
    request.folder = optionalString(arguments, QStringLiteral("folder"));
    context.writes.move(request, answer(context, QStringLiteral("moved"), std::move(done)));
}

} // namespace MCPToolHandlers
