// The request cycle of one agent-server connection.
#include "agent/MCPHTTPConnection.h"

#include <QPointer>
#include <QTcpSocket>

#include <sys/socket.h>

using MCPHTTP::HTTPResponse;
using MCPHTTP::RequestReader;

MCPHTTPConnection::MCPHTTPConnection(QTcpSocket* socket, bool peerIsSameUser, Limits limits,
                                     BodyHandler handler, std::function<void()> onServed)
    : socket_(socket), peerIsSameUser_(peerIsSameUser), limits_(limits),
      handler_(std::move(handler)), onServed_(std::move(onServed)),
      reader_(limits.maxHeaderBytes, limits.maxBodyBytes)
{
    socket_->setParent(this);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (phase_ == Phase::reading)
            send(HTTPResponse::badRequest());
        else if (phase_ == Phase::sending || phase_ == Phase::draining)
            finish();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &MCPHTTPConnection::readAvailable);
    connect(socket_, &QTcpSocket::disconnected, this, &MCPHTTPConnection::peerClosed);
    connect(socket_, &QTcpSocket::bytesWritten, this, &MCPHTTPConnection::written);
    deadline_.start(limits_.requestDeadlineMs);
    if (socket_->state() != QAbstractSocket::ConnectedState)
        QTimer::singleShot(0, this, &MCPHTTPConnection::peerClosed);
    else if (socket_->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &MCPHTTPConnection::readAvailable);
}

MCPHTTPConnection::~MCPHTTPConnection() = default;

void MCPHTTPConnection::readAvailable()
{
    if (phase_ != Phase::reading) {
        // Anything after the one request (a pipelined second request, the rest
        // of a refused body) is read and dropped.
        socket_->readAll();
        return;
    }
    while (phase_ == Phase::reading && socket_->bytesAvailable() > 0) {
        const auto status = reader_.feed(socket_->read(MCPHTTP::readChunkSize));
        if (status == RequestReader::Status::complete)
            requestRead();
        else if (status == RequestReader::Status::failed)
            send(HTTPResponse::badRequest());
    }
}

void MCPHTTPConnection::peerClosed()
{
    if (phase_ == Phase::reading) {
        // Bytes that arrived with the end of the stream are still in the buffer.
        readAvailable();
        if (phase_ == Phase::reading && reader_.feed({}) == RequestReader::Status::complete) {
            requestRead();
            return;
        }
    }
    if (phase_ != Phase::handling)
        finish();
}

void MCPHTTPConnection::requestRead()
{
    deadline_.stop();
    phase_ = Phase::handling;
    if (auto refused = MCPHTTP::refusal(reader_.request(), peerIsSameUser_)) {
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
}

void MCPHTTPConnection::send(const HTTPResponse& response)
{
    if (phase_ == Phase::sending || phase_ == Phase::draining || phase_ == Phase::done)
        return;
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        finish();
        return;
    }
    phase_ = Phase::sending;
    // A client that stops reading must not hold the connection for good.
    deadline_.start(limits_.requestDeadlineMs);
    if (socket_->write(response.serialized()) < 0) {
        // A failed send is not followed by a second response.
        finish();
        return;
    }
    socket_->flush();
    written();
}

void MCPHTTPConnection::written()
{
    if (phase_ != Phase::sending || socket_->bytesToWrite() > 0)
        return;
    // Shut down only our sending side and read on until the peer closes, so
    // that unread request bytes don't make the kernel reset the connection
    // and throw away the response.
    phase_ = Phase::draining;
    ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
    deadline_.start(limits_.drainMs);
    socket_->readAll();
}

void MCPHTTPConnection::finish()
{
    if (phase_ == Phase::done)
        return;
    phase_ = Phase::done;
    deadline_.stop();
    socket_->abort();
    emit finished();
    deleteLater();
}
