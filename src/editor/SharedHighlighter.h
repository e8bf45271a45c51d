// The one off-screen highlighter all previews share: highlight.js lives in a
// JavaScriptCore context on its own worker thread (its engine is costly to
// create and holds tens of megabytes, so the composition root makes one
// highlighter for the run, which starts the engine only when some code is
// to be coloured), and every request is coloured there and answered through
// a QFuture. Continue on the GUI thread with
// whenFinished() (editor/WhenFinished.h); `result()` blocks (tests, benchmarks).
//
// Each call carries its own colour scheme and strengths, so requests for
// different schemes never disturb each other.
//
// The same thread is the render queue of the previews. Requests answered by
// a future come first; then keyed preview work, the views' before the saved
// snippets': a newer job for a key replaces one of that key still waiting,
// each lane holds at most `maxWaiting` (the oldest goes), and a key can be
// cancelled. When nothing else waits, the background walk (the rebuild of the
// disk cache) hands over one job at a time. shutdown() drops everything that
// waits and only lets the job under way finish.
//
// It holds its previews' in-memory caches too: two highlighters share none,
// and the caches go with their highlighter.
#pragma once

#include "editor/PreviewCache.h"
#include "editor/StyledText.h"
#include "editor/SyntaxColoring.h"
#include "editor/SyntaxPalette.h"
#include "platform/ColorScheme.h"
#include "platform/Timers.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class SharedHighlighter {
public:
    // `previewCacheFolder`: where rendered card previews are kept on disk
    // (DisplayCache); none keeps them in memory only. With `timers`, the
    // script engine ends once it has had nothing to colour for
    // `engineRestMsecs`, which gives its heap back, and the next code to
    // colour starts it again (a fifth of a second on the worker).
    explicit SharedHighlighter(QString previewCacheFolder = {}, Timers* timers = nullptr);
    static constexpr int engineRestMsecs = 30'000;
    ~SharedHighlighter();
    SharedHighlighter(const SharedHighlighter&) = delete;
    SharedHighlighter& operator=(const SharedHighlighter&) = delete;

    const QString& previewCacheFolder() const { return previewCacheFolder_; }
    // The in-memory caches of this highlighter's previews, used from any thread.
    PreviewCache& previewCache() { return previewCache_; }

    // The snippet text without fence lines, coloured, before the palette:
    // prose proportional at `fontSize` in the prose grey of `proseIntensity`
    // and marked isProse, code monospaced at fontSize - 1, its colours left
    // out for a snippet too long to colour (SyntaxColoring::coloursCode).
    // Nothing for empty text.
    QFuture<std::optional<StyledText>> highlightedText(const QString& text, ColorScheme scheme,
                                                       double fontSize, double proseIntensity);
    // One piece of code in `language` ("plaintext" when blank), after the palette,
    // with a line height of fontSize + 5.
    QFuture<std::optional<StyledText>> highlightedCode(const QString& code, const QString& language,
                                                       ColorScheme scheme, double fontSize,
                                                       const SyntaxPalette& palette);
    // The editor's colouring of its whole text, fence lines kept, prose
    // monospaced, finished and before the palette. The code blocks of the
    // last such colouring that are still there are not coloured again.
    QFuture<StyledText> editorColoring(const QString& text, ColorScheme scheme, double fontSize,
                                       double codeFontDelta, double proseIntensity);

    // The same work done on the calling thread with the given colourer; what
    // the worker runs. Exposed for tests and for callers that already are on
    // a worker thread. `text` may be only part of a snippet (its card text):
    // `codeColoured` is what coloursCode says of the whole snippet.
    static std::optional<StyledText> highlightedTextNow(const QString& text, ColorScheme scheme,
                                                        double fontSize, double proseIntensity,
                                                        bool codeColoured,
                                                        const SyntaxColoring::CodeColorer& colorer);
    static std::optional<StyledText> highlightedCodeNow(const QString& code,
                                                        const QString& language, ColorScheme scheme,
                                                        double fontSize,
                                                        const SyntaxPalette& palette,
                                                        const SyntaxColoring::CodeColorer& colorer);

    // Preview work, run on the worker with the engine's colourer.
    using Work = std::function<void(const SyntaxColoring::CodeColorer&)>;
    // What a waiting job is known by: a view's own number from newKey(), or
    // the id of a saved snippet. Ids come from files, so they are compared
    // whole: two snippets never share a key.
    using Key = std::variant<quint64, QUuid>;
    enum class Lane { visible, saved };
    static constexpr int maxWaiting = 256;

    // A key no other caller has.
    static Key newKey();
    // Queues `work` under `key`, replacing any job of that key still waiting.
    void queue(Key key, Lane lane, Work work);
    // Drops the job of `key` if it still waits.
    void cancel(Key key);
    // The next job of the walk, asked for on the worker; nothing when it is done.
    using Walk = std::function<std::optional<Work>()>;
    // Replaces the walk under way.
    void setBackgroundWalk(Walk walk);
    // Nothing waits and nothing runs.
    bool isIdle() const;
    // The script engine has been started (by the first code to colour, or
    // by startEngine()) and is still there.
    bool hasScriptEngine() const;
    // Starts the script engine on the worker now, ahead of the first code to
    // colour: at start, while the library loads, so that the first cards
    // don't wait for it. It rests and ends like one started by code.
    void startEngine();
    // Drops every waiting request and job and the walk, waits for the job
    // under way and ends the thread; later requests are dropped at once.
    void shutdown();

private:
    // Runs `job` on the worker with its engine's colourer.
    void post(Work job);
    // Ends the engine, unless work came since its rest began.
    void endRestingEngine();

    struct Worker;
    const QString previewCacheFolder_;
    // Outlives the worker, whose jobs fill it.
    PreviewCache previewCache_;
    // The thread that made the highlighter, where the engine's rest is timed.
    QObject owner_;
    std::unique_ptr<DelayedCall> rest_;
    std::unique_ptr<Worker> worker_;
};
