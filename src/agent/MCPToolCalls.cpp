// tools/call: from the request's params to a tool handler and back to a tool
// result. Every failure of a tool becomes a result marked as an error.
#include "agent/MCPToolHandlers.h"
#include "library/LibrarySnapshotStore.h"

#include <QCoreApplication>
#include <QThread>

namespace MCPToolHandlers {

namespace {

// A tool hands `done` what is wrong with its request at once; the write and
// launch tools hand over their outcome later.
using Handler =
    std::function<void(const JSONValue& arguments, const Context& context, ToolDone done)>;

// The read tools see the library as last saved, with or without the main
// window, through one immutable snapshot: they run on whatever thread asks.
void searchTool(const JSONValue& arguments, const Context& context, const ToolDone& done)
{
    done(searchSnippets(arguments, *context.snapshots.snapshot()));
}

void getSnippetTool(const JSONValue& arguments, const Context& context, const ToolDone& done)
{
    done(getSnippet(arguments, context.snapshots.snapshot()->snippets()));
}

void listFoldersTool(const JSONValue& arguments, const Context& context, const ToolDone& done)
{
    done(listFolders(arguments, context.snapshots.snapshot()->structure()));
}

void syntaxGuideTool(const JSONValue&, const Context&, const ToolDone& done)
{
    done(ToolOutput::fromText(syntaxGuide()));
}

struct Tool {
    QString name;
    Handler handler;
    // Writes go through the main thread's library, launches through its windows.
    bool onMainThread = false;
};

const std::vector<Tool>& tools()
{
    static const std::vector<Tool> table{
        {QStringLiteral("search_snippets"), searchTool},
        {QStringLiteral("get_snippet"), getSnippetTool},
        {QStringLiteral("list_folders"), listFoldersTool},
        {QStringLiteral("get_syntax_guide"), syntaxGuideTool},
        {QStringLiteral("create_snippet"), createSnippet, true},
        {QStringLiteral("update_snippet"), updateSnippet, true},
        {QStringLiteral("move_snippet"), moveSnippet, true},
        {QStringLiteral("launch_snippet"), launchSnippet, true},
    };
    return table;
}

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

JSONValue textItem(const QString& text)
{
    return JSONValue::object({{QStringLiteral("type"), "text"}, {QStringLiteral("text"), text}});
}

} // namespace

void dispatch(const Context& context, const QString& name, const JSONValue& arguments,
              ToolDone done)
{
    const auto& table = tools();
    const auto tool =
        std::find_if(table.begin(), table.end(), [&name](const Tool& t) { return t.name == name; });
    if (tool == table.end()) {
        done(failure(ToolError{QStringLiteral("Unknown tool: ") + name}));
        return;
    }
    if (!tool->onMainThread || onMainThread()) {
        tool->handler(arguments, context, done);
        return;
    }
    // The call waits without holding the main thread; its answer, which may
    // come later, is handed on there, and the JSON-RPC layer decides where
    // the rest of the request goes on.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handler = tool->handler, arguments, context = &context, done = std::move(done)] {
            handler(arguments, *context, done);
        },
        Qt::QueuedConnection);
}

JSONValue toolResult(const ToolOutcome& outcome)
{
    if (!outcome) {
        return JSONValue::object(
            {{QStringLiteral("content"), JSONValue::array({textItem(outcome.error().message)})},
             {QStringLiteral("isError"), true}});
    }
    const ToolOutput& output = *outcome;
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

void callTool(const Context& context, const std::optional<JSONValue>& params,
              std::function<void(MethodOutcome)> done)
{
    const JSONValue* name = params ? params->member(QStringLiteral("name")) : nullptr;
    if (!name || !name->isString()) {
        done(
            failure(JSONRPCError{-32602, QStringLiteral("Invalid params: missing tool name"), {}}));
        return;
    }
    const JSONValue* arguments = params->member(QStringLiteral("arguments"));
    dispatch(context, name->toString(), arguments ? *arguments : JSONValue(JSONValue::Object{}),
             [done = std::move(done)](ToolOutcome outcome) { done(toolResult(outcome)); });
}

} // namespace MCPToolHandlers
