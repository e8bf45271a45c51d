#include "platform/SingleInstance.h"
#include "platform/PrivateFolder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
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

// Open descriptors of this process.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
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
    ASSERT_TRUE(received.wait(testenv::deadline(2000)));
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

// Idle connections are bounded in number and in time.
TEST_F(SingleInstanceTest, IdleConnectionsAreCappedAndTimedOut)
{
    SingleInstance::Limits limits;
    limits.maxConnections = 3;
    limits.readDeadlineMs = 200;
    const auto first = instance(limits);
    ASSERT_EQ(first->claimOrForward({}), SingleInstance::Claim::running);
    const int before = openDescriptors();
    constexpr int clients = 30;
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < clients; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(first->socketPath());
        ASSERT_TRUE(idle.back()->waitForConnected(testenv::deadline(2000)));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->connectionCount() == limits.maxConnections; },
                                testenv::deadline(5000)));
    // Each client holds one descriptor; the server at most its held and its
    // queued ones.
    EXPECT_LE(openDescriptors() - before - clients, 2 * limits.maxConnections);
    EXPECT_LE(first->connectionCount(), limits.maxConnections);
    // The deadline ends every one in turn.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(idle.begin(), idle.end(), [](const auto& client) {
                return client->state() == QLocalSocket::UnconnectedState;
            });
        },
        testenv::deadline(30000)));
}
