// Ports on Linux: a non-blocking connect to the loopback address answers
// whether a port listens, and the kernel's TCP tables (/proc/net/tcp and
// /proc/net/tcp6, which list every account's sockets) whose listener it is.
#pragma once

#include "platform/PortProbe.h"

#include <QByteArray>
#include <QList>

class LoopbackPortProbe final : public PortProbe {
public:
    bool isListening(int port) const override;
    Holder holder(int port) const override;

    // One connect attempt with a 300 ms limit.
    static bool probe(bool ipv6, int port);
    // The holder of a listening socket on `port` in the text of the kernel's
    // TCP tables, for the account `uid`. A port that both this account and
    // another listen on (one on IPv4, one on IPv6) counts as this account's.
    static Holder holderInTables(const QList<QByteArray>& tables, int port, unsigned uid);
};
