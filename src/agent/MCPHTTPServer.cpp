// Binding, retrying, accepting and reporting for the agent server.
#include "agent/MCPHTTPServer.h"

#include "agent/MCPJSONRPC.h"
#include "agent/MCPPeerCheck.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

MCPHTTPServer::MCPHTTPServer(quint16 preferredPort, const MCPToolHandlers::Context& tools,
                             QObject* parent)
    : QObject(parent), preferredPort_(preferredPort)
{
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &MCPHTTPServer::setUpListener);
    bodyHandler = [&tools, this](const QByteArray& body, MCPHTTPConnection::Reply reply) {
        MCPJSONRPC::handleBodyOnWorker(tools, workers_, *this, body, std::move(reply));
    };
    peerCheck = MCPPeerCheck::isSameUser;
    hungUp = MCPPeerCheck::hasHungUp;
}

MCPHTTPServer::~MCPHTTPServer()
{
    closeListener();
    workers_.clear();
    workers_.waitForDone();
}

void MCPHTTPServer::closeListener()
{
    if (acceptor_.joinable()) {
        stopAccepting_ = true;
        wakeAcceptor();
        acceptor_.join();
    }
    stopAccepting_ = false;
    for (int* fd : {&listener_, &wake_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // Accepted but not served: nobody will serve them now.
    std::lock_guard lock(acceptedMutex_);
    for (const int descriptor : accepted_)
        ::close(descriptor);
    slotsInUse_ -= int(accepted_.size());
    accepted_.clear();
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
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        const int error = errno;
        ::close(fd);
        listenerFailed(error);
        return;
    }
    listener_ = fd;
    wake_ = wake;
    acceptor_ = std::thread([this, fd, wake] { acceptLoop(fd, wake); });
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

void MCPHTTPServer::wakeAcceptor()
{
    if (wake_ >= 0)
        ::eventfd_write(wake_, 1);
}

// On the accepting thread: takes connections while a slot is free, refuses
// peers of other users here, and hands the others to the main thread.
void MCPHTTPServer::acceptLoop(int listener, int wake)
{
    bool outOfDescriptors = false;
    while (!stopAccepting_) {
        const bool slotFree = slotsInUse_ < maxConnections;
        // With every slot held, a client in the queue is still looked for
        // while an idle connection may make room for it.
        const bool watchQueue = !outOfDescriptors && (slotFree || mayEvict_);
        pollfd watched[2] = {{wake, POLLIN, 0}, {listener, short(watchQueue ? POLLIN : 0), 0}};
        if (::poll(watched, 2, -1) < 0)
            continue;
        if (watched[0].revents) {
            eventfd_t ignored;
            ::eventfd_read(wake, &ignored);
            // A connection ended: descriptors may be free again.
            outOfDescriptors = false;
        }
        if (watched[1].revents && slotsInUse_ >= maxConnections) {
            mayEvict_ = false;
            QMetaObject::invokeMethod(this, &MCPHTTPServer::evictIdle, Qt::QueuedConnection);
            continue;
        }
        while (!stopAccepting_ && !outOfDescriptors && slotsInUse_ < maxConnections) {
            const int descriptor =
                ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (descriptor < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                // Out of descriptors, the listener stays readable: wait
                // until a connection ends.
                outOfDescriptors = errno == EMFILE || errno == ENFILE;
                break;
            }
            if (peerCheck && !peerCheck(descriptor)) {
                MCPHTTPConnection::refuse(descriptor);
                continue;
            }
            ++slotsInUse_;
            {
                std::lock_guard lock(acceptedMutex_);
                accepted_.push_back(descriptor);
            }
            QMetaObject::invokeMethod(this, &MCPHTTPServer::serveAccepted, Qt::QueuedConnection);
        }
    }
}

void MCPHTTPServer::serveAccepted()
{
    std::deque<int> descriptors;
    {
        std::lock_guard lock(acceptedMutex_);
        descriptors.swap(accepted_);
    }
    for (const int descriptor : descriptors)
        serve(descriptor);
}

void MCPHTTPServer::serve(int descriptor)
{
    QPointer<MCPHTTPServer> self(this);
    MCPHTTPConnection::BodyHandler handler = bodyHandler;
    if (owedAnswers) {
        handler = [owed = owedAnswers, handler](const QByteArray& body,
                                                MCPHTTPConnection::Reply reply) {
            owed->owe();
            // Paid once the answer's callback is gone: called, or dropped
            // with a server that went first.
            const std::shared_ptr<void> debt(nullptr, [owed](void*) { owed->pay(); });
            handler(body, [debt, reply = std::move(reply)](std::optional<QByteArray> answer) {
                reply(std::move(answer));
            });
        };
    }
    auto* connection = new MCPHTTPConnection(
        descriptor, limits, handler,
        [self] {
            if (self && self->onRequestServed)
                self->onRequestServed();
        },
        hungUp);
    // A child, so that dropping the server (turned off, or at quit) ends the
    // requests under way instead of leaving them served by nobody's server.
    connection->setParent(this);
    ++openConnections_;
    // It may be idle: room for a client in the queue again.
    mayEvict_ = true;
    wakeAcceptor();
    connect(connection, &MCPHTTPConnection::readingEnded, this, [this] {
        --slotsInUse_;
        mayEvict_ = true;
        wakeAcceptor();
    });
    connect(connection, &MCPHTTPConnection::finished, this, [this] {
        --openConnections_;
        wakeAcceptor();
    });
}

void MCPHTTPServer::evictIdle()
{
    // Children in the order they were accepted: the oldest first.
    for (MCPHTTPConnection* connection :
         findChildren<MCPHTTPConnection*>(Qt::FindDirectChildrenOnly)) {
        if (connection->isIdle()) {
            connection->evict();
            return;
        }
    }
}

void MCPHTTPServer::finishRequests(int waitMs)
{
    closeListener();
    workers_.waitForDone();
    const auto awaitingAnswers = [this] {
        const auto connections = findChildren<MCPHTTPConnection*>(Qt::FindDirectChildrenOnly);
        return std::any_of(connections.begin(), connections.end(),
                           [](const MCPHTTPConnection* c) { return c->awaitsAnswer(); });
    };
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(waitMs);
    QEventLoop loop;
    while (awaitingAnswers() && bound.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

void MCPHTTPServer::sendReadyAnswers()
{
    workers_.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
