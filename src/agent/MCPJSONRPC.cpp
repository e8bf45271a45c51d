// Envelopes, batches and method routing of the agent server's JSON-RPC layer.
#include "agent/MCPJSONRPC.h"

#include "agent/MCPToolHandlers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <memory>

std::optional<JSONRPCRequest> JSONRPCRequest::from(const JSONValue& message)
{
    const JSONValue* method = message.member(QStringLiteral("method"));
    if (!method || !method->isString())
        return std::nullopt;
    JSONRPCRequest request;
    request.method = method->toString();
    if (const JSONValue* id = message.member(QStringLiteral("id")); id && !id->isNull())
        request.id = *id;
    if (const JSONValue* params = message.member(QStringLiteral("params"));
        params && !params->isNull())
        request.params = *params;
    return request;
}

namespace MCPJSONRPC {

namespace {

JSONValue errorEnvelope(const JSONValue& id, const JSONRPCError& error)
{
    JSONValue::Object body{{QStringLiteral("code"), JSONValue(error.code)},
                           {QStringLiteral("message"), JSONValue(error.message)}};
    if (error.data)
        body[QStringLiteral("data")] = *error.data;
    return JSONValue::object({{QStringLiteral("jsonrpc"), "2.0"},
                              {QStringLiteral("id"), id},
                              {QStringLiteral("error"), JSONValue(std::move(body))}});
}

JSONValue resultEnvelope(const JSONValue& id, JSONValue result)
{
    return JSONValue::object({{QStringLiteral("jsonrpc"), "2.0"},
                              {QStringLiteral("id"), id},
                              {QStringLiteral("result"), std::move(result)}});
}

// The id goes back exactly as the peer sent it, which pairs the answer with
// its request; every text of ours or the library's in it is strict UTF-8.
QByteArray encodeReply(const JSONValue& reply)
{
    if (reply.isArray()) {
        QByteArray out = "[";
        for (const JSONValue& element : reply.toArray()) {
            if (out.size() > 1)
                out += ',';
            out += encodeReply(element);
        }
        return out + ']';
    }
    return reply.encoded(reply.member(QStringLiteral("id"))).value_or(QByteArrayLiteral("{}"));
}

// Handles the elements of a batch one after another. Completions that come
// back before handleMessage returns are taken in the loop, so a long batch
// of quick messages does not nest calls; one that comes later, on another
// thread, goes on through `resume`.
struct Batch : std::enable_shared_from_this<Batch> {
    explicit Batch(const MCPToolHandlers::Context& context) : tools(context) {}
    const MCPToolHandlers::Context& tools;
    JSONValue::Array messages;
    size_t next = 0;
    JSONValue::Array replies;
    std::function<void(std::optional<QByteArray>)> done;
    Resume resume;

    void run()
    {
        enum State { running, finishedAtOnce, later };
        auto self = shared_from_this();
        while (next < messages.size()) {
            // Settled by whichever comes second: the completion or the return.
            auto pending = std::make_shared<std::atomic<int>>(running);
            handleMessage(tools, messages[next++], [self, pending](std::optional<JSONValue> reply) {
                if (reply)
                    self->replies.push_back(std::move(*reply));
                int expected = running;
                if (pending->compare_exchange_strong(expected, finishedAtOnce))
                    return;
                if (self->resume)
                    self->resume([self] { self->run(); });
                else
                    self->run();
            });
            int expected = running;
            if (pending->compare_exchange_strong(expected, later))
                return;
        }
        if (replies.empty())
            done(std::nullopt);
        else
            done(encodeReply(JSONValue(std::move(replies))));
    }
};

} // namespace

void handleBody(const MCPToolHandlers::Context& tools, const QByteArray& body,
                std::function<void(std::optional<QByteArray>)> done, Resume resume)
{
    const auto value = JSONValue::decode(body);
    if (!value) {
        done(encodeReply(errorEnvelope(JSONValue(), {-32700, QStringLiteral("Parse error"), {}})));
        return;
    }
    if (value->isArray()) {
        if (value->toArray().empty()) {
            done(std::nullopt);
            return;
        }
        auto batch = std::make_shared<Batch>(tools);
        batch->messages = value->toArray();
        batch->done = std::move(done);
        batch->resume = std::move(resume);
        batch->run();
        return;
    }
    handleMessage(tools, *value, [done = std::move(done)](std::optional<JSONValue> reply) {
        done(reply ? std::optional<QByteArray>(encodeReply(*reply)) : std::nullopt);
    });
}

void handleBodyOnWorker(const MCPToolHandlers::Context& tools, QThreadPool& workers, QObject& owner,
                        const QByteArray& body, std::function<void(std::optional<QByteArray>)> done)
{
    // The reply is posted to the owner. On a worker the owner is there (it
    // drains `workers` before it goes); on the main thread, after a tool
    // that runs there, it may be gone, and the reply with it.
    const QPointer<QObject> home(&owner);
    // The continuations run long after this call; they find the pool gone
    // once its owner has drained it.
    const QPointer<QThreadPool> pool(&workers);
    const Resume onWorkers = [pool](std::function<void()> rest) {
        if (pool)
            pool->start(std::move(rest));
    };
    workers.start([&tools, body, onWorkers, home, done = std::move(done)]() mutable {
        handleBody(
            tools, body,
            [home, done = std::move(done)](std::optional<QByteArray> reply) mutable {
                if (!home)
                    return;
                QMetaObject::invokeMethod(
                    home,
                    [done = std::move(done), reply = std::move(reply)]() mutable {
                        done(std::move(reply));
                    },
                    Qt::QueuedConnection);
            },
            onWorkers);
    });
}

void handleMessage(const MCPToolHandlers::Context& tools, const JSONValue& message,
                   std::function<void(std::optional<JSONValue>)> done)
{
    const auto request = JSONRPCRequest::from(message);
    if (!request) {
        const JSONValue* id = message.member(QStringLiteral("id"));
        done(
            errorEnvelope(id ? *id : JSONValue(), {-32600, QStringLiteral("Invalid Request"), {}}));
        return;
    }
    auto finish = [id = request->id, done](MethodOutcome outcome) {
        if (!id) {
            done(std::nullopt);
            return;
        }
        if (outcome)
            done(resultEnvelope(*id, std::move(*outcome)));
        else
            done(errorEnvelope(*id, outcome.error()));
    };
    handleMethod(tools, request->method, request->params, std::move(finish));
}

void handleMethod(const MCPToolHandlers::Context& tools, const QString& method,
                  const std::optional<JSONValue>& params, std::function<void(MethodOutcome)> done)
{
    if (method == QLatin1String("initialize")) {
        done(initializeResult(params));
    } else if (method == QLatin1String("notifications/initialized") ||
               method == QLatin1String("notifications/cancelled")) {
        done(JSONValue());
    } else if (method == QLatin1String("ping")) {
        done(JSONValue(JSONValue::Object{}));
    } else if (method == QLatin1String("tools/list")) {
        done(JSONValue::object({{QStringLiteral("tools"), MCPToolHandlers::toolList()}}));
    } else if (method == QLatin1String("tools/call")) {
        MCPToolHandlers::callTool(tools, params, std::move(done));
    } else {
        done(failure(JSONRPCError{-32601, QStringLiteral("Method not found: ") + method, {}}));
    }
}

JSONValue initializeResult(const std::optional<JSONValue>& params)
{
    QString version = defaultProtocolVersion;
    if (params) {
        if (const JSONValue* asked = params->member(QStringLiteral("protocolVersion"));
            asked && asked->isString())
            version = asked->toString();
    }
    const QString appVersion = QCoreApplication::applicationVersion();
    return JSONValue::object({
        {QStringLiteral("protocolVersion"), version},
        {QStringLiteral("capabilities"),
         JSONValue::object({{QStringLiteral("tools"), JSONValue(JSONValue::Object{})}})},
        {QStringLiteral("serverInfo"),
         JSONValue::object({{QStringLiteral("name"), "quillory"},
                            {QStringLiteral("version"),
                             appVersion.isEmpty() ? QStringLiteral("1.0") : appVersion}})},
        {QStringLiteral("instructions"), instructions()},
    });
}

QString instructions()
{
    return QStringLiteral(
        "Quillory is the user's personal library of reusable text snippets (prompts, "
        "boilerplate, commands, templates) organized into folders and lists. Use the read "
        "tools (search_snippets, get_snippet, list_folders) to find existing snippets and "
        "reuse them verbatim instead of rewriting them. Use the write tools (create_snippet, "
        "update_snippet, move_snippet) to save new or improved snippets back; newly created "
        "snippets land in a review list named \"AI Inbox\" unless you name a target list. "
        "Call get_syntax_guide before authoring snippets that use variables ({{ }}), literal "
        "or static blocks, form controls, an embedded description, or note and hide blocks, "
        "so that the markers are correct. Use launch_snippet to send a snippet into Terminal, "
        "Text Editor, or the current Claude, Cursor, ChatGPT or Codex prompt, which is the "
        "current conversation, not a new chat. Terminal gets the text on its prompt line and "
        "nothing runs until the user presses Return. A launch asks the user first until they "
        "have approved that snippet. When you scaffold a local app (a dev server, a web app), "
        "save its start command as an app snippet: launch_target terminal plus app_run with "
        "the project folder and a port that no other app in the library uses; the user then "
        "gets Start, Stop and Open on the snippet's card. Agents never start or stop apps.");
}

} // namespace MCPJSONRPC
