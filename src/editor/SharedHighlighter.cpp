// The highlighter's worker thread and the two whole-text entry points.
#include "editor/SharedHighlighter.h"

#include "editor/HighlightJsEngine.h"
#include "text/TextUtil.h"

#include <QPromise>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct SharedHighlighter::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void(HighlightJsEngine&)>> jobs;
    bool stopping = false;
    std::thread thread;

    void run()
    {
        std::unique_ptr<HighlightJsEngine> engine;
        for (;;) {
            std::function<void(HighlightJsEngine&)> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            if (!engine)
                engine = std::make_unique<HighlightJsEngine>();
            job(*engine);
        }
    }
};

namespace {

SyntaxColoring::CodeColorer colorerFor(HighlightJsEngine& engine)
{
    return [&engine](const QString& code, const QString& language,
                     ColorScheme scheme) -> std::optional<HighlightTheme::Result> {
        const std::optional<QString> html = engine.highlightHtml(code, language);
        if (!html)
            return std::nullopt;
        return HighlightTheme::colorRuns(*html, scheme);
    };
}

} // namespace

SharedHighlighter& SharedHighlighter::shared()
{
    static SharedHighlighter highlighter;
    return highlighter;
}

SharedHighlighter::SharedHighlighter() : worker_(std::make_unique<Worker>())
{
    worker_->thread = std::thread([w = worker_.get()] { w->run(); });
}

SharedHighlighter::~SharedHighlighter()
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    worker_->wake.notify_all();
    worker_->thread.join();
}

void SharedHighlighter::post(std::function<void(HighlightJsEngine&)> job)
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->jobs.push_back(std::move(job));
    }
    worker_->wake.notify_one();
}

QFuture<std::optional<StyledText>> SharedHighlighter::highlightedText(const QString& text,
                                                                      ColorScheme scheme,
                                                                      double fontSize,
                                                                      double proseIntensity)
{
    auto promise = std::make_shared<QPromise<std::optional<StyledText>>>();
    QFuture<std::optional<StyledText>> future = promise->future();
    promise->start();
    post([=](HighlightJsEngine& engine) {
        promise->addResult(
            highlightedTextNow(text, scheme, fontSize, proseIntensity, colorerFor(engine)));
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
    post([=](HighlightJsEngine& engine) {
        promise->addResult(
            highlightedCodeNow(code, language, scheme, fontSize, palette, colorerFor(engine)));
        promise->finish();
    });
    return future;
}

QFuture<StyledText> SharedHighlighter::highlightSegments(const QList<TripleQuoteSegment>& segments,
                                                         ColorScheme scheme, double fontSize,
                                                         double codeFontDelta,
                                                         bool proportionalProse,
                                                         double proseIntensity)
{
    auto promise = std::make_shared<QPromise<StyledText>>();
    QFuture<StyledText> future = promise->future();
    promise->start();
    post([=](HighlightJsEngine& engine) {
        promise->addResult(SyntaxColoring::highlightSegments(
            segments, scheme, fontSize, codeFontDelta, proportionalProse,
            SyntaxPalette::proseColor(scheme, proseIntensity), colorerFor(engine)));
        promise->finish();
    });
    return future;
}

std::optional<StyledText>
SharedHighlighter::highlightedTextNow(const QString& text, ColorScheme scheme, double fontSize,
                                      double proseIntensity,
                                      const SyntaxColoring::CodeColorer& colorer)
{
    if (text.isEmpty())
        return std::nullopt;
    const QList<TripleQuoteSegment> segments =
        finishCodeFenceSegments(parseCodeFenceSegments(text));
    StyledText result = SyntaxColoring::highlightSegments(
        segments, scheme, fontSize, -1, true, SyntaxPalette::proseColor(scheme, proseIntensity),
        colorer);
    SyntaxColoring::finish(result, scheme);
    return result;
}

std::optional<StyledText> SharedHighlighter::highlightedCodeNow(
    const QString& code, const QString& language, ColorScheme scheme, double fontSize,
    const SyntaxPalette& palette, const SyntaxColoring::CodeColorer& colorer)
{
    QString lang = text::trimmed(language).toLower();
    if (lang.isEmpty())
        lang = QStringLiteral("plaintext");
    TripleQuoteSegment segment;
    segment.content = code;
    segment.language = lang;
    segment.codeRange = TextRange{0, code.size()};
    segment.isCode = true;
    const DisplayColor prose = SyntaxPalette::proseColor(scheme, palette.proseIntensity);
    StyledText result =
        SyntaxColoring::highlightSegments({segment}, scheme, fontSize, 0, false, prose, colorer);
    SyntaxColoring::finish(result, scheme);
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
