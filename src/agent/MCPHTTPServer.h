// The agent server's listening socket: 127.0.0.1 only, bind retries while
// the port is taken, state reports to its owner, one MCPHTTPConnection per
// accepted socket, a cap on connections reading their request at once, and
// the worker threads that handle the requests. Connections are accepted on a
// thread of their own, where peers of other users are refused before the
// main thread hears of them.
#pragma once

#include "agent/MCPHTTPConnection.h"
#include "agent/MCPOwedAnswers.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
    // Closes the listener and every connection, and waits for the requests
    // that workers are handling.
    ~MCPHTTPServer() override;

    // Told every state change, always later on the main thread's event loop.
    std::function<void(ServerState)> onStateChange;
    // Told once for every request handed to the JSON-RPC layer.
    std::function<void()> onRequestServed;
    // Where accepted POST bodies go; the JSON-RPC layer on `workers()` unless replaced.
    MCPHTTPConnection::BodyHandler bodyHandler;
    // Whether the peer of an accepted socket may be served; by default the
    // peer's socket must belong to this user. Asked on the accepting thread
    // (set it before start()): a peer that may not is answered 403 and
    // closed at once, holding no slot and costing the main thread nothing.
    std::function<bool(int descriptor)> peerCheck;
    // Whether the peer of a connection whose request is being handled has
    // closed its socket; by default the kernel is asked.
    MCPHTTPConnection::HungUp hungUp;
    // Counts every request handed to `bodyHandler` until its answer is sent.
    std::shared_ptr<MCPOwedAnswers> owedAnswers;

    quint16 preferredPort() const { return preferredPort_; }
    int maxBindRetries = 6;
    int bindRetryDelayMs = 250;
    int bindRetries() const { return bindRetries_; }
    // Connections reading their request at once; further clients wait in the
    // kernel's queue. A request that has been read, handled for however long
    // (a launch waits for the user), holds no slot. While every slot is
    // held, a client waiting in the queue takes the slot of the oldest
    // connection that has sent nothing; one that sent anything keeps it.
    int maxConnections = 64;
    MCPHTTPConnection::Limits limits;
    // Connections open in any phase.
    int openConnections() const { return openConnections_; }
    // The threads that handle requests; the server drains them when it goes.
    QThreadPool& workers() { return workers_; }

    // Both return at once; the outcome is reported through onStateChange.
    void start();
    void stop();
    // Takes no more connections and lets every request already read be
    // answered: the workers finish theirs, and answers still to come (a
    // write waiting for its save) are waited for, at most `waitMs`, on the
    // event loop with user input held back.
    void finishRequests(int waitMs);
    // Sends the answers that are ready: those the workers still make, and
    // those handed to this server and not yet sent.
    void sendReadyAnswers();

private:
    void setUpListener();
    void closeListener();
    void listenerFailed(int error);
    void report(ServerState state);
    void acceptLoop(int listener, int wake);
    void wakeAcceptor();
    void serveAccepted();
    void serve(int descriptor);
    // Makes room for a client in the queue: ends the oldest idle connection.
    void evictIdle();

    quint16 preferredPort_;
    QTimer retryTimer_;
    int bindRetries_ = 0;
    int openConnections_ = 0;
    bool stopped_ = false; // a stopped server never listens again

    // Shared with the accepting thread.
    int listener_ = -1;
    int wake_ = -1; // an eventfd: a slot came free, or stop
    std::atomic<bool> stopAccepting_ = false;
    std::atomic<int> slotsInUse_ = 0;
    // Whether an idle connection may be held: cleared when none was found,
    // set again when a connection comes or a slot comes free.
    std::atomic<bool> mayEvict_ = true;
    std::mutex acceptedMutex_;
    std::deque<int> accepted_; // handed over, not yet served
    std::thread acceptor_;

    QThreadPool workers_;
};
