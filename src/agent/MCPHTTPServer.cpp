// Binding, retrying, accepting and reporting for the agent server.
#include "agent/MCPHTTPServer.h"

#include "agent/MCPJSONRPC.h"
#include "agent/MCPPeerCheck.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

MCPHTTPServer::MCPHTTPServer(quint16 preferredPort, QObject* parent)
    : QObject(parent), preferredPort_(preferredPort)
{
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &MCPHTTPServer::setUpListener);
    bodyHandler = MCPJSONRPC::handleBody;
    peerCheck = [](const QTcpSocket& socket) {
        return MCPPeerCheck::isSameUser(socket.peerAddress(), socket.peerPort(),
                                        socket.localAddress(), socket.localPort());
    };
}

MCPHTTPServer::~MCPHTTPServer() = default;

void MCPHTTPServer::start()
{
    QTimer::singleShot(0, this, [this] {
        bindRetries_ = 0;
        setUpListener();
    });
}

void MCPHTTPServer::stop()
{
    // Closing at once means no connection is accepted after stop(), even
    // when the owner drops the server right away.
    stopped_ = true;
    retryTimer_.stop();
    delete listener_;
    listener_ = nullptr;
    report(ServerState::stopped());
}

void MCPHTTPServer::setUpListener()
{
    if (stopped_)
        return;
    delete listener_;
    listener_ = nullptr;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        listenerFailed(errno);
        return;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(preferredPort_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        listenerFailed(error);
        return;
    }
    listener_ = new QTcpServer(this);
    if (!listener_->setSocketDescriptor(fd)) {
        const QString message = listener_->errorString();
        delete listener_;
        listener_ = nullptr;
        ::close(fd);
        report(ServerState::failed(message));
        return;
    }
    connect(listener_, &QTcpServer::newConnection, this, &MCPHTTPServer::accept);
    report(ServerState::running(preferredPort_));
}

void MCPHTTPServer::listenerFailed(int error)
{
    if (error == EADDRINUSE) {
        if (bindRetries_ >= maxBindRetries) {
            report(ServerState::failed(
                QStringLiteral("Port %1 is already in use by another app").arg(preferredPort_)));
            return;
        }
        ++bindRetries_;
        retryTimer_.start(bindRetryDelayMs);
        return;
    }
    const char* name = ::strerrorname_np(error);
    report(ServerState::failed(
        name ? QStringLiteral("Network error (%1)").arg(QString::fromLatin1(name))
             : QString::fromLocal8Bit(::strerror(error))));
}

void MCPHTTPServer::report(ServerState state)
{
    // Delivered through the application object, so a report made just
    // before the owner drops this server still arrives, in order.
    if (!onStateChange)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [callback = onStateChange, state] { callback(state); },
        Qt::QueuedConnection);
}

void MCPHTTPServer::accept()
{
    while (listener_ && listener_->hasPendingConnections()) {
        if (openConnections_ >= maxConnections) {
            // Further clients wait in the kernel's queue until a slot frees up.
            listener_->pauseAccepting();
            return;
        }
        QTcpSocket* socket = listener_->nextPendingConnection();
        socket->setParent(nullptr);
        const bool sameUser = peerCheck ? peerCheck(*socket) : true;
        QPointer<MCPHTTPServer> self(this);
        auto* connection = new MCPHTTPConnection(socket, sameUser, limits, bodyHandler, [self] {
            if (self && self->onRequestServed)
                self->onRequestServed();
        });
        ++openConnections_;
        connect(connection, &MCPHTTPConnection::finished, this, [this] {
            --openConnections_;
            if (listener_ && openConnections_ < maxConnections) {
                listener_->resumeAccepting();
                accept();
            }
        });
    }
}
