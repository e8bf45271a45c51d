// The JSON-RPC 2.0 layer of the agent server: one POST body in (a message or
// a batch), the reply body out, or nothing when every message was a
// notification. Answers initialize, ping and the notifications itself and
// hands tools/list and tools/call to the tool layer. Stateless.
#pragma once

#include "agent/JSONValue.h"
#include "result/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct JSONRPCError {
    qint64 code = 0;
    QString message;
    std::optional<JSONValue> data;
};

struct JSONRPCRequest {
    std::optional<JSONValue> id; // absent or JSON null: a notification
    QString method;
    std::optional<JSONValue> params; // absent or JSON null: none

    // Nothing unless `message` is an object whose "method" is a string.
    static std::optional<JSONRPCRequest> from(const JSONValue& message);
};

// What one method call ends with: its result or the error to answer.
using MethodOutcome = Result<JSONValue, JSONRPCError>;

class QObject;
class QThreadPool;

namespace MCPToolHandlers {
struct Context;
}

namespace MCPJSONRPC {

// The protocol version answered when the client names none.
inline const QString defaultProtocolVersion = QStringLiteral("2025-06-18");

// Where the rest of a batch goes on once a message that was answered later
// (a write or a launch, on the main thread) is done; by default right there.
using Resume = std::function<void(std::function<void()> rest)>;

// Each takes the tools' context, which must outlive the call, and a
// completion that is called exactly once, possibly before the call returns.
void handleBody(const MCPToolHandlers::Context& tools, const QByteArray& body,
                std::function<void(std::optional<QByteArray>)> done, Resume resume = {});
// handleBody run on one of `workers`, with `done` called on the main thread:
// the event loop only carries the sockets while messages are decoded and
// read tools answered on workers; write and launch tools run on the main
// thread, and a batch goes on on the workers after them. `done` is posted to
// `owner`, which drains `workers` before it goes; nothing more is done once
// `workers` or `owner` is gone.
void handleBodyOnWorker(const MCPToolHandlers::Context& tools, QThreadPool& workers, QObject& owner,
                        const QByteArray& body,
                        std::function<void(std::optional<QByteArray>)> done);
void handleMessage(const MCPToolHandlers::Context& tools, const JSONValue& message,
                   std::function<void(std::optional<JSONValue>)> done);
void handleMethod(const MCPToolHandlers::Context& tools, const QString& method,
                  const std::optional<JSONValue>& params, std::function<void(MethodOutcome)> done);

JSONValue initializeResult(const std::optional<JSONValue>& params);
// The paragraph handed to agents in the initialize result.
QString instructions();

} // namespace MCPJSONRPC
