// Who is on the other end of a loopback connection: the agent server serves
// only processes of its own user, found by the owner of the peer's socket.
// The kernel is asked for that one socket (netlink socket diagnostics); where
// it can't be asked, the socket is looked up in the TCP tables
// (/proc/net/tcp and /proc/net/tcp6).
#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <optional>

namespace MCPPeerCheck {

// The uid column of the row whose local end is `peer` and whose remote end is
// `local`, in the text of an IPv4 (/proc/net/tcp) or IPv6 (/proc/net/tcp6)
// table. IPv4 addresses are also found in their IPv4-mapped IPv6 form.
std::optional<uint> uidInTable(const QByteArray& table, const QHostAddress& peer, quint16 peerPort,
                               const QHostAddress& local, quint16 localPort);

// What the kernel's socket diagnostics say of the socket whose local end is
// `peer` and whose remote end is `local`.
struct KernelAnswer {
    enum class Kind { owner, notFound, unavailable };
    Kind kind = Kind::unavailable;
    uint uid = 0; // for Kind::owner
    // For Kind::owner: the socket's inode, 0 once no process holds the
    // socket any more (closed, and only the kernel still ends the connection).
    quint64 inode = 0;
};
KernelAnswer askKernel(const QHostAddress& peer, quint16 peerPort, const QHostAddress& local,
                       quint16 localPort);

// The uid in the live tables; nothing when the socket is not found.
std::optional<uint> uidInTables(const QHostAddress& peer, quint16 peerPort,
                                const QHostAddress& local, quint16 localPort);

// The uid of the process side that owns the peer's socket: the kernel's
// answer, or the tables' when the kernel can't be asked; nothing when the
// socket is not found (the peer is gone).
std::optional<uint> peerUid(const QHostAddress& peer, quint16 peerPort, const QHostAddress& local,
                            quint16 localPort);

// True when the peer of the connected socket `descriptor` belongs to this process's user.
bool isSameUser(int descriptor);

// True when the peer of the connected socket `descriptor` has closed its
// socket, not merely shut down its sending side (which looks the same from
// this end): the kernel no longer finds it, or no process holds it. False
// while it is held, and when the kernel can't be asked.
bool hasHungUp(int descriptor);

} // namespace MCPPeerCheck
