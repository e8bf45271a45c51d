// The agent server alone, headless, serving a library file on a port until
// it is told to stop: what load tools (wrk, bench/agent_vs_reference.sh) are
// pointed at. Usage: agent_server_bench DATA.json PORT. Prints "listening"
// once the library is loaded, its search index built and the port open.
// Runs against private temporary folders, never the user's own library.
#include "agent/MCPHTTPServer.h"
#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/AppData.h"
#include "library/DataFolder.h"
#include "library/LibrarySnapshotStore.h"
#include "platform/Clock.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "platform/linux/SystemClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int stopSignal[2] = {-1, -1};

void requestStop(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopSignal[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA.json PORT\n", argv[0]);
        return 2;
    }
    // As the program's own main does: the allocator's settings change what
    // a search costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QTemporaryDir root;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QDir(root.path()).filePath(QString::fromLatin1(name)).toLocal8Bit());
    QCoreApplication app(argc, argv);

    const DataFolder folder = *DataFolder::open(Paths::genericDataDirectory());
    const QString dataFile = folder.dataFile();
    QDir().mkpath(QFileInfo(dataFile).path());
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), dataFile)) {
        std::fprintf(stderr, "could not read %s\n", argv[1]);
        return 1;
    }
    LibrarySnapshotStore snapshots([] { return AppData{}; });
    snapshots.update(AppData::loadWithReport(folder, QDateTime::currentDateTime()).library);
    snapshots.snapshot()->searchIndex();

    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stopSignal);
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    QSocketNotifier stop(stopSignal[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    SystemClock clock;
    MCPWriteCoordinator writes(clock);
    const MCPToolHandlers::Context tools{snapshots, writes, {}};
    MCPHTTPServer server(quint16(QString::fromLocal8Bit(argv[2]).toUInt()), tools);
    server.onStateChange = [&snapshots](MCPHTTPServer::ServerState state) {
        if (state.kind == MCPHTTPServer::ServerState::Kind::running) {
            std::printf("listening on 127.0.0.1:%u with %lld snippets\n", unsigned(state.port),
                        qlonglong(snapshots.snippets().size()));
        } else if (state.kind == MCPHTTPServer::ServerState::Kind::failed) {
            std::fprintf(stderr, "%s\n", qPrintable(state.message));
            QCoreApplication::exit(1);
        }
        std::fflush(stdout);
    };
    server.start();
    return app.exec();
}
