// The request cycle of one agent-server connection.
#include "agent/MCPHTTPConnection.h"

#include <QPointer>

#include <cerrno>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using MCPHTTP::HTTPResponse;
using MCPHTTP::RequestReader;

MCPHTTPConnection::MCPHTTPConnection(int descriptor, Limits limits, BodyHandler handler,
                                     std::function<void()> onServed, HungUp hungUp)
    : descriptor_(descriptor), limits_(limits), handler_(std::move(handler)),
      onServed_(std::move(onServed)), hungUp_(std::move(hungUp)),
      reader_(limits.maxHeaderBytes, limits.maxBodyBytes),
      readable_(descriptor, QSocketNotifier::Read), writable_(descriptor, QSocketNotifier::Write)
{
    writable_.setEnabled(false);
    connect(&readable_, &QSocketNotifier::activated, this, &MCPHTTPConnection::readAvailable);
    connect(&writable_, &QSocketNotifier::activated, this, &MCPHTTPConnection::writeMore);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (phase_ == Phase::reading)
            send(HTTPResponse::badRequest());
        else if (phase_ == Phase::sending || phase_ == Phase::draining)
            finish();
    });
    deadline_.start(limits_.requestDeadlineMs);
}

MCPHTTPConnection::~MCPHTTPConnection()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void MCPHTTPConnection::refuse(int descriptor)
{
    // Small enough for the socket's buffer; whatever the peer sent is never read.
    const QByteArray response = HTTPResponse::forbidden().serialized();
    ::send(descriptor, response.constData(), size_t(response.size()), MSG_NOSIGNAL);
    ::shutdown(descriptor, SHUT_WR);
    ::close(descriptor);
}

bool MCPHTTPConnection::isIdle() const
{
    if (phase_ != Phase::reading || received_ || peerEnded_)
        return false;
    int unread = 0;
    return ::ioctl(descriptor_, FIONREAD, &unread) == 0 && unread == 0;
}

void MCPHTTPConnection::evict()
{
    // Nothing was sent, so nothing unread makes the close a reset.
    const QByteArray response = HTTPResponse::badRequest().serialized();
    ::send(descriptor_, response.constData(), size_t(response.size()), MSG_NOSIGNAL);
    finish();
}

void MCPHTTPConnection::readAvailable()
{
    char buffer[MCPHTTP::readChunkSize];
    while (phase_ != Phase::done) {
        const ssize_t n = ::recv(descriptor_, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                finish();
            return;
        }
        if (n == 0) {
            peerEnded();
            return;
        }
        received_ = true;
        // Anything after the one request (a pipelined second request, the
        // rest of a refused body) is read and dropped.
        if (phase_ != Phase::reading)
            continue;
        const auto status = reader_.feed(QByteArray(buffer, n));
        if (status == RequestReader::Status::complete)
            requestRead();
        else if (status == RequestReader::Status::failed)
            send(readingFailed());
    }
}

void MCPHTTPConnection::peerEnded()
{
    // The peer shut down its sending side; it may still read the answer.
    peerEnded_ = true;
    readable_.setEnabled(false);
    switch (phase_) {
    case Phase::reading:
        if (reader_.feed({}) == RequestReader::Status::complete)
            requestRead();
        else
            send(readingFailed());
        return;
    case Phase::handling:
        // Or it closed the socket and nobody waits for the answer, which
        // may be long in coming (a launch waits for the user's approval).
        if (hungUp_ && hungUp_(descriptor_))
            finish();
        return;
    case Phase::draining:
        finish();
        return;
    case Phase::sending:
    case Phase::done:
        return;
    }
}

HTTPResponse MCPHTTPConnection::readingFailed() const
{
    if (reader_.error() == MCPHTTP::HTTPParseError::bodyTooLarge)
        return HTTPResponse::bodyTooLarge(limits_.maxBodyBytes);
    return HTTPResponse::badRequest();
}

void MCPHTTPConnection::leaveReading(Phase next)
{
    const bool wasReading = phase_ == Phase::reading;
    phase_ = next;
    if (wasReading)
        emit readingEnded();
}

void MCPHTTPConnection::requestRead()
{
    deadline_.stop();
    leaveReading(Phase::handling);
    if (auto refused = MCPHTTP::refusal(reader_.request())) {
        send(*refused);
        return;
    }
    QPointer<MCPHTTPConnection> self(this);
    auto served = onServed_;
    handler_(reader_.request().body, [self, served](std::optional<QByteArray> reply) {
        if (served)
            served();
        if (!self)
            return;
        self->send(reply ? HTTPResponse::ok(std::move(*reply)) : HTTPResponse::accepted());
    });
    // A request that came whole is carried out even when its peer closed the
    // socket right after sending it, as it would be a moment later: the peer
    // can't tell the two apart. Only the answer goes nowhere.
    if (phase_ == Phase::handling && peerHasGone())
        finish();
}

bool MCPHTTPConnection::peerHasGone() const
{
    char next = 0;
    const bool ended = peerEnded_ || ::recv(descriptor_, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    return ended && hungUp_ && hungUp_(descriptor_);
}

void MCPHTTPConnection::send(const HTTPResponse& response)
{
    if (phase_ == Phase::sending || phase_ == Phase::draining || phase_ == Phase::done)
        return;
    leaveReading(Phase::sending);
    // A client that stops reading must not hold the connection for good.
    deadline_.start(limits_.requestDeadlineMs);
    out_ = response.serialized();
    sent_ = 0;
    writeMore();
}

void MCPHTTPConnection::writeMore()
{
    if (phase_ != Phase::sending)
        return;
    while (sent_ < out_.size()) {
        const ssize_t n = ::send(descriptor_, out_.constData() + sent_, size_t(out_.size() - sent_),
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writable_.setEnabled(true);
            return;
        }
        if (n < 0) {
            // A failed send is not followed by a second response.
            finish();
            return;
        }
        sent_ += n;
    }
    writable_.setEnabled(false);
    out_.clear();
    // Shut down only our sending side and read on until the peer closes, so
    // that unread request bytes don't make the kernel reset the connection
    // and throw away the response.
    ::shutdown(descriptor_, SHUT_WR);
    if (peerEnded_) {
        finish();
        return;
    }
    phase_ = Phase::draining;
    deadline_.start(limits_.drainMs);
    readAvailable();
}

void MCPHTTPConnection::finish()
{
    if (phase_ == Phase::done)
        return;
    leaveReading(Phase::done);
    deadline_.stop();
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    ::close(descriptor_);
    descriptor_ = -1;
    emit finished();
    deleteLater();
}
