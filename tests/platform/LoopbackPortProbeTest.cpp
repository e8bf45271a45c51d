// Whose listener holds a port, read from the kernel's TCP tables.
#include "platform/linux/LoopbackPortProbe.h"

#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Holder = PortProbe::Holder;

// The header row and a few rows as the kernel prints them: port 0x1435 (5173)
// listens for uid 1000 on 127.0.0.1, 0x0BB8 (3000) for uid 1001 on every
// address, and 0x1F90 (8080) is only a connection, not a listener.
const QByteArray tcp4 =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:1435 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "1111 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000:0BB8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 "
    "2222 1 0000000000000000 100 0 0 10 0\n"
    "   2: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "3333 1 0000000000000000 20 4 30 10 -1\n";
// Port 0x0BB8 (3000) listens for uid 1000 too, on IPv6 only.
const QByteArray tcp6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:0BB8 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000  1000        0 4444 1 0000000000000000 100 0 0 10 0\n";

} // namespace

TEST(LoopbackPortProbeTest, TheTablesTellWhoseListenerHoldsAPort)
{
    const std::tuple<const char*, QList<QByteArray>, int, Holder> cases[] = {
        {"ours", {tcp4, tcp6}, 5173, Holder::thisUser},
        {"another user's alone", {tcp4}, 3000, Holder::anotherUser},
        {"ours beside another user's", {tcp4, tcp6}, 3000, Holder::thisUser},
        {"a connection is no listener", {tcp4, tcp6}, 8080, Holder::nobody},
        {"a port in no row", {tcp4, tcp6}, 5174, Holder::nobody},
        {"no tables", {}, 5173, Holder::nobody},
        {"a table cut short",
         {QByteArray("  sl  local_address\n   0: 0100007F:1435 00")},
         5173,
         Holder::nobody},
    };
    for (const auto& [name, tables, port, holder] : cases)
        EXPECT_EQ(LoopbackPortProbe::holderInTables(tables, port, 1000), holder) << name;
}

TEST(LoopbackPortProbeTest, OurOwnServerIsListeningAndOurs)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const int port = server.serverPort();
    // The kernel's own tables, read the way the probe reads them.
    QList<QByteArray> tables;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            tables.append(file.readAll());
    }
    EXPECT_EQ(LoopbackPortProbe::holderInTables(tables, port, ::getuid()), Holder::thisUser);

    const LoopbackPortProbe probe;
    EXPECT_TRUE(probe.isListening(port));
    EXPECT_EQ(probe.holder(port), Holder::thisUser);
    server.close();
    EXPECT_FALSE(probe.isListening(port));
    EXPECT_EQ(probe.holder(port), Holder::nobody);
}
