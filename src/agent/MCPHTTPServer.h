// The agent server's listening socket: 127.0.0.1 only, bind retries while
// the port is taken, state reports to its owner, one MCPHTTPConnection per
// accepted socket, and a cap on connections open at once.
#pragma once

#include "agent/MCPHTTPConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace MCPToolHandlers {
struct Context;
}

class MCPHTTPServer : public QObject {
    Q_OBJECT
public:
    struct ServerState {
        enum class Kind { running, failed, stopped };
        Kind kind = Kind::stopped;
        quint16 port = 0;
        QString message;

        static ServerState running(quint16 port) { return {Kind::running, port, {}}; }
        static ServerState failed(QString message) { return {Kind::failed, 0, std::move(message)}; }
        static ServerState stopped() { return {}; }
        friend bool operator==(const ServerState&, const ServerState&) = default;
    };

    // Bodies go to the JSON-RPC layer with `tools`, which must outlive the server.
    MCPHTTPServer(quint16 preferredPort, const MCPToolHandlers::Context& tools,
                  QObject* parent = nullptr);
    ~MCPHTTPServer() override;

    // Told every state change, always later on the main thread's event loop.
    std::function<void(ServerState)> onStateChange;
    // Told once for every request handed to the JSON-RPC layer.
    std::function<void()> onRequestServed;
    // Where accepted POST bodies go; the JSON-RPC layer on a worker unless replaced.
    MCPHTTPConnection::BodyHandler bodyHandler;
    // Whether the peer of an accepted socket may be served; by default the
    // peer's socket must belong to this user. Asked at accept: a peer that
    // may not is answered 403 and closed at once, holding no slot.
    std::function<bool(int descriptor)> peerCheck;

    quint16 preferredPort() const { return preferredPort_; }
    int maxBindRetries = 6;
    int bindRetryDelayMs = 250;
    int bindRetries() const { return bindRetries_; }
    int maxConnections = 64;
    MCPHTTPConnection::Limits limits;
    int openConnections() const { return openConnections_; }

    // Both return at once; the outcome is reported through onStateChange.
    void start();
    void stop();

private:
    void setUpListener();
    void closeListener();
    void listenerFailed(int error);
    void report(ServerState state);
    void accept();
    void serve(int descriptor);

    quint16 preferredPort_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> acceptable_;
    // Accepted while every slot was taken; served as slots free up.
    std::deque<int> waiting_;
    QTimer retryTimer_;
    int bindRetries_ = 0;
    int openConnections_ = 0;
    bool stopped_ = false; // a stopped server never listens again
};
