// Colouring and styling of card previews: the starter library (argument 0)
// and 1,000 generated cards rendered cold
// through the shared highlighter, and windows of cards shown from the disk
// cache after a restart (in-memory caches empty). Run with
//   build/bench/preview_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// and read the medians. The aim: a window of 50 cards from disk in under 100 ms.
#include "HugeTexts.h"

#include "editor/DisplayCache.h"
#include "editor/PreviewCache.h"
#include "editor/PreviewStyling.h"
#include "editor/SharedHighlighter.h"
#include "editor/SyntaxPalette.h"
#include "library/AppData.h"
#include "platform/MemoryPolicy.h"
#include "template/StaticBlock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr double kFontSize = 15;
const SyntaxPalette kPalette{0.8, 0.65, 0.85};

// Cards like a real library: prose with Markdown, tokens, and code in a few languages.
QStringList generatedCards(int count)
{
    static const char* const languages[] = {"python", "bash", "javascript", "go", "sql", "json"};
    static const char* const bodies[] = {
        "def handler(event, ctx):\n    items = [x * 2 for x in event['items']]\n    return {'n': "
        "len(items)}",
        "cd {{project}} && git pull --rebase\nnpm ci && npm run build -- --port 5173\n# done",
        "const total = rows.reduce((sum, r) => sum + r.price * r.qty, 0);\nconsole.log(`total: "
        "${total}`);",
        "func main() {\n\tfmt.Println(\"hello\", os.Args[1:])\n}",
        "SELECT id, name FROM users WHERE created_at > '{{date}}' ORDER BY name LIMIT 20;",
        "{\"name\": \"{{name}}\", \"tags\": [\"a\", \"b\"], \"count\": 3}",
    };
    QStringList cards;
    for (int i = 0; i < count; ++i) {
        const int k = i % 6;
        cards << QStringLiteral("## Card %1\nUse **this** to `run` things for {{client [[select]]}}"
                                " - see [docs](https://example.com/%1).\n- first step\n- [x] "
                                "checked\n```%2\n%3\n```\n> note %1 | {{date(iso) | upper}}")
                     .arg(i)
                     .arg(QString::fromLatin1(languages[k]), QString::fromLatin1(bodies[k]));
    }
    return cards;
}

// The card texts of the library a new user starts with.
QStringList starterCards()
{
    const AppData library = AppData::defaultLibrary(QDateTime::currentDateTime());
    QStringList cards;
    for (const Snippet& snippet :
         DisplayCache::collectLibrarySnippets(library.folders, library.loosePrompts)) {
        const QString card =
            DisplayCache::stripBlankLines(StaticBlock::cardText(snippet.content.toString()));
        if (!card.isEmpty())
            cards << card;
    }
    return cards;
}

QStringList cardsFor(int count)
{
    return count == 0 ? starterCards() : generatedCards(count);
}

// The benchmarks' one highlighter: its engine is costly to start.
SharedHighlighter& benchHighlighter()
{
    static SharedHighlighter highlighter;
    return highlighter;
}

StyledText render(const StyledText& base, ColorScheme scheme)
{
    return SnippetHighlightedPreview::styledPreviewText(
        SnippetHighlightedPreview::renderBase(base, kPalette, scheme));
}

void BM_ColdColouringAndStyling(benchmark::State& state)
{
    const QStringList cards = cardsFor(int(state.range(0)));
    benchHighlighter()
        .highlightedText(QStringLiteral("warm up"), ColorScheme::Dark, kFontSize, 0.85)
        .waitForFinished();
    for (auto _ : state) {
        for (const QString& card : cards) {
            const auto base = benchHighlighter()
                                  .highlightedText(card, ColorScheme::Dark, kFontSize, 0.85)
                                  .result();
            benchmark::DoNotOptimize(render(*base, ColorScheme::Dark));
        }
    }
    state.counters["cards"] = double(cards.size());
}
// Argument 0: the starter library; otherwise that many generated cards.
BENCHMARK(BM_ColdColouringAndStyling)
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Huge snippets as a card takes them in, coloured and styled on the
// highlighter's thread: 0, 1 MB on three lines; 1, 1 MB on twelve lines
// (expanded, so blank lines kept); 2, 100,000 short lines.
void BM_HugeCard(benchmark::State& state)
{
    const QString card = hugeText(HugeText(state.range(0)));
    for (auto _ : state) {
        const auto base =
            benchHighlighter().highlightedText(card, ColorScheme::Dark, kFontSize, 0.85).result();
        benchmark::DoNotOptimize(render(*base, ColorScheme::Dark));
    }
    state.counters["units"] = double(card.size());
}
BENCHMARK(BM_HugeCard)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Cards shown after a restart: read from disk, palette, Markdown.
void BM_FromDiskCache(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("DisplayCache"));
    const QStringList cards = cardsFor(int(state.range(0)));
    PreviewCache memory;
    for (const QString& card : cards) {
        const auto base =
            benchHighlighter().highlightedText(card, ColorScheme::Dark, kFontSize, 0.85).result();
        DisplayCache::storePreview(memory, folder, card, ColorScheme::Dark, *base, kFontSize);
    }
    for (auto _ : state) {
        state.PauseTiming();
        memory.clear();
        state.ResumeTiming();
        for (const QString& card : cards) {
            DisplayCache::cachedPreview(memory, folder, card, ColorScheme::Dark, kFontSize);
            const auto base = memory.cachedHighlight(
                SnippetHighlightedPreview::highlightCacheKey(card, ColorScheme::Dark, kFontSize));
            benchmark::DoNotOptimize(render(*base, ColorScheme::Dark));
        }
    }
    state.counters["cards"] = double(cards.size());
}
BENCHMARK(BM_FromDiskCache)->Arg(0)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
