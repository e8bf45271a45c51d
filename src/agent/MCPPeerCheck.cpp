// Looking up a loopback peer's socket owner in the kernel's TCP tables.
#include "agent/MCPPeerCheck.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

#include <unistd.h>

namespace MCPPeerCheck {

namespace {

// The kernel prints an IPv4 address as the 32-bit word in host byte order
// (127.0.0.1 is "0100007F" on little-endian machines) and IPv6 as four such words.
QByteArray hexWord(quint32 networkOrderWord)
{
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
        memcpy(&asStored, bytes.c + word * 4, sizeof asStored);
        out += hexWord(asStored);
    }
    return out + ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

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
        return ' ' + localColumn + ' ' + remoteColumn + ' ';
    };
    bool peerIsV4 = false;
    bool localIsV4 = false;
    const QHostAddress peer4(peer.toIPv4Address(&peerIsV4));
    const QHostAddress local4(local.toIPv4Address(&localIsV4));
    if (peerIsV4 && localIsV4) {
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
        if (at >= 0)
            return uidOfRow(table, at);
    }
    return std::nullopt;
}

std::optional<uint> peerUid(const QHostAddress& peer, quint16 peerPort, const QHostAddress& local,
                            quint16 localPort)
{
    const QList<QByteArray> wanted = needles(peer, peerPort, local, localPort);
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(path));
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
                found = table.indexOf(needle, std::max<qsizetype>(0, searchedUpTo - needle.size()));
                if (found >= 0)
                    break;
            }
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

bool isSameUser(const QHostAddress& peer, quint16 peerPort, const QHostAddress& local,
                quint16 localPort)
{
    const auto uid = peerUid(peer, peerPort, local, localPort);
    return uid && *uid == uint(::geteuid());
}

} // namespace MCPPeerCheck
