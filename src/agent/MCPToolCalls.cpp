// tools/call: from the request's params to a tool handler and back to a tool
// result. Every failure of a tool becomes a result marked as an error.
#include "agent/MCPToolHandlers.h"
#include "library/LibrarySnapshotStore.h"

#include <exception>

namespace MCPToolHandlers {

namespace {

using Handler = std::function<ToolOutput(const JSONValue& arguments)>;

ToolOutput launchUnavailable(const JSONValue&)
{
    throw ToolError(QStringLiteral("Launching snippets is not available in this build yet."));
}

// The read tools see the library as last saved, with or without the main window.
ToolOutput searchTool(const JSONValue& arguments)
{
    return searchSnippets(arguments, *LibrarySnapshotStore::shared().snapshot());
}

ToolOutput getSnippetTool(const JSONValue& arguments)
{
    return getSnippet(arguments, LibrarySnapshotStore::shared().snippets());
}

ToolOutput listFoldersTool(const JSONValue& arguments)
{
    return listFolders(arguments, LibrarySnapshotStore::shared().structure());
}

ToolOutput syntaxGuideTool(const JSONValue&)
{
    return ToolOutput::fromText(syntaxGuide());
}

const std::vector<std::pair<QString, Handler>>& handlers()
{
    static const std::vector<std::pair<QString, Handler>> table{
        {QStringLiteral("search_snippets"), searchTool},
        {QStringLiteral("get_snippet"), getSnippetTool},
        {QStringLiteral("list_folders"), listFoldersTool},
        {QStringLiteral("get_syntax_guide"), syntaxGuideTool},
        {QStringLiteral("create_snippet"), createSnippet},
        {QStringLiteral("update_snippet"), updateSnippet},
        {QStringLiteral("move_snippet"), moveSnippet},
        {QStringLiteral("launch_snippet"), launchUnavailable},
    };
    return table;
}

JSONValue textItem(const QString& text)
{
    return JSONValue::object({{QStringLiteral("type"), "text"}, {QStringLiteral("text"), text}});
}

} // namespace

void dispatch(const QString& name, const JSONValue& arguments,
              std::function<void(ToolOutcome)> done)
{
    for (const auto& [toolName, handler] : handlers()) {
        if (toolName != name)
            continue;
        std::optional<ToolOutcome> outcome;
        try {
            outcome = handler(arguments);
        } catch (const std::exception& e) {
            outcome = QString::fromUtf8(e.what());
        }
        done(std::move(*outcome));
        return;
    }
    done(QStringLiteral("Unknown tool: ") + name);
}

JSONValue toolResult(const ToolOutcome& outcome)
{
    if (const auto* error = std::get_if<QString>(&outcome)) {
        return JSONValue::object({{QStringLiteral("content"), JSONValue::array({textItem(*error)})},
                                  {QStringLiteral("isError"), true}});
    }
    const auto& output = std::get<ToolOutput>(outcome);
    if (output.kind == ToolOutput::Kind::text) {
        return JSONValue::object(
            {{QStringLiteral("content"), JSONValue::array({textItem(output.text)})},
             {QStringLiteral("isError"), false}});
    }
    return JSONValue::object(
        {{QStringLiteral("content"), JSONValue::array({textItem(output.object.compactText())})},
         {QStringLiteral("structuredContent"), output.object},
         {QStringLiteral("isError"), false}});
}

void callTool(const std::optional<JSONValue>& params, std::function<void(MethodOutcome)> done)
{
    const JSONValue* name = params ? params->member(QStringLiteral("name")) : nullptr;
    if (!name || !name->isString()) {
        done(JSONRPCError{-32602, QStringLiteral("Invalid params: missing tool name"), {}});
        return;
    }
    const JSONValue* arguments = params->member(QStringLiteral("arguments"));
    dispatch(name->toString(), arguments ? *arguments : JSONValue(JSONValue::Object{}),
             [done = std::move(done)](ToolOutcome outcome) { done(toolResult(outcome)); });
}

} // namespace MCPToolHandlers
