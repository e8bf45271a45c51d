// tools/call: from the request's params to a tool handler and back to a tool
// result. Every failure of a tool becomes a result marked as an error.
#include "agent/MCPToolHandlers.h"
#include "library/LibrarySnapshotStore.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <exception>

namespace MCPToolHandlers {

namespace {

using Handler = std::function<ToolOutput(const JSONValue& arguments)>;

ToolOutput launchUnavailable(const JSONValue&)
{
    throw ToolError(QStringLiteral("Launching snippets is not available in this build yet."));
}

// The read tools see the library as last saved, with or without the main
// window, through one immutable snapshot: they run on whatever thread asks.
ToolOutput searchTool(const JSONValue& arguments)
{
    return searchSnippets(arguments, *LibrarySnapshotStore::shared().snapshot());
}

ToolOutput getSnippetTool(const JSONValue& arguments)
{
    return getSnippet(arguments, LibrarySnapshotStore::shared().snapshot()->snippets());
}

ToolOutput listFoldersTool(const JSONValue& arguments)
{
    return listFolders(arguments, LibrarySnapshotStore::shared().snapshot()->structure());
}

ToolOutput syntaxGuideTool(const JSONValue&)
{
    return ToolOutput::fromText(syntaxGuide());
}

struct Tool {
    QString name;
    Handler handler;
    // Writes go through the main thread's library.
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
        {QStringLiteral("launch_snippet"), launchUnavailable},
    };
    return table;
}

ToolOutcome run(const Handler& handler, const JSONValue& arguments)
{
    try {
        return handler(arguments);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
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

void dispatch(const QString& name, const JSONValue& arguments,
              std::function<void(ToolOutcome)> done)
{
    const auto& table = tools();
    const auto tool =
        std::find_if(table.begin(), table.end(), [&name](const Tool& t) { return t.name == name; });
    if (tool == table.end()) {
        done(QStringLiteral("Unknown tool: ") + name);
        return;
    }
    if (!tool->onMainThread || onMainThread()) {
        done(run(tool->handler, arguments));
        return;
    }
    // The call waits without holding the main thread, and the answer goes on
    // on a worker again.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handler = tool->handler, arguments, done = std::move(done)]() mutable {
            QThreadPool::globalInstance()->start(
                [outcome = run(handler, arguments), done = std::move(done)]() mutable {
                    done(std::move(outcome));
                });
        },
        Qt::QueuedConnection);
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
