// Who is on the other end of a loopback connection: the agent server serves
// only processes of its own user, found by the owner of the peer's socket in
// the kernel's TCP tables (/proc/net/tcp and /proc/net/tcp6).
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

// The uid of the process side that owns the peer's socket, read from the
// live tables; nothing when the socket is not found (the peer is gone).
std::optional<uint> peerUid(const QHostAddress& peer, quint16 peerPort, const QHostAddress& local,
                            quint16 localPort);

// True when the peer's socket belongs to this process's user.
bool isSameUser(const QHostAddress& peer, quint16 peerPort, const QHostAddress& local,
                quint16 localPort);

} // namespace MCPPeerCheck
