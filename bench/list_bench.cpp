// The snippet list on a long list, in the main window as the program shows
// it: the library in $XDG_DATA_HOME with one more list holding its first
// 1,000 snippets (--cards N for another count). Prints, in milliseconds:
//   select_and_draw   from choosing the list to its first frame drawn
//   previews_shown    until every card on screen shows its coloured preview
//   scroll_frame_*    one frame of scrolling 60 points at a time through the
//                     whole list (median, 95th percentile, slowest)
// each also as the GUI thread's own processor time (_cpu), which a busy
// machine disturbs less than the wall clock, and the moments scrolling began
// and ended (seconds since the epoch), for scripts/bench-views.py to count
// the GUI thread's file calls in between.
// With --huge the list also holds four huge snippets near its top: 1 MB on
// three lines, 1 MB on twelve lines twice (one of them expanded once the
// list is shown) and 100,000 short lines; it then also prints
//   expand_and_draw   expanding the twelve-line one, to its next frame
//   select_huge       Ctrl-click selection of each huge card, to its frame
//   list_bench [--cards N] [--huge] [--screenshot FILE.png]
//   list_bench --fill-cache   renders every preview of the library to disk
#include "CardsShown.h"
#include "HugeTexts.h"

#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/MainWindowDialogs.h"
#include "app/MainWindowState.h"
#include "app/SnippetCard.h"
#include "app/SnippetListScreen.h"
#include "editor/DisplayCache.h"
#include "editor/SharedHighlighter.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/DataFolder.h"
#include "library/LibraryStore.h"
#include "platform/Clock.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SettingsPreferences.h"
#include "platform/linux/SystemClock.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(std::min<double>(values.size() - 1, p * double(values.size())))];
}

// Turns the event loop until `done` or `limitMs` has passed.
bool waitFor(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Processor time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double epochSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Renders every preview of the library the way the window's rebuild does,
// and waits until the last file is written.
int fillCache()
{
    SystemClock clock;
    const DataFolder folder = *DataFolder::open(Paths::genericDataDirectory());
    LibraryStore store(clock, folder);
    const AppData& library = store.value();
    SharedHighlighter highlighter(folder.displayCache());
    SettingsPreferences preferences;
    PaletteAppearance appearance;
    const SyntaxPaletteStore palettes(preferences, appearance);
    DisplayCache::scheduleListPreviewRebuild(highlighter, palettes, library.folders,
                                             library.loosePrompts, 15);
    QElapsedTimer timer;
    timer.start();
    if (!waitFor([&] { return highlighter.isIdle(); }, 3'600'000)) {
        std::fprintf(stderr, "the rebuild did not finish\n");
        return 1;
    }
    std::printf("cache_filled %.0f\n", double(timer.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    int cardCount = 1000;
    bool huge = false;
    QString screenshot;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--fill-cache")
            return fillCache();
        if (arg == "--cards" && i + 1 < argc)
            cardCount = QByteArray(argv[++i]).toInt();
        else if (arg == "--huge")
            huge = true;
        else if (arg == "--screenshot" && i + 1 < argc)
            screenshot = QString::fromLocal8Bit(argv[++i]);
    }

    // The library with one long list more; saved to a scratch file.
    SystemClock clock;
    AppData library = LibraryStore(clock, *DataFolder::open(Paths::genericDataDirectory())).value();
    Prompt longList;
    longList.id = QUuid::createUuid();
    longList.title = QStringLiteral("Long list");
    for (const Snippet& snippet :
         DisplayCache::collectLibrarySnippets(library.folders, library.loosePrompts)) {
        if (longList.snippets.size() >= cardCount)
            break;
        Snippet copy = snippet;
        copy.id = QUuid::createUuid();
        longList.snippets.append(copy);
    }
    std::vector<QUuid> hugeIDs;
    if (huge) {
        const QStringList texts{hugeText(HugeText::threeLines), hugeText(HugeText::twelveLines),
                                hugeText(HugeText::twelveLines), hugeText(HugeText::manyLines)};
        for (int i = 0; i < int(texts.size()); ++i) {
            Snippet s;
            s.id = QUuid::createUuid();
            s.content = texts[i];
            hugeIDs.push_back(s.id);
            longList.snippets.insert(std::min(qsizetype(1 + 2 * i), longList.snippets.size()), s);
        }
    }
    library.loosePrompts.prepend(longList);
    QTemporaryDir scratch;
    LibraryStore store(library, scratch.filePath(QStringLiteral("data.json")));
    LinuxPlatform desktop;
    AppServices services(desktop.seams(), store, *DataFolder::open(Paths::genericDataDirectory()));
    StandardMainWindowDialogs dialogs;
    ContentView window(services, dialogs);
    window.show();
    waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10'000);
    window.state().navigation().setSelection(
        SidebarSelection::prompt(library.loosePrompts.at(1).id));
    waitFor([] { return false; }, 200);
    auto* screen = window.findChild<SnippetListScreen*>();

    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = threadCpuMs();
    window.state().navigation().setSelection(SidebarSelection::prompt(longList.id));
    // The frame is drawn when the loop handles the window's update request.
    QApplication::processEvents();
    std::printf("cards %lld\nselect_and_draw %.1f\nselect_and_draw_cpu %.1f\n",
                static_cast<long long>(longList.snippets.size()),
                double(timer.nsecsElapsed()) / 1e6, threadCpuMs() - cpuBefore);
    if (waitFor([&] { return cardsShowText(*screen); }, 30'000))
        std::printf("previews_shown %.1f\n", double(timer.nsecsElapsed()) / 1e6);
    if (huge) {
        QElapsedTimer step;
        step.start();
        screen->model().toggleExpanded(hugeIDs[1]);
        QApplication::processEvents();
        std::printf("expand_and_draw %.1f\n", double(step.nsecsElapsed()) / 1e6);
        waitFor([&] { return cardsShowText(*screen); }, 30'000);
        step.restart();
        for (const QUuid& id : hugeIDs) {
            screen->model().toggleSelection(id);
            QApplication::processEvents();
        }
        std::printf("select_huge %.1f\n", double(step.nsecsElapsed()) / 1e6 / hugeIDs.size());
    }
    if (!screenshot.isEmpty())
        window.grab().save(screenshot);

    QScrollBar* bar = screen->verticalScrollBar();
    std::vector<double> frames;
    std::vector<double> cpuFrames;
    std::printf("scroll_begin_epoch %.6f\n", epochSeconds());
    while (bar->value() < bar->maximum()) {
        QElapsedTimer frame;
        frame.start();
        const double cpu = threadCpuMs();
        bar->setValue(bar->value() + 60);
        QApplication::processEvents();
        frames.push_back(double(frame.nsecsElapsed()) / 1e6);
        cpuFrames.push_back(threadCpuMs() - cpu);
    }
    std::printf("scroll_end_epoch %.6f\n", epochSeconds());
    std::printf("scroll_frames %zu\n", frames.size());
    for (const auto& [name, values] : {std::pair{"", &frames}, std::pair{"_cpu", &cpuFrames}})
        std::printf(
            "scroll_frame_median%s %.2f\nscroll_frame_p95%s %.2f\nscroll_frame_max%s %.2f\n", name,
            percentile(*values, 0.5), name, percentile(*values, 0.95), name,
            percentile(*values, 1.0));
    std::fflush(stdout);
    return 0;
}
