// One accepted connection of the agent server: reads one request within the
// deadline, checks it, hands a POST body to the JSON-RPC layer, writes one
// response with Connection: close and closes gracefully (shut down writing,
// drain, close) so that the response is not lost to a reset. Works on the
// socket itself rather than through QTcpSocket, which closes a connection as
// soon as its peer shuts down its sending side: such a peer still gets its
// answer. A peer that closes its socket once its request is in ends the
// connection, before or while the request is handled: the request is carried
// out all the same, and its answer, when it comes, goes nowhere.
#pragma once

#include "agent/MCPHTTP.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <optional>

class MCPHTTPConnection : public QObject {
    Q_OBJECT
public:
    // Called with the reply bytes, or nothing when no reply is due (202).
    using Reply = std::function<void(std::optional<QByteArray>)>;
    // Handles one accepted POST body; may answer later.
    using BodyHandler = std::function<void(const QByteArray& body, Reply reply)>;

    struct Limits {
        qsizetype maxHeaderBytes = 65536;
        qsizetype maxBodyBytes = 4194304;
        int requestDeadlineMs = 10000; // the whole request, not the handling
        int drainMs = 2000;            // how long a closing connection waits for the peer
    };

    // Whether the peer of the socket has closed it, asked when the peer ends
    // its sending side while the request is handled.
    using HungUp = std::function<bool(int descriptor)>;

    // Takes ownership of the connected, non-blocking socket `descriptor`.
    MCPHTTPConnection(int descriptor, Limits limits, BodyHandler handler,
                      std::function<void()> onServed, HungUp hungUp);
    ~MCPHTTPConnection() override;

    // Writes the 403 response to a peer that may not be served and closes
    // at once, before anything of its request is read.
    static void refuse(int descriptor);

    // Whether the peer has sent nothing at all, not even bytes still unread
    // in the socket: a connection doing no work.
    bool isIdle() const;
    // Ends an idle connection to make room for one that works: answered 400,
    // as a request that never came, and closed at once.
    void evict();
    // Whether the request has been read and its answer is still to come.
    bool awaitsAnswer() const { return phase_ == Phase::handling; }

signals:
    // The request has been read, or refused, or the connection ended while
    // reading it: from here on the connection only waits for an answer and
    // sends it.
    void readingEnded();
    // The connection is closed; it deletes itself afterwards.
    void finished();

private:
    enum class Phase { reading, handling, sending, draining, done };

    void readAvailable();
    void peerEnded();
    void leaveReading(Phase next);
    void requestRead();
    // The answer to a request that could not be read: a body over the
    // limit is told so.
    MCPHTTP::HTTPResponse readingFailed() const;
    // Whether the peer has closed its socket, not merely shut down its
    // sending side: asked only once the end of what it sent is in.
    bool peerHasGone() const;
    void send(const MCPHTTP::HTTPResponse& response);
    void writeMore();
    void finish();

    int descriptor_;
    Limits limits_;
    BodyHandler handler_;
    std::function<void()> onServed_;
    HungUp hungUp_;
    MCPHTTP::RequestReader reader_;
    Phase phase_ = Phase::reading;
    bool peerEnded_ = false; // the peer shut down its sending side
    bool received_ = false;  // the peer sent something
    QByteArray out_;
    qsizetype sent_ = 0;
    QSocketNotifier readable_;
    QSocketNotifier writable_;
    QTimer deadline_;
};
