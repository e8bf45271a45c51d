// The agent server the end-to-end tests drive: on a free loopback port,
// answering on the test's thread with the test tools (or the tools given),
// quiet once it goes.
#pragma once

#include "LoopbackClient.h"
#include "TestTools.h"
#include "agent/MCPHTTPServer.h"
#include "agent/MCPJSONRPC.h"

#include <QTcpServer>

#include <optional>

class TestServer {
public:
    // Answering with `tools`, which must outlive the server.
    explicit TestServer(const MCPToolHandlers::Context& tools = testTools())
    {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            port_ = probe.serverPort();
        probe.close();
        server_ = std::make_unique<MCPHTTPServer>(port_, tools);
        server_->onStateChange = [this](MCPHTTPServer::ServerState s) { state_ = s; };
        server_->bodyHandler = [&tools](const QByteArray& body, MCPHTTPConnection::Reply reply) {
            MCPJSONRPC::handleBody(tools, body, std::move(reply));
        };
        server_->start();
    }
    ~TestServer()
    {
        // Its report would outlive the test.
        server_->onStateChange = nullptr;
        server_->stop();
    }

    // Waits for the server to report; whether it runs on its port.
    bool waitUntilRunning(std::source_location where = std::source_location::current())
    {
        if (port_ == 0)
            return false;
        loopback::waitUntil([&] { return state_.has_value(); }, where);
        return *state_ == MCPHTTPServer::ServerState::running(port_);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/mcp").arg(port_); }
    quint16 port() const { return port_; }

private:
    quint16 port_ = 0;
    std::optional<MCPHTTPServer::ServerState> state_;
    std::unique_ptr<MCPHTTPServer> server_;
};
