// One huge snippet in the snippet editor and in the read view, each beside a
// bare QPlainTextEdit holding the same text in the same run: opening it until
// it is on screen (the editor and the read view until their colouring is in),
// and one keystroke at its end until the colouring that follows it is in.
// Figures are wall time and the GUI thread's own CPU time; on a shared
// machine the CPU time is the one to compare. Offscreen unless QT_QPA_PLATFORM
// says otherwise. Arguments pick the texts: "10k", "100k", "1mb" (all three
// when none is given).
#include "BenchClock.h"
#include "HugeTexts.h"

#include "editor/FocusAwareTextView.h"
#include "editor/SharedHighlighter.h"
#include "editor/SnippetEditor.h"
#include "editor/SnippetHighlightedDocumentView.h"
#include "platform/MemoryPolicy.h"
#include "platform/linux/SystemTimers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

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

void print(const char* what, const Figure& figure, const Figure& bare)
{
    std::printf("  %-34s %9.1f ms wall %9.1f ms GUI thread   (%5.1fx / %5.1fx the bare editor)\n",
                what, figure.wallMs, figure.guiCpuMs, figure.wallMs / std::max(bare.wallMs, 0.01),
                figure.guiCpuMs / std::max(bare.guiCpuMs, 0.01));
    std::fflush(stdout);
}

void typeAtEnd(QTextEdit* view)
{
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End);
    view->setTextCursor(cursor);
}

void typeCharacter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void benchText(const char* name, const QString& text)
{
    std::printf("%s: %lld lines, %.2f MB\n", name, qlonglong(text.count(QLatin1Char('\n')) + 1),
                double(text.size()) / 1e6);
    SystemTimers timers;
    SharedHighlighter highlighter;

    QPlainTextEdit bare;
    bare.resize(900, 700);
    bare.show();
    const Figure bareOpen = measure([&] {
        bare.setPlainText(text);
        bare.repaint();
    });
    print("bare editor: open", bareOpen, bareOpen);
    QTextCursor end = bare.textCursor();
    end.movePosition(QTextCursor::End);
    bare.setTextCursor(end);
    const Figure bareKey = measure([&] {
        typeCharacter(bare.viewport());
        bare.repaint();
    });
    print("bare editor: keystroke at the end", bareKey, bareKey);
    // Without wrapping a long line is still one paragraph laid out whole.
    bare.setLineWrapMode(QPlainTextEdit::NoWrap);
    bare.repaint();
    const Figure bareUnwrappedKey = measure([&] {
        typeCharacter(bare.viewport());
        bare.repaint();
    });
    print("bare editor, wrap off: keystroke", bareUnwrappedKey, bareKey);

    SnippetEditor editor(highlighter, timers);
    editor.resize(900, 700);
    editor.show();
    runUntil([&] { return editor.isRevealed(); });
    const Figure editorOpen = measure([&] {
        editor.setText(text);
        // The editor has coloured before (its empty text), so this
        // colouring waits for the pause like any other.
        bench::runFor(EditorColoringSchedule::Timing{}.highlightDelayMs + 20);
        runUntil([&] { return highlighter.isIdle(); });
        bench::runFor(50);
        editor.repaint();
    });
    print("editor: open until coloured", editorOpen, bareOpen);
    editor.textView()->setFocus();
    typeAtEnd(editor.textView());
    bench::runFor(50);
    const Figure editorKey = measure([&] {
        typeCharacter(editor.textView());
        editor.repaint();
    });
    print("editor: keystroke at the end", editorKey, bareKey);
    // The colouring pause, then the colouring and its apply: the GUI thread's
    // share of it, the idle pause itself costing next to nothing.
    const Figure editorColoring = measure([&] {
        bench::runFor(EditorColoringSchedule::Timing{}.highlightDelayMs + 20);
        runUntil([&] { return highlighter.isIdle(); });
        // Its result reaches the GUI thread through the event loop.
        bench::runFor(50);
        editor.repaint();
    });
    print("editor: the colouring after it", editorColoring, bareKey);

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
    print("read view: open until coloured", readOpen, bareOpen);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList picked;
    for (int i = 1; i < argc; ++i)
        picked << QString::fromLocal8Bit(argv[i]);
    if (picked.isEmpty())
        picked = {QStringLiteral("10k"), QStringLiteral("100k"), QStringLiteral("1mb")};
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n\n", load[0], load[1], load[2]);
    for (const QString& which : picked) {
        if (which == QLatin1String("10k"))
            benchText("10,000 lines", longPrompt(10000));
        else if (which == QLatin1String("100k"))
            benchText("100,000 lines", longPrompt(100000));
        else if (which == QLatin1String("1mb"))
            benchText("1 MB on one line", hugeText(HugeText::oneLine));
    }
    return 0;
}
