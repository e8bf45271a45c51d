// The agent server's listening socket: 127.0.0.1 only, bind retries while
// the port is taken, state reports to its owner, one MCPHTTPConnection per
// accepted socket, and a cap on connections open at once.
#pragma once

#include "agent/MCPHTTPConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpServer;
class QTcpSocket;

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

    explicit MCPHTTPServer(quint16 preferredPort, QObject* parent = nullptr);
    ~MCPHTTPServer() override;

    // Told every state change, always later on the main thread's event loop.
    std::function<void(ServerState)> onStateChange;
    // Told once for every request handed to the JSON-RPC layer.
    std::function<void()> onRequestServed;
    // Where accepted POST bodies go; the JSON-RPC layer unless replaced.
    MCPHTTPConnection::BodyHandler bodyHandler;
    // Whether an accepted socket's peer may be served; by default the peer's
    // socket must belong to this user.
    std::function<bool(const QTcpSocket&)> peerCheck;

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
    void listenerFailed(int error);
    void report(ServerState state);
    void accept();

    quint16 preferredPort_;
    QTcpServer* listener_ = nullptr;
    QTimer retryTimer_;
    int bindRetries_ = 0;
    int openConnections_ = 0;
    bool stopped_ = false; // a stopped server never listens again
};
