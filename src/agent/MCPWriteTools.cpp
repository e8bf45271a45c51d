// create_snippet, update_snippet and move_snippet: arguments into write
// requests, through the write coordinator, and the write result object.
#include "agent/MCPToolArguments.h"
#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"

namespace MCPToolHandlers {

namespace {

// Present in the arguments at all, whatever its value.
bool named(const JSONValue& arguments, const QString& name)
{
    return arguments.member(name) != nullptr;
}

} // namespace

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

ToolOutput createSnippet(const JSONValue& arguments)
{
    MCPLibraryWrite::CreateRequest request;
    const auto content = optionalString(arguments, QStringLiteral("content"));
    if (!content || content->isEmpty())
        throw ToolError(QStringLiteral("`content` is required."));
    request.content = *content;
    request.description = optionalString(arguments, QStringLiteral("description"));
    request.listID = optionalListID(arguments, QStringLiteral("list_id"));
    request.listName = optionalString(arguments, QStringLiteral("list_name"));
    request.folder = optionalString(arguments, QStringLiteral("folder"));
    request.launchTarget = parseLaunchTarget(arguments, QStringLiteral("launch_target"));
    request.appRun = parseAppRun(arguments, QStringLiteral("app_run"));
    return ToolOutput::fromObject(
        writeResultJSON(MCPWriteCoordinator::shared().create(request), QStringLiteral("created")));
}

ToolOutput updateSnippet(const JSONValue& arguments)
{
    MCPLibraryWrite::UpdateRequest request;
    request.id = requireSnippetID(arguments, QStringLiteral("id"));
    request.content = optionalString(arguments, QStringLiteral("content"));
    request.description = optionalString(arguments, QStringLiteral("description"));
    if (named(arguments, QStringLiteral("launch_target")))
        request.launchTarget = parseLaunchTarget(arguments, QStringLiteral("launch_target"));
    if (named(arguments, QStringLiteral("app_run")))
        request.appRun = parseAppRun(arguments, QStringLiteral("app_run"));
    return ToolOutput::fromObject(
        writeResultJSON(MCPWriteCoordinator::shared().update(request), QStringLiteral("updated")));
}

ToolOutput moveSnippet(const JSONValue& arguments)
{
    MCPLibraryWrite::MoveRequest request;
    request.id = requireSnippetID(arguments, QStringLiteral("id"));
    request.listID = optionalListID(arguments, QStringLiteral("list_id"));
    request.listName = optionalString(arguments, QStringLiteral("list_name"));
    request.folder = optionalString(arguments, QStringLiteral("folder"));
    return ToolOutput::fromObject(
        writeResultJSON(MCPWriteCoordinator::shared().move(request), QStringLiteral("moved")));
}

} // namespace MCPToolHandlers
