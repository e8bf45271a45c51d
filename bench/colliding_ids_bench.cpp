// Identifiers from files: 100,000 snippets whose identifiers Qt's own QUuid
// hash puts into one bucket, against 100,000 random ones, read as data.json
// (the load at start) and as an archive (a restore), side by side.
#include "GeneratedLibrary.h"
#include "library/LibraryArchive.h"
#include "platform/MemoryPolicy.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int count = 100'000;
constexpr int perList = 100;

// Words that cancel out under xor: one value of qHash(QUuid) for all of them.
QUuid collidingID(quint32 k)
{
    return QUuid(k, 0, 0, uchar(k >> 24), uchar(k >> 16), uchar(k >> 8), uchar(k), 0, 0, 0, 0);
}

AppData libraryWith(const std::function<QUuid(quint32)>& id)
{
    AppData library;
    for (int first = 0; first < count; first += perList) {
        Prompt list;
        list.id = QUuid::createUuid();
        list.title = QStringLiteral("List %1").arg(first / perList);
        for (int k = first; k < first + perList; ++k) {
            Snippet s;
            s.id = id(quint32(k + 1));
            s.content = QStringLiteral("snippet %1").arg(k);
            list.snippets.append(s);
        }
        library.loosePrompts.append(list);
    }
    return library;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main does: the allocator's settings change what
    // the measured work costs.
    MemoryPolicy::returnLargeBlocksWhenFreed();
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char* name;
        AppData library;
    } cases[] = {
        {"random", libraryWith([](quint32) { return QUuid::createUuid(); })},
        {"colliding", libraryWith(collidingID)},
    };
    std::printf("%d snippets, median of %d runs\n", count, runs);
    double times[2][2] = {};
    const DataFolder folder = bench::dataFolder();
    for (int i = 0; i < 2; ++i) {
        const AppData& library = cases[i].library;
        if (const SaveResult written = LibraryWriter::writeDataFile(library, folder.folder());
            !written) {
            std::fprintf(stderr, "could not write data.json: %s\n",
                         qPrintable(written.error().message));
            return 1;
        }
        times[i][0] = bench::medianMilliseconds(runs, [&] {
            if (AppData::loadWithReport(folder, now).library.loosePrompts.size() != count / perList)
                std::abort();
        });
        const QByteArray archive = encodeLibraryArchive(library, QStringLiteral("1.0"), now);
        times[i][1] = bench::medianMilliseconds(runs, [&] {
            if (!decodeLibraryArchive(archive))
                std::abort();
        });
        bench::report((QByteArray("data.json load, ") + cases[i].name + " ids").constData(),
                      times[i][0]);
        bench::report((QByteArray("archive read, ") + cases[i].name + " ids").constData(),
                      times[i][1]);
    }
    std::printf("colliding / random: data.json %.2f, archive %.2f\n", times[1][0] / times[0][0],
                times[1][1] / times[0][1]);
    return 0;
}
