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
        {QStringLiteral("search_snippets"), answeringAtOnce(searchTool)},
        {QStringLiteral("get_snippet"), answeringAtOnce(getSnippetTool)},
        {QStringLiteral("list_folders"), answeringAtOnce(listFoldersTool)},
        {QStringLiteral("get_syntax_guide"), answeringAtOnce(syntaxGuideTool)},
        {QStringLiteral("create_snippet"), createSnippet, true},
        {QStringLiteral("update_snippet"), updateSnippet, true},
        {QStringLiteral("move_snippet"), moveSnippet, true},
        {QStringLiteral("launch_snippet"), answeringAtOnce(launchUnavailable)},
    };
    return table;
}

// Runs a tool; a tool that throws has not handed anything to `done`.
void start(const Handler& handler, const JSONValue& arguments, const ToolDone& done)
{
    std::optional<QString> error;
    try {
        handler(arguments, done);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (error)
        done(*error);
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

void dispatch(const QString& name, const JSONValue& arguments, ToolDone done)
{
    const auto& table = tools();
    const auto tool =
        std::find_if(table.begin(), table.end(), [&name](const Tool& t) { return t.name == name; });
    if (tool == table.end()) {
        done(QStringLiteral("Unknown tool: ") + name);
        return;
    }
    if (!tool->onMainThread || onMainThread()) {
        start(tool->handler, arguments, done);
        return;
    }
    // The call waits without holding the main thread, and its answer, which
    // may come later, goes on on a worker again.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handler = tool->handler, arguments, done = std::move(done)] {
            start(handler, arguments, [done](ToolOutcome outcome) {
                QThreadPool::globalInstance()->start(
                    [done, outcome = std::move(outcome)] { done(outcome); });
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
