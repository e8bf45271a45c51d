// The Bin popover with a large Bin beside a small one: opening it and each
// kind of click on its rows, each until the popover has taken the change in
// and drawn itself again. The large Bin holds 5,000 snippets and 300 lists
// (--snippets N --lists M for others), the small one 45 snippets and 5 lists.
// Prints, in milliseconds, the median wall time and the GUI thread's own
// processor time (cpu, which a busy machine disturbs less) of
//   open           the popover shown, from closed
//   click          a plain click on a row (selects it alone)
//   ctrl_click     a Ctrl-click (adds a row to the selection)
//   shift_click    a Shift-click (selects the run of rows up to it)
//   restore        a row restored from its context menu
//   change_open    a change outside the Bin (a list renamed), the popover open
//   change_closed  the same with the popover closed
// and the large Bin's figure over the small one's.
//   bin_bench [--snippets N] [--lists M]
// With --restore-all instead: the whole program restoring and deleting the
// whole of a Bin of 5,000 to 40,000 snippets (see restoreall below).
#include "BenchClock.h"
#include "ChildProgram.h"
#include "GeneratedLibrary.h"

#include "WholeProgram.h"

#include "library/LibraryStore.h"
#include "library/LibraryWriter.h"
#include "sidebar/BinController.h"
#include "sidebar/SidebarIcons.h"
#include "sidebar/SidebarTrashPopover.h"
#include "support/FixedClock.h"
#include "support/MemoryPreferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

const QDateTime t0(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

// The one live list, "Home", with `snippets` short snippets.
Prompt homeList(int snippets)
{
    Prompt home;
    home.id = QUuid::createUuid();
    home.title = QStringLiteral("Home");
    home.createdAt = t0;
    for (int i = 0; i < snippets; ++i) {
        Snippet kept;
        kept.id = QUuid::createUuid();
        kept.content = QStringLiteral("Kept reply %1").arg(i);
        home.snippets.append(kept);
    }
    return home;
}

AppData binOf(int snippets, int lists)
{
    AppData data;
    const Prompt home = homeList(0);
    data.loosePrompts = {home};
    for (int i = 0; i < lists; ++i) {
        Prompt list;
        list.id = QUuid::createUuid();
        list.title = QStringLiteral("Trashed list %1").arg(i);
        list.createdAt = t0.addSecs(i);
        data.trashedPrompts.append(list);
    }
    for (int i = 0; i < snippets; ++i) {
        TrashedSnippet entry;
        entry.snippet.id = QUuid::createUuid();
        entry.snippet.content = QStringLiteral("Reply number %1 to **the client**\nwith a second "
                                               "line and a {{name}}\nand a third")
                                    .arg(i);
        if (i % 3 == 0)
            entry.snippet.description = QStringLiteral("A reply, kept %1").arg(i);
        entry.originPromptID = home.id;
        entry.originPromptTitle = QStringLiteral("Replies %1").arg(i % 40);
        entry.originIndex = i;
        entry.deletedAt = t0.addSecs(i);
        data.trashedSnippets.append(entry);
    }
    return data;
}

struct Figure {
    double wall = 0;
    double cpu = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs the event loop until nothing is left waiting, then draws the popover
// as the screen would, when it is open.
void settle(QWidget& popover)
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    if (popover.isVisible())
        popover.grab();
}

Figure measure(QWidget& popover, int rounds, const std::function<void(int)>& step)
{
    std::vector<double> walls, cpus;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = bench::threadCpuMilliseconds();
        step(round);
        settle(popover);
        cpus.push_back(bench::threadCpuMilliseconds() - cpu);
        walls.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    return {median(walls), median(cpus)};
}

struct Figures {
    int entries = 0;
    Figure open, click, ctrlClick, shiftClick, restore, changeOpen, changeClosed;
};

Figures run(int snippets, int lists, int rounds)
{
    QTemporaryDir dir;
    LibraryStore store(binOf(snippets, lists), dir.filePath(QStringLiteral("data.json")));
    MemoryPreferences preferences;
    FixedClock clock(t0.addDays(30));
    BinController bin(store, preferences, clock);
    SidebarIcons icons;

    // The Bin button at the foot of a window, as in the sidebar.
    QWidget window;
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    window.setGeometry(screen.left(), screen.bottom() - 80, 240, 60);
    auto* anchor = new QToolButton(&window);
    anchor->setGeometry(200, 20, 24, 24);
    window.show();
    SidebarTrashPopover popover(
        bin, icons, [](const QString& line) { return line; }, &window);
    popover.hide();
    QApplication::processEvents();

    Figures f;
    f.entries = snippets + lists;
    QList<TrashSelection> rows = bin.visibleTrashEntries();
    f.open = measure(popover, rounds, [&](int) {
        popover.hide();
        QApplication::processEvents();
        popover.showAt(anchor);
    });
    // Rows spread over the Bin, the same ones in every run of the bench.
    auto row = [&](int round) { return rows.at((round * 7919 + 13) % rows.size()); };
    f.click = measure(popover, rounds, [&](int round) { bin.selectTrashItem(row(round)); });
    f.ctrlClick = measure(popover, rounds, [&](int round) { bin.toggleTrashItem(row(round + 1)); });
    f.shiftClick = measure(popover, rounds, [&](int round) {
        bin.selectTrashItem(row(round));
        bin.extendTrashSelection(row(round + 3));
    });
    f.restore = measure(popover, rounds, [&](int) {
        const QUuid id = store.value().trashedSnippets.last().snippet.id;
        bin.restoreSnippetFromBin(id);
    });
    auto renameHome = [&](int round) {
        AppData next = store.value();
        next.loosePrompts.first().title = QStringLiteral("Home %1").arg(round);
        store.commit(next, LibraryChange::listsChanged({next.loosePrompts.first().id}));
    };
    f.changeOpen = measure(popover, rounds, renameHome);
    popover.hide();
    QApplication::processEvents();
    f.changeClosed = measure(popover, rounds, [&](int round) { renameHome(rounds + round); });
    return f;
}

void print(const char* name, const Figure& large, const Figure& small)
{
    std::printf("%-14s %10.2f %10.2f %10.2f %10.2f %8.1f %8.1f\n", name, large.wall, large.cpu,
                small.wall, small.cpu, small.wall > 0 ? large.wall / small.wall : 0,
                small.cpu > 0 ? large.cpu / small.cpu : 0);
}

// "Restore N items" and "Delete N items permanently" of a whole Bin of
// snippets, on a fresh start of the whole program (each a program of its
// own, the bench started again with --restore-child), the Bin's popover
// open: from the click until the window is idle, and the window's longest
// turn. The snippets came out of a list of 2,000, at places spread over it;
// with `lost` the lists of four in five of them are gone, and each of those
// comes back in a list made for it.
namespace restoreall {

const int sizes[] = {5000, 10000, 20000, 40000};

AppData binOfAll(int snippets, bool lost)
{
    AppData data = binOf(snippets, 0);
    data.loosePrompts.first().snippets = homeList(2000).snippets;
    for (qsizetype i = 0; i < data.trashedSnippets.size(); ++i) {
        TrashedSnippet& entry = data.trashedSnippets[i];
        if (lost && i % 5 != 0)
            entry.originPromptID = QUuid::createUuid();
        entry.originIndex = (i * 7919) % 2000;
    }
    return data;
}

// Prints "idle-ms longest-turn-ms gui-cpu-ms" for the action on the whole Bin.
int child(int snippets, bool lost, bool restore)
{
    QTemporaryDir home;
    bench::usePrivateFolders(home);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    if (!LibraryWriter::writeDataFile(binOfAll(snippets, lost), bench::dataFolder().folder()))
        return 1;
    bench::WholeProgram program;
    // The sidebar, and the Bin's controller with it, come with the library.
    BinController* bin = nullptr;
    bench::runUntilIdle([] {},
                        [&] {
                            bin = program.window().findChild<BinController*>();
                            return bin && bin->hasTrashedItems();
                        });
    if (!bin)
        return 1;
    bin->setShowTrash(true);
    bench::runUntilIdle([] {}, [] { return true; });
    const QList<TrashSelection> rows = bin->visibleTrashEntries();
    bin->selectTrashItem(rows.first());
    bin->extendTrashSelection(rows.last());
    bench::runUntilIdle([] {}, [] { return true; });
    const double cpu = bench::threadCpuMilliseconds();
    const bench::Busy busy = bench::runUntilIdle(
        [&] { restore ? bin->restoreSelectedTrashItems() : bin->deleteSelectedTrashItems(); },
        [] { return true; });
    std::printf("%lld %lld %.0f\n", qlonglong(busy.untilIdleMs), qlonglong(busy.longestTurnMs),
                bench::threadCpuMilliseconds() - cpu);
    return 0;
}

struct Figures {
    bench::Busy busy;
    double guiCpuMs = 0;
};

std::optional<Figures> childRun(int snippets, bool lost, bool restore)
{
    const std::optional<QByteArray> output =
        bench::childOutput({QStringLiteral("--restore-child"), QString::number(snippets),
                            lost ? QStringLiteral("lost") : QStringLiteral("kept"),
                            restore ? QStringLiteral("restore") : QStringLiteral("delete")},
                           600'000);
    if (!output)
        return std::nullopt;
    const QList<QByteArray> figures = output->split(' ');
    if (figures.size() != 3)
        return std::nullopt;
    return Figures{{figures[0].toLongLong(), figures[1].toLongLong()}, figures[2].toDouble()};
}

// Each size's restore and delete: the time until idle, the longest turn and
// the GUI thread's processor time (which a busy machine disturbs less), the
// restore's per entry, and the restore's over the delete's of the same Bin.
void run()
{
    std::printf("%-24s %30s %30s %9s %9s\n", "whole Bin of N snippets",
                "restore: idle / longest / cpu", "delete: idle / longest / cpu", "cpu/N",
                "cpu ratio");
    for (const bool lost : {false, true}) {
        for (const int size : sizes) {
            const auto restored = childRun(size, lost, true);
            const auto deleted = childRun(size, lost, false);
            const char* kind = lost ? "(4/5 lists gone)" : "(lists kept)";
            if (!restored || !deleted) {
                std::printf("%6d %-17s a program failed or did not come back\n", size, kind);
                continue;
            }
            std::printf("%6d %-17s %8lld %8lld %8.0f ms %8lld %8lld %8.0f ms %6.1f us %8.1fx\n",
                        size, kind, qlonglong(restored->busy.untilIdleMs),
                        qlonglong(restored->busy.longestTurnMs), restored->guiCpuMs,
                        qlonglong(deleted->busy.untilIdleMs),
                        qlonglong(deleted->busy.longestTurnMs), deleted->guiCpuMs,
                        1000.0 * restored->guiCpuMs / size,
                        restored->guiCpuMs / std::max(deleted->guiCpuMs, 1.0));
            std::fflush(stdout);
        }
    }
}

} // namespace restoreall

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && QLatin1String(argv[1]) == QLatin1String("--restore-child"))
        return restoreall::child(std::atoi(argv[2]),
                                 QLatin1String(argv[3]) == QLatin1String("lost"),
                                 QLatin1String(argv[4]) == QLatin1String("restore"));
    if (argc == 2 && QLatin1String(argv[1]) == QLatin1String("--restore-all")) {
        restoreall::run();
        return 0;
    }
    int snippets = 5000;
    int lists = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QLatin1String(argv[i]) == QLatin1String("--snippets"))
            snippets = std::atoi(argv[i + 1]);
        else if (QLatin1String(argv[i]) == QLatin1String("--lists"))
            lists = std::atoi(argv[i + 1]);
    }
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);

    const Figures small = run(45, 5, 21);
    const Figures large = run(snippets, lists, 5);
    std::printf("median ms      %10s %10s %10s %10s %8s %8s\n", "large", "large cpu", "small",
                "small cpu", "ratio", "cpu ratio");
    std::printf("(entries)      %10d %10s %10d\n", large.entries, "", small.entries);
    print("open", large.open, small.open);
    print("click", large.click, small.click);
    print("ctrl_click", large.ctrlClick, small.ctrlClick);
    print("shift_click", large.shiftClick, small.shiftClick);
    print("restore", large.restore, small.restore);
    print("change_open", large.changeOpen, small.changeOpen);
    print("change_closed", large.changeClosed, small.changeClosed);
    return 0;
}
