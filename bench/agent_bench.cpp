// Agent server throughput: tools/call search_snippets on a 10,000-snippet
// library from many concurrent loopback clients, one request per
// connection as real clients make them. Reports requests per second and the
// median latency of one request (connect to last byte).
#include "agent/MCPHTTPServer.h"
#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/AppData.h"
#include "library/LibrarySnapshotStore.h"
#include "platform/Clock.h"
#include "platform/MemoryPolicy.h"
#include "platform/linux/SystemClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// 100 lists of 100 snippets with varied words, descriptions and variables.
AppData tenThousandSnippets()
{
    static const QStringList verbs{"deploy", "review",  "summarise", "translate", "refactor",
                                   "draft",  "explain", "test",      "archive",   "schedule"};
    static const QStringList nouns{"invoice",    "release notes",    "pull request",    "database",
                                   "meeting",    "customer email",   "build script",    "dashboard",
                                   "API client", "onboarding guide", "incident report", "budget"};
    // The seed is fixed, so runs of one build search the same texts; only the ids from
    // createUuid() differ.
    std::mt19937 random(42);
    // The remainder keeps the index inside the list: a draw of 25 over the twelve nouns gives 25 %
    // 12 = 1, "release notes".
    auto pick = [&](const QStringList& words) { return words[int(random() % words.size())]; };
    AppData library;
    for (int l = 0; l < 100; ++l) {
        Prompt list{QUuid::createUuid(), QStringLiteral("%1 %2").arg(pick(nouns)).arg(l), {}, {}};
        for (int s = 0; s < 100; ++s) {
            Snippet snippet;
            snippet.id = QUuid::createUuid();
            snippet.content = QStringLiteral("Please %1 the %2 for {{client_name}} by {{date}}.\n"
                                             "Keep it short and mention the %3.\n")
                                  .arg(pick(verbs), pick(nouns), pick(nouns));
            // The call with two strings fills %1 and %2 together, which leaves %3 as the lowest
            // marker for the number.
            snippet.description = QStringLiteral("%1 %2 #%3").arg(pick(verbs), pick(nouns)).arg(s);
            snippet.syncCustomVariables();
            list.snippets.append(snippet);
        }
        library.loosePrompts.append(list);
    }
    return library;
}

// The query goes into the JSON as it stands, so it must hold no quote or backslash; the
// benchmark's own queries are letters and spaces.
QByteArray searchRequest(int id, const QString& query)
{
    const QByteArray body =
        QStringLiteral(R"({"jsonrpc":"2.0","id":%1,"method":"tools/call","params":)"
                       R"({"name":"search_snippets","arguments":{"query":"%2","limit":10}}})")
            .arg(id)
            .arg(query)
            .toUtf8();
    // The length is taken from the UTF-8 bytes, not from the QString, because Content-Length
    // counts bytes.
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One request on a fresh connection; false when the reply was not a 200.
bool exchange(quint16 port, const QByteArray& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray reply;
    char buffer[16384];
    // Reads until the server closes the connection (0) or the call fails (-1), so the latency
    // measured around this function includes the wait for the close.
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, n);
    }
    ::close(fd);
    // The status alone is not enough: a 200 whose body lacks "results" also counts as a failure.
    return reply.startsWith("HTTP/1.1 200 OK") && reply.contains("\"results\"");
}

// The order of the members matters: `writes` is built from `clock`, and `tools` from `snapshots`
// and `writes`. `http` comes last, so it is destroyed before the objects its context was built
// from.
struct Server {
    quint16 port = 0;
    SystemClock clock;
    LibrarySnapshotStore snapshots{[] { return AppData{}; }};
    MCPWriteCoordinator writes{clock};
    MCPToolHandlers::Context tools{snapshots, writes, {}};
    std::unique_ptr<MCPHTTPServer> http;

    Server()
    {
        // The library is in place before the server starts, so even the first request searches all
        // 10,000 snippets.
        snapshots.update(tenThousandSnippets());
        // Listening on port 0 lets the system choose a free port. The probe is closed again
        // because the server is to listen on that same number.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        http = std::make_unique<MCPHTTPServer>(port, tools);
        bool running = false;
        http->onStateChange = [&running](MCPHTTPServer::ServerState s) {
            running = s.kind == MCPHTTPServer::ServerState::Kind::running;
        };
        http->start();
        // The state change arrives while events are processed, so the loop has to turn here; the
        // constructor returns only once the server runs.
        while (!running)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The callback refers to the local `running`, which ends with the constructor, so it must
        // not stay installed.
        http->onStateChange = nullptr;
    }
};

// Built at the first call, which has to come after main() has made the QCoreApplication, and then
// shared by the runs for each number of clients.
Server& server()
{
    static Server instance;
    return instance;
}

void BM_SearchSnippetsConcurrentClients(benchmark::State& state)
{
    const int clients = int(state.range(0));
    constexpr int requestsPerClient = 40;
    static const QStringList queries{"deploy invoice",          "customer email",
                                     "review pull request",     "budget",
                                     "translate release notes", "incident"};
    // This first use may build the library and start the server, so it stays outside the timed
    // loop.
    const quint16 port = server().port;
    // Latencies and seconds add up over the iterations: 8 clients with 40 requests each in 2
    // iterations give 640 latencies.
    std::vector<double> latencies;
    double seconds = 0;
    qint64 failures = 0;
    for (auto _ : state) {
        std::mutex mutex;
        std::atomic<int> finished = 0;
        std::vector<std::thread> threads;
        QElapsedTimer wall;
        wall.start();
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                // Each client collects its own times and takes the lock once at the end, so the
                // clients do not wait for each other between requests.
                std::vector<double> own;
                qint64 failed = 0;
                for (int r = 0; r < requestsPerClient; ++r) {
                    // Clients start at different queries: client 3 at request 4 sends number 7 % 6
                    // = 1, "customer email". The request is built before its clock starts.
                    const QByteArray request = searchRequest(r, queries[(c + r) % queries.size()]);
                    const auto start = std::chrono::steady_clock::now();
                    if (!exchange(port, request))
                        ++failed;
                    // Failed exchanges are timed too, so the latency and throughput figures have
                    // to be read together with the `failed` counter.
                    own.push_back(std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
                }
                std::lock_guard lock(mutex);
                latencies.insert(latencies.end(), own.begin(), own.end());
                failures += failed;
                ++finished;
            });
        }
        // This thread must keep processing events for the server while the clients wait for
        // replies; joining them first would block the loop they depend on.
        while (finished < clients)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // The threads hold references to this iteration's mutex and counter, so they are joined
        // before those go out of scope.
        for (auto& t : threads)
            t.join();
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["requests_per_s"] = double(latencies.size()) / seconds;
    // With an even count this is the upper of the two middle values: of 80 sorted latencies, index
    // 40, the 41st.
    state.counters["median_latency_ms"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    state.counters["failed"] = double(failures);
}

// Manual time reports the wall time set in the loop, as the clients' work is done on other
// threads. Two iterations make 80 requests for one client and 5,120 for 64.
BENCHMARK(BM_SearchSnippetsConcurrentClients)
    ->ArgName("clients")
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Arg(64)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    // Private settings and data folders: the benchmark never touches the user's.
    QTemporaryDir root;
    // Set before the application and the server exist, so that nothing they look up can resolve to
    // the user's folders.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QDir(root.path()).filePath(QString::fromLatin1(name)).toLocal8Bit());
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of the arguments before the runs start.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
