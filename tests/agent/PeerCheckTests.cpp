// Finding the owner of a loopback peer's socket in the kernel's TCP tables.
#include "agent/MCPPeerCheck.h"
#include "support/TestEnvironment.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Rows as the kernel prints them: the server listens on 127.0.0.1:51703
// (C9F7); the peer at 127.0.0.1:40000 (9C40) is uid 1001, its twin row (the
// server's accepted socket, local and remote swapped) is uid 1000.
const QByteArray table4 =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n"
    "   0: 0100007F:C9F7 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "1 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:C9F7 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "2 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:9C40 0100007F:C9F7 01 00000000:00000000 00:00000000 00000000  1001        0 "
    "3 1 0000000000000000 20 4 30 10 -1\n";

// A dual-stack peer socket shows in tcp6 with IPv4-mapped addresses.
const QByteArray table6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:9C41 0000000000000000FFFF00000100007F:C9F7 01 "
    "00000000:00000000 00:00000000 00000000  1002        0 4 1 0000000000000000 20 4 30 10 -1\n";

TEST(PeerCheckTest, FindsThePeersRowNotTheServersOwn)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    EXPECT_EQ(MCPPeerCheck::uidInTable(table4, loopback, 40000, loopback, 51703), 1001u);
    EXPECT_EQ(MCPPeerCheck::uidInTable(table6, loopback, 40001, loopback, 51703), 1002u);
    EXPECT_FALSE(MCPPeerCheck::uidInTable(table4, loopback, 40002, loopback, 51703));
    EXPECT_FALSE(MCPPeerCheck::uidInTable(table4, loopback, 40000, loopback, 51704));
}

TEST(PeerCheckTest, ALiveConnectionFromThisProcessIsTheSameUser)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(-1));
    ASSERT_TRUE(server.waitForNewConnection(-1));
    QTcpSocket* accepted = server.nextPendingConnection();
    const QHostAddress peer = accepted->peerAddress();
    const QHostAddress local = accepted->localAddress();
    const quint16 peerPort = accepted->peerPort();
    const quint16 localPort = accepted->localPort();
    const uint me = ::geteuid();

    // The kernel is asked for the peer's socket, not for the server's own.
    const auto answer = MCPPeerCheck::askKernel(peer, peerPort, local, localPort);
    ASSERT_EQ(answer.kind, MCPPeerCheck::KernelAnswer::Kind::owner);
    EXPECT_EQ(answer.uid, me);
    EXPECT_EQ(MCPPeerCheck::askKernel(peer, quint16(peerPort + 1), local, localPort).kind,
              MCPPeerCheck::KernelAnswer::Kind::notFound);
    EXPECT_EQ(MCPPeerCheck::uidInTables(peer, peerPort, local, localPort), me);
    EXPECT_EQ(MCPPeerCheck::peerUid(peer, peerPort, local, localPort), me);
    EXPECT_TRUE(MCPPeerCheck::isSameUser(int(accepted->socketDescriptor())));
    EXPECT_FALSE(MCPPeerCheck::isSameUser(-1));
}

} // namespace
