// One huge snippet where a user meets it: the whole program on a fresh start
// opening it from its card, in the editor (Edit) and in the read view (the
// card's "View N more lines"), each a program of its own in private folders;
// the first editor of a window (the text set before the editor has its
// size), an editor already on screen, a keystroke at its end and the colouring after it, a paste of
// the text into an empty snippet, and the read view. Each figure stands beside a bare
// QPlainTextEdit of the same width given 1 MB of words in the same run (the reference, the median
// of five runs after one to warm up), and
// beside a bare one given the same text where Qt lays that out in reasonable time (not a line with
// nowhere to break it). Figures are wall time and the GUI thread's own CPU time; on a shared
// machine the CPU time is the one to compare. Offscreen unless QT_QPA_PLATFORM
// says otherwise. Arguments pick the texts: "10k", "100k", "1mb" (words on one
// line), "hex" (1 MB on one line with nowhere to break), "dump" (a prompt
// holding a 64 KB hex dump), "10mb" (10 MB of short lines, with the memory it
// holds), "readview" (the read view of 10 MB on one line, 10 MB of short
// lines and 100,000 lines beside a bare QTextEdit, until the window is idle,
// with the memory each holds), "program" (the same texts as a snippet of the
// whole program, shown in its list and then in the read view: what it costs
// the program in memory and the read view's time until the window is idle,
// beside a bare QTextEdit); all but "10mb", "readview", "program" and
// "shapes" when none is given. "shapes" picks the texts that
// test where a text is wrapped anywhere and where it is coloured: words joined
// by no-break spaces ("nbsp64k", "nbsp256k", "nbsp1mb", "figure256k",
// "narrow256k"), 1 MB of runs 1,000 to 9,990 characters long ("runs1000",
// "runs2000", "runs5000", "runs9990"), 1 MB of runs on each side of the wrap
// cut-off ("wrapbelow", "wrapabove") and words on each side of the colouring
// cut-off ("colorbelow", "colorabove"). "scripts" picks texts in other
// scripts, 256 K and 1 M characters of each ("thai256k", "thai1mb": Thai
// without spaces on one line; "thailines…": the same in lines of 40;
// "cjk…": ideographs without punctuation; "emoji…": emoji sequences
// joined by zero-width joiners; "arabic…": Arabic prose; "marks…": Latin
// words heavy with combining marks); the fonts they are drawn with change
// the figures (scripts/install-deps.sh --bench installs the distribution's).
// The fresh-start figures and the pastes (beside bare editors pasting the
// same text after the same short line) run until the window is idle: the
// last moment it was busy for more than 50 ms at a time.
// "caret [script]" (Thai when none is named) leaves the caret blinking in a
// long line after a paste, a redo or an agent's write, and counts
// how late the event loop answers, beside bare editors given the same paste.
// "longviews" times the views outside the editor that show a long text whole,
// on letters without spaces: an agent's launch approval of 250 K and 1 M of
// them ("approval"), 250 K pasted into the fill form's multi-line field, then
// a key typed there ("fill"), and the code block popover opened with 250,000
// of them on the clipboard, then closed with Escape, beside the snippet
// editor given the same text ("codeblock"); all three when none is named.
#include "BenchClock.h"
#include "ChildProgram.h"
#include "EditPathTexts.h"
#include "HugeTexts.h"
#include "WholeProgram.h"

#include "GeneratedLibrary.h"

#include "app/ContentView.h"
#include "app/DetailView.h"
#include "app/MainWindowState.h"
#include "app/QuilloryApp.h"
#include "app/SnippetCard.h"
#include "delivery/LaunchApprovalDialog.h"
#include "delivery/VariableFillAnswers.h"
#include "delivery/VariableFillSheetView.h"
#include "editor/CodeBlockPopover.h"
#include "editor/FocusAwareTextView.h"
#include "editor/SharedHighlighter.h"
#include "editor/SnippetEditor.h"
#include "editor/SnippetHighlightedDocumentView.h"
#include "library/DataFolder.h"
#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "library/LibraryWriter.h"
#include "library/RecentSnippetsStore.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SystemTimers.h"
#include "text/LineWrapChoice.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Turns the event loop until `done`, checking every few milliseconds.
void runUntil(const std::function<bool()>& done)
{
    QCoreApplication::processEvents();
    while (!done())
        bench::runFor(5);
}

struct Figure {
    double wallMs = 0;
    double guiCpuMs = 0;
};

Figure measure(const std::function<void()>& work)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = bench::threadCpuMilliseconds();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, bench::threadCpuMilliseconds() - cpu};
}

// The bare editor given about 1 MB of words: what every figure is set against.
struct Reference {
    Figure open, key;
};

// `figure` beside the reference and, where there is one, beside the bare
// editor given the same text.
void print(const char* what, const Figure& figure, const Figure& reference,
           const std::optional<Figure>& sameText = std::nullopt)
{
    std::printf("  %-40s %9.1f ms wall %9.1f ms GUI thread   (%5.1fx / %5.1fx the reference", what,
                figure.wallMs, figure.guiCpuMs, figure.wallMs / std::max(reference.wallMs, 0.01),
                figure.guiCpuMs / std::max(reference.guiCpuMs, 0.01));
    if (sameText)
        std::printf(", %5.1fx the bare editor with this text",
                    figure.guiCpuMs / std::max(sameText->guiCpuMs, 0.01));
    std::printf(")\n");
    std::fflush(stdout);
}

void typeCharacter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

QTextCursor atEnd(QTextCursor cursor)
{
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

// The bare editor opening `text` and taking a keystroke at its end.
Reference bareEditor(const QString& text)
{
    QPlainTextEdit bare;
    bare.resize(900, 700);
    bare.show();
    QCoreApplication::processEvents();
    Reference figures;
    figures.open = measure([&] {
        bare.setPlainText(text);
        bare.repaint();
    });
    bare.setTextCursor(atEnd(bare.textCursor()));
    figures.key = measure([&] {
        typeCharacter(bare.viewport());
        bare.repaint();
    });
    return figures;
}

void runUntilColoured(SharedHighlighter& highlighter)
{
    bench::runFor(EditorColoringSchedule::Timing{}.highlightDelayMs + 20);
    runUntil([&] { return highlighter.isIdle(); });
    // Its result reaches the GUI thread through the event loop.
    bench::runFor(50);
}

// The texts that test the wrap and colouring cut-offs, by their arguments.
std::optional<std::pair<const char*, QString>> shapeFor(const QString& which)
{
    const auto words = [](qsizetype length) { return hugeText(HugeText::oneLine).left(length); };
    const std::pair<const char*, std::function<QString()>> shapes[] = {
        {"nbsp64k", [] { return runsOf(64 * 1024, 6, QChar(0x00A0)); }},
        {"nbsp256k", [] { return runsOf(256 * 1024, 6, QChar(0x00A0)); }},
        {"nbsp1mb", [] { return runsOf(megabyte, 6, QChar(0x00A0)); }},
        {"figure256k", [] { return runsOf(256 * 1024, 6, QChar(0x2007)); }},
        {"narrow256k", [] { return runsOf(256 * 1024, 6, QChar(0x202F)); }},
        {"runs1000", [] { return runsOf(megabyte, 1000); }},
        {"runs2000", [] { return runsOf(megabyte, 2000); }},
        {"runs5000", [] { return runsOf(megabyte, 5000); }},
        {"runs9990", [] { return runsOf(megabyte, 9990); }},
        {"wrapbelow", [] { return runsOf(megabyte, 900); }},
        {"wrapabove", [] { return runsOf(megabyte, 1100); }},
        {"colorbelow", [&] { return words(500'000); }},
        {"colorabove", [&] { return words(500'001); }},
    };
    for (const auto& [name, make] : shapes) {
        if (which == QLatin1String(name))
            return std::pair(name, make());
    }
    return std::nullopt;
}

QStringList shapeNames()
{
    return {
        QStringLiteral("nbsp64k"),    QStringLiteral("nbsp256k"),   QStringLiteral("nbsp1mb"),
        QStringLiteral("figure256k"), QStringLiteral("narrow256k"), QStringLiteral("runs1000"),
        QStringLiteral("runs2000"),   QStringLiteral("runs5000"),   QStringLiteral("runs9990"),
        QStringLiteral("wrapbelow"),  QStringLiteral("wrapabove"),  QStringLiteral("colorbelow"),
        QStringLiteral("colorabove")};
}

// Whether a bare editor lays `which` out in reasonable time: not a long line
// it can only break at word boundaries by walking each run to its end.
bool bareEditorTakes(const QString& which)
{
    return which != QLatin1String("hex") && !which.startsWith(QLatin1String("nbsp")) &&
           which != QLatin1String("figure256k") && which != QLatin1String("narrow256k");
}

// The reference warm: the median of five runs after one that warms up.
Reference warmReference()
{
    const QString text = hugeText(HugeText::oneLine);
    bareEditor(text);
    std::vector<Reference> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(bareEditor(text));
    const auto median = [&](Figure Reference::*part) {
        std::vector<Figure> figures;
        for (const Reference& run : runs)
            figures.push_back(run.*part);
        std::sort(figures.begin(), figures.end(),
                  [](const Figure& a, const Figure& b) { return a.guiCpuMs < b.guiCpuMs; });
        return figures[figures.size() / 2];
    };
    return {median(&Reference::open), median(&Reference::key)};
}

struct ScriptShape {
    const char* name;
    ScriptText kind;
    qsizetype length;
};

const ScriptShape scriptShapes[] = {
    {"thai256k", ScriptText::thai, 256 * 1024},
    {"thai1mb", ScriptText::thai, megabyte},
    {"thailines256k", ScriptText::thaiLines, 256 * 1024},
    {"thailines1mb", ScriptText::thaiLines, megabyte},
    {"cjk256k", ScriptText::cjk, 256 * 1024},
    {"cjk1mb", ScriptText::cjk, megabyte},
    {"emoji256k", ScriptText::emoji, 256 * 1024},
    {"emoji1mb", ScriptText::emoji, megabyte},
    {"arabic256k", ScriptText::arabic, 256 * 1024},
    {"arabic1mb", ScriptText::arabic, megabyte},
    {"marks256k", ScriptText::combiningMarks, 256 * 1024},
    {"marks1mb", ScriptText::combiningMarks, megabyte},
};

// The texts the arguments name, with what each is called.
std::optional<std::pair<const char*, QString>> textFor(const QString& which)
{
    if (auto shape = shapeFor(which))
        return shape;
    if (which == QLatin1String("10k"))
        return std::pair("10,000 lines", longPrompt(10000));
    if (which == QLatin1String("100k"))
        return std::pair("100,000 lines", longPrompt(100000));
    if (which == QLatin1String("1mb"))
        return std::pair("1 MB of words on one line", hugeText(HugeText::oneLine));
    if (which == QLatin1String("hex"))
        return std::pair("1 MB on one line with nowhere to break it",
                         hugeText(HugeText::unbrokenLine));
    if (which == QLatin1String("dump"))
        return std::pair("a prompt holding a 64 KB hex dump", hugeText(HugeText::hexDumpPrompt));
    for (const auto& [name, kind, length] : scriptShapes) {
        if (which == QLatin1String(name))
            return std::pair(name, scriptText(kind, length));
    }
    if (which == QLatin1String("10mb"))
        return std::pair("10 MB of short lines",
                         QString(hugeText(HugeText::manyLines) + u'\n').repeated(4));
    return std::nullopt;
}

// Turns the event loop for three seconds: the time until the end of its last
// turn longer than 50 ms (0 when none was), and its longest turn.
std::pair<double, qint64> untilIdle()
{
    QElapsedTimer watch;
    watch.start();
    qint64 longest = 0;
    qint64 lastBusyEnd = 0;
    for (qint64 last = 0; watch.elapsed() < 3000;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 turn = watch.elapsed() - last;
        longest = std::max(longest, turn);
        last = watch.elapsed();
        if (turn > 50)
            lastBusyEnd = last;
    }
    return {double(lastBusyEnd), longest};
}

// The whole program's start in private folders under `home`: a library of
// one list holding snippets of `contents`, written as the program finds it.
// Answers the list's id, or nothing when the file could not be written.
std::optional<QUuid> writeHugeList(const QTemporaryDir& home, const QStringList& contents)
{
    bench::usePrivateFolders(home);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    Prompt list;
    list.id = QUuid::createUuid();
    list.title = QStringLiteral("Huge");
    for (const QString& content : contents) {
        Snippet made;
        made.id = QUuid::createUuid();
        made.content = content;
        list.snippets << made;
    }
    AppData library;
    library.loosePrompts = {list};
    if (!LibraryWriter::writeDataFile(library, bench::dataFolder().folder()))
        return std::nullopt;
    return list.id;
}

// In a program of its own (the bench started again with "--window"): the
// whole program on a fresh start, in private folders, on a library of one
// list holding a short snippet and `text`; the window shown at 1200 x 800 and
// idle, then the snippet opened from its card, for editing or reading. Prints
// the wall and GUI thread time until the click returns, the time until the
// window is idle (the end of the last turn of its event loop that took more
// than 50 ms, over three seconds) and the longest turn.
int windowFigures(const QString& text, bool read)
{
    QTemporaryDir home;
    const std::optional<QUuid> listID = writeHugeList(home, {QStringLiteral("A short one"), text});
    if (!listID)
        return 1;
    LinuxPlatform desktop;
    QuilloryApp quillory(desktop.seams(), *DataFolder::open(Paths::genericDataDirectory()));
    quillory.launch({});
    ContentView& window = quillory.showMainWindow();
    window.resize(1200, 800);
    MainWindowState& state = window.state();
    state.navigation().setSelection(SidebarSelection::prompt(*listID));
    // Idle: a whole second with the process mostly at rest.
    for (double busy = 1000; busy > 50;) {
        const double cpu = bench::processCpuMilliseconds();
        bench::runFor(1000);
        busy = bench::processCpuMilliseconds() - cpu;
    }
    // The huge snippet as a click on its card hands it over: the library's own.
    const Snippet huge = quillory.library().value().loosePrompts.first().snippets.last();
    const Figure opened = measure([&] {
        state.editSnippet(huge, read);
        QCoreApplication::processEvents();
        window.repaint();
    });
    const auto [idleMs, longest] = untilIdle();
    std::printf("%.1f %.1f %lld %.1f\n", opened.wallMs, opened.guiCpuMs, qlonglong(longest),
                opened.wallMs + idleMs);
    return 0;
}

// Runs the window figures in a program of their own.
void printWindowFigures(const char* what, const QString& which, bool read,
                        const Reference& reference, const std::optional<Figure>& sameText)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--window"), read ? QStringLiteral("read") : QStringLiteral("edit"),
                 which});
    // A program that hangs is reported as such, not waited for.
    if (!child.waitForFinished(120'000)) {
        child.kill();
        child.waitForFinished();
        std::printf("  %-40s not back after 120 s\n", what);
        return;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 4) {
        std::printf("  %-40s failed\n", what);
        return;
    }
    print(what, {figures[0].toDouble(), figures[1].toDouble()}, reference.open, sameText);
    std::printf("  %-40s %9.1f ms until the window was idle, %lld ms its longest turn\n", "",
                figures[3].toDouble(), figures[2].toLongLong());
}

namespace readview {

using bench::Busy;
using bench::runUntilIdle;

} // namespace readview

// A paste of `text` at the end of `view`'s short text, from the paste until
// the window is idle, and the GUI thread's time over it.
template <typename View>
std::pair<Figure, readview::Busy> pasteUntilIdle(View& view, const QString& text)
{
    view.setTextCursor(atEnd(view.textCursor()));
    QApplication::clipboard()->setText(text);
    QCoreApplication::processEvents();
    readview::Busy busy;
    const Figure figure =
        measure([&] { busy = readview::runUntilIdle([&] { view.paste(); }, [] { return true; }); });
    return {{double(busy.untilIdleMs), figure.guiCpuMs}, busy};
}

// A bare editor of the kind `View` pasting `text` after a short line.
template <typename View> std::pair<Figure, readview::Busy> barePaste(const QString& text)
{
    View bare;
    bare.resize(900, 700);
    bare.show();
    bare.setPlainText(QStringLiteral("Pasted below:\n"));
    QCoreApplication::processEvents();
    return pasteUntilIdle(bare, text);
}

void printPaste(const char* what, const std::pair<Figure, readview::Busy>& paste,
                const Reference& reference, const std::optional<Figure>& sameText)
{
    print(what, paste.first, reference.open, sameText);
    std::printf("  %-40s %9lld ms its longest turn", "", qlonglong(paste.second.longestTurnMs));
    if (sameText)
        std::printf(", %5.2fx the bare editor's time until idle",
                    paste.first.wallMs / std::max(sameText->wallMs, 1.0));
    std::printf("\n");
}

void benchText(const QString& which, const Reference& reference)
{
    const auto [name, text] = *textFor(which);
    // Qt lays a line with nowhere to break it out at word boundaries in time
    // that grows with its square: minutes for a megabyte.
    const bool bareTakesIt = bareEditorTakes(which);
    std::printf("%s: %lld lines, %lld characters\n", name,
                qlonglong(text.count(QLatin1Char('\n')) + 1), qlonglong(text.size()));
    SystemTimers timers;
    SharedHighlighter highlighter;
    const double memoryBefore = bench::residentMegabytes();

    std::optional<Reference> bare;
    std::optional<std::pair<Figure, readview::Busy>> barePasted;
    if (bareTakesIt) {
        bare = bareEditor(text);
        print("bare editor: open", bare->open, reference.open, bare->open);
        print("bare editor: keystroke at the end", bare->key, reference.key, bare->key);
        barePasted = barePaste<QPlainTextEdit>(text);
        printPaste("bare editor: pasted, until idle", *barePasted, reference, barePasted->first);
        printPaste("bare QTextEdit: pasted, until idle", barePaste<QTextEdit>(text), reference,
                   barePasted->first);
        {
            // The kind of view the editor and the read view are: it lays out
            // the whole text, the part not shown in the background.
            QTextEdit bareTextEdit;
            bareTextEdit.resize(900, 700);
            bareTextEdit.show();
            QCoreApplication::processEvents();
            readview::Busy busy;
            const Figure opened = measure([&] {
                busy = readview::runUntilIdle([&] { bareTextEdit.setPlainText(text); },
                                              [] { return true; });
            });
            printPaste("bare QTextEdit: open, until idle",
                       {{double(busy.untilIdleMs), opened.guiCpuMs}, busy}, reference, bare->open);
        }
    } else {
        std::printf("  (no bare editor with this text: Qt's word wrapping takes minutes on it)\n");
    }
    const auto sameOpen = [&] { return bare ? std::optional(bare->open) : std::nullopt; };
    const auto sameKey = [&] { return bare ? std::optional(bare->key) : std::nullopt; };
    const auto samePaste = [&] {
        return barePasted ? std::optional(barePasted->first) : std::nullopt;
    };

    printWindowFigures("fresh start: Edit from the card", which, false, reference, sameOpen());
    printWindowFigures("fresh start: read view from the card", which, true, reference, sameOpen());

    // First, while no editor lays its text out in the background.
    SnippetHighlightedDocumentView reader(highlighter);
    reader.resize(900, 700);
    reader.show();
    SnippetHighlightedDocumentView::Inputs inputs;
    inputs.request.content = text;
    inputs.request.scheme = ColorScheme::Light;
    inputs.request.palette = {0.8, 0.65, 0.85};
    const Figure readOpen = measure([&] {
        reader.setInputs(inputs);
        runUntil([&] { return highlighter.isIdle() && !reader.shownText().isEmpty(); });
        QCoreApplication::processEvents();
        reader.repaint();
    });
    print("read view: open until coloured", readOpen, reference.open, sameOpen());
    reader.release();

    {
        // As the window's first Edit meets it: the editor on a page the stack
        // has not shown, at the size every new widget starts with.
        QStackedWidget stack;
        stack.resize(900, 700);
        stack.addWidget(new QWidget);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 8);
        auto* fresh = new SnippetEditor(highlighter, timers, page);
        layout->addWidget(fresh);
        stack.addWidget(page);
        stack.show();
        QCoreApplication::processEvents();
        const Figure first = measure([&] {
            fresh->setText(text);
            stack.setCurrentWidget(page);
            QCoreApplication::processEvents();
            stack.repaint();
        });
        print("first editor on a page not yet shown", first, reference.open, sameOpen());
    }

    SnippetEditor editor(highlighter, timers);
    editor.resize(900, 700);
    editor.show();
    runUntil([&] { return editor.isRevealed(); });
    const Figure editorOpen = measure([&] {
        editor.setText(text);
        // The editor has coloured before (its empty text), so this
        // colouring waits for the pause like any other.
        runUntilColoured(highlighter);
        editor.repaint();
    });
    print("editor: open until coloured", editorOpen, reference.open, sameOpen());
    editor.textView()->setFocus();
    editor.textView()->setTextCursor(atEnd(editor.textView()->textCursor()));
    bench::runFor(50);
    const Figure editorKey = measure([&] {
        typeCharacter(editor.textView());
        editor.repaint();
    });
    print("editor: keystroke at the end", editorKey, reference.key, sameKey());
    // The colouring pause, then the colouring and its apply: the GUI thread's
    // share of it, the idle pause itself costing next to nothing.
    const Figure editorColoring = measure([&] {
        runUntilColoured(highlighter);
        editor.repaint();
    });
    print("editor: the colouring after it", editorColoring, reference.key, sameKey());

    editor.setText(QStringLiteral("Pasted below:\n"));
    runUntilColoured(highlighter);
    const auto paste = pasteUntilIdle(*editor.textView(), text);
    printPaste("editor: pasted, until idle", paste, reference, samePaste());

    std::printf("  memory held with the text in the editor and the read view: %.0f MB (%.0fx the "
                "text's %.0f MB)\n\n",
                bench::residentMegabytes() - memoryBefore,
                (bench::residentMegabytes() - memoryBefore) / (double(text.size()) * 2 / 1e6),
                double(text.size()) * 2 / 1e6);
}

// The read view beside a bare QTextEdit showing the same text, both timed
// from the text going in until the window is idle, and the memory each holds
// for it in this run.
namespace readview {

double settledMegabytes()
{
    MemoryPolicy::releaseFreePages();
    return bench::residentMegabytes();
}

struct Shown {
    Busy busy;
    double megabytes = 0;
};

// A bare QTextEdit of the read view's size given `text`, wrapping as the
// read view does.
Shown bareTextEdit(const QString& text, QTextOption::WrapMode wrap)
{
    const double before = settledMegabytes();
    Shown shown;
    {
        QTextEdit bare;
        bare.setReadOnly(true);
        bare.setWordWrapMode(wrap);
        bare.resize(900, 700);
        bare.show();
        QCoreApplication::processEvents();
        shown.busy = runUntilIdle([&] { bare.setPlainText(text); }, [] { return true; });
        shown.megabytes = settledMegabytes() - before;
    }
    settledMegabytes();
    return shown;
}

Shown readView(const QString& text)
{
    // The highlighter's engine is the program's, whatever it shows.
    SharedHighlighter highlighter;
    const double before = settledMegabytes();
    Shown shown;
    {
        SnippetHighlightedDocumentView reader(highlighter);
        reader.resize(900, 700);
        reader.show();
        QCoreApplication::processEvents();
        SnippetHighlightedDocumentView::Inputs inputs;
        inputs.request.content = text;
        inputs.request.scheme = ColorScheme::Light;
        inputs.request.palette = {0.8, 0.65, 0.85};
        shown.busy =
            runUntilIdle([&] { reader.setInputs(inputs); },
                         [&] { return highlighter.isIdle() && !reader.shownText().isEmpty(); });
        shown.megabytes = settledMegabytes() - before;
    }
    settledMegabytes();
    return shown;
}

void printFigures(const char* name, const QString& text, QTextOption::WrapMode wrap)
{
    std::printf("%s: %lld lines, %.2f MB of text (%.0f MB as UTF-16)\n", name,
                qlonglong(text.count(QLatin1Char('\n')) + 1), double(text.size()) / 1048576.0,
                double(text.size()) * 2 / 1048576.0);
    const Shown bare = bareTextEdit(text, wrap);
    const Shown read = readView(text);
    std::printf("  bare QTextEdit: idle after %6lld ms (longest turn %5lld ms), holds %6.0f MB\n",
                qlonglong(bare.busy.untilIdleMs), qlonglong(bare.busy.longestTurnMs),
                bare.megabytes);
    std::printf("  read view:      idle after %6lld ms (longest turn %5lld ms), holds %6.0f MB\n",
                qlonglong(read.busy.untilIdleMs), qlonglong(read.busy.longestTurnMs),
                read.megabytes);
    std::printf("  read view / bare QTextEdit: %.2fx the time to idle, %.2fx the memory\n\n",
                double(read.busy.untilIdleMs) / std::max<qint64>(1, bare.busy.untilIdleMs),
                read.megabytes / std::max(1.0, bare.megabytes));
}

void run()
{
    printFigures("10 MB on one line with nowhere to break it", hexDigits(10 * 1048576),
                 QTextOption::WrapAnywhere);
    printFigures("10 MB of short lines", QString(hugeText(HugeText::manyLines) + u'\n').repeated(4),
                 QTextOption::WrapAtWordBoundaryOrAnywhere);
    printFigures("100,000 lines", hugeText(HugeText::manyLines),
                 QTextOption::WrapAtWordBoundaryOrAnywhere);
}

} // namespace readview

// What a huge snippet costs the whole program: the program on a fresh start
// with its list shown, and then with it open in the read view (from the
// click until the window is idle, as the read view alone is timed above),
// against the same program whose library lacks it (its read view showing
// the short snippet instead), each a program of its own, beside a bare
// QTextEdit holding the same text in this run.
namespace program {

struct Shape {
    const char* name;
    const char* argument;
    QTextOption::WrapMode wrap;
};

const Shape shapes[] = {
    {"10 MB on one line with nowhere to break it", "line", QTextOption::WrapAnywhere},
    {"10 MB of short lines", "lines", QTextOption::WrapAtWordBoundaryOrAnywhere},
    {"100,000 lines", "100k", QTextOption::WrapAtWordBoundaryOrAnywhere},
};

QString shapeText(const QString& shape)
{
    if (shape == QLatin1String("line"))
        return hexDigits(10 * 1048576);
    if (shape == QLatin1String("lines"))
        return QString(hugeText(HugeText::manyLines) + u'\n').repeated(4);
    return hugeText(HugeText::manyLines);
}

// Until a whole second passes with every thread of the process mostly at rest.
void runUntilAtRest()
{
    for (double busy = 1000; busy > 50;) {
        const double cpu = bench::processCpuMilliseconds();
        bench::runFor(1000);
        busy = bench::processCpuMilliseconds() - cpu;
    }
}

struct Figures {
    double listMegabytes = 0;
    double readMegabytes = 0;
    readview::Busy read;
};

// In a program of its own (the bench started again with "--program"): prints
// the resident memory, in MB, once the list is shown and once the snippet is
// open in the read view, each at rest, and how long the window was busy from
// the click that opened the read view.
int childFigures(const QString& shape, bool present)
{
    QTemporaryDir home;
    QStringList contents = {QStringLiteral("A short one")};
    if (present)
        contents << shapeText(shape);
    const std::optional<QUuid> listID = writeHugeList(home, contents);
    if (!listID)
        return 1;
    contents.clear();
    MemoryPolicy::releaseFreePages();

    LinuxPlatform desktop;
    QuilloryApp quillory(desktop.seams(), *DataFolder::open(Paths::genericDataDirectory()));
    quillory.launch({});
    ContentView& window = quillory.showMainWindow();
    window.resize(1200, 800);
    MainWindowState& state = window.state();
    state.navigation().setSelection(SidebarSelection::prompt(*listID));
    runUntilAtRest();
    const double listShown = readview::settledMegabytes();
    const auto* reader = window.findChild<SnippetHighlightedDocumentView*>();
    if (!reader)
        return 1;
    // The huge snippet, else the short one: the library's own value.
    const Snippet shown = quillory.library().value().loosePrompts.first().snippets.last();
    const readview::Busy read = readview::runUntilIdle(
        [&] { state.editSnippet(shown, true); }, [&] { return !reader->shownText().isEmpty(); });
    runUntilAtRest();
    std::printf("%.1f %.1f %lld %lld\n", listShown, readview::settledMegabytes(),
                qlonglong(read.untilIdleMs), qlonglong(read.longestTurnMs));
    return 0;
}

std::optional<Figures> childRun(const QString& shape, bool present)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--program"), shape,
                 present ? QStringLiteral("present") : QStringLiteral("absent")});
    // A program that hangs is reported as such, not waited for.
    if (!child.waitForFinished(300'000)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 4)
        return std::nullopt;
    return Figures{figures[0].toDouble(),
                   figures[1].toDouble(),
                   {figures[2].toLongLong(), figures[3].toLongLong()}};
}

void printFigures(const Shape& shape)
{
    const QString text = shapeText(QLatin1String(shape.argument));
    std::printf("the whole program, %s: %.0f MB as UTF-16\n", shape.name,
                double(text.size()) * 2 / 1048576.0);
    const readview::Shown bare = readview::bareTextEdit(text, shape.wrap);
    const auto absent = childRun(QLatin1String(shape.argument), false);
    const auto present = childRun(QLatin1String(shape.argument), true);
    if (!absent || !present) {
        std::printf("  a program failed or did not come back\n\n");
        return;
    }
    std::printf("  without it: %6.0f MB with the list shown, %6.0f MB in the read view\n",
                absent->listMegabytes, absent->readMegabytes);
    std::printf("  with it:    %6.0f MB with the list shown, %6.0f MB in the read view\n",
                present->listMegabytes, present->readMegabytes);
    const double readCost = present->readMegabytes - absent->readMegabytes;
    std::printf("  the snippet costs %.0f MB in its list, %.0f MB in the read view; a bare "
                "QTextEdit holding it %.0f MB: %.2fx\n",
                present->listMegabytes - absent->listMegabytes, readCost, bare.megabytes,
                readCost / std::max(1.0, bare.megabytes));
    std::printf("  read view from the click: idle after %6lld ms (longest turn %5lld ms); a bare "
                "QTextEdit: %6lld ms (%5lld ms): %.2fx\n\n",
                qlonglong(present->read.untilIdleMs), qlonglong(present->read.longestTurnMs),
                qlonglong(bare.busy.untilIdleMs), qlonglong(bare.busy.longestTurnMs),
                double(present->read.untilIdleMs) / std::max<qint64>(1, bare.busy.untilIdleMs));
}

void run()
{
    for (const Shape& shape : shapes)
        printFigures(shape);
}

} // namespace program

// The paths a long text takes into the editor, each timed from the action
// until the window is idle, on a fresh start of the whole program under
// private folders, beside a bare QPlainTextEdit and a bare QTextEdit doing
// the same with the same text, each a program of its own: the text opened
// from its card, pasted into a new snippet (the program's first paste) and
// into an open one, the paste's undo and redo (Ctrl+Shift+Z, then again by
// the toolbar's redo), Select All + Delete and its undo, a drop and an
// agent's write into the open editor. The texts are those of
// EditPathTexts.h ("editpaths" picks them all; "editpath-NAME" one).
namespace editing {

using editpaths::Script;
using editpaths::scriptNamed;
using editpaths::scripts;

// The steps of one program, as it prints them: one line each.
void report(const char* key, const readview::Busy& busy)
{
    std::printf("%s %lld %lld\n", key, qlonglong(busy.untilIdleMs), qlonglong(busy.longestTurnMs));
    std::fflush(stdout);
}

readview::Busy untilIdle(const std::function<void()>& action)
{
    return readview::runUntilIdle(action, [] { return true; });
}

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Drags `text` in from another program and drops it at the lower right of
// `view`'s text area.
void dropText(QAbstractScrollArea& view, const QString& text)
{
    QMimeData mime;
    mime.setText(text);
    QWidget* area = view.viewport();
    const QPoint at = area->rect().bottomRight() - QPoint(8, 8);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
}

template <typename View> void toEnd(View& view)
{
    view.setTextCursor(atEnd(view.textCursor()));
}

// After a paste into `view`: its undo, its redo by the keys, an undo again
// and a redo by `redoAgain`, then Select All + Delete and its undo.
template <typename View> void undoRedoSteps(View& view, const std::function<void()>& redoAgain)
{
    report("undo", untilIdle([&] { view.undo(); }));
    report("redo",
           untilIdle([&] { sendKey(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }));
    report("undo2", untilIdle([&] { view.undo(); }));
    report("redo2", untilIdle(redoAgain));
    report("clear", untilIdle([&] {
               view.selectAll();
               sendKey(&view, Qt::Key_Delete);
           }));
    report("clearundo", untilIdle([&] { view.undo(); }));
}

// Undoes the last step of `view`, drops `text` at the end of its text and
// undoes the drop.
template <typename View> void dropAfterUndo(View& view, const QString& text)
{
    view.undo();
    toEnd(view);
    program::runUntilAtRest();
    report("drop", untilIdle([&] { dropText(view, text); }));
    view.undo();
    program::runUntilAtRest();
}

// A bare editor of the kind `View`, on a fresh start: the same steps as the
// program's, the new snippet's paste and the open one's being the same
// paste after a short line. It wraps the text as the editor does: at word
// boundaries Qt lays out a long line with nowhere to break in minutes.
template <typename View> int bareSteps(const QString& text)
{
    View view;
    view.setWordWrapMode(LineWrapChoice::wrapModeFor(text));
    view.resize(900, 700);
    view.show();
    program::runUntilAtRest();
    report("open", untilIdle([&] { view.setPlainText(text); }));
    view.setPlainText(QStringLiteral("Pasted below:\n"));
    toEnd(view);
    QApplication::clipboard()->setText(text);
    program::runUntilAtRest();
    report("paste", untilIdle([&] { view.paste(); }));
    undoRedoSteps(view, [&] { view.redo(); });
    dropAfterUndo(view, text);
    report("agent", untilIdle([&] {
               QTextCursor all(view.document());
               all.select(QTextCursor::Document);
               all.insertText(text);
           }));
    return 0;
}

// The program on a fresh start, its window shown at 1200 x 800 on a list
// holding a short snippet and, for `opened`, the long one.
struct Program {
    QTemporaryDir home;
    std::optional<LinuxPlatform> desktop;
    std::optional<QuilloryApp> quillory;
    ContentView* window = nullptr;
    QUuid listID;

    bool start(const QStringList& contents)
    {
        const std::optional<QUuid> list = writeHugeList(home, contents);
        if (!list)
            return false;
        listID = *list;
        desktop.emplace();
        quillory.emplace(desktop->seams(), *DataFolder::open(Paths::genericDataDirectory()));
        quillory->launch({});
        window = &quillory->showMainWindow();
        window->resize(1200, 800);
        window->state().navigation().setSelection(SidebarSelection::prompt(listID));
        program::runUntilAtRest();
        return true;
    }
    MainWindowState& state() const { return window->state(); }
    DetailView& detail() const { return *window->findChild<DetailView*>(); }
    FocusAwareTextView& textView() const { return *detail().editor()->textView(); }
    Snippet snippet(int index)
    {
        return quillory->library().value().loosePrompts.first().snippets.at(index);
    }
};

// The new snippet's steps: its first paste, undo and redo both ways, and
// Select All + Delete with its undo.
int newSnippetSteps(const QString& text)
{
    Program program;
    if (!program.start({QStringLiteral("A short one")}))
        return 1;
    program.state().showCreateSnippet();
    QCoreApplication::processEvents();
    FocusAwareTextView& view = program.textView();
    view.setFocus();
    QApplication::clipboard()->setText(text);
    program::runUntilAtRest();
    report("pastenew", untilIdle([&] { view.paste(); }));
    undoRedoSteps(view, [&] { program.detail().model().redo(); });
    return 0;
}

// The open snippet's steps: the long text opened from its card, then pasted
// into the short one, dropped on it, and written into it by an agent.
int openSnippetSteps(const QString& text)
{
    Program program;
    if (!program.start({QStringLiteral("A short one"), text}))
        return 1;
    report("open", untilIdle([&] { program.state().editSnippet(program.snippet(1), false); }));
    program.state().finishEditing();
    program.state().editSnippet(program.snippet(0), false);
    QCoreApplication::processEvents();
    FocusAwareTextView& view = program.textView();
    view.setFocus();
    toEnd(view);
    QApplication::clipboard()->setText(text);
    program::runUntilAtRest();
    report("pasteopen", untilIdle([&] { view.paste(); }));
    dropAfterUndo(view, text);
    const QUuid id = program.snippet(0).id;
    report("agent", untilIdle([&] {
               program.quillory->library().edit([&](AppData& library) {
                   return LibraryTree::changeSnippet(library, id,
                                                     [&](Snippet& s) { s.content = text; });
               });
           }));
    return 0;
}

int childSteps(const QString& kind, const QString& script)
{
    const Script* picked = scriptNamed(script);
    if (!picked)
        return 2;
    const QString text = picked->make();
    if (kind == QLatin1String("plain"))
        return bareSteps<QPlainTextEdit>(text);
    if (kind == QLatin1String("textedit"))
        return bareSteps<QTextEdit>(text);
    if (kind == QLatin1String("new"))
        return newSnippetSteps(text);
    if (kind == QLatin1String("open"))
        return openSnippetSteps(text);
    return 2;
}

// The steps a program of `kind` printed, by key; a program that hangs past
// ten minutes is ended, keeping what it printed.
QMap<QString, readview::Busy> childRun(const QString& kind, const QString& script)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--editpath"), kind, script});
    if (!child.waitForFinished(600'000)) {
        child.kill();
        child.waitForFinished();
    }
    QMap<QString, readview::Busy> steps;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 3)
            steps.insert(QString::fromLatin1(fields[0]),
                         {fields[1].toLongLong(), fields[2].toLongLong()});
    }
    return steps;
}

struct Row {
    const char* what;
    const char* ours;     // the key of the program's step
    const char* oursKind; // the program that takes it
    const char* bare;     // the bare editors' step it stands beside
};

const Row rows[] = {
    {"opened from its card", "open", "open", "open"},
    {"pasted into a new snippet", "pastenew", "new", "paste"},
    {"its undo", "undo", "new", "undo"},
    {"its redo (Ctrl+Shift+Z)", "redo", "new", "redo"},
    {"undone again", "undo2", "new", "undo2"},
    {"redone by the toolbar", "redo2", "new", "redo2"},
    {"Select All + Delete", "clear", "new", "clear"},
    {"its undo", "clearundo", "new", "clearundo"},
    {"pasted into an open snippet", "pasteopen", "open", "paste"},
    {"dropped on an open snippet", "drop", "open", "drop"},
    {"an agent's write into the open editor", "agent", "open", "agent"},
};

void printScript(const Script& script)
{
    const QString text = script.make();
    std::printf("%s: %lld lines, %lld characters\n", script.name,
                qlonglong(text.count(QLatin1Char('\n')) + 1), qlonglong(text.size()));
    std::printf("  %-40s %10s %10s %10s   until idle (longest turn), ms; ours / QPlainTextEdit, "
                "/ QTextEdit\n",
                "", "ours", "plain", "QTextEdit");
    std::fflush(stdout);
    const QString name = QLatin1String(script.name);
    const QMap<QString, readview::Busy> plain = childRun(QStringLiteral("plain"), name);
    const QMap<QString, readview::Busy> textEdit = childRun(QStringLiteral("textedit"), name);
    const QMap<QString, QMap<QString, readview::Busy>> ours = {
        {QStringLiteral("new"), childRun(QStringLiteral("new"), name)},
        {QStringLiteral("open"), childRun(QStringLiteral("open"), name)}};
    const auto cell = [](const QMap<QString, readview::Busy>& steps, const char* key) {
        const auto found = steps.find(QLatin1String(key));
        return found == steps.end() ? std::optional<readview::Busy>() : std::optional(*found);
    };
    for (const Row& row : rows) {
        const auto mine = cell(ours[QLatin1String(row.oursKind)], row.ours);
        const auto bare = cell(plain, row.bare);
        const auto bareText = cell(textEdit, row.bare);
        const auto shown = [](const std::optional<readview::Busy>& b) {
            return b ? QStringLiteral("%1 (%2)").arg(b->untilIdleMs).arg(b->longestTurnMs)
                     : QStringLiteral("no answer");
        };
        const auto ratio = [&](const std::optional<readview::Busy>& other) {
            return mine && other
                       ? QString::number(double(mine->untilIdleMs) /
                                             double(std::max<qint64>(1, other->untilIdleMs)),
                                         'f', 2)
                       : QStringLiteral("-");
        };
        // Within a second, or within twice a bare editor that takes longer.
        const qint64 slowerBare =
            std::max(bare ? bare->untilIdleMs : 0, bareText ? bareText->untilIdleMs : 0);
        const bool met = mine && mine->untilIdleMs <= std::max<qint64>(1000, 2 * slowerBare);
        std::printf("  %-40s %14s %14s %14s   %5s %5s  %s\n", row.what, qPrintable(shown(mine)),
                    qPrintable(shown(bare)), qPrintable(shown(bareText)), qPrintable(ratio(bare)),
                    qPrintable(ratio(bareText)), met ? "" : "over");
        std::fflush(stdout);
    }
    std::printf("\n");
}

void run(const QStringList& names)
{
    for (const Script& script : scripts) {
        if (names.isEmpty() || names.contains(QLatin1String(script.name)))
            printScript(script);
    }
}

// The caret blinking in a long line the text went in as: after `action`,
// the caret blinking at Qt's usual rate in a focused view, a ping
// every 100 ms for 15 s. Prints how many of the pings after the first 5 s
// came over 0.2 s after the one before, how many pings there were, the
// longest wait, and the GUI thread's CPU time over the 15 s.
void reportCaretPings(QWidget& view, const std::function<void()>& action)
{
    QApplication::setCursorFlashTime(1000);
    QApplication::setActiveWindow(view.window());
    view.setFocus();
    const double cpu = bench::threadCpuMilliseconds();
    QElapsedTimer clock;
    clock.start();
    action();
    QElapsedTimer sinceLast;
    sinceLast.start();
    int late = 0;
    int pings = 0;
    qint64 longest = 0;
    QTimer ping;
    ping.setInterval(100);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        const qint64 waited = sinceLast.restart();
        if (clock.elapsed() < 5000)
            return;
        ++pings;
        late += waited > 200 ? 1 : 0;
        longest = std::max(longest, waited);
    });
    ping.start();
    bench::runFor(int(std::max<qint64>(0, 15000 - clock.elapsed())));
    std::printf("%d %d %lld %.0f\n", late, pings, qlonglong(longest),
                bench::threadCpuMilliseconds() - cpu);
}

// In a program of its own: the caret blinking after `step` of `text`: a paste
// into a bare editor of `kind` ("plain", "textedit") or into a new snippet
// ("paste"), that paste undone and redone ("redo"), or an agent's write into
// the open snippet ("agent").
int caretChild(const QString& kind, const QString& script)
{
    const Script* picked = scriptNamed(script);
    if (!picked)
        return 2;
    const QString text = picked->make();
    const auto bare = [&](auto& view) {
        view.setWordWrapMode(LineWrapChoice::wrapModeFor(text));
        view.resize(900, 700);
        view.show();
        view.setPlainText(QStringLiteral("Pasted below:\n"));
        toEnd(view);
        QApplication::clipboard()->setText(text);
        program::runUntilAtRest();
        reportCaretPings(view, [&] { view.paste(); });
        return 0;
    };
    if (kind == QLatin1String("plain")) {
        QPlainTextEdit view;
        return bare(view);
    }
    if (kind == QLatin1String("textedit")) {
        QTextEdit view;
        return bare(view);
    }
    Program program;
    if (kind == QLatin1String("agent")) {
        if (!program.start({QStringLiteral("A short one")}))
            return 1;
        program.state().editSnippet(program.snippet(0), false);
        QCoreApplication::processEvents();
        FocusAwareTextView& view = program.textView();
        toEnd(view);
        program::runUntilAtRest();
        const QUuid id = program.snippet(0).id;
        reportCaretPings(view, [&] {
            program.quillory->library().edit([&](AppData& library) {
                return LibraryTree::changeSnippet(library, id,
                                                  [&](Snippet& s) { s.content = text; });
            });
        });
        return 0;
    }
    if (!program.start({QStringLiteral("A short one")}))
        return 1;
    program.state().showCreateSnippet();
    QCoreApplication::processEvents();
    FocusAwareTextView& view = program.textView();
    QApplication::clipboard()->setText(text);
    program::runUntilAtRest();
    if (kind == QLatin1String("paste")) {
        reportCaretPings(view, [&] { view.paste(); });
        return 0;
    }
    view.setFocus();
    view.paste();
    view.undo();
    program::runUntilAtRest();
    reportCaretPings(view,
                     [&] { sendKey(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    return 0;
}

void runCaret(const QStringList& names)
{
    const char* const kinds[][2] = {
        {"plain", "bare QPlainTextEdit, pasted"},
        {"textedit", "bare QTextEdit, pasted"},
        {"paste", "pasted into a new snippet"},
        {"redo", "its undo and redo (Ctrl+Shift+Z)"},
        {"agent", "an agent's write into the open editor"},
    };
    for (const Script& script : scripts) {
        if (!(names.isEmpty() ? QLatin1String(script.name) == QLatin1String("thai")
                              : names.contains(QLatin1String(script.name))))
            continue;
        std::printf("%s, the caret blinking after the text went in: pings over 0.2 s late of "
                    "those after 5 s, the longest, the GUI thread's CPU over 15 s\n",
                    script.name);
        for (const auto& [kind, what] : kinds) {
            const std::optional<QByteArray> output = bench::childOutput(
                {QStringLiteral("--caret"), QLatin1String(kind), QLatin1String(script.name)},
                120'000);
            const QList<QByteArray> figures =
                output ? output->trimmed().split(' ') : QList<QByteArray>();
            if (figures.size() != 4) {
                std::printf("  %-40s failed\n", what);
                continue;
            }
            std::printf("  %-40s %3s of %3s late, longest %5s ms, CPU %6s ms\n", what,
                        figures[0].constData(), figures[1].constData(), figures[2].constData(),
                        figures[3].constData());
            std::fflush(stdout);
        }
        std::printf("\n");
    }
}

} // namespace editing

// The paths that read a huge snippet or lay it out outside the editor, each on
// a fresh start of the whole program in a program of its own, with the snippet
// in the list the window shows: the start itself ("start"), the start with the
// snippet among the recently copied ones, whose titles the tray's rows show
// ("recents"), a click on its card that copies it ("copy"), a click on the
// card of the same text asking for a value ("form": the fill form opening,
// then its Copy), and a click on the card of a short snippet that pastes the
// clipboard, which holds the text ("clipboard"). Each is timed from the start
// or the click until the window is idle, a copy until its card's feedback and
// its values' animation are over too (six seconds), with the window's longest
// turn (how long it did not answer) and the GUI thread's time, beside a bare
// QPlainTextEdit and a bare QTextEdit given the same text in this run.
//   huge_snippet_bench readpaths [texts…]
// names the texts as the other cases do ("scripts" for all of the other
// scripts'); Thai in lines of 40 and on one line, 1 MB of words and 100,000
// lines when none is named.
namespace readpaths {

const char* const paths[] = {"start", "recents", "copy", "form", "clipboard"};

QString recentID(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A left click in the middle of `target`.
void click(QWidget* target)
{
    const QPointF at = QRectF(target->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Runs `start` and the event loop until the window is idle, at least
// `atLeastMs` have passed and `ready` (when given) holds; prints "what
// idle-ms longest-turn-ms gui-cpu-ms".
void timed(const char* what, qint64 atLeastMs, const std::function<void()>& start,
           const std::function<bool()>& ready = {})
{
    QElapsedTimer clock;
    const double cpu = bench::threadCpuMilliseconds();
    const readview::Busy busy = readview::runUntilIdle(
        [&] {
            clock.start();
            start();
        },
        [&] { return clock.elapsed() >= atLeastMs && (!ready || ready()); });
    std::printf("%s %lld %lld %.1f\n", what, qlonglong(busy.untilIdleMs),
                qlonglong(busy.longestTurnMs), bench::threadCpuMilliseconds() - cpu);
    std::fflush(stdout);
}

// The card's "Copied" feedback and the animation of its values, with room.
constexpr qint64 afterCopyMs = 6000;

// Whether the tray's menu lists a recent snippet: once the library's first
// snapshot is out, which can take longer than a second of the window's rest.
// The tray's menu is the one without a parent (the window's menus are
// windows too) that ends in Quit.
bool trayListsARecent()
{
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        const auto* menu = qobject_cast<QMenu*>(shown);
        if (menu && !menu->parent() && !menu->actions().isEmpty() &&
            menu->actions().constLast()->text() == QLatin1String("Quit"))
            return menu->actions().constFirst()->text() != QLatin1String("No recent snippets");
    }
    return false;
}

// In a program of its own (the bench started again with "--readpath"):
// prints a line of figures for each step of `path`.
int childFigures(const QString& path, const QString& text)
{
    QTemporaryDir home;
    const bool form = path == QLatin1String("form");
    const bool pastes = path == QLatin1String("clipboard");
    const QString content = form     ? QStringLiteral("Dear {{who}},\n") + text
                            : pastes ? QStringLiteral("Pasted: {{clipboard}}")
                                     : text;
    const std::optional<QUuid> listID =
        writeHugeList(home, {QStringLiteral("A short one"), content});
    if (!listID)
        return 1;
    const QUuid hugeID = AppData::loadWithReport(bench::dataFolder(), QDateTime::currentDateTime())
                             .library.loosePrompts.first()
                             .snippets.last()
                             .id;
    if (pastes)
        QApplication::clipboard()->setText(text);
    std::unique_ptr<bench::WholeProgram> program;
    ContentView* window = nullptr;
    const bool recents = path == QLatin1String("recents");
    const auto start = [&] {
        program = std::make_unique<bench::WholeProgram>([&](Preferences& settings) {
            if (recents)
                settings.setValue(RecentSnippetsStore::defaultsKey, QStringList{recentID(hugeID)});
        });
        window = &program->window();
        window->state().navigation().setSelection(SidebarSelection::prompt(*listID));
    };
    timed("start", 0, start, [&] { return !recents || trayListsARecent(); });
    if (path == QLatin1String("start") || path == QLatin1String("recents"))
        return 0;
    SnippetCard* card = nullptr;
    for (SnippetCard* shown : window->findChildren<SnippetCard*>()) {
        if (shown->snippet().id == hugeID)
            card = shown;
    }
    if (!card)
        return 1;
    if (!form) {
        timed("copy", afterCopyMs, [&] { click(card); });
        return 0;
    }
    timed("click", 0, [&] { click(card); });
    auto* sheet = window->findChild<VariableFillSheetView*>();
    if (!sheet || !sheet->isVisible())
        return 1;
    if (QWidget* field = QApplication::focusWidget())
        typeCharacter(field);
    timed("formcopy", afterCopyMs, [&] { sheet->primaryButton()->click(); });
    return 0;
}

void run(const QString& which)
{
    const auto [name, text] = *textFor(which);
    std::printf("read paths, %s: %lld lines, %lld characters\n", name,
                qlonglong(text.count(QLatin1Char('\n')) + 1), qlonglong(text.size()));
    std::optional<Figure> plain;
    std::optional<readview::Shown> rich;
    if (bareEditorTakes(which)) {
        plain = bareEditor(text).open;
        rich = readview::bareTextEdit(text, QTextOption::WrapAtWordBoundaryOrAnywhere);
        std::printf("  %-34s %8.1f ms (GUI thread %.1f ms)\n", "bare QPlainTextEdit: open",
                    plain->wallMs, plain->guiCpuMs);
        std::printf("  %-34s %8lld ms, longest turn %lld ms\n", "bare QTextEdit: open until idle",
                    qlonglong(rich->busy.untilIdleMs), qlonglong(rich->busy.longestTurnMs));
    } else {
        std::printf("  (no bare editor with this text: Qt's word wrapping takes minutes on it)\n");
    }
    // A longest turn beside the bare editors' own: the time each held its window.
    const auto ratios = [&](double ms) {
        if (plain && rich)
            std::printf("   %5.2fx the bare QPlainTextEdit, %5.2fx the bare QTextEdit",
                        ms / std::max(plain->wallMs, 1.0),
                        ms / std::max(double(rich->busy.longestTurnMs), 1.0));
    };
    for (const char* path : paths) {
        const std::optional<QByteArray> output =
            bench::childOutput({QStringLiteral("--readpath"), QLatin1String(path), which}, 300'000);
        if (!output) {
            std::printf("  %-10s not back after 300 s\n", path);
            continue;
        }
        for (const QByteArray& line : output->split('\n')) {
            const QList<QByteArray> figures = line.split(' ');
            if (figures.size() != 4) {
                std::printf("  %-10s failed\n", path);
                break;
            }
            std::printf("  %-10s %-9s idle after %8lld ms, longest turn %8lld ms, GUI thread "
                        "%8.1f ms",
                        path, figures[0].constData(), figures[1].toLongLong(),
                        figures[2].toLongLong(), figures[3].toDouble());
            ratios(figures[2].toDouble());
            std::printf("\n");
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

int main(const QStringList& arguments)
{
    QStringList picked;
    for (const QString& which : arguments) {
        if (which == QLatin1String("scripts")) {
            for (const ScriptShape& shape : scriptShapes)
                picked << QLatin1String(shape.name);
        } else if (textFor(which)) {
            picked << which;
        }
    }
    if (picked.isEmpty())
        picked = {QStringLiteral("thailines1mb"), QStringLiteral("thai1mb"), QStringLiteral("1mb"),
                  QStringLiteral("100k")};
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n\n", load[0], load[1], load[2]);
    for (const QString& which : picked)
        run(which);
    return 0;
}

} // namespace readpaths

// The views outside the editor that show a long text whole.
namespace longviews {

// `length` letters with nowhere to break a line.
QString letters(qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QLatin1Char(char('a' + (i * 7 + i / 5) % 26));
    return text;
}

void report(const char* what, const readview::Busy& busy, double guiMs)
{
    std::printf("  %-52s idle after %7lld ms, longest turn %7lld ms, GUI thread %8.1f ms\n", what,
                qlonglong(busy.untilIdleMs), qlonglong(busy.longestTurnMs), guiMs);
    std::fflush(stdout);
}

// From the approval's making until it is on screen and the window idle.
void approval(qsizetype length)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = letters(length);
    snippet.launchTarget = LaunchTarget::terminal;
    LaunchApproval::Asking asking;
    asking.byAgent = true;
    std::unique_ptr<LaunchApprovalDialog> dialog;
    const double cpu = bench::threadCpuMilliseconds();
    const readview::Busy busy = readview::runUntilIdle(
        [&] {
            dialog = std::make_unique<LaunchApprovalDialog>(snippet, snippet.content.toString(),
                                                            asking, ButtonArming::Raised::onItsOwn);
            dialog->show();
        },
        [&] { return dialog->isVisible(); });
    const QByteArray what =
        QStringLiteral("an agent's approval of %1 K letters").arg(length / 1024).toUtf8();
    report(what.constData(), busy, bench::threadCpuMilliseconds() - cpu);
}

// A paste into the fill form's multi-line field until the window is idle,
// then a key typed at the text's end.
void fillField(qsizetype length)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = QStringLiteral("Notes: {{notes [[textarea]]}}");
    snippet.syncCustomVariables();
    VariableFillAnswers answers;
    VariableFillSheetView form(snippet, answers);
    form.show();
    readview::runUntilIdle([] {}, [] { return true; });
    auto* field = form.findChild<QPlainTextEdit*>();
    if (!field) {
        std::printf("  no multi-line field\n");
        return;
    }
    field->setFocus();
    QApplication::clipboard()->setText(letters(length));
    double cpu = bench::threadCpuMilliseconds();
    readview::Busy busy = readview::runUntilIdle([&] { field->paste(); }, [] { return true; });
    const QByteArray what =
        QStringLiteral("%1 K letters pasted into the fill form").arg(length / 1024).toUtf8();
    report(what.constData(), busy, bench::threadCpuMilliseconds() - cpu);
    cpu = bench::threadCpuMilliseconds();
    busy = readview::runUntilIdle([&] { typeCharacter(field); }, [] { return true; });
    report("  then a key typed at its end", busy, bench::threadCpuMilliseconds() - cpu);
}

// The snippet editor given `length` letters, and the code block popover
// opened with them on the clipboard, each from its making until the window is
// idle with the text coloured; then Escape in the popover until it has gone.
void codeBlock(qsizetype length)
{
    SystemTimers timers;
    SharedHighlighter highlighter;
    const QString text = letters(length);
    const QByteArray size = QStringLiteral("%L1 letters").arg(length).toUtf8();
    double cpu = 0;

    SnippetEditor editor(highlighter, timers);
    editor.resize(900, 700);
    editor.show();
    runUntil([&] { return editor.isRevealed(); });
    cpu = bench::threadCpuMilliseconds();
    const readview::Busy edited =
        readview::runUntilIdle([&] { editor.setText(text); }, [&] { return highlighter.isIdle(); });
    const double editedMs = bench::threadCpuMilliseconds() - cpu;
    report(QByteArray("the editor given " + size).constData(), edited, editedMs);

    QWidget window;
    window.resize(900, 700);
    window.show();
    QCoreApplication::processEvents();
    std::unique_ptr<CodeBlockPopover> popover;
    cpu = bench::threadCpuMilliseconds();
    const readview::Busy opened = readview::runUntilIdle(
        [&] {
            popover = std::make_unique<CodeBlockPopover>(
                QStringLiteral("python"), text, SyntaxPalette{0.8, 0.65, 0.85}, ColorScheme::Light,
                highlighter, timers, &window);
            popover->show();
        },
        [&] { return popover->isVisible() && highlighter.isIdle(); });
    const double openedMs = bench::threadCpuMilliseconds() - cpu;
    report(QByteArray("the code block popover opened with " + size).constData(), opened, openedMs);
    cpu = bench::threadCpuMilliseconds();
    const readview::Busy closed = readview::runUntilIdle(
        [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(popover->inputEditor(), &press);
        },
        [&] { return !popover->isVisible(); });
    const double closedMs = bench::threadCpuMilliseconds() - cpu;
    report("  then Escape until it has gone", closed, closedMs);
    std::printf("  popover against the editor: %.1fx until idle, %.1fx the GUI thread's time\n",
                double(opened.untilIdleMs + closed.untilIdleMs) /
                    double(std::max<qint64>(1, edited.untilIdleMs)),
                (openedMs + closedMs) / std::max(1.0, editedMs));
}

void run(const QStringList& picked)
{
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n\n", load[0], load[1], load[2]);
    std::printf("long texts outside the editor:\n");
    if (picked.isEmpty() || picked.contains(QStringLiteral("approval"))) {
        approval(256 * 1024);
        approval(megabyte);
    }
    if (picked.isEmpty() || picked.contains(QStringLiteral("fill")))
        fillField(256 * 1024);
    if (picked.isEmpty() || picked.contains(QStringLiteral("codeblock")))
        codeBlock(250'000);
}

} // namespace longviews

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A caret blinking at the end of a long line has the line drawn again
    // twice a second, which on a megabyte keeps any window from being idle.
    QApplication::setCursorFlashTime(0);
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("--program"))
        return program::childFigures(QString::fromLocal8Bit(argv[2]),
                                     QLatin1String(argv[3]) == QLatin1String("present"));
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("--editpath"))
        return editing::childSteps(QString::fromLocal8Bit(argv[2]),
                                   QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("--caret"))
        return editing::caretChild(QString::fromLocal8Bit(argv[2]),
                                   QString::fromLocal8Bit(argv[3]));
    if (argc >= 2 && QLatin1String(argv[1]) == QLatin1String("caret")) {
        editing::runCaret(QCoreApplication::arguments().mid(2));
        return 0;
    }
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("--readpath")) {
        const auto text = textFor(QString::fromLocal8Bit(argv[3]));
        return text ? readpaths::childFigures(QString::fromLocal8Bit(argv[2]), text->second) : 2;
    }
    if (argc >= 2 && QLatin1String(argv[1]) == QLatin1String("longviews")) {
        longviews::run(QCoreApplication::arguments().mid(2));
        return 0;
    }
    if (argc >= 2 && QLatin1String(argv[1]) == QLatin1String("readpaths"))
        return readpaths::main(QCoreApplication::arguments().mid(2));
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("--window")) {
        const auto text = textFor(QString::fromLocal8Bit(argv[3]));
        return text ? windowFigures(text->second, QLatin1String(argv[2]) == QLatin1String("read"))
                    : 2;
    }
    QStringList picked;
    for (int i = 1; i < argc; ++i)
        picked << QString::fromLocal8Bit(argv[i]);
    if (picked.isEmpty())
        picked = {QStringLiteral("10k"), QStringLiteral("100k"), QStringLiteral("1mb"),
                  QStringLiteral("hex"), QStringLiteral("dump")};
    if (const qsizetype at = picked.indexOf(QStringLiteral("scripts")); at >= 0) {
        picked.removeAt(at);
        for (const ScriptShape& shape : scriptShapes)
            picked << QLatin1String(shape.name);
    }
    if (const qsizetype at = picked.indexOf(QStringLiteral("shapes")); at >= 0) {
        picked.removeAt(at);
        picked += shapeNames();
    }
    // The editing paths pick their own texts and need no reference.
    QStringList editPaths;
    for (const QString& which : std::as_const(picked)) {
        if (which == QLatin1String("editpaths"))
            editPaths << QString();
        else if (which.startsWith(QLatin1String("editpath-")))
            editPaths << which.mid(9);
    }
    if (!editPaths.isEmpty()) {
        editPaths.removeAll(QString());
        editing::run(editPaths);
        return 0;
    }
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n\n", load[0], load[1], load[2]);
    const Reference reference = warmReference();
    print("reference, bare editor: 1 MB of words opened", reference.open, reference.open);
    print("reference, bare editor: keystroke at its end", reference.key, reference.key);
    std::printf("\n");
    for (const QString& which : picked) {
        if (which == QLatin1String("readview"))
            readview::run();
        else if (which == QLatin1String("program"))
            program::run();
        else if (textFor(which))
            benchText(which, reference);
    }
    return 0;
}
