#include "platform/linux/LoopbackPortProbe.h"

#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The state column's value for a listening socket (TCP_LISTEN).
constexpr QByteArrayView listenState = "0A";

QByteArray readTable(const char* path)
{
    QFile file(QString::fromLatin1(path));
    // The tables are generated on read and report a size of 0: read to the end.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.readAll();
}

} // namespace

bool LoopbackPortProbe::isListening(int port) const
{
    return probe(false, port) || probe(true, port);
}

PortProbe::Holder LoopbackPortProbe::holder(int port) const
{
    if (!isListening(port))
        return Holder::nobody;
    const Holder found =
        holderInTables({readTable("/proc/net/tcp"), readTable("/proc/net/tcp6")}, port, ::getuid());
    // A listener the connect reached but the tables don't show (one that
    // just went away, or one in another network namespace) is nobody else's
    // that we know of.
    return found == Holder::nobody ? Holder::thisUser : found;
}

PortProbe::Holder LoopbackPortProbe::holderInTables(const QList<QByteArray>& tables, int port,
                                                    unsigned uid)
{
    bool another = false;
    for (const QByteArray& table : tables) {
        const QList<QByteArray> rows = table.split('\n');
        // The first row names the columns.
        for (qsizetype i = 1; i < rows.size(); ++i) {
            // sl, local address, remote address, state, queues, timer, retransmits, uid, ...
            const QList<QByteArray> columns = rows[i].simplified().split(' ');
            if (columns.size() < 8 || columns[3] != listenState)
                continue;
            const QByteArray& local = columns[1];
            const qsizetype colon = local.lastIndexOf(':');
            bool portOk = false;
            if (colon < 0 || local.mid(colon + 1).toInt(&portOk, 16) != port || !portOk)
                continue;
            bool uidOk = false;
            const unsigned owner = columns[7].toUInt(&uidOk);
            if (!uidOk)
                continue;
            if (owner == uid)
                return Holder::thisUser;
            another = true;
        }
    }
    return another ? Holder::anotherUser : Holder::nobody;
}

bool LoopbackPortProbe::probe(bool ipv6, int port)
{
    if (!isValidPort(port))
        return false;
    const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return false;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        close(fd);
        return false;
    }
    int result;
    if (ipv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<uint16_t>(port));
        address.sin6_addr = in6addr_loopback;
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    bool listens = false;
    if (result == 0) {
        listens = true;
    } else if (errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        if (poll(&waiting, 1, 300) == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            listens = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    close(fd);
    return listens;
}
