// The whole program, offscreen, on a generated library of 10,000 snippets or
// on the library file given as the first argument: the start until the window
// is up and until the GUI thread is idle, how much memory the process then
// holds (and once the highlighter's script engine has rested), and what one
// keystroke in the editor costs, in the first, a middle and the last list of
// the library and in the last list the sidebar shows, each beside the first,
// and beside the synchronous save each keystroke used to make. Runs in
// private temporary folders, never on the user's own library.
#include "BenchClock.h"
#include "GeneratedLibrary.h"

#include "app/ContentView.h"
#include "app/MainWindowState.h"
#include "app/QuilloryApp.h"
#include "editor/FocusAwareTextView.h"
#include "editor/SharedHighlighter.h"
#include "editor/SnippetEditor.h"
#include "library/DataFolder.h"
#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "library/LibraryWriter.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxPlatform.h"
#include "sidebar/SidebarDisplay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace {

void typeCharacter(QWidget* target, char c)
{
    const QString text(QLatin1Char{c});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// A snippet to type into: the first of a list.
struct Place {
    std::string name;
    QUuid list;
    Snippet snippet;
    std::vector<double> untilFree, cpu;
    double allThreads = 0;
};

// The first, a middle and the last list with snippets in library order, and
// the last one the sidebar shows with every folder open.
std::vector<Place> placesToTypeIn(const AppData& library)
{
    std::vector<const Prompt*> lists;
    QSet<QUuid> folders;
    LibraryTree::forEachList(library, [&](const Prompt& list) {
        if (!list.snippets.isEmpty())
            lists.push_back(&list);
    });
    LibraryTree::forEachFolder(library.folders, [&](const Folder& f) { folders.insert(f.id); });
    if (lists.empty())
        return {};
    const auto place = [](std::string name, const Prompt& list) {
        return Place{std::move(name), list.id, list.snippets.first(), {}, {}, 0};
    };
    std::vector<Place> places{
        place("first list in library order", *lists.front()),
        place("a middle list in library order", *lists[lists.size() / 2]),
        place("last list in library order", *lists.back()),
    };
    const SidebarDisplay::DisplayState shown{{}, TreeOrder{}, folders};
    const QList<SidebarSelection> rows = SidebarDisplay::visibleRowOrder(library, shown);
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        const Prompt* list = row->isPrompt() ? LibraryTree::findList(library, row->id) : nullptr;
        if (list && !list->snippets.isEmpty()) {
            places.push_back(place("last list the sidebar shows", *list));
            break;
        }
    }
    return places;
}

// Selects the place's list and opens its snippet in the editor, with the
// text coloured as a user would find it; the editor's text view.
QWidget* openEditor(ContentView& window, MainWindowState& state, const Place& place)
{
    state.navigation().setSelection(SidebarSelection::prompt(place.list));
    bench::runFor(300);
    state.editSnippet(place.snippet, false);
    bench::runFor(300);
    auto* editor = window.findChild<SnippetEditor*>();
    if (!editor)
        return nullptr;
    for (int waited = 0; !editor->hasCompletedFirstHighlight() && waited < 10000; waited += 50)
        bench::runFor(50);
    QWidget* text = editor->textView();
    text->setFocus();
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QTemporaryDir home;
    bench::usePrivateFolders(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));

    const qsizetype snippets = [&] {
        qsizetype count = 0;
        const AppData library = bench::placeLibrary(argc, argv);
        for (const Prompt& list : library.loosePrompts)
            count += list.snippets.size();
        for (const Folder& folder : library.folders) {
            for (const Prompt& list : folder.prompts)
                count += list.snippets.size();
        }
        return count;
    }();
    // The count above decoded the whole library on this thread; its pages go
    // back before the program starts, so that what is measured is the
    // program's own.
    MemoryPolicy::releaseFreePages();
    std::printf("library: %lld snippets (the top-level folders' own lists counted), data.json "
                "%.1f MB\n\n",
                qlonglong(snippets), QFileInfo(bench::dataFolder().dataFile()).size() / 1e6);

    const double before = bench::residentMegabytes();
    QElapsedTimer start;
    start.start();
    LinuxPlatform desktop;
    QuilloryApp quillory(desktop.seams(), *DataFolder::open(Paths::genericDataDirectory()));
    quillory.launch({});
    bench::report("start until the window is shown", double(start.nsecsElapsed()) / 1e6);
    // The work the start leaves behind (the library loaded on its thread,
    // the snapshot and its search index on the workers, previews on the GUI
    // thread) is done when a whole second passes with every thread mostly
    // idle; the GUI thread alone goes idle while the workers still build.
    for (double busy = 1000; busy > 50;) {
        const double cpu = bench::processCpuMilliseconds();
        bench::runFor(1000);
        busy = bench::processCpuMilliseconds() - cpu;
    }
    bench::report("start until the GUI thread is idle", double(start.nsecsElapsed()) / 1e6);
    const double idle = bench::residentMegabytes();
    std::printf("%-58s %9.1f MB\n", "memory once idle", idle);
    std::printf("%-58s %9.1f MB\n", "  of it before the program started (Qt, libraries)", before);
    // The highlighter's script engine, last used by the start's preview walk,
    // ends after its rest.
    bench::runFor(SharedHighlighter::engineRestMsecs + 1000);
    std::printf("%-58s %9.1f MB\n", "memory once the script engine has rested",
                bench::residentMegabytes());

    ContentView& window = quillory.showMainWindow();
    MainWindowState& state = window.state();
    std::vector<Place> places = placesToTypeIn(quillory.library().value());
    if (places.empty()) {
        std::fprintf(stderr, "the library has no snippet to type into\n");
        return 1;
    }

    // Each keystroke: the time until the event loop is free again, and the GUI
    // thread's processor time over the 150 ms after it (the editor's delayed
    // colouring included), less what the same wait costs without a key.
    constexpr int blocks = 4;
    constexpr int keystrokesPerBlock = 10;
    constexpr int pause = 150;
    // The least of several idle waits: one sample that caught late work from
    // the start would be taken off every keystroke and make them all too low.
    constexpr int idleSamples = 5;
    double idleCpu = std::numeric_limits<double>::max();
    double idleProcessCpu = std::numeric_limits<double>::max();
    for (int i = 0; i < idleSamples; ++i) {
        const double cpu = bench::threadCpuMilliseconds();
        const double process = bench::processCpuMilliseconds();
        bench::runFor(pause);
        idleProcessCpu = std::min(idleProcessCpu, bench::processCpuMilliseconds() - process);
        idleCpu = std::min(idleCpu, bench::threadCpuMilliseconds() - cpu);
    }
    // The first keystrokes after the start pay once for what the start left
    // undone (the first save encodes the whole file): measured apart, so
    // that they weigh on no place's figures.
    {
        QWidget* text = openEditor(window, state, places.front());
        if (!text) {
            std::fprintf(stderr, "no editor came up\n");
            return 1;
        }
        const double processBefore = bench::processCpuMilliseconds();
        for (int i = 0; i < keystrokesPerBlock; ++i) {
            typeCharacter(text, char('a' + i % 26));
            QApplication::processEvents();
            bench::runFor(pause);
        }
        quillory.library().waitForSaves();
        bench::runFor(pause);
        const double firstBlock = (bench::processCpuMilliseconds() - processBefore) -
                                  (keystrokesPerBlock + 1) * idleProcessCpu;
        std::printf("%-58s %9.2f ms\n", "the first keystrokes after the start, all threads per key",
                    firstBlock / keystrokesPerBlock);
    }
    // Blocks of keystrokes take turns between the places, so that a load that
    // comes and goes on a shared machine falls on all of them alike.
    for (int block = 0; block < blocks; ++block) {
        for (Place& place : places) {
            QWidget* text = openEditor(window, state, place);
            if (!text) {
                std::fprintf(stderr, "no editor came up\n");
                return 1;
            }
            const double processBefore = bench::processCpuMilliseconds();
            for (int i = 0; i < keystrokesPerBlock; ++i) {
                const double cpuBefore = bench::threadCpuMilliseconds();
                QElapsedTimer t;
                t.start();
                typeCharacter(text, char('a' + i % 26));
                QApplication::processEvents();
                place.untilFree.push_back(double(t.nsecsElapsed()) / 1e6);
                bench::runFor(pause);
                place.cpu.push_back(bench::threadCpuMilliseconds() - cpuBefore - idleCpu);
            }
            // Every thread's share: the snapshot and its index updated, the
            // old ones freed, and the block's saves (written now, if still
            // waiting for the typing to pause).
            quillory.library().waitForSaves();
            bench::runFor(pause);
            place.allThreads += (bench::processCpuMilliseconds() - processBefore) -
                                (keystrokesPerBlock + 1) * idleProcessCpu;
        }
    }
    std::printf("\na keystroke in the editor (%d blocks of %d, taking turns), each beside the "
                "first list:\nGUI thread median, all threads (saves included), event loop busy "
                "median / max\n",
                blocks, keystrokesPerBlock);
    const auto perKey = [](const Place& place) {
        return place.allThreads / double(place.cpu.size());
    };
    const Place& first = places.front();
    for (const Place& place : places) {
        const double gui = median(place.cpu);
        const double busy = median(place.untilFree);
        std::printf("  %-32s %6.2f ms %5.2fx  %7.2f ms %5.2fx  %7.2f / %7.2f ms %5.2fx\n",
                    place.name.c_str(), gui, gui / median(first.cpu), perKey(place),
                    perKey(place) / perKey(first), busy,
                    *std::max_element(place.untilFree.begin(), place.untilFree.end()),
                    busy / median(first.untilFree));
    }
    bench::runFor(1000);
    std::printf("%-58s %9.1f MB\n", "memory after the keystrokes", bench::residentMegabytes());
    // What every keystroke cost before saves left the GUI thread: writing the
    // whole library file.
    const double synchronousSave = bench::medianMilliseconds(5, [&] {
        LibraryWriter::writeDataFile(quillory.library().value(), bench::dataFolder().folder());
    });
    bench::report("reference: one save of the library file, as each keystroke did",
                  synchronousSave);
    return 0;
}
