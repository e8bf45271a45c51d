// tools/call: from the request's params to a tool handler and back to a tool
// result. Every failure of a tool becomes a result marked as an error.
#include "agent/MCPToolHandlers.h"
#include "library/LibrarySnapshotStore.h"

#include <exception>

namespace MCPToolHandlers {

namespace {

// A tool throws what is wrong with its request before it hands its outcome
// to `done`; the write tools hand it over only once their save has ended.
using Handler = std::function<void(const JSONValue& arguments, ToolDone done)>;

// A tool whose output is ready when it returns.
Handler answeringAtOnce(ToolOutput (*tool)(const JSONValue&))
{
    return [tool](const JSONValue& arguments, const ToolDone& done) { done(tool(arguments)); };
}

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
        {QStringLiteral("search_snippets"), answeringAtOnce(searchTool)},
        {QStringLiteral("get_snippet"), answeringAtOnce(getSnippetTool)},
        {QStringLiteral("list_folders"), answeringAtOnce(listFoldersTool)},
        {QStringLiteral("get_syntax_guide"), answeringAtOnce(syntaxGuideTool)},
        {QStringLiteral("create_snippet"), createSnippet},
        {QStringLiteral("update_snippet"), updateSnippet},
        {QStringLiteral("move_snippet"), moveSnippet},
        {QStringLiteral("launch_snippet"), answeringAtOnce(launchUnavailable)},
    };
    return table;
}

JSONValue textItem(const QString& text)
{
    return JSONValue::object({{QStringLiteral("type"), "text"}, {QStringLiteral("text"), text}});
}

} // namespace

void dispatch(const QString& name, const JSONValue& arguments, ToolDone done)
{
    for (const auto& [toolName, handler] : handlers()) {
        if (toolName != name)
            continue;
        // A tool that throws has not handed anything to `done`.
        std::optional<QString> error;
        try {
            handler(arguments, done);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (error)
            done(*error);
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
