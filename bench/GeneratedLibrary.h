// What the benchmarks share: private XDG folders to run the program in, a
// generated library of 10,000 snippets (always the same one), placing it or a
// given library file as data.json, the median timing they print, and the
// memory the process holds.
#pragma once

#include "library/AppData.h"
#include "library/DataFolder.h"
#include "library/LibraryWriter.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace bench {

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

inline const char* const words[] = {
    "deploy",  "the",    "service", "review",  "pull",     "request",    "meeting",  "notes",
    "summary", "action", "items",   "kubectl", "rollout",  "status",     "git",      "commit",
    "branch",  "write",  "a",       "short",   "email",    "to",         "customer", "about",
    "invoice", "delay",  "please",  "explain", "this",     "code",       "refactor", "function",
    "test",    "cases",  "for",     "edge",    "database", "migration",  "query",    "index",
    "follow",  "up",     "reply",   "backup",  "postgres", "kubernetes",
};

inline QString sentence(Random& random, int wordCount)
{
    QStringList out;
    for (int i = 0; i < wordCount; ++i)
        out.append(QString::fromLatin1(words[random.next(std::size(words))]));
    return out.join(QLatin1Char(' '));
}

inline QString snippetText(Random& random)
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

inline AppData generatedLibrary()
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

inline double medianMilliseconds(int runs, const std::function<void()>& work)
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

inline void report(const char* what, double milliseconds)
{
    std::printf("%-58s %9.3f ms\n", what, milliseconds);
}

// Points the XDG folders at private ones under `home`, made as the program
// makes its own (user-only), so that no benchmark touches the user's library.
inline void usePrivateFolders(const QTemporaryDir& home)
{
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }
}

// The process's resident memory.
inline double residentMegabytes()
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

// The data folder of the benchmark's own XDG folders.
inline DataFolder dataFolder()
{
    return *DataFolder::open(Paths::genericDataDirectory());
}

// data.json in the data folder: a copy of the library file named as the
// first argument, or else the generated library. Returns the library it holds.
inline AppData placeLibrary(int argc, char** argv)
{
    const QString dataFile = dataFolder().dataFile();
    if (argc > 1) {
        QDir().mkpath(QFileInfo(dataFile).path());
        if (!QFile::copy(QString::fromLocal8Bit(argv[1]), dataFile)) {
            std::fprintf(stderr, "could not read %s\n", argv[1]);
            std::exit(1);
        }
        return AppData::loadWithReport(dataFolder(), QDateTime::currentDateTime()).library;
    }
    AppData library = generatedLibrary();
    if (const SaveResult written = LibraryWriter::writeDataFile(library, dataFolder().folder());
        !written) {
        std::fprintf(stderr, "could not write %s: %s\n", qPrintable(dataFile),
                     qPrintable(written.error().message));
        std::exit(1);
    }
    return library;
}

} // namespace bench
