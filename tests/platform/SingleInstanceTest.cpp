#include "platform/SingleInstance.h"
#include "platform/PrivateFolder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class SingleInstanceTest : public testing::Test {
protected:
    PrivateFolder folder(const QString& name) const
    {
        return *PrivateFolder::open(dir.path() + QLatin1Char('/') + name);
    }
    std::unique_ptr<SingleInstance> instance(SingleInstance::Limits limits = {}) const
    {
        return std::make_unique<SingleInstance>(folder(QStringLiteral("data")),
                                                folder(QStringLiteral("runtime")), limits);
    }

    QTemporaryDir dir{testenv::root() + QStringLiteral("/instance-XXXXXX")};
};

// The connections the server has taken from its socket, held or queued in
// Qt: this process's sockets bound to the address of its one listening
// socket, that socket left out. A client's end has no address, and a
// connection still in the system's queue is no socket of this process yet.
int acceptedConnections()
{
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd :
         fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        const QByteArray socket(target, n > 0 ? n : 0);
        if (socket.startsWith("socket:["))
            inodes.insert(socket.mid(8, socket.size() - 9));
    }
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray listening = "00010000";
    QList<QByteArrayList> ours;
    QSet<QByteArray> listeningAddresses;
    // Num RefCount Protocol Flags Type St Inode Path
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QByteArrayList fields = line.simplified().split(' ');
        if (fields.size() < 8 || !inodes.contains(fields[6]))
            continue;
        ours << fields;
        if (fields[3] == listening)
            listeningAddresses.insert(fields[7]);
    }
    if (listeningAddresses.size() != 1)
        return -1;
    return int(std::count_if(ours.begin(), ours.end(), [&](const QByteArrayList& fields) {
        return fields[3] != listening && listeningAddresses.contains(fields[7]);
    }));
}

} // namespace

TEST_F(SingleInstanceTest, SecondStartHandsItsArgumentsToTheFirst)
{
    const auto first = instance();
    ASSERT_EQ(first->claimOrForward({}), SingleInstance::Claim::running);
    EXPECT_EQ(QFileInfo(first->socketPath()).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup |
                   QFileDevice::WriteGroup),
              QFileDevice::Permissions{});
    QSignalSpy received(first.get(), &SingleInstance::argumentsReceived);

    EXPECT_EQ(instance()->claimOrForward({QStringLiteral("/tmp/My Library.quillory")}),
              SingleInstance::Claim::forwarded);
    testenv::waitForSignal(received);
    EXPECT_EQ(received.at(0).at(0).toStringList(),
              QStringList{QStringLiteral("/tmp/My Library.quillory")});
}

TEST_F(SingleInstanceTest, AnInstanceThatEndedLeavesTheLibraryToTheNextStart)
{
    QString socket;
    {
        const auto ended = instance();
        ASSERT_EQ(ended->claimOrForward({}), SingleInstance::Claim::running);
        socket = ended->socketPath();
    }
    // Its socket file may be left behind, as after a crash.
    QFile(socket).open(QIODevice::WriteOnly);
    const auto next = instance();
    EXPECT_EQ(next->claimOrForward({}), SingleInstance::Claim::running);
    EXPECT_TRUE(next->problem().isEmpty()) << next->problem().toStdString();
}

// A running instance that does not answer (busy loading, its queue full) is
// still running: a later start never takes its place or its socket, and says
// that it could not reach it.
TEST_F(SingleInstanceTest, ABusyInstanceIsNeverTakenForADeadOne)
{
    const auto first = instance();
    ASSERT_EQ(first->claimOrForward({}), SingleInstance::Claim::running);
    // Nothing here runs the event loop: the first instance accepts nothing
    // while connections fill the system's queue.
    const QByteArray path = QFile::encodeName(first->socketPath());
    std::vector<int> waiting;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        waiting.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
    }
    SingleInstance::Limits limits;
    limits.reachWaitMs = 300;
    const auto second = instance(limits);
    EXPECT_EQ(second->claimOrForward({QStringLiteral("--toggle-search")}),
              SingleInstance::Claim::refused);
    EXPECT_TRUE(second->problem().contains(QStringLiteral("already running")))
        << second->problem().toStdString();
    EXPECT_TRUE(QFileInfo::exists(first->socketPath()));
    for (int fd : waiting)
        ::close(fd);
}

// Idle connections are bounded in number and in time: the server holds at
// most its cap, and Qt's queue of connections taken from the socket runs at
// most two past its own maximum, the same number. Watched the whole time the
// deadline takes to end them all in turn, however slowly a busy machine
// gets there.
TEST_F(SingleInstanceTest, IdleConnectionsAreCappedAndTimedOut)
{
    SingleInstance::Limits limits;
    limits.maxConnections = 3;
    limits.readDeadlineMs = 200;
    const auto first = instance(limits);
    ASSERT_EQ(first->claimOrForward({}), SingleInstance::Claim::running);
    constexpr int clients = 30;
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < clients; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(first->socketPath());
        ASSERT_TRUE(idle.back()->waitForConnected(-1));
    }
    int mostHeld = 0;
    int mostAccepted = 0;
    testenv::waitFor(
        [&] {
            mostHeld = std::max(mostHeld, first->connectionCount());
            mostAccepted = std::max(mostAccepted, acceptedConnections());
            return std::all_of(idle.begin(), idle.end(), [](const auto& client) {
                return client->state() == QLocalSocket::UnconnectedState;
            });
        });
    EXPECT_EQ(mostHeld, limits.maxConnections);
    EXPECT_GE(mostAccepted, limits.maxConnections);
    EXPECT_LE(mostAccepted, 2 * limits.maxConnections + 2);
}
