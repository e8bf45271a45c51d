// A quit signal while the GUI thread never returns to its event loop: the
// quit's deadline saves the newest committed library, one whose save failed
// before too, and ends the process; with status 1 and a line on stderr when
// that save fails or never ends. Each case runs in a child process, which
// the deadline ends.
#include "app/ProgramEnd.h"
#include "library/LibraryJson.h"
#include "library/LibraryStore.h"
#include "library/LibraryWriter.h"
#include "platform/linux/QuitSignals.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Never comes back, as a GUI thread inside a long layout.
[[noreturn]] void blockForEver()
{
    for (;;)
        ::pause();
}

// A child the deadline failed to end is ended by the alarm instead, which the
// test sees as a failure rather than as a hang.
void guardAgainstAHang()
{
    ::alarm(120);
}

// The last words of the program: the last save, whose failure is said.
QuitSignals::LastWords lastSave(std::function<SaveResult()> finish)
{
    return [finish = std::move(finish)]() -> Result<void, QString> {
        if (const SaveResult saved = finish(); !saved)
            return failure(QStringLiteral("the last save failed: ") + saved.error().message);
        return {};
    };
}

AppData libraryTitled(const QString& title)
{
    AppData library;
    library.loosePrompts = {fixtures::list(title)};
    return library;
}

QString titleSavedIn(const QString& dataFile)
{
    QFile saved(dataFile);
    if (!saved.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    const auto library = LibraryJson::decodeAppData(saved.readAll());
    if (!library || library.value->loosePrompts.size() != 1)
        return QStringLiteral("<not one list>");
    return library.value->loosePrompts.first().title;
}

} // namespace

TEST(QuitDeadlineTest, ASignalWhileTheGuiThreadIsBlockedSavesTheNewestValueFirst)
{
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("data.json"));
    EXPECT_EXIT(
        {
            LibraryStore store(AppData{}, dataFile);
            QuitSignals quitSignals(std::chrono::milliseconds(0));
            quitSignals.setLastWords(
                lastSave([&store] { return store.finishSavesFromAnyThread(); }));
            // Nobody waits for this save: the writer holds it for the typing to pause.
            store.commit(libraryTitled(QStringLiteral("Typed just before the quit")));
            ::raise(SIGTERM);
            blockForEver();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(titleSavedIn(dataFile), QStringLiteral("Typed just before the quit"));
}

// The disk was full when the library was last changed and has room again
// by the quit: the deadline tries that save again, and it is kept.
TEST(QuitDeadlineTest, ASaveThatFailedBeforeTheQuitIsTriedAgainAtIt)
{
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("data.json"));
    const QString title(20000, u'x');
    EXPECT_EXIT(
        {
            guardAgainstAHang();
            LibraryStore store(AppData{}, dataFile);
            {
                // A file-size limit refuses the write as a full disk would.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit room{};
                ::getrlimit(RLIMIT_FSIZE, &room);
                rlimit full = room;
                full.rlim_cur = 4096;
                ::setrlimit(RLIMIT_FSIZE, &full);
                store.commit(libraryTitled(title));
                store.waitForSaves();
                ::setrlimit(RLIMIT_FSIZE, &room);
                if (store.lastSave())
                    ::_exit(3);
            }
            QuitSignals quitSignals(std::chrono::milliseconds(0));
            quitSignals.setLastWords(
                lastSave([&store] { return store.finishSavesFromAnyThread(); }));
            ::raise(SIGTERM);
            blockForEver();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(titleSavedIn(dataFile), title);
}

// Waited for normally the failed save is said; at the deadline, the same.
TEST(QuitDeadlineTest, ALastSaveThatFailsEndsTheProcessWithItsFailure)
{
    EXPECT_EXIT(
        {
            guardAgainstAHang();
            LibraryWriter writer([](const LibraryWriter::Save& save) {
                return LibraryWriter::Outcome{
                    save.generation, failure(SaveError{QStringLiteral("No space left on device")})};
            });
            QuitSignals quitSignals(std::chrono::milliseconds(0));
            quitSignals.setLastWords(lastSave([&writer] { return writer.finishSaves(); }));
            writer.save({.generation = 1});
            ::raise(SIGTERM);
            blockForEver();
        },
        ::testing::ExitedWithCode(1), "the last save failed: No space left on device");
}

TEST(QuitDeadlineTest, AQuitTheProgramAskedForEndsAfterItsGrace)
{
    EXPECT_EXIT(
        {
            QuitSignals quitSignals(std::chrono::milliseconds(0));
            quitSignals.startDeadline();
            blockForEver();
        },
        ::testing::ExitedWithCode(0), "");
}

// The writer is stuck in a save, as on a mount whose daemon stopped: the
// last words wait for it in vain, and the process ends all the same.
TEST(QuitDeadlineTest, ASaveThatNeverEndsIsGivenUp)
{
    EXPECT_EXIT(
        {
            guardAgainstAHang();
            LibraryWriter writer(
                [](const LibraryWriter::Save&) -> LibraryWriter::Outcome { blockForEver(); });
            QuitSignals quitSignals(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
            quitSignals.setLastWords(lastSave([&writer] { return writer.finishSaves(); }));
            writer.save({.generation = 1, .urgent = true});
            ::raise(SIGTERM);
            blockForEver();
        },
        ::testing::ExitedWithCode(1), "the last save did not end in time");
}

// The last words outlast their bound, and are cut off: from then on no save
// gives data.json its new version. A save that gave it before is on disk,
// and the last words, given the time to answer for it (here: an answer the
// window thread sends only after the cut-off), end the process with status
// 0. One held back before its file took the name is let go only after the
// cut-off: it never takes the name, and the process says the library is
// not saved, which is then true.
TEST(QuitDeadlineTest, LastWordsCutOffEndWithWhatIsOnDisk)
{
    const struct {
        const char* name;
        bool namedBeforeTheCutoff;
        int status;
        const char* said;
    } cases[] = {
        {"the save gave the file its name before", true, 0, ""},
        {"the save had not given the file its name", false, 1,
         "the last save failed: .*it was quitting and could wait no longer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString dataFile = dir.filePath(QStringLiteral("data.json"));
        EXPECT_EXIT(
            {
                guardAgainstAHang();
                std::mutex mutex;
                std::condition_variable changed;
                bool started = false;
                bool let = c.namedBeforeTheCutoff;
                bool returned = false;
                bool answered = false;
                LibraryStore store(
                    AppData{}, dataFile,
                    [&, write = LibraryWriter::dataFileWrite()](const LibraryWriter::Save& save) {
                        std::unique_lock lock(mutex);
                        started = true;
                        changed.notify_all();
                        changed.wait(lock, [&] { return let; });
                        lock.unlock();
                        LibraryWriter::Outcome outcome = write(save);
                        lock.lock();
                        returned = true;
                        changed.notify_all();
                        return outcome;
                    });
                store.commit(libraryTitled(QStringLiteral("Written as Quillory quits")),
                             [](const SaveResult&) {});
                if (c.namedBeforeTheCutoff) {
                    if (!store.finishSavesFromAnyThread())
                        ::_exit(3);
                } else {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return started; });
                }
                QuitSignals quitSignals(std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                        std::chrono::milliseconds(testenv::outlastsTheTestMs));
                quitSignals.setLastWords([&]() -> Result<void, QString> {
                    {
                        std::unique_lock lock(mutex);
                        changed.wait(lock, [&] { return answered; });
                    }
                    return lastSave([&store] { return store.finishSavesFromAnyThread(); })();
                });
                quitSignals.setCutoff([&] {
                    const bool shut = store.shutSaves(std::chrono::milliseconds(0));
                    std::unique_lock lock(mutex);
                    let = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return returned; });
                    answered = true;
                    changed.notify_all();
                    return shut;
                });
                ::raise(SIGTERM);
                blockForEver();
            },
            ::testing::ExitedWithCode(c.status), c.said);
        EXPECT_EQ(titleSavedIn(dataFile) == QStringLiteral("Written as Quillory quits"),
                  c.namedBeforeTheCutoff);
    }
}

// The event loop has ended and the last save is done; the tear-down after
// it outlasts the deadline (work under way on other threads): the process
// ends with the status the program decided, 1 while the library is not
// saved, as when main returns it.
TEST(QuitDeadlineTest, ATearDownThatOutlastsTheDeadlineEndsWithTheProgramsStatus)
{
    const struct {
        const char* name;
        bool saved;
        int status;
    } cases[] = {{"saved", true, 0}, {"unsaved", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString dataFile = dir.filePath(QStringLiteral("data.json"));
        // A folder where data.json should be: every save fails.
        if (!c.saved) {
            ASSERT_TRUE(QDir().mkpath(dataFile));
        }
        EXPECT_EXIT(
            {
                guardAgainstAHang();
                LibraryStore store(AppData{}, dataFile);
                QuitSignals quitSignals(std::chrono::milliseconds(0));
                quitSignals.setLastWords(
                    lastSave([&store] { return store.finishSavesFromAnyThread(); }));
                store.commit(libraryTitled(QStringLiteral("Typed before the quit")));
                if (ProgramEnd::afterEventLoop(store, quitSignals, 0) != c.status)
                    ::_exit(3);
                quitSignals.startDeadline();
                blockForEver();
            },
            ::testing::ExitedWithCode(c.status), "");
    }
}
