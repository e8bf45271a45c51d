// Timings of the library's hot paths on a generated library of 10,000
// snippets, or on the library file given as the first argument: search
// queries, loading and saving the library file, and the copy text of a long
// snippet with variables. Prints the median of several runs. Runs against
// private temporary folders, never the user's own library.
#include "GeneratedLibrary.h"

#include "delivery/ExpansionSources.h"
#include "library/AppData.h"
#include "library/LibraryJson.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "library/SnippetSearch.h"
#include "platform/Clock.h"
#include "platform/MemoryPolicy.h"
#include "platform/linux/SystemClock.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "template/PlainTextCache.h"
#include "template/StaticBlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using bench::medianMilliseconds;
using bench::report;

namespace {

// The processor time of the calling thread alone: on a loaded machine the
// time spent waiting for a core is left out.
double threadMilliseconds()
{
    // Both fields are joined into milliseconds: 2 s and 500,000 ns give 2000 + 0.5 = 2000.5. Only
    // the difference between two readings means anything to the callers.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The processor time of every thread of the process.
double processMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Takes its own copy, so sorting leaves the caller's list alone unless it was moved in. The list
// must not be empty. Nine times give index 4, the true middle; an even count would give the upper
// of the two middle values.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Reads the calling thread's clock around each run, so work passed to another thread is not
// counted. Use it only for work that stays on the caller's thread; for the rest, the code below
// takes the difference of two processMilliseconds readings. The number of runs must be at least
// one, as median needs a value.
double medianThreadMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const double start = threadMilliseconds();
        work();
        times.push_back(threadMilliseconds() - start);
    }
    return median(std::move(times));
}

// Builds a text that mixes the cases a copy has to handle: named variables, date and time, a
// filter, a variable inside a code fence and plain lines. The variable names must match the keys
// of the values map in main.
QString copyTemplate()
{
    QStringList lines;
    for (int i = 0; i < 50; ++i) {
        switch (i % 5) {
        case 0:
            lines << QStringLiteral("Dear {{customer name}}, about order {{order id}}:");
            break;
        case 1:
            lines << QStringLiteral("Written on {{date}} at {{time}} by {{author|upper}}.");
            break;
        case 2:
            lines << QStringLiteral("```") << QStringLiteral("echo {{order id}}")
                  << QStringLiteral("```");
            break;
        default:
            lines << QStringLiteral("Plain line %1 with some words to carry along.").arg(i);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    // Removes its folder when destroyed. Declared before the stores and snapshots, it is destroyed
    // after them, so their files keep a place to live until the end of main.
    QTemporaryDir home;
    // Must run before the first path lookup, or the lookup could land in the user's real folders.
    // Each variable's name doubles as the name of its subfolder.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    QCoreApplication app(argc, argv);

    const QString dataFile = bench::dataFolder().dataFile();
    const AppData library = bench::placeLibrary(argc, argv);
    const QList<FlatSnippet> flat = LibrarySnapshotStore::flatten(library);
    std::printf("library: %lld snippets in %lld folders and %lld loose lists\n",
                qlonglong(flat.size()), qlonglong(library.folders.size()),
                qlonglong(library.loosePrompts.size()));

    // Loading reads what the store saved; saving is one commit of a one-snippet edit.
    const SystemClock clock;
    std::printf("data.json: %.1f MB\n\n", QFileInfo(dataFile).size() / 1e6);
    // Each run builds a store and destroys it again, so the time covers both.
    report("LibraryStore load (read, decode, clean)",
           medianMilliseconds(9, [&clock] { LibraryStore loaded(clock, bench::dataFolder()); }));
    {
        // The file is read once, ahead of the timing, so the decode figures hold no disk time.
        QFile file(dataFile);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const double decode =
            medianThreadMilliseconds(9, [&] { LibraryJson::decodeAppData(bytes); });
        // Bytes / 1e3 / milliseconds equals MB/s: 8,000,000 bytes in 20 ms is 8000 / 20 = 400
        // MB/s.
        std::printf("%-58s %9.3f ms  %6.0f MB/s (goal: 400 MB/s)\n",
                    "decode into the model, one core CPU", decode,
                    double(bytes.size()) / 1e3 / decode);
        report("reference: QJsonDocument::fromJson of the same file",
               medianMilliseconds(9, [&] { QJsonDocument::fromJson(bytes); }));
    }
    {
        LibraryStore store(library, dataFile);
        int edits = 0;
        // The counter gives the snippet a new content on every call, so no commit repeats the one
        // before. The first list of the first folder, or the first loose list if there are no
        // folders, must hold a snippet.
        const auto editOne = [&](AppData& next) {
            Snippet& first = next.folders.isEmpty() ? next.loosePrompts[0].snippets[0]
                                                    : next.folders[0].prompts[0].snippets[0];
            first.content = QString::number(++edits);
        };
        std::vector<double> share;
        for (int i = 0; i < 9; ++i) {
            // Timed one run at a time so that the wait stays outside the measurement, yet each
            // save is finished before the next edit starts.
            share.push_back(medianMilliseconds(1, [&] { store.edit(editOne); }));
            store.waitForSaves();
        }
        std::sort(share.begin(), share.end());
        report("LibraryStore commit of one edit, the caller's share", share[share.size() / 2]);
        // Here the wait is inside the timed work, so the figure includes the save itself.
        report("LibraryStore commit of one edit, until on disk", medianMilliseconds(9, [&] {
                   store.edit(editOne);
                   store.waitForSaves();
               }));
        std::vector<double> cpu;
        for (int i = 0; i < 9; ++i) {
            // The process clock also counts work done on other threads. The second reading must
            // come after the wait, or a save still running would be counted only in part.
            const double before = processMilliseconds();
            store.edit(editOne);
            store.waitForSaves();
            cpu.push_back(processMilliseconds() - before);
        }
        report("  the same, CPU of all threads", median(std::move(cpu)));
        report("reference: data.json encoded whole, one core CPU",
               medianThreadMilliseconds(5, [&] { LibraryJson::encodeDataFile(store.value()); }));
    }

    // The first update is waited for here, so the timed updates below start from a published
    // library and not from the first one.
    LibrarySnapshotStore snapshots([] { return AppData{}; });
    snapshots.update(library);
    snapshots.waitForUpdates();
    {
        // A separate copy, so the edits do not reach the library itself.
        AppData edited = library;
        int edits = 0;
        auto editOne = [&] {
            Snippet& first = edited.folders.isEmpty() ? edited.loosePrompts[0].snippets[0]
                                                      : edited.folders[0].prompts[0].snippets[0];
            first.content = QString::number(++edits);
        };
        // The caller's share alone: the handing over, not the wait.
        std::vector<double> handOver;
        for (int i = 0; i < 9; ++i) {
            // Edited before the clock starts: changing a list that shares its data with another
            // copy makes Qt copy it first, and that cost is not part of the handing over.
            editOne();
            handOver.push_back(medianMilliseconds(1, [&] { snapshots.update(edited); }));
            snapshots.waitForUpdates();
        }
        report("snapshot update, on the caller's thread", median(std::move(handOver)));
        snapshots.waitForUpdates();
        report("snapshot update of a one-snippet edit, until published", medianMilliseconds(9, [&] {
                   editOne();
                   snapshots.update(edited);
                   snapshots.waitForUpdates();
               }));
        std::vector<double> cpu;
        for (int i = 0; i < 9; ++i) {
            editOne();
            const double before = processMilliseconds();
            // Includes freeing the snapshot the last update replaced, which
            // the builder's thread does first.
            snapshots.update(edited);
            snapshots.waitForUpdates();
            cpu.push_back(processMilliseconds() - before);
        }
        report("  the same, CPU of all threads (goal with the save: 10 ms)",
               median(std::move(cpu)));
    }
    // A new snapshot is built from the flat list in each run, so no run can reuse the index of the
    // one before. The time includes building and destroying the snapshot.
    report("search index of a snapshot, nothing to take over",
           medianMilliseconds(5, [&] { LibrarySnapshot(flat).searchIndex(); }));
    {
        std::vector<double> cpu;
        for (int i = 0; i < 5; ++i) {
            const double before = processMilliseconds();
            LibrarySnapshot(flat).searchIndex();
            cpu.push_back(processMilliseconds() - before);
        }
        report("  the same, CPU of all threads", median(std::move(cpu)));
    }
    {
        // The earlier snapshot's index is built before the timing, so the edited snapshots have
        // something to take over. It has to outlive the runs, which hold a pointer to it.
        const LibrarySnapshot earlier(flat);
        earlier.searchIndex();
        QList<FlatSnippet> edited = flat;
        edited[0].snippet.content =
            edited[0].snippet.content.toString() + QStringLiteral(" edited");
        report("search index after a one-snippet edit",
               medianMilliseconds(5, [&] { LibrarySnapshot(edited, {}, &earlier).searchIndex(); }));
    }
    const LibrarySnapshot snapshot(flat);
    // Built ahead of the queries, so the first one does not pay for the index.
    snapshot.searchIndex();

    const QString fortyFive = QStringLiteral("please review the pull request before release");
    const QString queries[] = {
        QStringLiteral("x"),
        QStringLiteral("deploy"),
        QStringLiteral("follow up"),
        QStringLiteral("kubernets"),
        QStringLiteral("postgres backup"),
        QStringLiteral("customer invoice reply"),
        fortyFive,
    };
    // The columns are 12 wide to match the rows, where a 9-wide number is followed by a space and
    // "ms".
    std::printf("\n%-58s %12s %12s\n", "search, median per query, limit 10", "all cores",
                "one core CPU");
    for (const QString& query : queries) {
        const QByteArray label = "search \"" + query.toUtf8() + "\"";
        const double split = medianMilliseconds(51, [&] { scoreSnippets(snapshot, query, 10); });
        // The last argument is the full snippet count, which keeps the search in one piece on this
        // thread. The thread clock would miss any part run elsewhere.
        const double whole = medianThreadMilliseconds(
            51, [&] { scoreSnippets(snapshot, query, 10, snapshot.snippets().size()); });
        std::printf("%-58s %9.3f ms %9.3f ms\n", label.constData(), split, whole);
    }
    std::printf("\n");

    const QString copyText = copyTemplate();
    const QUuid snippetID = QUuid::createUuid();
    const QHash<QString, QString> values{{QStringLiteral("customer name"), QStringLiteral("Ada")},
                                         {QStringLiteral("order id"), QStringLiteral("A-1042")},
                                         {QStringLiteral("author"), QStringLiteral("grace")}};
    MemoryClipboard clipboard;
    MemoryPreferences preferences;
    // Lives outside the timed work, so what it keeps from one run is there for the next. With 51
    // runs, the median shows the repeated copy and not the first.
    StaticBlock::PlainTextCache plainTexts;
    report("resolvedCopyText, 50 lines with variables", medianMilliseconds(51, [&] {
               StaticBlock::resolvedCopyText(
                   copyText, ExpansionSources::context(clipboard, clock, preferences, snippetID),
                   values, plainTexts);
           }));
    return 0;
}
