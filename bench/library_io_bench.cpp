// File > Back Up and a restore's pre-parse as the window meets them: the
// library file given is backed up to a scratch folder, then that backup is
// opened for a restore, each through the window's LibraryIOCoordinator. While
// each runs, a timer asks the GUI thread's event loop every millisecond;
// printed in milliseconds: how long the loop was held at most (the window
// frozen), the most processor time the GUI thread spent between two turns of
// the loop (what a busy machine, whose other threads delay the loop, does not
// add to), and when the banner or the confirmation came.
//   library_io_bench data.json
#include "BenchClock.h"
#include "app/LibraryIOCoordinator.h"
#include "library/LibraryJson.h"
#include "library/PrivateFiles.h"
#include "platform/MemoryPolicy.h"
#include "platform/linux/SystemTimers.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Runs the loop until `done`, noting the longest gap between two turns.
struct Stall {
    double longestMs = 0;
    double longestCpuMs = 0;
    double doneMs = 0;
};

Stall watch(const std::function<void()>& start, const std::function<bool()>& done)
{
    Stall stall;
    QElapsedTimer since;
    QElapsedTimer lastTurn;
    double lastTurnCpu = bench::threadCpuMilliseconds();
    const auto turn = [&] {
        const double cpu = bench::threadCpuMilliseconds();
        stall.longestMs = std::max(stall.longestMs, double(lastTurn.nsecsElapsed()) / 1e6);
        stall.longestCpuMs = std::max(stall.longestCpuMs, cpu - lastTurnCpu);
        lastTurn.restart();
        lastTurnCpu = cpu;
    };
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, turn);
    since.start();
    lastTurn.start();
    tick.start();
    start();
    turn();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    turn();
    stall.doneMs = double(since.nsecsElapsed()) / 1e6;
    return stall;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: library_io_bench data.json\n");
        return 2;
    }
    const auto bytes = PrivateFiles::readRegularFile(
        QString::fromLocal8Bit(argv[1]), AppData::maxDataFileSize, LibraryJson::readAhead);
    const auto decoded = bytes ? LibraryJson::decodeAppData(*bytes) : LibraryJson::DecodedLibrary{};
    if (!decoded) {
        std::fprintf(stderr, "the library file does not read\n");
        return 1;
    }
    const AppData& library = *decoded.value;
    QTemporaryDir scratch;
    SystemTimers timers;
    LibraryIOCoordinator coordinator(
        LibraryIOCoordinator::Timing{}, timers,
        [](const AppData&, const QString&) -> Result<QString, SnapshotError> {
            return QStringLiteral("not written");
        });

    const QString backup = scratch.filePath(QStringLiteral("backup.quillory"));
    const Stall backedUp =
        watch([&] { coordinator.exportLibrary(library, backup, QDateTime::currentDateTime()); },
              [&] { return coordinator.banner() || coordinator.errorAlert(); });
    std::printf("backup_gui_stall %.1f\nbackup_gui_stall_cpu %.1f\nbackup_done %.1f\n",
                backedUp.longestMs, backedUp.longestCpuMs, backedUp.doneMs);
    const Stall preParsed =
        watch([&] { coordinator.openFromFileManager(backup, library); },
              [&] { return coordinator.pendingRestore() || coordinator.errorAlert(); });
    std::printf("preparse_gui_stall %.1f\npreparse_gui_stall_cpu %.1f\nconfirmation_shown %.1f\n",
                preParsed.longestMs, preParsed.longestCpuMs, preParsed.doneMs);
    return coordinator.errorAlert() ? 1 : 0;
}
