// A blocking loopback client that runs on its own thread while the test's
// main thread keeps the server's event loop turning.
#pragma once

#include "QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <source_location>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

struct Options {
    bool shutdownAfterSending = false;
    // How long one read may wait for bytes; 0: until they come or the server closes.
    int receiveTimeoutMs = 0;
};

// Connects to 127.0.0.1:port, or -1.
inline int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `request`, then reads until the server closes; what arrived.
inline QByteArray exchangeOn(int fd, const QByteArray& request, Options options)
{
    if (options.receiveTimeoutMs > 0) {
        timeval timeout{options.receiveTimeoutMs / 1000, (options.receiveTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t n =
            ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    if (options.shutdownAfterSending)
        ::shutdown(fd, SHUT_WR);
    QByteArray received;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    ::close(fd);
    return received;
}

// Runs `work` on another thread while processing events here; its result.
template <typename T>
T whileServing(std::function<T()> work,
               std::source_location where = std::source_location::current())
{
    const testenv::Awaiting awaiting(where);
    auto future = std::async(std::launch::async, std::move(work));
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.get();
}

inline QByteArray exchange(quint16 port, const QByteArray& request, Options options = {},
                           std::source_location where = std::source_location::current())
{
    return whileServing<QByteArray>(
        [=] {
            const int fd = connectTo(port);
            return fd < 0 ? QByteArray("<refused>") : exchangeOn(fd, request, options);
        },
        where);
}

// Processes events until `done` holds.
template <typename F>
void waitUntil(F done, std::source_location where = std::source_location::current())
{
    const testenv::Awaiting awaiting(where);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline QByteArray post(const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace loopback
