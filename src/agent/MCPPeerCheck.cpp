// Looking up a loopback peer's socket owner: one netlink request for the one
// socket, or a search of the kernel's TCP tables.
#include "agent/MCPPeerCheck.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace MCPPeerCheck {

namespace {

// The kernel prints an IPv4 address as the 32-bit word in host byte order
// (127.0.0.1 is "0100007F" on little-endian machines) and IPv6 as four such words.
QByteArray hexWord(quint32 networkOrderWord)
{
    // The padding matters: 0x0100007F would print as seven digits without it and match no row.
    return QByteArray::number(networkOrderWord, 16).toUpper().rightJustified(8, '0');
}

QByteArray tableAddress4(const QHostAddress& address, quint16 port)
{
    const quint32 hostOrder = address.toIPv4Address();
    const quint32 networkOrder = qToBigEndian(hostOrder);
    quint32 asStored;
    memcpy(&asStored, &networkOrder, sizeof asStored);
    return hexWord(asStored) + ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

QByteArray tableAddress6(const Q_IPV6ADDR& bytes, quint16 port)
{
    QByteArray out;
    for (int word = 0; word < 4; ++word) {
        quint32 asStored;
        // Each group of four bytes is read in the machine's own order, as the kernel does: on
        // little-endian machines ::1 ends in "01000000", not "00000001".
        memcpy(&asStored, bytes.c + word * 4, sizeof asStored);
        out += hexWord(asStored);
    }
    return out + ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

// Builds ::ffff:a.b.c.d, the form in which an IPv6 socket that carries an IPv4 connection shows
// its addresses.
Q_IPV6ADDR mapped(const QHostAddress& ipv4)
{
    Q_IPV6ADDR bytes{};
    bytes[10] = 0xff;
    bytes[11] = 0xff;
    const quint32 v4 = ipv4.toIPv4Address();
    bytes[12] = quint8(v4 >> 24);
    bytes[13] = quint8(v4 >> 16);
    bytes[14] = quint8(v4 >> 8);
    bytes[15] = quint8(v4);
    return bytes;
}

// The rows that can be the peer's socket: " <local> <remote> " as printed.
QList<QByteArray> needles(const QHostAddress& peer, quint16 peerPort, const QHostAddress& local,
                          quint16 localPort)
{
    auto needle = [](const QByteArray& localColumn, const QByteArray& remoteColumn) {
        // The spaces pin the match to whole columns. Without the first one, the IPv4 text
        // "0100007F:1F90" would also match the tail of a mapped IPv6 address in the other table.
        return ' ' + localColumn + ' ' + remoteColumn + ' ';
    };
    bool peerIsV4 = false;
    bool localIsV4 = false;
    const QHostAddress peer4(peer.toIPv4Address(&peerIsV4));
    const QHostAddress local4(local.toIPv4Address(&localIsV4));
    if (peerIsV4 && localIsV4) {
        // An IPv4 connection can belong to an IPv4 socket or to an IPv6 one using mapped
        // addresses, so both spellings are searched for. The peer stands in the local column
        // because the row wanted is the peer's own, not this process's end of the connection.
        return {needle(tableAddress4(peer4, peerPort), tableAddress4(local4, localPort)),
                needle(tableAddress6(mapped(peer4), peerPort),
                       tableAddress6(mapped(local4), localPort))};
    }
    return {needle(tableAddress6(peer.toIPv6Address(), peerPort),
                   tableAddress6(local.toIPv6Address(), localPort))};
}

// The uid of the row holding `needle` at `at`, once the row is complete.
std::optional<uint> uidOfRow(const QByteArray& table, qsizetype at)
{
    const qsizetype lineEnd = table.indexOf('\n', at);
    // A length of -1 takes the rest of the table when the last line has no newline. simplified
    // drops the leading space of the match, so the local address is field 0 and the uid field 6.
    const QList<QByteArray> fields =
        table.mid(at, lineEnd < 0 ? -1 : lineEnd - at).simplified().split(' ');
    // local, remote, st, tx:rx, tr:when, retrnsmt, uid
    if (fields.size() < 7)
        return std::nullopt;
    bool ok = false;
    const uint uid = fields[6].toUInt(&ok);
    return ok ? std::optional<uint>(uid) : std::nullopt;
}

} // namespace

std::optional<uint> uidInTable(const QByteArray& table, const QHostAddress& peer, quint16 peerPort,
                               const QHostAddress& local, quint16 localPort)
{
    for (const QByteArray& needle : needles(peer, peerPort, local, localPort)) {
        const qsizetype at = table.indexOf(needle);
        // The first spelling found decides; if its uid can't be read, the answer is empty and the
        // other spelling is not tried.
        if (at >= 0)
            return uidOfRow(table, at);
    }
    return std::nullopt;
}

std::optional<uint> uidInTables(const QHostAddress& peer, quint16 peerPort,
                                const QHostAddress& local, quint16 localPort)
{
    const QList<QByteArray> wanted = needles(peer, peerPort, local, localPort);
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(path));
        // A table that can't be opened is skipped, so a system without IPv6 still gets its answer
        // from the first one.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            continue;
        // The kernel writes these tables as they are read, so reading stops
        // at the peer's row rather than walking every socket of the machine.
        QByteArray table;
        qsizetype searchedUpTo = 0;
        for (;;) {
            const QByteArray chunk = file.read(65536);
            const bool atEnd = chunk.isEmpty();
            table += chunk;
            qsizetype found = -1;
            for (const QByteArray& needle : wanted) {
                // Steps back by one needle so that a match split between two reads is found. An
                // IPv4 needle has 29 characters: after 65536 searched bytes the next search starts
                // at 65507.
                found = table.indexOf(needle, std::max<qsizetype>(0, searchedUpTo - needle.size()));
                if (found >= 0)
                    break;
            }
            // A row cut off by the read might lack its uid or hold just the first digits of it,
            // such as "10" of "1000", so it is used only once its newline has arrived or the table
            // has ended.
            if (found >= 0 && (atEnd || table.indexOf('\n', found) >= 0))
                return uidOfRow(table, found);
            if (atEnd)
                break;
            // A row found but not yet whole is searched again after the next read.
            if (found < 0)
                searchedUpTo = table.size();
        }
    }
    return std::nullopt;
}

namespace {

// Puts `address` into a diagnostics id's address words (network byte order).
// Both ends are asked in the same family; IPv4 in IPv6 is asked as IPv4.
bool fill(const QHostAddress& address, bool asIPv4, __be32 (&words)[4])
{
    bool isIPv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIPv4);
    if (asIPv4) {
        if (!isIPv4)
            return false;
        // Only the first word is used for IPv4; the other three stay zero from the caller's
        // initialisation.
        words[0] = qToBigEndian(v4);
        return true;
    }
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    // These bytes are already in network order, so they are copied without a swap.
    std::memcpy(words, v6.c, sizeof v6.c);
    return true;
}

} // namespace

KernelAnswer askKernel(const QHostAddress& peer, quint16 peerPort, const QHostAddress& local,
                       quint16 localPort)
{
    bool peerIsIPv4 = false;
    bool localIsIPv4 = false;
    peer.toIPv4Address(&peerIsIPv4);
    local.toIPv4Address(&localIsIPv4);
    // One IPv6 end is enough to ask about both as IPv6, since a request carries a single family.
    const bool asIPv4 = peerIsIPv4 && localIsIPv4;

    // Header and request are sent as one block, with the request directly behind the header where
    // the kernel expects it. The braces zero what is not set below, such as the interface.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // No dump: the kernel looks up exactly this socket.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = asIPv4 ? AF_INET : AF_INET6;
    message.request.sdiag_protocol = IPPROTO_TCP;
    // One bit for each TCP state, all set, so that no state is left out of the question.
    message.request.idiag_states = ~0u;
    // The peer's socket: its own end is the peer, its remote end is us.
    message.request.id.idiag_sport = qToBigEndian(peerPort);
    message.request.id.idiag_dport = qToBigEndian(localPort);
    // The cookie would name one particular socket; it isn't known here, so the kernel is told not
    // to compare it.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (!fill(peer, asIPv4, message.request.id.idiag_src) ||
        !fill(local, asIPv4, message.request.id.idiag_dst))
        return {};

    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return {};
    KernelAnswer answer;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // One second at most for the reply, so that a kernel that stays silent can't hold the caller
    // for good.
    timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) == ssize_t(sizeof message)) {
        // Aligned for the header, because the bytes are read through an nlmsghdr pointer.
        alignas(nlmsghdr) char buffer[8192];
        const ssize_t length = ::recv(fd, buffer, sizeof buffer, 0);
        const auto* reply = reinterpret_cast<const nlmsghdr*>(buffer);
        // Both the bytes received and the length the header claims are tested before anything
        // behind the header is read.
        if (length >= ssize_t(sizeof(nlmsghdr)) && NLMSG_OK(reply, size_t(length))) {
            if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
                answer = {KernelAnswer::Kind::owner, found->idiag_uid, found->idiag_inode};
            } else if (reply->nlmsg_type == NLMSG_ERROR &&
                       reply->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(reply));
                // Only ENOENT means that there is no such socket. Any other error leaves the
                // answer as it was set up, so a refused question isn't taken for a missing socket.
                if (error->error == -ENOENT)
                    answer.kind = KernelAnswer::Kind::notFound;
            }
        }
    }
    ::close(fd);
    return answer;
}

std::optional<uint> peerUid(const QHostAddress& peer, quint16 peerPort, const QHostAddress& local,
                            quint16 localPort)
{
    const KernelAnswer answer = askKernel(peer, peerPort, local, localPort);
    // A definite answer from the kernel is final, also when it is "not found"; the slower table
    // search runs only when the question could not be answered.
    switch (answer.kind) {
    case KernelAnswer::Kind::owner:
        return answer.uid;
    case KernelAnswer::Kind::notFound:
        return std::nullopt;
    case KernelAnswer::Kind::unavailable:
        break;
    }
    return uidInTables(peer, peerPort, local, localPort);
}

namespace {

struct Ends {
    QHostAddress peer;
    quint16 peerPort = 0;
    QHostAddress local;
    quint16 localPort = 0;
};

std::optional<Ends> endsOf(int descriptor)
{
    sockaddr_storage peer{};
    sockaddr_storage local{};
    socklen_t peerLength = sizeof peer;
    socklen_t localLength = sizeof local;
    // Both calls must succeed: a descriptor that is not a connected socket has no peer name and
    // yields no ends.
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
        return std::nullopt;
    auto read = [](const sockaddr_storage& from, QHostAddress& address, quint16& port) {
        address.setAddress(reinterpret_cast<const sockaddr*>(&from));
        // The port sits in a family-specific structure in network order; whatever is not AF_INET
        // is read as IPv6.
        port = from.ss_family == AF_INET
                   ? qFromBigEndian(reinterpret_cast<const sockaddr_in&>(from).sin_port)
                   : qFromBigEndian(reinterpret_cast<const sockaddr_in6&>(from).sin6_port);
    };
    Ends ends;
    read(peer, ends.peer, ends.peerPort);
    read(local, ends.local, ends.localPort);
    return ends;
}

} // namespace

bool isSameUser(int descriptor)
{
    const auto ends = endsOf(descriptor);
    if (!ends)
        return false;
    // Fails closed: no ends, no row or an unreadable uid all give false. The comparison is with
    // the effective user of this process, so a process of another user is refused, root included,
    // unless this one runs as root itself.
    const auto uid = peerUid(ends->peer, ends->peerPort, ends->local, ends->localPort);
    return uid && *uid == uint(::geteuid());
}

bool hasHungUp(int descriptor)
{
    const auto ends = endsOf(descriptor);
    // A socket that no longer has a peer name counts as hung up.
    if (!ends)
        return true;
    const KernelAnswer answer = askKernel(ends->peer, ends->peerPort, ends->local, ends->localPort);
    switch (answer.kind) {
    case KernelAnswer::Kind::owner:
        // Inode 0 means that the kernel still tracks the connection but no process holds the
        // peer's socket any more, as after a close that is still winding down.
        return answer.inode == 0;
    case KernelAnswer::Kind::notFound:
        return true;
    case KernelAnswer::Kind::unavailable:
        break;
    }
    // When the kernel gives no answer the peer is taken to be there still. The tables are not
    // searched here, as they are in peerUid, because that search yields only a uid and no inode.
    return false;
}

} // namespace MCPPeerCheck
