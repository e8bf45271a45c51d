// Timings of the library's hot paths on a generated library of 10,000
// snippets, or on the library file given as the first argument: search
// queries, loading and saving the library file, and the copy text of a long
// snippet with variables. Prints the median of several runs. Runs against
// private temporary folders, never the user's own library.
#include "delivery/ExpansionSources.h"
#include "library/AppData.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "library/SnippetSearch.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "template/StaticBlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int snippetCount = 10'000;
constexpr int snippetsPerList = 25;
constexpr int listsPerFolder = 8;

// A fixed sequence, so every run measures the same library.
class Random {
public:
    std::uint32_t next(std::uint32_t bound)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(state_ >> 33) % bound;
    }

private:
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

const char* const words[] = {
    "deploy",  "the",    "service", "review",  "pull",     "request",    "meeting",  "notes",
    "summary", "action", "items",   "kubectl", "rollout",  "status",     "git",      "commit",
    "branch",  "write",  "a",       "short",   "email",    "to",         "customer", "about",
    "invoice", "delay",  "please",  "explain", "this",     "code",       "refactor", "function",
    "test",    "cases",  "for",     "edge",    "database", "migration",  "query",    "index",
    "follow",  "up",     "reply",   "backup",  "postgres", "kubernetes",
};

QString sentence(Random& random, int wordCount)
{
    QStringList out;
    for (int i = 0; i < wordCount; ++i)
        out.append(QString::fromLatin1(words[random.next(std::size(words))]));
    return out.join(QLatin1Char(' '));
}

QString snippetText(Random& random)
{
    const int lines = 1 + int(random.next(40));
    const bool withCode = random.next(4) == 0;
    QStringList out;
    for (int i = 0; i < lines; ++i) {
        if (withCode && i == lines / 2) {
            out << QStringLiteral("```bash") << QStringLiteral("kubectl rollout status deploy/web")
                << QStringLiteral("git commit -am \"{{message}}\"") << QStringLiteral("```");
            continue;
        }
        QString line = sentence(random, 3 + int(random.next(10)));
        if (random.next(10) == 0)
            line += QStringLiteral(" {{name}}");
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

AppData generatedLibrary()
{
    Random random;
    AppData library;
    int made = 0;
    auto makeList = [&](int index) {
        Prompt list;
        list.id = QUuid::createUuid();
        list.title = QStringLiteral("List %1 ").arg(index) + sentence(random, 2);
        for (int i = 0; i < snippetsPerList && made < snippetCount; ++i, ++made) {
            Snippet snippet;
            snippet.id = QUuid::createUuid();
            snippet.content = snippetText(random);
            if (random.next(3) == 0)
                snippet.description = sentence(random, 4);
            list.snippets.append(snippet);
        }
        return list;
    };
    int listIndex = 0;
    for (int i = 0; i < 4; ++i)
        library.loosePrompts.append(makeList(listIndex++));
    while (made < snippetCount) {
        Folder folder;
        folder.id = QUuid::createUuid();
        folder.name = QStringLiteral("Folder ") + sentence(random, 1);
        for (int i = 0; i < listsPerFolder && made < snippetCount; ++i)
            folder.prompts.append(makeList(listIndex++));
        library.folders.append(folder);
    }
    return library;
}

double medianMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double milliseconds)
{
    std::printf("%-58s %9.3f ms\n", what, milliseconds);
}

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
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    QCoreApplication app(argc, argv);
    Preferences::setShared(std::make_shared<MemoryPreferences>());
    Clipboard::setShared(std::make_shared<MemoryClipboard>());

    const QString dataFile = AppData::dataFilePath();
    AppData library;
    if (argc > 1) {
        QDir().mkpath(QFileInfo(dataFile).path());
        if (!QFile::copy(QString::fromLocal8Bit(argv[1]), dataFile)) {
            std::fprintf(stderr, "could not read %s\n", argv[1]);
            return 1;
        }
        library = AppData::load(QDateTime::currentDateTime());
    } else {
        library = generatedLibrary();
        if (const QString error = LibraryWriter::writeDataFile(library, dataFile);
            !error.isEmpty()) {
            std::fprintf(stderr, "could not write %s: %s\n", qPrintable(dataFile),
                         qPrintable(error));
            return 1;
        }
    }
    const QList<FlatSnippet> flat = LibrarySnapshotStore::flatten(library);
    std::printf("library: %lld snippets in %lld folders and %lld loose lists\n",
                qlonglong(flat.size()), qlonglong(library.folders.size()),
                qlonglong(library.loosePrompts.size()));

    // Loading reads what the store saved; saving is one commit of a one-snippet edit.
    const SystemClock clock;
    std::printf("data.json: %.1f MB\n\n", QFileInfo(dataFile).size() / 1e6);
    report("LibraryStore load (read, decode, clean)",
           medianMilliseconds(9, [&clock] { LibraryStore loaded(clock); }));
    {
        LibraryStore store(library, dataFile);
        int edits = 0;
        report("LibraryStore save (commit of one edit)", medianMilliseconds(9, [&] {
                   store.edit([&](AppData& next) {
                       Snippet& first = next.folders.isEmpty()
                                            ? next.loosePrompts[0].snippets[0]
                                            : next.folders[0].prompts[0].snippets[0];
                       first.content = QString::number(++edits);
                   });
               }));
    }

    LibrarySnapshotStore snapshots([] { return AppData{}; });
    snapshots.update(library);
    snapshots.waitForUpdates();
    {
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
            editOne();
            handOver.push_back(medianMilliseconds(1, [&] { snapshots.update(edited); }));
            snapshots.waitForUpdates();
        }
        std::sort(handOver.begin(), handOver.end());
        report("snapshot update, on the caller's thread", handOver[handOver.size() / 2]);
        snapshots.waitForUpdates();
        report("snapshot update of a one-snippet edit, until published", medianMilliseconds(9, [&] {
                   editOne();
                   snapshots.update(edited);
                   snapshots.waitForUpdates();
               }));
    }
    report("search index of a snapshot, nothing to take over",
           medianMilliseconds(5, [&] { LibrarySnapshot(flat).searchIndex(); }));
    {
        const LibrarySnapshot earlier(flat);
        earlier.searchIndex();
        QList<FlatSnippet> edited = flat;
        edited[0].snippet.content += QStringLiteral(" edited");
        report("search index after a one-snippet edit",
               medianMilliseconds(5, [&] { LibrarySnapshot(edited, {}, &earlier).searchIndex(); }));
    }
    const LibrarySnapshot snapshot(flat);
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
    std::printf("\n%-58s %12s %12s\n", "search, median per query, limit 10", "all cores",
                "one core");
    for (const QString& query : queries) {
        const QByteArray label = "search \"" + query.toUtf8() + "\"";
        const double split = medianMilliseconds(51, [&] { scoreSnippets(snapshot, query, 10); });
        const double whole = medianMilliseconds(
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
    report("resolvedCopyText, 50 lines with variables", medianMilliseconds(51, [&] {
               StaticBlock::resolvedCopyText(
                   copyText, ExpansionSources::context(clipboard, clock, preferences, snippetID),
                   values);
           }));
    return 0;
}
