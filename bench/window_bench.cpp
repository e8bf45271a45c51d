// The whole program, offscreen, on a generated library of 10,000 snippets or
// on the library file given as the first argument: the start until the window
// is up and until the GUI thread is idle, how much memory the process then
// holds (and once the highlighter's script engine has rested), and what one
// keystroke in the editor costs the GUI thread, beside the synchronous save
// each keystroke used to make. Runs in private temporary folders, never on
// the user's own library.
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
#include "library/LibraryWriter.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

namespace {

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void typeCharacter(QWidget* target, char c)
{
    const QString text(QLatin1Char{c});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QTemporaryDir home;
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }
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

    const double before = residentMegabytes();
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
    const double idle = residentMegabytes();
    std::printf("%-58s %9.1f MB\n", "memory once idle", idle);
    std::printf("%-58s %9.1f MB\n", "  of it before the program started (Qt, libraries)", before);
    // The highlighter's script engine, last used by the start's preview walk,
    // ends after its rest.
    bench::runFor(SharedHighlighter::engineRestMsecs + 1000);
    std::printf("%-58s %9.1f MB\n", "memory once the script engine has rested",
                residentMegabytes());

    ContentView& window = quillory.showMainWindow();
    MainWindowState& state = window.state();
    const std::optional<QUuid> listID = state.selectedListID();
    const Prompt* list = nullptr;
    for (const Prompt& each : quillory.library().value().loosePrompts) {
        if (listID && each.id == *listID)
            list = &each;
    }
    if (!list || list->snippets.isEmpty()) {
        std::fprintf(stderr, "the selected list is not a loose list with snippets\n");
        return 1;
    }
    state.editSnippet(list->snippets.first(), false);
    bench::runFor(500);
    auto* editor = window.findChild<SnippetEditor*>();
    if (!editor) {
        std::fprintf(stderr, "no editor came up\n");
        return 1;
    }
    // Typing starts on a coloured text, as a user's would: its first
    // colouring may have to start the script engine, which ended during the
    // rest above.
    for (int waited = 0; !editor->hasCompletedFirstHighlight() && waited < 10000; waited += 50)
        bench::runFor(50);
    QWidget* text = editor->textView();
    text->setFocus();

    // Each keystroke: the time until the event loop is free again, and the GUI
    // thread's processor time over the 150 ms after it (the editor's delayed
    // colouring included), less what the same wait costs without a key.
    constexpr int keystrokes = 40;
    constexpr int pause = 150;
    double idleProcessCpu = 0;
    const double idleCpu = [&] {
        const double cpu = bench::threadCpuMilliseconds();
        const double process = bench::processCpuMilliseconds();
        bench::runFor(pause);
        idleProcessCpu = bench::processCpuMilliseconds() - process;
        return bench::threadCpuMilliseconds() - cpu;
    }();
    const double processBefore = bench::processCpuMilliseconds();
    std::vector<double> untilFree, cpu;
    for (int i = 0; i < keystrokes; ++i) {
        const double cpuBefore = bench::threadCpuMilliseconds();
        QElapsedTimer t;
        t.start();
        typeCharacter(text, char('a' + i % 26));
        QApplication::processEvents();
        untilFree.push_back(double(t.nsecsElapsed()) / 1e6);
        bench::runFor(pause);
        cpu.push_back(bench::threadCpuMilliseconds() - cpuBefore - idleCpu);
    }
    // Every thread's share: the snapshot and its index updated, the old ones
    // freed, and the saves of the burst (written now, if still waiting for
    // the typing to pause).
    quillory.library().waitForSaves();
    bench::runFor(pause);
    const double perKeystroke =
        ((bench::processCpuMilliseconds() - processBefore) - (keystrokes + 1) * idleProcessCpu) /
        keystrokes;
    bench::runFor(1000);
    std::printf("%-58s %9.1f MB\n", "memory after the keystrokes", residentMegabytes());
    // What every keystroke cost before saves left the GUI thread: writing the
    // whole library file.
    const double synchronousSave = bench::medianMilliseconds(5, [&] {
        LibraryWriter::writeDataFile(quillory.library().value(), bench::dataFolder().folder());
    });
    std::sort(untilFree.begin(), untilFree.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("\n%-58s %9s %9s\n", "a keystroke in the editor, GUI thread", "median", "max");
    std::printf("%-58s %6.2f ms %6.2f ms\n", "  until the event loop is free",
                untilFree[keystrokes / 2], untilFree.back());
    std::printf("%-58s %6.2f ms %6.2f ms\n", "  processor time, delayed work included",
                cpu[keystrokes / 2], cpu.back());
    bench::report("a keystroke, processor time of every thread (saves included)", perKeystroke);
    bench::report("reference: one save of the library file, as each keystroke did",
                  synchronousSave);
    return 0;
}
