// The owner's ping latency while another user floods the agent server: runs
// the server on this thread, pings it from a client of this user, and then
// does the same while processes of the user nobody connect as fast as they
// can and slow clients of that user keep reconnecting (all of them are
// refused). Prints the median, p99 and slowest ping and how many went
// unanswered within 3 s, with and without that load. Needs root, to run the
// other user's processes.
#include "agent/MCPHTTPServer.h"
#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/AppData.h"
#include "library/LibrarySnapshotStore.h"
#include "platform/Clock.h"
#include "platform/MemoryPolicy.h"
#include "platform/linux/SystemClock.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int pings = 301;
constexpr int pingSpacingMs = 10;
constexpr int floodProcesses = 8;
constexpr int slowProcesses = 32;

const QByteArray pingRequest =
    "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
    "Content-Length: 40\r\n\r\n"
    R"({"jsonrpc":"2.0","id":1,"method":"ping"})";

int connectTo(quint16 port, int receiveTimeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{receiveTimeoutMs / 1000, (receiveTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` and reads to the end; whether a 200 came back.
bool exchange(int fd, const QByteArray& request)
{
    if (fd < 0)
        return false;
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t total = 0;
    bool ok = false;
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0; total += n) {
        if (total == 0 && n >= 12)
            ok = std::string_view(buffer, 12) == "HTTP/1.1 200";
    }
    ::close(fd);
    return ok;
}

void sleepMs(int ms)
{
    timespec wait{ms / 1000, (ms % 1000) * 1'000'000L};
    ::nanosleep(&wait, nullptr);
}

// A process of the user nobody that connects over and over until killed;
// `slow` ones send their request a byte at a time and pause before
// reconnecting. Only system calls after the fork.
pid_t foreignClient(quint16 port, bool slow)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    const long nobody = 65534;
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
        ::syscall(SYS_setresgid, nobody, nobody, nobody) != 0 ||
        ::syscall(SYS_setresuid, nobody, nobody, nobody) != 0)
        ::_exit(1);
    for (;;) {
        const int fd = connectTo(port, 3000);
        if (fd < 0)
            continue;
        if (slow) {
            for (qsizetype i = 0; i < pingRequest.size(); ++i) {
                if (::send(fd, pingRequest.constData() + i, 1, MSG_NOSIGNAL) != 1)
                    break;
                sleepMs(20);
            }
            char buffer[512];
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(fd);
            sleepMs(50);
        } else {
            exchange(fd, pingRequest);
        }
    }
}

struct Latencies {
    std::vector<double> answered; // milliseconds
    int unanswered = 0;
};

// The owner's pings, one connection each, `pingSpacingMs` apart.
Latencies ownerPings(quint16 port)
{
    Latencies out;
    for (int i = 0; i < pings; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (exchange(connectTo(port, 3000), pingRequest))
            out.answered.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        else
            ++out.unanswered;
        sleepMs(pingSpacingMs);
    }
    std::sort(out.answered.begin(), out.answered.end());
    return out;
}

double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

// Runs the owner's pings while this thread serves.
Latencies measure(quint16 port)
{
    auto owner = std::async(std::launch::async, [port] { return ownerPings(port); });
    while (owner.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return owner.get();
}

void print(const char* what, const Latencies& l)
{
    std::printf("%-28s p50 %8.2f ms  p99 %8.2f ms  max %8.2f ms  unanswered %d of %d\n", what,
                percentile(l.answered, 0.5), percentile(l.answered, 0.99),
                l.answered.empty() ? 0.0 : l.answered.back(), l.unanswered, pings);
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    if (::geteuid() != 0) {
        std::fprintf(stderr, "needs root: the load comes from processes of another user\n");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    SystemClock clock;
    LibrarySnapshotStore snapshots{[] { return AppData{}; }};
    MCPWriteCoordinator writes{clock};
    const MCPToolHandlers::Context tools{snapshots, writes, {}};
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    MCPHTTPServer server(port, tools);
    bool running = false;
    server.onStateChange = [&running](MCPHTTPServer::ServerState s) {
        running = s.kind == MCPHTTPServer::ServerState::Kind::running;
    };
    server.start();
    while (!running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    const Latencies quiet = measure(port);
    std::vector<pid_t> children;
    for (int i = 0; i < floodProcesses + slowProcesses; ++i)
        children.push_back(foreignClient(port, i >= floodProcesses));
    const Latencies loaded = measure(port);
    for (const pid_t child : children)
        ::kill(child, SIGKILL);
    for (const pid_t child : children)
        ::waitpid(child, nullptr, 0);

    std::printf("%d owner pings %d ms apart; load: %d flooding and %d slow processes of "
                "another user\n",
                pings, pingSpacingMs, floodProcesses, slowProcesses);
    print("without foreign load", quiet);
    print("with foreign load", loaded);
    std::printf("p99 with / without: %.1f\n", percentile(loaded.answered, 0.99) /
                                                  std::max(percentile(quiet.answered, 0.99), 1e-3));
    return 0;
}
