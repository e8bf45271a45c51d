// The JSON-RPC layer: bodies in, exact reply bodies (or no reply) out.
#include "TestTools.h"
#include "agent/MCPJSONRPC.h"

#include "QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

std::optional<QByteArray> reply(const QByteArray& body)
{
    std::optional<std::optional<QByteArray>> result;
    MCPJSONRPC::handleBody(testTools(), body,
                           [&](std::optional<QByteArray> r) { result = std::move(r); });
    EXPECT_TRUE(result.has_value()) << "no completion for " << body.constData();
    return result ? *result : std::nullopt;
}

struct Case {
    const char* body;
    const char* reply; // nullptr: no reply (HTTP 202)
};

TEST(JSONRPCTest, Cases)
{
    const Case cases[] = {
        {"", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"{not json",
         R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"[]", nullptr},
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":"a\/b","method":"ping"})",
         R"({"id":"a\/b","jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":"\ud800x\udc00","method":"ping"})",
         R"({"id":"\ud800x\udc00","jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", nullptr},
        {R"({"jsonrpc":"2.0","method":"ping"})", nullptr},
        {R"({"method":"ping","id":1})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"1.0","method":"ping","id":1})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":3})",
         R"({"error":{"code":-32600,"message":"Invalid Request"},"id":3,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0"})",
         R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":4,"method":5})",
         R"({"error":{"code":-32600,"message":"Invalid Request"},"id":4,"jsonrpc":"2.0"})"},
        {"42",
         R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"},
        {R"("ping")",
         R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"nope/x"})",
         R"({"error":{"code":-32601,"message":"Method not found: nope\/x"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"Ping"})",
         R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","method":"nope"})", nullptr},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", nullptr},
        {R"({"jsonrpc":"2.0","id":9,"method":"notifications/cancelled"})",
         R"({"id":9,"jsonrpc":"2.0","result":null})"},
        {R"([{"jsonrpc":"2.0","method":"ping"},{"jsonrpc":"2.0","method":"notifications/initialized"}])",
         nullptr},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"ping"}])",
         R"([{"id":1,"jsonrpc":"2.0","result":{}}])"},
        {R"([1,{"jsonrpc":"2.0","id":2,"method":"ping"},{"id":3}])",
         R"([{"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"},)"
         R"({"id":2,"jsonrpc":"2.0","result":{}},)"
         R"({"error":{"code":-32600,"message":"Invalid Request"},"id":3,"jsonrpc":"2.0"}])"},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call"})",
         R"({"error":{"code":-32602,"message":"Invalid params: missing tool name"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":5}})",
         R"({"error":{"code":-32602,"message":"Invalid params: missing tool name"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":["get_snippet"]})",
         R"({"error":{"code":-32602,"message":"Invalid params: missing tool name"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":"get_snippet"})",
         R"({"error":{"code":-32602,"message":"Invalid params: missing tool name"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_snippet"}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"`id` must be a valid snippet )"
         R"(UUID.","type":"text"}],"isError":true}})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"get_snippet","arguments":"x"}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"`id` must be a valid snippet )"
         R"(UUID.","type":"text"}],"isError":true}})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"update_snippet","arguments":[{"id":1}]}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"`id` must be a valid snippet )"
         R"(UUID.","type":"text"}],"isError":true}})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"search_snippets","arguments":null}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"`query` is required and must )"
         R"(be non-empty.","type":"text"}],"isError":true}})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"launch_snippet","arguments":{}}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"`id` must be a valid snippet )"
         R"(UUID.","type":"text"}],"isError":true}})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"Search_Snippets"}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool: Search_Snippets",)"
         R"("type":"text"}],"isError":true}})"},
    };
    for (const auto& c : cases) {
        const auto r = reply(c.body);
        if (!c.reply) {
            EXPECT_FALSE(r.has_value()) << c.body << " -> " << r.value_or("").constData();
        } else {
            EXPECT_EQ(r.value_or("<no reply>"), QByteArray(c.reply)) << c.body;
        }
    }
}

TEST(JSONRPCTest, InitializeEchoesTheAskedVersion)
{
    const struct {
        const char* params;
        const char* version;
    } cases[] = {
        {R"(,"params":{"protocolVersion":"2024-11-05"})", "2024-11-05"},
        {"", "2025-06-18"},
        {R"(,"params":{"protocolVersion":20250618})", "2025-06-18"},
        {R"(,"params":null)", "2025-06-18"},
        {R"(,"params":["2024-11-05"])", "2025-06-18"},
    };
    for (const auto& c : cases) {
        const auto r =
            reply(QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize")") + c.params + "}");
        const auto decoded = JSONValue::decode(*r);
        const JSONValue* result = decoded->member("result");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->member("protocolVersion")->toString(), c.version) << c.params;
        EXPECT_EQ(result->member("capabilities")->compactText(), R"({"tools":{}})");
        EXPECT_EQ(result->member("serverInfo")->compactText(),
                  R"({"name":"quillory","version":"1.0"})");
        const QString instructions = result->member("instructions")->toString();
        EXPECT_TRUE(instructions.startsWith("Quillory is the user's personal library of reusable "
                                            "text snippets (prompts, boilerplate, commands, "
                                            "templates) organized into folders and lists."));
        EXPECT_TRUE(instructions.contains("Terminal gets the text on its prompt line and nothing "
                                          "runs until the user presses Return."));
        EXPECT_TRUE(instructions.endsWith("Agents never start or stop apps."));
    }
}

TEST(JSONRPCTest, LongBatchDoesNotNestCalls)
{
    QByteArray body = "[";
    for (int i = 0; i < 200000; ++i)
        body += (i ? "," : "") + QByteArray(R"({"jsonrpc":"2.0","method":"ping"})");
    body += "]";
    EXPECT_FALSE(reply(body).has_value());
}

TEST(JSONRPCTest, ALongBatchIsAnsweredOffTheEventLoop)
{
    QByteArray body = "[";
    for (int i = 0; i < 50000; ++i)
        body += (i ? "," : "") + QByteArray(R"({"jsonrpc":"2.0","id":)") + QByteArray::number(i) +
                R"(,"method":"ping"})";
    body += "]";
    bool otherWorkRan = false;
    bool otherWorkRanFirst = false;
    std::optional<std::optional<QByteArray>> result;
    QTimer::singleShot(0, [&] { otherWorkRan = true; });
    QObject owner;
    QThreadPool workers;
    MCPJSONRPC::handleBodyOnWorker(testTools(), workers, owner, body,
                                   [&](std::optional<QByteArray> r) {
                                       otherWorkRanFirst = otherWorkRan;
                                       result = std::move(r);
                                   });
    EXPECT_FALSE(result.has_value());
    testenv::waitFor([&] { return result.has_value(); });
    EXPECT_TRUE(otherWorkRanFirst);
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(JSONValue::decode(**result)->toArray().size(), 50000u);
}

} // namespace
