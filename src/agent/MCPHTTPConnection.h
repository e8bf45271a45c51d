// One accepted connection of the agent server: reads one request within the
// deadline, checks it, hands a POST body to the JSON-RPC layer, writes one
// response with Connection: close and closes gracefully (shut down writing,
// drain, close) so that the response is not lost to a reset.
#pragma once

#include "agent/MCPHTTP.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QTcpSocket;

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

    // Takes ownership of `socket`. `peerIsSameUser` is decided by the listener at accept time.
    MCPHTTPConnection(QTcpSocket* socket, bool peerIsSameUser, Limits limits, BodyHandler handler,
                      std::function<void()> onServed);
    ~MCPHTTPConnection() override;

signals:
    // The connection is closed; it deletes itself afterwards.
    void finished();

private:
    enum class Phase { reading, handling, sending, draining, done };

    void readAvailable();
    void peerClosed();
    void requestRead();
    void send(const MCPHTTP::HTTPResponse& response);
    void written();
    void finish();

    QTcpSocket* socket_;
    bool peerIsSameUser_;
    Limits limits_;
    BodyHandler handler_;
    std::function<void()> onServed_;
    MCPHTTP::RequestReader reader_;
    Phase phase_ = Phase::reading;
    QTimer deadline_;
};
