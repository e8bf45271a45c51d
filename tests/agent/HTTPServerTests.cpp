// The listener and its connections over real loopback sockets.
#include "LoopbackClient.h"
#include "TestTools.h"
#include "agent/MCPHTTPServer.h"
#include "agent/MCPJSONRPC.h"
#include "agent/MCPPeerCheck.h"
#include "support/TestEnvironment.h"

#include <QEvent>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using State = MCPHTTPServer::ServerState;

// Counts the queued calls made on an object from any thread.
class QueuedCalls final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }

    int count = 0;
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class HTTPServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = freePort();
        server = std::make_unique<MCPHTTPServer>(port, testTools());
        server->onStateChange = [this](State s) { states.push_back(s); };
        server->onRequestServed = [this] { ++served; };
        server->bindRetryDelayMs = 10;
    }

    void startAndWait()
    {
        server->start();
        loopback::waitUntil([&] { return !states.empty(); });
        ASSERT_EQ(states.back(), State::running(port));
    }

    quint16 port = 0;
    std::unique_ptr<MCPHTTPServer> server;
    std::vector<State> states;
    int served = 0;
};

const QByteArray pingReply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             "Content-Length: 36\r\nConnection: close\r\n\r\n"
                             R"({"id":1,"jsonrpc":"2.0","result":{}})";

TEST_F(HTTPServerTest, AnswersOneRequestPerConnection)
{
    startAndWait();
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray reply; // the whole reply, or its status line when `prefixOnly`
        bool prefixOnly;
        int served;
    };
    const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const Case cases[] = {
        {"ping", loopback::post(ping), pingReply, false, 1},
        {"lower-case method", "post / HTTP/1.1\r\nContent-Length: 40\r\n\r\n" + ping, pingReply,
         false, 1},
        {"two requests back to back", loopback::post(ping) + loopback::post(ping), pingReply, false,
         1},
        {"notification", loopback::post(R"({"jsonrpc":"2.0","method":"ping"})"),
         "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false, 1},
        {"no length", "POST / HTTP/1.1\r\nHost: localhost\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 75\r\n"
         "Connection: close\r\n\r\n"
         R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})",
         false, 1},
        {"GET", "GET / HTTP/1.1\r\nHost: localhost:1\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n"
         "Allow: POST\r\n\r\n",
         false, 0},
        {"foreign host",
         "POST /mcp HTTP/1.1\r\nHost: example.com\r\nContent-Length: 40\r\n\r\n" + ping,
         "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false, 0},
        {"foreign origin", loopback::post(ping, "Origin: http://localhost.evil.com\r\n"),
         "HTTP/1.1 403 Forbidden\r\n", true, 0},
        {"second host", loopback::post(ping, "Host: evil.example\r\n"),
         "HTTP/1.1 400 Bad Request\r\n", true, 0},
        {"malformed", "NONSENSE\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false, 0},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\n", true, 0},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\n", true, 0},
        // The refusals of oversized input reach a client that is still sending.
        {"head too large", "POST / HTTP/1.1\r\nX: " + QByteArray(200000, 'a'),
         "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false, 0},
        {"body too large",
         "POST / HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n" + QByteArray(1000000, ' '),
         "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: 123\r\n"
         "Connection: close\r\n\r\n"
         R"({"error":{"code":-32600,"message":"Request body too large: the limit is 4194304 )"
         R"(bytes (4 MiB)."},"id":null,"jsonrpc":"2.0"})",
         false, 0},
    };
    for (const auto& c : cases) {
        served = 0;
        const QByteArray reply = loopback::exchange(port, c.request);
        if (c.prefixOnly) {
            EXPECT_TRUE(reply.startsWith(c.reply)) << c.name << ": " << reply.constData();
        } else {
            EXPECT_EQ(reply, c.reply) << c.name;
        }
        // A request is counted before its answer is sent.
        EXPECT_EQ(served, c.served) << c.name;
    }
}

TEST_F(HTTPServerTest, AnswersAPeerThatShutDownItsSendingSide)
{
    startAndWait();
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray replyStart;
        int served;
    };
    const Case cases[] = {
        {"whole request", loopback::post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), pingReply,
         1},
        // Handled with the bytes that arrived: a parse error, and counted.
        {"mid body", "POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"jsonrpc\"",
         "HTTP/1.1 200 OK\r\n", 1},
        {"mid head", "POST / HTTP/1.1\r\nHost: loc", "HTTP/1.1 400 Bad Request\r\n", 0},
    };
    for (const Case& c : cases) {
        served = 0;
        const QByteArray reply =
            loopback::exchange(port, c.request, {.shutdownAfterSending = true});
        EXPECT_TRUE(reply.startsWith(c.replyStart)) << c.name << ": " << reply.constData();
        EXPECT_EQ(served, c.served) << c.name;
    }
}

TEST_F(HTTPServerTest, RefusesPeersOfOtherUsersAtOnceWithoutHoldingASlot)
{
    server->maxConnections = 1;
    std::atomic<bool> foreign = true;
    server->peerCheck = [&foreign](int) { return !foreign.load(); };
    startAndWait();
    const auto replies = loopback::whileServing<std::pair<QByteArray, QByteArray>>([&] {
        // Sends nothing at all and keeps its socket open: refused all the same.
        const int lingering = loopback::connectTo(port);
        QByteArray refused;
        char buffer[256];
        for (ssize_t n; (n = ::recv(lingering, buffer, sizeof buffer, 0)) > 0;)
            refused.append(buffer, n);
        foreign = false;
        const QByteArray owner =
            loopback::exchange(port, loopback::post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"));
        ::close(lingering);
        return std::make_pair(refused, owner);
    });
    EXPECT_EQ(replies.first,
              "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(replies.second, pingReply);
    EXPECT_EQ(served, 1);
}

// A body handler that keeps the requests whose body says "wait" unanswered,
// as a launch waiting for the user's approval does, and answers the others.
struct ParkingHandler {
    std::vector<MCPHTTPConnection::Reply> parked;

    MCPHTTPConnection::BodyHandler handler()
    {
        return [this](const QByteArray& body, MCPHTTPConnection::Reply reply) {
            if (body == "wait")
                parked.push_back(std::move(reply));
            else
                MCPJSONRPC::handleBody(testTools(), body, std::move(reply));
        };
    }
};

TEST_F(HTTPServerTest, ARequestWaitingForItsAnswerHoldsNoSlot)
{
    ParkingHandler parking;
    server->bodyHandler = parking.handler();
    server->maxConnections = 1;
    startAndWait();
    const int waiting = loopback::connectTo(port);
    const QByteArray wait = loopback::post("wait");
    ::send(waiting, wait.constData(), size_t(wait.size()), MSG_NOSIGNAL);
    loopback::waitUntil([&] { return parking.parked.size() == 1; });
    EXPECT_EQ(
        loopback::exchange(port, loopback::post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})")),
        pingReply);
    ::close(waiting);
}

// A peer that closes its socket no longer waits for the answer; one that
// only shut down its sending side still does.
TEST_F(HTTPServerTest, APeerThatClosesEndsItsWaitingRequest)
{
    ParkingHandler parking;
    server->bodyHandler = parking.handler();
    startAndWait();
    const QByteArray wait = loopback::post("wait");
    const int halfClosed = loopback::connectTo(port);
    ::send(halfClosed, wait.constData(), size_t(wait.size()), MSG_NOSIGNAL);
    ::shutdown(halfClosed, SHUT_WR);
    loopback::waitUntil([&] { return parking.parked.size() == 1; });
    const int gone = loopback::connectTo(port);
    ::send(gone, wait.constData(), size_t(wait.size()), MSG_NOSIGNAL);
    loopback::waitUntil([&] { return parking.parked.size() == 2; });
    ASSERT_EQ(server->openConnections(), 2);
    ::close(gone);
    loopback::waitUntil([&] { return server->openConnections() == 1; });

    parking.parked[1](QByteArray("{}")); // goes nowhere
    parking.parked[0](QByteArray("{}"));
    const QByteArray answer = loopback::whileServing<QByteArray>(
        [halfClosed] { return loopback::exchangeOn(halfClosed, {}, {}); });
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    loopback::waitUntil([&] { return server->openConnections() == 0; });
    EXPECT_EQ(served, 2);
}

// Peers that close their sockets right after sending, before the requests
// are read: each request came whole and is carried out, as it would be had
// the peer closed a moment later; only the answers go nowhere.
TEST_F(HTTPServerTest, ARequestWhosePeerHasGoneIsCarriedOut)
{
    ParkingHandler parking;
    server->bodyHandler = parking.handler();
    std::atomic<int> asked = 0;
    server->hungUp = [&asked](int descriptor) {
        ++asked;
        return MCPPeerCheck::hasHungUp(descriptor);
    };
    startAndWait();
    // Nothing here turns the event loop: the requests are read after the close.
    const QByteArray wait = loopback::post("wait");
    for (int i = 0; i < 3; ++i) {
        const int gone = loopback::connectTo(port);
        ::send(gone, wait.constData(), size_t(wait.size()), MSG_NOSIGNAL);
        ::close(gone);
    }
    loopback::waitUntil(
        [&] { return parking.parked.size() == 3 && server->openConnections() == 0; });
    EXPECT_GT(asked, 0);
    for (const auto& reply : parking.parked)
        reply(QByteArray("{}"));
    EXPECT_EQ(served, 3);
}

// What a process of another user receives when it connects and sends a
// request; it runs as the user nobody, in a child of this process.
QByteArray answerToAnotherUser(quint16 port)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "<no pipe>";
    const QByteArray request = loopback::post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here on: the parent's other threads are gone.
        ::close(channel[0]);
        const gid_t nobody = 65534;
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
            ::syscall(SYS_setresgid, nobody, nobody, nobody) != 0 ||
            ::syscall(SYS_setresuid, nobody, nobody, nobody) != 0)
            ::_exit(1);
        const int fd = loopback::connectTo(port);
        if (fd >= 0) {
            ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
            char buffer[512];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                if (::write(channel[1], buffer, size_t(n)) != n)
                    break;
            }
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // The test's thread turns no events meanwhile: the refusal comes from
    // the server's accepting thread, or never.
    const testenv::Awaiting awaiting;
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return answer;
}

// Refusing another user's peer must not wait for the main thread, which
// may be busy (here: this test, which turns no events while it waits).
TEST_F(HTTPServerTest, APeerOfAnotherUserIsRefusedWhileTheMainThreadIsBusy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run a process as another user";
    startAndWait();
    EXPECT_EQ(answerToAnotherUser(port),
              "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(server->openConnections(), 0);
    EXPECT_EQ(
        loopback::exchange(port, loopback::post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})")),
        pingReply);
}

TEST_F(HTTPServerTest, RequestMustArriveWithinTheDeadline)
{
    server->limits.requestDeadlineMs = 300;
    startAndWait();
    // Only the server's deadline can answer: the client never sends the rest,
    // and without an answer it reads nothing before its own receive timeout.
    const QByteArray reply = loopback::whileServing<QByteArray>([this] {
        const int fd = loopback::connectTo(port);
        // Half a head, then nothing more.
        return loopback::exchangeOn(fd, "POST / HTTP/1.1\r\nHost: loc", {});
    });
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 400 Bad Request\r\n")) << reply.constData();
    EXPECT_EQ(served, 0);
}

TEST_F(HTTPServerTest, ConnectionsBeyondTheCapWaitForASlot)
{
    server->maxConnections = 2;
    startAndWait();
    // The kernel completes the connections; the server holds both slots once
    // it has taken them from its queue.
    const int idle1 = loopback::connectTo(port);
    const int idle2 = loopback::connectTo(port);
    ::send(idle1, "POST", 4, MSG_NOSIGNAL);
    ::send(idle2, "POST", 4, MSG_NOSIGNAL);
    loopback::waitUntil([this] { return server->openConnections() == 2; });
    // What the server's accepting thread finds in the queue it hands on as
    // a queued call: a connection to serve, or, with every slot held, a look
    // for an idle connection to end (these two have sent part of a request).
    QueuedCalls calls;
    server->installEventFilter(&calls);
    const int third = loopback::connectTo(port);
    const QByteArray ping = loopback::post(R"({"id":1,"method":"ping"})");
    ::send(third, ping.constData(), size_t(ping.size()), MSG_NOSIGNAL);
    loopback::waitUntil([&] { return calls.count > 0; });
    EXPECT_EQ(server->openConnections(), 2) << "the third was taken beyond the cap";
    EXPECT_EQ(served, 0);
    const QByteArray after = loopback::whileServing<QByteArray>([&] {
        ::close(idle1);
        return loopback::exchangeOn(third, {}, {});
    });
    ::close(idle2);
    EXPECT_EQ(after, pingReply);
}

// While every slot is held, a client that sends its request takes the slot
// of the oldest connection that has sent nothing, long before that one's
// deadline; a connection that sent part of its request keeps its slot.
TEST_F(HTTPServerTest, AnIdleConnectionMakesRoomForOneThatWorks)
{
    server->maxConnections = 2;
    server->limits.requestDeadlineMs = 10 * 60 * 1000;
    startAndWait();
    const QByteArray ping = loopback::post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    const int working = loopback::connectTo(port);
    ::send(working, ping.constData(), 4, MSG_NOSIGNAL);
    const int idle = loopback::connectTo(port);
    loopback::waitUntil([this] { return server->openConnections() == 2; });
    const auto replies = loopback::whileServing<std::vector<QByteArray>>([&] {
        const int third = loopback::connectTo(port);
        const QByteArray answered = loopback::exchangeOn(third, ping, {});
        const QByteArray evicted = loopback::exchangeOn(idle, {}, {});
        const QByteArray finished = loopback::exchangeOn(working, ping.mid(4), {});
        return std::vector<QByteArray>{answered, evicted, finished};
    });
    EXPECT_EQ(replies[0], pingReply);
    EXPECT_EQ(replies[1],
              "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(replies[2], pingReply);
    EXPECT_EQ(served, 2);
}

// At a quit the server takes no more connections and waits for the answers
// still to come, but only so long: one that never comes (a launch waiting on
// an application) does not hold the quit.
TEST_F(HTTPServerTest, FinishingTakesNoMoreAndWaitsForNoAnswerForever)
{
    ParkingHandler parking;
    server->bodyHandler = parking.handler();
    startAndWait();
    const int waiting = loopback::connectTo(port);
    const QByteArray wait = loopback::post("wait");
    ::send(waiting, wait.constData(), size_t(wait.size()), MSG_NOSIGNAL);
    loopback::waitUntil([&] { return parking.parked.size() == 1; });
    server->finishRequests(50);
    EXPECT_EQ(loopback::connectTo(port), -1);
    ::close(waiting);
}

TEST_F(HTTPServerTest, PortHeldForGoodFailsAfterSixRetries)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    server->start();
    loopback::waitUntil([&] { return !states.empty(); });
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0],
              State::failed(QStringLiteral("Port %1 is already in use by another app").arg(port)));
    EXPECT_EQ(server->bindRetries(), 6);
}

TEST_F(HTTPServerTest, PortReleasedDuringRetriesStartsWithoutFailure)
{
    auto holder = std::make_unique<QTcpServer>();
    ASSERT_TRUE(holder->listen(QHostAddress::LocalHost, port));
    server->bindRetryDelayMs = 100;
    server->start();
    // Let go once a try has found the port taken: the next one finds it free.
    loopback::waitUntil([&] { return server->bindRetries() > 0; });
    holder.reset();
    loopback::waitUntil([&] { return !states.empty(); });
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], State::running(port));
    EXPECT_GT(server->bindRetries(), 0);
}

TEST_F(HTTPServerTest, StopRefusesNewConnectionsAndReportsStopped)
{
    startAndWait();
    server->stop();
    server.reset(); // the owner drops it at once
    loopback::waitUntil([&] { return states.size() == 2; });
    EXPECT_EQ(states[1], State::stopped());
    EXPECT_EQ(loopback::exchange(port, loopback::post("{}")), "<refused>");
}

// The owner drops the server when the user turns it off and at quit: a
// request already under way must not be served after that, nor its
// connection outlive the server.
TEST_F(HTTPServerTest, DroppingTheServerClosesItsOpenConnections)
{
    startAndWait();
    const QByteArray ping = loopback::post(R"({"id":1,"method":"ping"})");
    const qsizetype half = ping.size() / 2;
    const int fd = loopback::connectTo(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, ping.constData(), size_t(half), MSG_NOSIGNAL), half);
    loopback::waitUntil([&] { return server->openConnections() == 1; });
    server.reset();
    const QByteArray reply = loopback::whileServing<QByteArray>(
        [&] { return loopback::exchangeOn(fd, ping.mid(half), {}); });
    EXPECT_TRUE(reply.isEmpty()) << reply.constData();
}

TEST_F(HTTPServerTest, ListensOnIPv4LoopbackOnly)
{
    startAndWait();
    QTcpSocket v6;
    v6.connectToHost(QHostAddress::LocalHostIPv6, port);
    // Refused at once, or unreachable where the machine has no IPv6.
    EXPECT_FALSE(v6.waitForConnected(-1));
}

// The application starts the server before it builds the main window, which
// holds the event loop for a while: clients must be able to connect by then.
TEST_F(HTTPServerTest, ListensBeforeTheEventLoopTurns)
{
    server->start();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_TRUE(states.empty()); // reported through the loop, as ever
    loopback::waitUntil([&] { return !states.empty(); });
    EXPECT_EQ(states.back(), State::running(port));
}

} // namespace
