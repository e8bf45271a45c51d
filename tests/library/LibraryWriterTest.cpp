// The writer thread: values handed over while a write runs collapse into the
// newest, outcomes come back in order, and the store built on it answers each
// commit once its value is on disk.
#include "library/LibraryWriter.h"
#include "library/DataFolder.h"
#include "library/LibraryJson.h"
#include "library/LibraryStore.h"
#include "library/PrivateFiles.h"

#include "LibraryTestPrinters.h"
#include "support/FailingFolderSync.h"
#include "support/FileSizeLimit.h"
#include "support/FixedClock.h"
#include "support/RepairedSaves.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace {

AppData libraryTitled(const QString& title)
{
    AppData library;
    library.loosePrompts = {Prompt{QUuid::createUuid(), title, {}, {}}};
    return library;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A write that holds the writer thread until the test lets it go, and notes
// which generations were written.
class GatedWrite {
public:
    LibraryWriter::Outcome operator()(const LibraryWriter::Save& save)
    {
        started_.set_value();
        release_.get_future().wait();
        const std::lock_guard lock(mutex_);
        written_.push_back(save.generation);
        return {save.generation, {}};
    }

    void waitUntilWriting() { started_.get_future().wait(); }
    void release() { release_.set_value(); }
    std::vector<quint64> written()
    {
        const std::lock_guard lock(mutex_);
        return written_;
    }

private:
    std::promise<void> started_;
    std::promise<void> release_;
    std::mutex mutex_;
    std::vector<quint64> written_;
};

} // namespace

TEST(LibraryWriterTest, ValuesHandedOverDuringAWriteCollapseIntoTheNewest)
{
    // One gate per write: the first holds the thread while the rest arrive.
    GatedWrite first, second;
    int writes = 0;
    // Each value renames a list of its own: the one written says all of it.
    std::vector<LibraryChange> changes;
    LibraryWriter writer([&](const LibraryWriter::Save& save) {
        changes.push_back(save.change);
        return ++writes == 1 ? first(save) : second(save);
    });
    std::vector<LibraryWriter::Outcome> finished;
    QObject::connect(&writer, &LibraryWriter::finished,
                     [&](const LibraryWriter::Outcome& o) { finished.push_back(o); });
    QList<QUuid> renamed;
    const auto hand = [&](quint64 generation, const QString& title) {
        LibraryWriter::Save save{generation, libraryTitled(title), {}, {}};
        renamed.append(save.library.loosePrompts[0].id);
        save.change = LibraryChange::listsChanged({renamed.last()});
        writer.save(std::move(save));
    };
    hand(1, QStringLiteral("one"));
    first.waitUntilWriting();
    for (quint64 generation = 2; generation <= 50; ++generation)
        hand(generation, QString::number(generation));
    first.release();
    second.release();
    writer.waitForSaves();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], LibraryChange::listsChanged(renamed.mid(1)));

    EXPECT_EQ(first.written(), std::vector<quint64>{1});
    EXPECT_EQ(second.written(), std::vector<quint64>{50});
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].generation, 1u);
    EXPECT_EQ(finished[1].generation, 50u);
}

// Values nobody waits for wait for the changes to pause (here: until
// somebody waits), and a burst of them is written once, as its newest; a
// value somebody waits for is written at once, taking the burst with it.
TEST(LibraryWriterTest, ABurstNobodyWaitsForIsWrittenOnceAndAnAwaitedValueAtOnce)
{
    const LibraryWriter::Pacing untilAsked{1, 1, std::chrono::hours(24), std::chrono::hours(24)};
    std::mutex mutex;
    std::vector<quint64> written;
    LibraryWriter writer(
        [&](const LibraryWriter::Save& save) {
            const std::lock_guard lock(mutex);
            written.push_back(save.generation);
            return LibraryWriter::Outcome{save.generation, {}, false};
        },
        untilAsked);
    std::vector<quint64> finished;
    QObject::connect(&writer, &LibraryWriter::finished,
                     [&](const LibraryWriter::Outcome& o) { finished.push_back(o.generation); });
    const auto hand = [&](quint64 generation, bool awaited) {
        LibraryWriter::Save save{generation, libraryTitled(QString::number(generation)), {}, {}};
        save.urgent = awaited;
        writer.save(std::move(save));
    };
    for (quint64 generation = 1; generation <= 30; ++generation)
        hand(generation, false);
    hand(31, true);
    for (quint64 generation = 32; generation <= 40; ++generation)
        hand(generation, false);
    // Generation 31's urgency passed on to whatever replaced it.
    QSignalSpy outcomes(&writer, &LibraryWriter::finished);
    testenv::waitForSignal(outcomes);
    {
        const std::lock_guard lock(mutex);
        EXPECT_LE(written.size(), 2u);
        EXPECT_EQ(written.back(), finished.back());
    }
    hand(41, false);
    hand(42, false);
    writer.hurry();
    testenv::waitForSignal(outcomes);
    const std::lock_guard lock(mutex);
    EXPECT_EQ(written.back(), 42u);
    EXPECT_EQ(std::count(written.begin(), written.end(), 42u), 1);
    EXPECT_TRUE(std::find(written.begin(), written.end(), 41u) == written.end());
    EXPECT_TRUE(std::find(written.begin(), written.end(), 1u) == written.end());
}

// A write that fails until its `succeedsAt`th try (0: never), counting the tries.
class FailingWrite {
public:
    explicit FailingWrite(int succeedsAt) : succeedsAt_(succeedsAt) {}
    LibraryWriter::Outcome operator()(const LibraryWriter::Save& save)
    {
        const int tried = ++tries;
        if (tried == succeedsAt_)
            return {save.generation, {}};
        return {save.generation, failure(SaveError{QStringLiteral("No space left on device")})};
    }
    std::atomic<int> tries = 0;

private:
    const int succeedsAt_;
};

// Nothing changes after a failed write, and yet the writer tries it again
// by itself, after growing delays, until it succeeds; then it stops.
TEST(LibraryWriterTest, AFailedWriteIsTriedAgainUntilItSucceeds)
{
    FailingWrite write(4);
    LibraryWriter writer(
        [&](const LibraryWriter::Save& save) { return write(save); },
        {.retryFirst = std::chrono::milliseconds(1), .retryMost = std::chrono::milliseconds(4)});
    std::vector<LibraryWriter::Outcome> finished;
    QObject::connect(&writer, &LibraryWriter::finished,
                     [&](const LibraryWriter::Outcome& o) { finished.push_back(o); });
    writer.save({.generation = 1, .urgent = true});
    testenv::waitFor([&] { return finished.size() == 4; });
    for (const LibraryWriter::Outcome& outcome : finished)
        EXPECT_EQ(outcome.generation, 1u);
    EXPECT_EQ(saveErrorText(finished[2].result), QStringLiteral("No space left on device"));
    EXPECT_EQ(saveErrorText(finished[3].result), QString());
    EXPECT_EQ(saveErrorText(writer.finishSaves()), QString());
    EXPECT_EQ(write.tries, 4);
}

// However long the disk has been full, a write that fails is tried again
// within seconds, so that a disk with room again is written to soon: the
// window says the library is unsaved meanwhile, and a kill would lose it.
TEST(LibraryWriterTest, AFailedWriteIsTriedAgainWithinSecondsHoweverLongItFailed)
{
    using std::chrono::milliseconds;
    const LibraryWriter::Pacing standard;
    const LibraryWriter::Pacing quick{.retryFirst = milliseconds(1), .retryMost = milliseconds(4)};
    const struct {
        const LibraryWriter::Pacing& pacing;
        int failuresInARow;
        milliseconds delay;
    } cases[] = {
        {standard, 1, milliseconds(1000)},
        {standard, 2, milliseconds(2000)},
        {standard, 3, milliseconds(3000)},
        {standard, 10, milliseconds(3000)},
        {standard, 100000, milliseconds(3000)},
        {quick, 1, milliseconds(1)},
        {quick, 3, milliseconds(4)},
        {quick, 60, milliseconds(4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryWriter::retryDelay(c.pacing, c.failuresInARow), c.delay)
            << c.failuresInARow << " failures";
}

// Waiting for the saves (as the quit does) tries a value whose write failed
// once more at once, however long its next try is off, and says how that
// ended; a refusal would only be refused again.
TEST(LibraryWriterTest, WaitingForTheSavesTriesAFailedValueOnceMore)
{
    const struct {
        const char* name;
        int succeedsAt;
        QString refusal;
        int tries;
        QString result;
    } cases[] = {
        {"fails again", 0, {}, 2, QStringLiteral("No space left on device")},
        {"has room now", 2, {}, 2, {}},
        {"a refusal", 0, QStringLiteral("not now"), 1, QStringLiteral("No space left on device")},
    };
    for (const auto& c : cases) {
        FailingWrite write(c.succeedsAt);
        LibraryWriter writer(
            [&](const LibraryWriter::Save& save) { return write(save); },
            {.retryFirst = std::chrono::hours(24), .retryMost = std::chrono::hours(24)});
        writer.save({.generation = 1, .refusal = c.refusal});
        EXPECT_EQ(saveErrorText(writer.finishSaves()), QStringLiteral("No space left on device"))
            << c.name;
        // Without the try at once this wait would last until the next try, a
        // day off.
        const testenv::Awaiting awaiting;
        EXPECT_EQ(saveErrorText(writer.finishSaves()), c.result) << c.name;
        EXPECT_EQ(write.tries, c.tries) << c.name;
    }
}

// After a failed write nothing is written, not even a value somebody waits
// for, until the failure has been reported: whoever hears of it may first
// hand over what is to be written instead (a value without what it took
// back), and no other value gets to disk in between. The value waiting is
// handed over during the failed write itself, so that the writer decides
// about it before the report can come: the report waits for the writer's
// lock, which the writer holds from the end of the failed write until it
// either holds the value back or has taken it to write.
TEST(LibraryWriterTest, NothingIsWrittenAfterAFailureUntilItIsReported)
{
    std::mutex mutex;
    std::vector<quint64> written;
    std::optional<LibraryWriter> writer;
    writer.emplace([&](const LibraryWriter::Save& save) -> LibraryWriter::Outcome {
        {
            const std::lock_guard lock(mutex);
            written.push_back(save.generation);
        }
        if (save.generation != 1)
            return {save.generation, {}};
        writer->save({.generation = 2, .urgent = true});
        return {save.generation, failure(SaveError{QStringLiteral("No space left")})};
    });
    std::vector<quint64> reported;
    QObject::connect(&*writer, &LibraryWriter::finished, [&](const LibraryWriter::Outcome& o) {
        reported.push_back(o.generation);
        if (!o.result)
            writer->save({.generation = 3, .urgent = true});
    });
    writer->save({.generation = 1, .urgent = true});
    // A second value is written either way: the one handed over during the
    // failure, or the one handed over when it was reported.
    testenv::waitFor([&] {
        const std::lock_guard lock(mutex);
        return written.size() >= 2;
    });
    writer->waitForSaves();
    EXPECT_EQ(reported, (std::vector<quint64>{1, 3}));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(written, (std::vector<quint64>{1, 3}));
}

// A failure that a later try of the same value made good before it was
// reported is not reported: that value is on disk.
TEST(LibraryWriterTest, AFailureMadeGoodBeforeItIsReportedIsNotReported)
{
    FailingWrite write(2);
    LibraryWriter writer([&](const LibraryWriter::Save& save) { return write(save); },
                         {.least = std::chrono::hours(1),
                          .most = std::chrono::hours(1),
                          .retryFirst = std::chrono::hours(24)});
    std::vector<bool> reported;
    QObject::connect(&writer, &LibraryWriter::finished,
                     [&](const LibraryWriter::Outcome& o) { reported.push_back(bool(o.result)); });
    writer.save({.generation = 1});
    ASSERT_FALSE(writer.finishSaves());
    writer.waitForSaves();
    EXPECT_EQ(write.tries, 2);
    EXPECT_EQ(reported, std::vector<bool>{true});
}

TEST(LibraryWriterTest, ARefusedSaveWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.json"));
    LibraryFileEncoder encoder;
    const LibraryWriter::Outcome outcome = LibraryWriter::writeSave(
        {7, libraryTitled(QStringLiteral("x")), {}, {}, QStringLiteral("not now")}, encoder);
    EXPECT_EQ(outcome.generation, 7u);
    EXPECT_EQ(saveErrorText(outcome.result), QStringLiteral("not now"));
    EXPECT_FALSE(QFile::exists(path));
}

// A full disk refuses the write in the middle of the file; a file-size
// limit refuses it the same way without needing one.
TEST(LibraryWriterTest, AWriteTheSystemRefusesSaysWhyAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.json"));
    const PrivateFolder folder = *PrivateFolder::open(dir.path());
    ASSERT_EQ(
        saveErrorText(LibraryWriter::writeDataFile(libraryTitled(QStringLiteral("old")), folder)),
        QString());
    const QByteArray before = readAll(path);

    QString error;
    {
        const FileSizeLimit full(4096);
        error = saveErrorText(
            LibraryWriter::writeDataFile(libraryTitled(QString(20000, u'x')), folder));
    }
    EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << error.toStdString();
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.json")});
}

// Another user who could rename the checked data folder and put a link to a
// folder of theirs in its place still gets nothing: the write goes into the
// folder that was checked.
TEST(LibraryWriterTest, AWriteGoesIntoTheCheckedFolderEvenWhenALinkTakesItsPlace)
{
    QTemporaryDir dir;
    const QString checked = dir.filePath(QStringLiteral("Quillory"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    const PrivateFolder folder = *PrivateFolder::open(checked);
    ASSERT_TRUE(QDir().mkdir(theirs));
    ASSERT_EQ(
        ::rename(QFile::encodeName(checked).constData(), QFile::encodeName(moved).constData()), 0);
    ASSERT_TRUE(QFile::link(theirs, checked));

    EXPECT_EQ(
        saveErrorText(LibraryWriter::writeDataFile(libraryTitled(QStringLiteral("mine")), folder)),
        QString());
    EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_EQ(QDir(moved).entryList(QDir::Files), QStringList{QStringLiteral("data.json")});
}

// The new file takes the name, but the folder's entries don't reach the disk
// (an I/O error on the folder, made here by a filter on the writer thread's
// fsync of the folder, which the thread that makes the writer hands down to
// it): the save fails and is tried again, and each time the file it found is
// put back before the failure is answered, so that a kill then leaves no
// value on disk that was answered as not saved. The file put back is the one
// the writer knew, not a version of another program to keep first.
TEST(LibraryWriterTest, ASaveWhoseNewNameIsNotOnDiskLeavesTheFileItFound)
{
    QTemporaryDir dir;
    const PrivateFolder folder = *PrivateFolder::open(dir.filePath(QStringLiteral("Quillory")));
    ASSERT_EQ(saveErrorText(
                  LibraryWriter::writeDataFile(libraryTitled(QStringLiteral("before")), folder)),
              QString());
    const auto before = PrivateFiles::readRegularFileIn(folder, QStringLiteral("data.json"),
                                                        AppData::maxDataFileSize);
    ASSERT_TRUE(before);
    bool filtered = false;
    std::vector<SaveResult> results;
    std::thread([&] {
        filtered = testenv::failFsyncOnThisThread(folder.descriptor());
        if (!filtered)
            return;
        LibraryWriter writer;
        writer.knowFile(LibraryFileVersion::read(before->identity, before->bytes));
        QObject::connect(
            &writer, &LibraryWriter::finished,
            [&](const LibraryWriter::Outcome& outcome) { results.push_back(outcome.result); });
        for (const char* title : {"first", "second"}) {
            LibraryWriter::Save save;
            save.generation = results.size() + 1;
            save.library = libraryTitled(QLatin1String(title));
            save.folder = folder;
            save.urgent = true;
            writer.save(save);
            // Written, then tried once more.
            writer.waitForSaves();
        }
    }).join();
    if (!filtered)
        GTEST_SKIP() << "this system lets no thread filter its own system calls";
    ASSERT_GE(results.size(), 2u);
    for (const SaveResult& result : results)
        EXPECT_TRUE(saveErrorText(result).endsWith(QString::fromLocal8Bit(std::strerror(EIO))))
            << saveErrorText(result).toStdString();
    EXPECT_EQ(readAll(folder.filePath(QStringLiteral("data.json"))), before->bytes);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("data.json")});
}

class LibraryStoreSavesTest : public ::testing::Test {
protected:
    QString dataFile() const { return dir.filePath(QStringLiteral("data.json")); }
    QTemporaryDir dir;
};

TEST_F(LibraryStoreSavesTest, ACommitIsAnsweredOnceItsValueIsOnDisk)
{
    LibraryStore store(libraryTitled(QStringLiteral("start")), dataFile());
    QStringList answers;
    QByteArray onDiskAtAnswer;
    for (const char* title : {"a", "b", "c"}) {
        store.commit(libraryTitled(QString::fromLatin1(title)), [&](const SaveResult& saved) {
            answers << saveErrorText(saved);
            onDiskAtAnswer = readAll(dataFile());
        });
    }
    EXPECT_TRUE(answers.isEmpty()) << "answered before the save";
    // Nothing changes: answered with the save of the value that is held.
    store.commit(store.value(), [&](const SaveResult& saved) { answers << saveErrorText(saved); });
    store.waitForSaves();
    EXPECT_EQ(answers, QStringList(4, QString()));
    EXPECT_EQ(onDiskAtAnswer, LibraryJson::encodeDataFile(store.value()));
    // With nothing waiting, an unchanged commit is answered at once.
    bool answered = false;
    store.commit(store.value(),
                 [&](const SaveResult& saved) { answered = saveErrorText(saved).isEmpty(); });
    EXPECT_TRUE(answered);
}

TEST_F(LibraryStoreSavesTest, DestroyingTheStoreWaitsForTheLastSave)
{
    AppData last;
    {
        LibraryStore store(libraryTitled(QStringLiteral("start")), dataFile());
        for (int i = 0; i < 20; ++i)
            store.commit(libraryTitled(QString::number(i)));
        last = store.value();
    }
    EXPECT_EQ(readAll(dataFile()), LibraryJson::encodeDataFile(last));
}

TEST_F(LibraryStoreSavesTest, AFailedSaveAnswersWithItsErrorAndTheNextSuccessReportsSaved)
{
    // A file where the data folder should be: saving fails until it goes.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LibraryStore store(libraryTitled(QStringLiteral("start")),
                       folder + QStringLiteral("/data.json"));
    QSignalSpy failed(&store, &LibraryStore::saveFailed);
    QSignalSpy saved(&store, &LibraryStore::saved);
    QString error;
    store.commit(libraryTitled(QStringLiteral("a")),
                 [&](const SaveResult& e) { error = saveErrorText(e); });
    store.waitForSaves();
    EXPECT_TRUE(error.contains(QStringLiteral("not a folder"))) << error.toStdString();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(saveErrorText(store.lastSave()), error);

    QFile::remove(folder);
    store.commit(libraryTitled(QStringLiteral("b")),
                 [&](const SaveResult& e) { error = saveErrorText(e); });
    store.waitForSaves();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(saveErrorText(store.lastSave()), QString());
}

// While saves fail and leave the file as it was, a change back to what is
// on disk (an agent's write taken back, an undo) is saved with nothing to
// write; but not once another try has run since: a try of the failed value
// that goes through puts that value on disk, and the file must then get the
// library as it is now.
TEST_F(LibraryStoreSavesTest, AChangeBackToTheFileIsWrittenWhenATryHasRunSince)
{
    std::atomic<bool> full = false;
    std::mutex mutex;
    std::condition_variable changed;
    int writes = 0;
    bool held = false;
    LibraryStore store(
        libraryTitled(QStringLiteral("start")), dataFile(),
        [&, write = LibraryWriter::dataFileWrite()](const LibraryWriter::Save& save) {
            if (full) {
                // A full disk refuses the new file's first block.
                LibraryWriter::Outcome refused{save.generation,
                                               failure(SaveError{QStringLiteral("Disk full")})};
                refused.fileAsLeft = true;
                return refused;
            }
            {
                std::unique_lock lock(mutex);
                ++writes;
                changed.notify_all();
                changed.wait(lock, [&] { return !held; });
            }
            return write(save);
        });
    AppData saved = store.value();
    saved.loosePrompts[0].title = QStringLiteral("saved");
    store.commit(saved);
    store.waitForSaves();
    ASSERT_TRUE(store.lastSave());

    full = true;
    AppData typed = saved;
    typed.loosePrompts[0].title = QStringLiteral("typed while the disk was full");
    store.commit(typed);
    store.waitForSaves();
    ASSERT_FALSE(store.lastSave());

    // The disk has room again; the try of the typed value runs while the
    // change back to the saved library comes.
    full = false;
    {
        const std::lock_guard lock(mutex);
        held = true;
    }
    store.saveNow([](const SaveResult&) {});
    {
        const testenv::Awaiting awaiting;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return writes == 2; });
    }
    store.commit(saved);
    {
        const std::lock_guard lock(mutex);
        held = false;
    }
    changed.notify_all();
    store.waitForSaves();
    EXPECT_TRUE(store.isSaved());
    EXPECT_EQ(readAll(dataFile()).toStdString(), LibraryJson::encodeDataFile(saved).toStdString());
}

// What the store holds that is not on disk: the changes of every commit
// since the last save that succeeded, those of failed saves and those not
// yet tried; a save that succeeds takes what it wrote off.
TEST_F(LibraryStoreSavesTest, TheUnsavedChangeNamesWhatIsNotOnDisk)
{
    // A folder where data.json should be: every save fails until it goes.
    ASSERT_TRUE(QDir().mkpath(dataFile() + QStringLiteral("/in-the-way")));
    const AppData start = libraryTitled(QStringLiteral("start"));
    const QUuid list = start.loosePrompts[0].id;
    LibraryStore store(start, dataFile());
    EXPECT_TRUE(store.unsavedChange().isEmpty());

    Snippet typed;
    typed.id = QUuid::createUuid();
    typed.content = QStringLiteral("typed");
    const QUuid snippet = typed.id;
    AppData next = store.value();
    next.loosePrompts[0].snippets << typed;
    store.commit(next, LibraryChange::snippetsMoved({snippet}, {list}));
    store.waitForSaves();
    ASSERT_FALSE(store.lastSave());
    next.loosePrompts[0].title = QStringLiteral("renamed");
    store.commit(next, LibraryChange::listsChanged({list}));
    store.waitForSaves();
    next.loosePrompts[0].snippets[0].content = QStringLiteral("typed more");
    // Not yet tried: nobody waits for it.
    store.commit(next, LibraryChange::snippetEdited(snippet, list));
    const LibraryChange unsaved = store.unsavedChange();
    EXPECT_EQ(unsaved.kind, LibraryChange::Kind::listsChanged);
    EXPECT_EQ(unsaved.snippets, QList<QUuid>{snippet});
    EXPECT_EQ(unsaved.lists, QList<QUuid>{list});

    ASSERT_TRUE(QDir(dataFile()).removeRecursively());
    saveAfterRepair(store);
    ASSERT_TRUE(store.lastSave());
    EXPECT_TRUE(store.unsavedChange().isEmpty());
}

// The disk is full before the run's first save goes through: a change, then
// its undo. The library is then as the start read it from data.json, which
// holds it: nothing is unsaved, and the quit has nothing to ask. Not so when
// the start gave a snippet a new identifier (two had the same): the file does
// not hold the library the start made.
TEST_F(LibraryStoreSavesTest, AChangeBackToTheLibraryAsLoadedIsOnDiskWhenEverySaveFailed)
{
    const struct {
        const char* name;
        bool sameIdentifierTwice;
        bool saved;
    } cases[] = {{"the file as the start read it", false, true},
                 {"a file whose snippets had one identifier", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const auto folder = DataFolder::open(home.path());
        ASSERT_TRUE(folder);
        AppData onDisk = libraryTitled(QStringLiteral("Replies"));
        Snippet first;
        first.id = QUuid::createUuid();
        first.content = QStringLiteral("Weekly report");
        Snippet second = first;
        if (!c.sameIdentifierTwice)
            second.id = QUuid::createUuid();
        second.content = QStringLiteral("Thanks");
        onDisk.loosePrompts[0].snippets = {first, second};
        {
            QFile file(folder->dataFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(LibraryJson::encodeDataFile(onDisk));
        }
        const QByteArray bytes = readAll(folder->dataFile());
        FixedClock clock(QDateTime::currentDateTimeUtc());
        LibraryStore store(clock, *folder);
        store.waitForLoad();
        const AppData loaded = store.value();

        const FileSizeLimit full(1);
        AppData typed = loaded;
        typed.loosePrompts[0].snippets[0].content = QStringLiteral("Weekly reportx");
        store.commit(typed, LibraryChange::snippetEdited(first.id, onDisk.loosePrompts[0].id));
        store.waitForSaves();
        ASSERT_FALSE(store.lastSave());
        store.commit(loaded, LibraryChange::snippetEdited(first.id, onDisk.loosePrompts[0].id));
        store.waitForSaves();
        EXPECT_EQ(store.isSaved(), c.saved);
        EXPECT_EQ(store.unsavedChange().isEmpty(), c.saved);
        EXPECT_EQ(bool(store.lastSave()), c.saved);
        EXPECT_EQ(readAll(folder->dataFile()), bytes);
    }
}
