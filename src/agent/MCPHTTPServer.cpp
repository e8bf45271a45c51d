// Binding, retrying, accepting and reporting for the agent server.
#include "agent/MCPHTTPServer.h"

#include "agent/MCPJSONRPC.h"
#include "agent/MCPPeerCheck.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

MCPHTTPServer::MCPHTTPServer(quint16 preferredPort, const MCPToolHandlers::Context& tools,
                             QObject* parent)
    : QObject(parent), preferredPort_(preferredPort)
{
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &MCPHTTPServer::setUpListener);
    bodyHandler = [&tools](const QByteArray& body, MCPHTTPConnection::Reply reply) {
        MCPJSONRPC::handleBodyOnWorker(tools, body, std::move(reply));
    };
    peerCheck = MCPPeerCheck::isSameUser;
}

MCPHTTPServer::~MCPHTTPServer()
{
    closeListener();
}

void MCPHTTPServer::closeListener()
{
    acceptable_.reset();
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
    for (const int descriptor : waiting_)
        ::close(descriptor);
    waiting_.clear();
}

void MCPHTTPServer::start()
{
    // Bound at once rather than on the next turn of the event loop, so agents
    // can connect while the start-up work that follows (the main window, its
    // previews) still holds the loop; their requests queue in the kernel
    // meanwhile. States are still reported through the loop.
    bindRetries_ = 0;
    setUpListener();
}

void MCPHTTPServer::stop()
{
    // Closing at once means no connection is accepted after stop(), even
    // when the owner drops the server right away.
    stopped_ = true;
    retryTimer_.stop();
    closeListener();
    report(ServerState::stopped());
}

void MCPHTTPServer::setUpListener()
{
    if (stopped_)
        return;
    closeListener();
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
    listener_ = fd;
    acceptable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(acceptable_.get(), &QSocketNotifier::activated, this, &MCPHTTPServer::accept);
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
    while (listener_ >= 0 && waiting_.empty()) {
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Nothing more to accept now, or out of descriptors: the
            // notifier says when to try again.
            return;
        }
        if (peerCheck && !peerCheck(descriptor)) {
            MCPHTTPConnection::refuse(descriptor);
            continue;
        }
        if (openConnections_ >= maxConnections) {
            // Further clients wait in the kernel's queue until a slot frees up.
            waiting_.push_back(descriptor);
            acceptable_->setEnabled(false);
            return;
        }
        serve(descriptor);
    }
}

void MCPHTTPServer::serve(int descriptor)
{
    QPointer<MCPHTTPServer> self(this);
    auto* connection = new MCPHTTPConnection(descriptor, limits, bodyHandler, [self] {
        if (self && self->onRequestServed)
            self->onRequestServed();
    });
    // A child, so that dropping the server (turned off, or at quit) ends the
    // requests under way instead of leaving them served by nobody's server.
    connection->setParent(this);
    ++openConnections_;
    connect(connection, &MCPHTTPConnection::finished, this, [this] {
        --openConnections_;
        while (!waiting_.empty() && openConnections_ < maxConnections) {
            const int next = waiting_.front();
            waiting_.pop_front();
            serve(next);
        }
        if (waiting_.empty() && acceptable_) {
            acceptable_->setEnabled(true);
            accept();
        }
    });
}
