// The highlighter's worker thread and the two whole-text entry points.
#include "editor/SharedHighlighter.h"

#include "editor/HighlightJsEngine.h"
#include "platform/MemoryPolicy.h"
#include "text/TextUtil.h"

#include <QCoreApplication>
#include <QPromise>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The engine is made on first use: a walk over files that are all there, or a
// text without code, never needs it.
SyntaxColoring::CodeColorer lazyColorer(std::unique_ptr<HighlightJsEngine>& engine,
                                        std::atomic<bool>& made)
{
    // Captures both arguments by reference, so the colourer must not outlive them. They are the
    // worker's own members, and only jobs running on its thread call the colourer.
    return [&engine, &made](const QString& code, const QString& language,
                            ColorScheme scheme) -> std::optional<HighlightTheme::Result> {
        if (!engine) {
            engine = std::make_unique<HighlightJsEngine>();
            // Other threads read this flag and not the pointer, which only the worker may touch.
            made = true;
        }
        const std::optional<QString> html = engine->highlightHtml(code, language);
        if (!html)
            return std::nullopt;
        return HighlightTheme::colorRuns(*html, scheme);
    };
}

} // namespace

// What the calling threads and the worker thread share. The mutex guards the queues, the walk and
// the plain flags. The engine and the editor's memo need no lock, because only code on the
// worker's thread uses them.
struct SharedHighlighter::Worker {
    struct Keyed {
        Key key;
        Work work;
    };

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Work> jobs;
    std::deque<Keyed> lanes[2]; // Lane::visible, Lane::saved
    Walk walk;
    quint64 walkNumber = 0; // which walk is under way
    // True from the moment a walk is set until one of its steps returns nothing. Without it a
    // finished walk would keep waking the worker.
    bool walkMayHaveMore = false;
    bool running = false;
    bool stopping = false;
    // The engine has rested long enough and is to end.
    bool endEngine = false;
    // Told, off the lock, each time the worker goes idle with an engine.
    std::function<void()> rests;
    // Only the worker touches the engine; others may ask whether there is one.
    std::unique_ptr<HighlightJsEngine> engine;
    std::atomic<bool> engineMade{false};
    // The editor's last colouring of code, for its next one.
    SyntaxColoring::CodeColoringMemo editorMemo;
    std::thread thread;

    bool hasKeyedWork() const { return !lanes[0].empty() || !lanes[1].empty(); }
    bool hasWork() const { return !jobs.empty() || hasKeyedWork() || walkMayHaveMore; }

    // Takes the next job in priority order; false when there is none.
    bool take(Work& job, Work& work, Walk& walkStep, quint64& stepOf)
    {
        // Called with the mutex held. At most one of the out-parameters is filled, and run() tells
        // from that which kind of work it got.
        if (!jobs.empty()) {
            job = std::move(jobs.front());
            jobs.pop_front();
            return true;
        }
        for (std::deque<Keyed>& lane : lanes) {
            if (!lane.empty()) {
                work = std::move(lane.front().work);
                lane.pop_front();
                return true;
            }
        }
        // The walk is copied, not moved, since later turns need it again. Each step therefore
        // calls a fresh copy, so a walk has to keep its position in something its copies share; a
        // counter held by value would start over every time.
        if (walk && walkMayHaveMore) {
            walkStep = walk;
            stepOf = walkNumber;
            return true;
        }
        return false;
    }

    void run()
    {
        // The locals are new on each turn, so what the last job captured is released before the
        // thread sleeps again.
        for (;;) {
            Work job;
            Work work;
            Walk walkStep;
            quint64 stepOf = 0;
            {
                std::unique_lock lock(mutex);
                // The predicate does the taking, and its order matters: stopping comes first, so
                // no job is taken during shutdown, and endEngine last, so waiting work wins over
                // ending the engine. The wait returns as soon as the predicate is true, so one
                // turn takes one job.
                wake.wait(lock, [&] {
                    return stopping || take(job, work, walkStep, stepOf) || endEngine;
                });
                if (stopping)
                    break;
                running = true;
                // A request to end the engine that meets new work lapses here: the flag is cleared
                // and the work runs. The engine's rest starts again the next time the worker goes
                // idle.
                const bool ending = endEngine && !job && !work && !walkStep;
                endEngine = false;
                if (ending) {
                    // Other threads can queue work while the engine is torn down; running stays
                    // true meanwhile, so isIdle() answers false. The free pages are given back
                    // last, after the engine has let go of its memory.
                    lock.unlock();
                    engine.reset();
                    engineMade = false;
                    HighlightJsEngine::releaseCode();
                    MemoryPolicy::releaseFreePages();
                    lock.lock();
                    running = false;
                    continue;
                }
            }
            const SyntaxColoring::CodeColorer colorer = lazyColorer(engine, engineMade);
            if (job) {
                // Jobs and walk steps run with the mutex released, so they may themselves queue,
                // cancel or post.
                job(colorer);
            } else if (work) {
                work(colorer);
            } else if (std::optional<Work> step = walkStep()) {
                (*step)(colorer);
            } else {
                Walk finished;
                {
                    std::lock_guard lock(mutex);
                    // Done, unless another walk took its place meanwhile.
                    if (walkNumber == stepOf) {
                        walkMayHaveMore = false;
                        finished.swap(walk);
                    }
                }
                // A walk over the whole library holds a list of it, and this
                // thread's heap would keep the pages of what it held.
                walkStep = nullptr;
                // Empty when another walk took over. Otherwise this is the last copy held here,
                // destroyed off the lock and before the pages are given back.
                if (finished) {
                    finished = nullptr;
                    MemoryPolicy::releaseFreePages();
                }
            }
            bool resting = false;
            {
                std::lock_guard lock(mutex);
                running = false;
                // Decided under the lock together with clearing running, so work that was queued
                // during the job keeps the rest from starting.
                resting = engine && !hasWork();
            }
            if (resting && rests)
                rests();
        }
        // The engine belongs to this thread.
        engine.reset();
        engineMade = false;
    }
};

SharedHighlighter::SharedHighlighter(QString previewCacheFolder, Timers* timers)
    : previewCacheFolder_(std::move(previewCacheFolder)), worker_(std::make_unique<Worker>())
{
    // The callback has to be in place before the thread starts, because the worker reads it
    // without the lock. Without timers it stays empty and the engine, once made, lives until
    // shutdown.
    if (timers) {
        rest_ = timers->delayedCall([this] { endRestingEngine(); });
        // Each time the worker goes idle the rest begins anew; the timer
        // lives on this thread.
        worker_->rests = [this] {
            QMetaObject::invokeMethod(
                &owner_, [this] { rest_->start(engineRestMsecs); }, Qt::QueuedConnection);
        };
    }
    worker_->thread = std::thread([w = worker_.get()] { w->run(); });
}

SharedHighlighter::~SharedHighlighter()
{
    // The thread uses the worker through a plain pointer, so it must be joined before any member
    // goes.
    shutdown();
}

void SharedHighlighter::shutdown()
{
    std::deque<Work> jobs;
    std::deque<Worker::Keyed> lanes[2];
    Walk walk;
    {
        std::lock_guard lock(worker_->mutex);
        // A second call, such as the destructor's after an explicit shutdown, ends here, so the
        // thread is joined only once.
        if (worker_->stopping)
            return;
        worker_->stopping = true;
        jobs.swap(worker_->jobs);
        lanes[0].swap(worker_->lanes[0]);
        lanes[1].swap(worker_->lanes[1]);
        walk.swap(worker_->walk);
        worker_->walkMayHaveMore = false;
    }
    // Dropped off the lock: the promises of waiting requests cancel their
    // futures, and what runs on that may call in here again.
    jobs.clear();
    lanes[0].clear();
    lanes[1].clear();
    walk = nullptr;
    worker_->wake.notify_all();
    // Blocks until the job under way returns. It can't be called from the worker's thread, which
    // would be waiting for itself.
    worker_->thread.join();
}

void SharedHighlighter::post(Work job)
{
    {
        std::lock_guard lock(worker_->mutex);
        // A refused job is destroyed when this returns, with the lock already released. Once the
        // last owner of its promise is gone, the future is cancelled rather than left waiting.
        if (worker_->stopping)
            return;
        worker_->jobs.push_back(std::move(job));
    }
    worker_->wake.notify_one();
}

SharedHighlighter::Key SharedHighlighter::newKey()
{
    // One count serves all highlighters. A number never equals a snippet's id, since the two are
    // different alternatives of the variant.
    static std::atomic<quint64> next{1};
    return next++;
}

void SharedHighlighter::queue(Key key, Lane lane, Work work)
{
    {
        std::lock_guard lock(worker_->mutex);
        if (worker_->stopping)
            return;
        // Both lanes are searched, so a key that changes lane leaves no older job behind. The
        // replacement joins the back of its lane. Replaced jobs are destroyed with the mutex held,
        // so their captures must not call the highlighter from a destructor.
        for (std::deque<Worker::Keyed>& waiting : worker_->lanes)
            std::erase_if(waiting, [key](const Worker::Keyed& k) { return k.key == key; });
        std::deque<Worker::Keyed>& target = worker_->lanes[lane == Lane::visible ? 0 : 1];
        target.push_back({key, std::move(work)});
        // Trimming follows the push, so the new job always gets in: with 256 waiting, the 257th
        // pushes out the one at the front.
        while (target.size() > size_t(maxWaiting))
            target.pop_front();
    }
    worker_->wake.notify_one();
}

void SharedHighlighter::cancel(Key key)
{
    std::lock_guard lock(worker_->mutex);
    for (std::deque<Worker::Keyed>& waiting : worker_->lanes)
        std::erase_if(waiting, [key](const Worker::Keyed& k) { return k.key == key; });
}

void SharedHighlighter::setBackgroundWalk(Walk walk)
{
    {
        std::lock_guard lock(worker_->mutex);
        if (worker_->stopping)
            return;
        worker_->walk = std::move(walk);
        ++worker_->walkNumber;
        // An empty walk just ends the current one. The new number keeps a step still running from
        // the old walk from marking this one finished.
        worker_->walkMayHaveMore = bool(worker_->walk);
    }
    worker_->wake.notify_one();
}

void SharedHighlighter::endRestingEngine()
{
    {
        std::lock_guard lock(worker_->mutex);
        // The timer may fire just as work arrives. Checking and setting the flag under one lock
        // settles it, and work queued after that is still taken first by run().
        if (worker_->running || worker_->hasWork())
            return;
        worker_->endEngine = true;
    }
    worker_->wake.notify_one();
}

void SharedHighlighter::startEngine()
{
    // Any call to the colourer creates the engine, so a single space is enough. The result is
    // dropped.
    post([](const SyntaxColoring::CodeColorer& colorer) {
        colorer(QStringLiteral(" "), QStringLiteral("plaintext"), ColorScheme::Light);
    });
}

bool SharedHighlighter::hasScriptEngine() const
{
    return worker_->engineMade;
}

bool SharedHighlighter::isIdle() const
{
    // The worker takes a job and sets running within one hold of the lock, so a job on its way
    // from queue to worker is never missed here.
    std::lock_guard lock(worker_->mutex);
    return !worker_->running && !worker_->hasWork();
}

QFuture<std::optional<StyledText>> SharedHighlighter::highlightedText(const QString& text,
                                                                      ColorScheme scheme,
                                                                      double fontSize,
                                                                      double proseIntensity)
{
    // Shared because a std::function must be copyable and a QPromise can only be moved.
    auto promise = std::make_shared<QPromise<std::optional<StyledText>>>();
    QFuture<std::optional<StyledText>> future = promise->future();
    promise->start();
    post([=](const SyntaxColoring::CodeColorer& colorer) {
        promise->addResult(highlightedTextNow(text, scheme, fontSize, proseIntensity,
                                              SyntaxColoring::coloursCode(text), colorer));
        promise->finish();
    });
    return future;
}

QFuture<std::optional<StyledText>>
SharedHighlighter::highlightedCode(const QString& code, const QString& language, ColorScheme scheme,
                                   double fontSize, const SyntaxPalette& palette)
{
    auto promise = std::make_shared<QPromise<std::optional<StyledText>>>();
    QFuture<std::optional<StyledText>> future = promise->future();
    promise->start();
    // Captures copies, the palette included, so the caller's arguments may be gone by the time the
    // job runs.
    post([=](const SyntaxColoring::CodeColorer& colorer) {
        promise->addResult(highlightedCodeNow(code, language, scheme, fontSize, palette, colorer));
        promise->finish();
    });
    return future;
}

QFuture<StyledText> SharedHighlighter::editorColoring(const QString& text, ColorScheme scheme,
                                                      double fontSize, double codeFontDelta,
                                                      double proseIntensity)
{
    auto promise = std::make_shared<QPromise<StyledText>>();
    QFuture<StyledText> future = promise->future();
    promise->start();
    // The plain pointer holds because the job runs only on the worker's thread, which is joined
    // before the worker is destroyed.
    post([=, w = worker_.get()](const SyntaxColoring::CodeColorer& colorer) {
        StyledText result = SyntaxColoring::highlightSegments(
            parseCodeFenceSegments(text), scheme, fontSize, codeFontDelta, false,
            SyntaxPalette::proseColor(scheme, proseIntensity), w->editorMemo.wrap(colorer));
        w->editorMemo.endPass();
        SyntaxColoring::finish(result, scheme);
        promise->addResult(result);
        promise->finish();
    });
    return future;
}

std::optional<StyledText>
SharedHighlighter::highlightedTextNow(const QString& text, ColorScheme scheme, double fontSize,
                                      double proseIntensity, bool codeColoured,
                                      const SyntaxColoring::CodeColorer& colorer)
{
    // The future then finishes with an empty optional, which differs from the cancelled future of
    // a dropped request.
    if (text.isEmpty())
        return std::nullopt;
    const QList<TripleQuoteSegment> segments =
        finishCodeFenceSegments(parseCodeFenceSegments(text));
    StyledText result = SyntaxColoring::highlightSegments(
        segments, scheme, fontSize, -1, true, SyntaxPalette::proseColor(scheme, proseIntensity),
        codeColoured ? colorer : SyntaxColoring::CodeColorer());
    SyntaxColoring::finish(result, scheme);
    return result;
}

std::optional<StyledText> SharedHighlighter::highlightedCodeNow(
    const QString& code, const QString& language, ColorScheme scheme, double fontSize,
    const SyntaxPalette& palette, const SyntaxColoring::CodeColorer& colorer)
{
    // " CPP " becomes "cpp", and a name of blanks only counts as none.
    QString lang = text::trimmed(language).toLower();
    if (lang.isEmpty())
        lang = QStringLiteral("plaintext");
    // The code is handed over as one ready-made segment, not parsed, so fence lines inside it stay
    // part of the code.
    TripleQuoteSegment segment;
    segment.content = code;
    segment.language = lang;
    segment.codeRange = TextRange{0, code.size()};
    segment.isCode = true;
    const DisplayColor prose = SyntaxPalette::proseColor(scheme, palette.proseIntensity);
    StyledText result =
        SyntaxColoring::highlightSegments({segment}, scheme, fontSize, 0, false, prose, colorer);
    SyntaxColoring::finish(result, scheme);
    // Empty code returns an empty text, not an empty optional. The prose colour is set before the
    // palette is applied, so the palette has the last word.
    if (!result.isEmpty()) {
        result.modify({0, result.length()}, [&](TextStyle& style) {
            if (style.isProse)
                style.foreground = prose;
        });
        palette.apply(result, scheme);
        result.lineHeight = fontSize + 5;
    }
    return result;
}
