// The search panel on a generated library of 10,000 snippets (or the library
// file given as the first argument), offscreen: queries typed one key at a
// time, and for each keystroke the time from the key press until its rows
// are drawn. The 70 ms pause after a keystroke is set to 0 here, so the
// figure is the work a keystroke costs: the search on its worker, the rows
// handed back and painted. Also the GUI thread's own processor time per
// keystroke, which shows what the typing itself waits for.
#include "GeneratedLibrary.h"

#include "delivery/FocusReturn.h"
#include "library/LibrarySnapshotStore.h"
#include "library/RecentSnippetsStore.h"
#include "panels/SearchPanelController.h"
#include "platform/DesktopApps.h"
#include "platform/MemoryPolicy.h"
#include "platform/Timers.h"
#include "platform/linux/SystemTimers.h"
#include "support/MemoryPreferences.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

double threadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// No desktop: the panel gives the keyboard back to nobody.
class NoDesktop final : public DesktopApps {
public:
    std::optional<QString> findDesktopEntry(const QStringList&) const override { return {}; }
    Result<void, QString> launch(const QString&) override { return {}; }
    QList<AppWindow> windows() const override { return {}; }
    std::optional<AppWindow> activeWindow() const override { return {}; }
    Result<void, DesktopError> activate(quint64) override
    {
        return failure(DesktopError::unavailable);
    }
    Result<void, DesktopError> openUrl(const QUrl&, OpenerEnded) override
    {
        return failure(DesktopError::unavailable);
    }
};

// Notes when a widget has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct Keystroke {
    double wall;
    double guiCpu;
};

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(dir);
        qputenv(name, dir.toLocal8Bit());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const AppData library = bench::placeLibrary(argc, argv);
    LibrarySnapshotStore snapshots([library] { return library; });
    snapshots.update(library);
    snapshots.waitForUpdates();
    QCoreApplication::processEvents();
    // The index is built once per snapshot, before anyone types.
    snapshots.snapshot()->searchIndex();
    std::printf("library: %lld snippets\n\n", static_cast<long long>(snapshots.snippets().size()));

    MemoryPreferences preferences;
    RecentSnippetsStore recents(preferences);
    for (qsizetype i = 0; i < 5; ++i)
        recents.record(snapshots.snippets().at(i * 97).id);
    SystemTimers timers;
    NoDesktop desktop;
    FocusReturn focus(desktop);
    SearchPanelController controller(
        {snapshots, recents, timers, focus, desktop, [](const Snippet&) {}}, {{0}, 300});

    std::printf("%-44s %10s %10s %10s %10s\n", "key press to rows drawn, per keystroke", "median",
                "slowest", "gui cpu", "rows");
    for (const char* query :
         {"deploy", "follow up", "kubernets", "postgres backup", "customer invoice reply"}) {
        std::vector<Keystroke> strokes;
        for (int run = 0; run < 5; ++run) {
            controller.show();
            QCoreApplication::processEvents();
            QLineEdit* field = controller.contentView()->searchField();
            QWidget* rows = controller.contentView()->resultsView();
            PaintWatch watch;
            rows->installEventFilter(&watch);
            for (const char* c = query; *c; ++c) {
                const QString text(QLatin1Char{*c});
                bool arrived = false;
                const auto connection =
                    QObject::connect(&controller.model(), &SearchPanelModel::resultsChanged,
                                     [&] { arrived = true; });
                watch.painted = false;
                const double cpu = threadCpuMilliseconds();
                const auto start = std::chrono::steady_clock::now();
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
                QApplication::sendEvent(field, &press);
                while (!arrived || (!watch.painted && rows->isVisible()))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const auto end = std::chrono::steady_clock::now();
                strokes.push_back({std::chrono::duration<double, std::milli>(end - start).count(),
                                   threadCpuMilliseconds() - cpu});
                QObject::disconnect(connection);
            }
            rows->removeEventFilter(&watch);
            controller.hide();
        }
        std::sort(strokes.begin(), strokes.end(),
                  [](const Keystroke& a, const Keystroke& b) { return a.wall < b.wall; });
        std::vector<double> cpu;
        for (const Keystroke& k : strokes)
            cpu.push_back(k.guiCpu);
        std::sort(cpu.begin(), cpu.end());
        const QByteArray label = QByteArray("\"") + query + "\"";
        std::printf("%-44s %7.3f ms %7.3f ms %7.3f ms %10lld\n", label.constData(),
                    strokes[strokes.size() / 2].wall, strokes.back().wall, cpu[cpu.size() / 2],
                    static_cast<long long>(controller.model().results().size()));
    }
    return 0;
}
