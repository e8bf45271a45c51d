// Backup and restore through the coordinator: real archive files in a
// temporary folder, the worker thread's results awaited on the event loop.
#include "app/LibraryIOCoordinator.h"
#include "library/ImportError.h"
#include "library/LibraryArchive.h"
#include "support/ManualTimers.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include <sys/stat.h>

namespace {

// Each call makes fresh ids, so lists built here never share an id with one another. The texts run
// from "snippet 0" up, and zero snippets give an empty list. With `launch` each snippet gets a
// terminal launch target, the thing a restore has to mark for review.
Prompt listWith(const QString& title, int snippets, bool launch = false)
{
    Prompt p;
    p.id = QUuid::createUuid();
    p.title = title;
    for (int i = 0; i < snippets; ++i) {
        Snippet s;
        s.id = QUuid::createUuid();
        s.content = QStringLiteral("snippet %1").arg(i);
        if (launch)
            s.launchTarget = LaunchTarget(LaunchTarget::terminal);
        p.snippets << s;
    }
    return p;
}

// The backup step and the apply step are both replaced by members here: what the coordinator hands
// over lands in `backedUp` and `applied`, and `backupError` and `restoredSave` decide how those
// steps end. Time is manual, so a banner goes only when a test advances `timers`.
class LibraryIOCoordinatorTest : public ::testing::Test {
protected:
    LibraryIOCoordinatorTest()
        : coordinator(
              {10000, 50, 50}, timers,
              [this](const AppData& library, const QString&) -> Result<QString, SnapshotError> {
                  // This is recorded before the outcome is chosen, so a failing backup leaves its
                  // library here too. The function runs on the worker thread, so tests read
                  // `backedUp` only before a restore is confirmed or after `settle()`.
                  backedUp = library;
                  if (!backupError.isEmpty())
                      return failure(SnapshotError::writeFailed(backupError));
                  // Only a name is returned and nothing is written to disk, so no test can find
                  // this file.
                  return QStringLiteral("backup.quillory");
              })
    {
    }

    // The file is closed when the function returns, so the bytes are all there before the
    // coordinator is given the path. The check is an EXPECT because gtest's ASSERT needs a
    // function returning void.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Waits until the worker's result has come back to the main thread.
    void settle()
    {
        // A confirmation, an alert or an applied library each end the wait, also one left over
        // from an earlier step. Clear the old state before a second round, or this can return
        // before the new result is in. A banner alone doesn't end it.
        testenv::waitFor(
            [&] { return coordinator.pendingRestore() || coordinator.errorAlert() || applied; });
    }

    // Puts the restored library in `applied`; its save ends as `restoredSave`.
    LibraryIOCoordinator::Apply applyHere()
    {
        // `saved` is called within the same call, so the banner or alert that follows from the
        // save is there as soon as `settle()` returns. The function holds `this` and must not
        // outlive the fixture.
        return [this](const AppData& library, const auto& saved) {
            applied = library;
            saved(restoredSave);
        };
    }

    QTemporaryDir dir;
    // Empty until the backup function has run, which lets a test tell that no backup was made yet.
    std::optional<AppData> backedUp;
    // Empty means that the backup succeeds; any other text makes it fail with that text.
    QString backupError;
    std::optional<AppData> applied;
    // The default value counts as a save that worked, so only tests about a failed save set it.
    SaveResult restoredSave;
    ManualTimers timers;
    // Declared last on purpose: members are built in order and destroyed in reverse, so the timers
    // and the values its backup function writes to exist before it and outlast it.
    LibraryIOCoordinator coordinator;
};

} // namespace

TEST_F(LibraryIOCoordinatorTest, CountsTopLevelFoldersAndEveryList)
{
    AppData library;
    Folder top;
    top.id = QUuid::createUuid();
    for (int i = 0; i < 2; ++i) {
        Folder sub;
        sub.id = QUuid::createUuid();
        sub.prompts = {listWith(QStringLiteral("inner"), 1)};
        top.subfolders << sub;
    }
    // Only `top` counts as a folder, its two subfolders don't. The lists are the two inner ones
    // and the loose one, 3 in all, with 1 + 1 + 3 = 5 snippets.
    library.folders = {top};
    library.loosePrompts = {listWith(QStringLiteral("loose"), 3)};
    // The list in the bin, with its 4 snippets, must stay out of the counts; with it they would be
    // 4 lists and 9 snippets.
    library.trashedPrompts = {listWith(QStringLiteral("binned"), 4)};
    const auto counts = LibraryIOCoordinator::libraryCounts(library);
    EXPECT_EQ(counts.folders, 1);
    EXPECT_EQ(counts.lists, 3);
    EXPECT_EQ(counts.snippets, 5);
}

TEST_F(LibraryIOCoordinatorTest, ConfirmationMessage)
{
    LibraryIOCoordinator::PendingRestore pending;
    pending.filename = QStringLiteral("Backup.quillory");
    // One folder and one list take the singular, while zero snippets take the plural and also add
    // the closing warning about an empty library.
    pending.folders = 1;
    pending.lists = 1;
    pending.snippets = 0;
    EXPECT_EQ(
        pending.confirmationMessage(),
        QStringLiteral("This will replace your entire library — all folders, lists, and "
                       "snippets — with the contents of:\n\n\u201CBackup.quillory\u201D\n\n(1 "
                       "folder, 1 list, 0 snippets)\n\nYour current library is backed up "
                       "automatically before anything is replaced.\n\nThis can\u2019t be "
                       "undone from within Quillory (you can restore from the backup file "
                       "if needed).\n\nThis backup contains no snippets. Replacing will "
                       "leave you with an empty library."));
    // The other way round: folders and lists now need the plural and the single snippet the
    // singular.
    pending.folders = 2;
    pending.lists = 3;
    pending.snippets = 1;
    EXPECT_TRUE(pending.confirmationMessage().contains(
        QStringLiteral("\n\n(2 folders, 3 lists, 1 snippet)\n\n")));
    // The warning belongs to a count of zero alone; one snippet is enough to drop it.
    EXPECT_FALSE(pending.confirmationMessage().contains(QStringLiteral("no snippets")));
}

TEST_F(LibraryIOCoordinatorTest, ConfirmedRestoreBacksUpMarksLaunchSnippetsAndApplies)
{
    AppData archived;
    // Two snippets with launch targets: they give the count in the confirmation and in the banner,
    // and both must come back marked.
    archived.loosePrompts = {listWith(QStringLiteral("Launchers"), 2, true)};
    // The ending is in capitals to show that its case doesn't matter, and that the confirmation
    // shows the name as it is on disk.
    const QString path = writeFile(
        QStringLiteral("Saved.QUILLORY"),
        encodeLibraryArchive(archived, QStringLiteral("1.0 (0)"), QDateTime::currentDateTimeUtc()));
    AppData current;
    current.loosePrompts = {listWith(QStringLiteral("Mine"), 1)};

    coordinator.openFromFileManager(path, current);
    settle();
    ASSERT_TRUE(coordinator.pendingRestore().has_value());
    EXPECT_EQ(coordinator.pendingRestore()->filename, QStringLiteral("Saved.QUILLORY"));
    EXPECT_EQ(coordinator.pendingRestore()->snippets, 2);
    // Opening an archive only reads it and asks. The safety backup waits for the user's yes.
    EXPECT_FALSE(backedUp.has_value());

    coordinator.confirmRestore(*coordinator.pendingRestore(), current, applyHere());
    // The confirmation is gone as soon as the call returns, before the worker has finished. The
    // next `settle()` relies on this, as a confirmation still up would end its wait at once.
    EXPECT_FALSE(coordinator.pendingRestore().has_value());
    settle();
    ASSERT_TRUE(applied.has_value());
    // The backup must hold the library about to be replaced, not the one from the archive.
    EXPECT_EQ(backedUp, current);
    // A launch target from an archive may start something the user never chose, so such snippets
    // arrive marked for review.
    for (const Snippet& s : applied->loosePrompts[0].snippets)
        EXPECT_TRUE(s.needsReview);
    ASSERT_TRUE(coordinator.banner().has_value());
    EXPECT_EQ(coordinator.banner()->message,
              QStringLiteral("Library restored — 2 snippets in 1 list"));
    // The banner lasts 50 on the manual clock, the value given to the coordinator in the fixture,
    // so no real time passes.
    timers.advance(50);
    EXPECT_FALSE(coordinator.banner());
}

// The restored library is in place but its save failed: no banner says it
// was restored; the alert says that it isn't saved, and why, in a sentence
// of its own whether or not the error ends with a full stop.
TEST_F(LibraryIOCoordinatorTest, ARestoreWhoseSaveFailedIsNoSuccess)
{
    const QString path = writeFile(QStringLiteral("Saved.quillory"),
                                   encodeLibraryArchive(AppData{}, QStringLiteral("1.0 (0)"),
                                                        QDateTime::currentDateTimeUtc()));
    // Both spellings must lead to the very same message, with one full stop after "device" and not
    // two or none.
    for (const char* error : {"No space left on device", "No space left on device."}) {
        SCOPED_TRACE(error);
        // `applied` still holds the library of the first round, and with it `settle()` would not
        // wait for the new confirmation.
        applied.reset();
        coordinator.openFromFileManager(path, AppData{});
        settle();
        restoredSave = failure(SaveError{QString::fromUtf8(error)});
        coordinator.confirmRestore(*coordinator.pendingRestore(), AppData{}, applyHere());
        settle();
        // The failed save doesn't take the library back: it was applied, and only the message
        // differs.
        EXPECT_TRUE(applied.has_value());
        EXPECT_FALSE(coordinator.banner().has_value());
        ASSERT_TRUE(coordinator.errorAlert().has_value());
        EXPECT_EQ(coordinator.errorAlert()->title,
                  QStringLiteral("Couldn't save the restored library"));
        EXPECT_EQ(coordinator.errorAlert()->message,
                  QStringLiteral("The library from \u201CSaved.quillory\u201D is in the window, "
                                 "but it isn't saved: No space left on device. Quillory keeps "
                                 "trying. Your previous library is in a safety backup."));
        // Left standing, this alert would end the next round's first `settle()` early, and the
        // confirmation read after it might not be there yet.
        coordinator.clearErrorAlert();
    }
}

// An archive opened while the confirmation of another is up waits for its own
// confirmation; the answer restores the archive the confirmation named.
TEST_F(LibraryIOCoordinatorTest, AConfirmationRestoresTheArchiveItNamed)
{
    // The name serves as both the list's title and the file's name, so the library applied later
    // can be told by its title.
    const auto archive = [&](const QString& name, int snippets) {
        AppData library;
        library.loosePrompts = {listWith(name, snippets)};
        return writeFile(name + QStringLiteral(".quillory"),
                         encodeLibraryArchive(library, QStringLiteral("1.0 (0)"),
                                              QDateTime::currentDateTimeUtc()));
    };
    const QString asked = archive(QStringLiteral("Asked"), 1);
    const QString later = archive(QStringLiteral("Later"), 3);
    coordinator.openFromFileManager(asked, AppData{});
    settle();
    // A copy, as a window would keep it while its dialog is open. The coordinator's own value
    // moves on to the next archive.
    const LibraryIOCoordinator::PendingRestore shown = *coordinator.pendingRestore();
    EXPECT_EQ(shown.filename, QStringLiteral("Asked.quillory"));

    // While the user reads the confirmation, another archive comes in.
    QSignalSpy changed(&coordinator, &LibraryIOCoordinator::changed);
    coordinator.openFromFileManager(later, AppData{});
    testenv::waitForSignal(changed);
    // Ids are compared because they tell one request from another: the second archive must not
    // take the place of the one on screen.
    EXPECT_EQ(coordinator.pendingRestore()->id, shown.id);

    coordinator.confirmRestore(shown, AppData{}, applyHere());
    settle();
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(applied->loosePrompts[0].title, QStringLiteral("Asked"));
    // Then the other one is asked about, and only a no to it ends it.
    ASSERT_TRUE(coordinator.pendingRestore().has_value());
    const LibraryIOCoordinator::PendingRestore next = *coordinator.pendingRestore();
    EXPECT_EQ(next.filename, QStringLiteral("Later.quillory"));
    // An answer to a confirmation that is already dealt with must leave the one now waiting alone.
    coordinator.declineRestore(shown);
    EXPECT_TRUE(coordinator.pendingRestore().has_value());
    coordinator.declineRestore(next);
    EXPECT_FALSE(coordinator.pendingRestore().has_value());
}

TEST_F(LibraryIOCoordinatorTest, RestoredBinSnippetsWithLaunchTargetsAreMarkedToo)
{
    AppData archived;
    // The bin keeps snippets in three places: lists thrown away whole, lists inside folders thrown
    // away, and single snippets. Each gets one launch snippet, so a place the marking skips shows
    // up as its own failure.
    archived.trashedPrompts = {listWith(QStringLiteral("Binned list"), 1, true)};
    Folder binnedFolder;
    binnedFolder.id = QUuid::createUuid();
    binnedFolder.name = QStringLiteral("Binned folder");
    binnedFolder.prompts = {listWith(QStringLiteral("Inside"), 1, true)};
    archived.trashedFolders = {binnedFolder};
    TrashedSnippet entry;
    // The list around it is made only to get a snippet with a launch target and is then dropped.
    entry.snippet = listWith(QStringLiteral("Origin"), 1, true).snippets[0];
    // This id belongs to no list in the archive, and the entry must still come through the
    // restore.
    entry.originPromptID = QUuid::createUuid();
    archived.trashedSnippets = {entry};
    const QString path = writeFile(
        QStringLiteral("Bin.quillory"),
        encodeLibraryArchive(archived, QStringLiteral("1.0 (0)"), QDateTime::currentDateTimeUtc()));

    coordinator.openFromFileManager(path, AppData{});
    settle();
    ASSERT_TRUE(coordinator.pendingRestore().has_value());
    coordinator.confirmRestore(*coordinator.pendingRestore(), AppData{}, applyHere());
    settle();
    ASSERT_TRUE(applied.has_value());
    EXPECT_TRUE(applied->trashedPrompts[0].snippets[0].needsReview);
    EXPECT_TRUE(applied->trashedFolders[0].prompts[0].snippets[0].needsReview);
    EXPECT_TRUE(applied->trashedSnippets[0].snippet.needsReview);
}

TEST_F(LibraryIOCoordinatorTest, FailuresLeaveTheLibraryAndSayWhy)
{
    struct Case {
        QString name;
        QByteArray bytes; // empty: the file does not exist
        QString title;
        QString message;
    };
    // The two cases differ in where they fail: the first file can't be read at all, the second is
    // read but can't be decoded. Hence the different titles.
    const Case cases[] = {
        {QStringLiteral("missing.quillory"),
         {},
         QStringLiteral("Couldn't read file"),
         QStringLiteral("The file couldn't be opened. It may have been moved or deleted.")},
        {QStringLiteral("notes.quillory"), "not json at all",
         QStringLiteral("Couldn't restore library"), ImportError::invalidJSON().userMessage()},
    };
    for (const Case& c : cases) {
        // Without bytes the path is only put together and no file is made, which gives the missing
        // file.
        const QString path = c.bytes.isEmpty() ? dir.filePath(c.name) : writeFile(c.name, c.bytes);
        // The alert of the case before would otherwise end `settle()` at once and be checked in
        // place of the new one.
        coordinator.clearErrorAlert();
        // This goes in as the open panel's result, the other way in besides the file manager, and
        // fails with the same kind of alert.
        coordinator.handleImportResult(QStringList{path}, AppData{});
        settle();
        ASSERT_TRUE(coordinator.errorAlert().has_value()) << qPrintable(c.name);
        EXPECT_EQ(coordinator.errorAlert()->title, c.title);
        EXPECT_EQ(coordinator.errorAlert()->message, c.message);
        EXPECT_FALSE(coordinator.pendingRestore().has_value());
    }
}

TEST_F(LibraryIOCoordinatorTest, AnOpenPanelWithoutAFileAlertsOnlyWhenItFailed)
{
    using PanelError = LibraryIOCoordinator::PanelError;
    // Closing the panel is the user's choice and stays silent, and an empty list of files is
    // treated the same way. Only a panel that failed by itself is worth an alert.
    const struct {
        const char* name;
        LibraryIOCoordinator::ImportResult result;
        bool alert;
    } cases[] = {
        {"cancelled", failure(PanelError::cancelledByUser()), false},
        {"failed", failure(PanelError::failedWith(QStringLiteral("no portal"))), true},
        {"no file chosen", QStringList{}, false},
    };
    for (const auto& c : cases) {
        coordinator.clearErrorAlert();
        coordinator.handleImportResult(c.result, AppData{});
        // There is no wait before this check: without a file there is nothing for the worker to
        // do, so the answer is there when the call returns.
        ASSERT_EQ(coordinator.errorAlert().has_value(), c.alert) << c.name;
        if (c.alert) {
            EXPECT_EQ(coordinator.errorAlert()->title, QStringLiteral("Couldn't read file"));
        }
        EXPECT_FALSE(coordinator.isBusy()) << c.name;
    }
}

// A path can name anything: a FIFO nobody writes to would block the reading
// worker for good, a device would be read without end, and a huge file would
// be read whole.
TEST_F(LibraryIOCoordinatorTest, OnlyRegularFilesWithinTheLimitAreRead)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.quillory"));
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("zero.quillory"));
    // The device is reached through a link with an ordinary archive name, so neither the name nor
    // the link itself can be what decides: the target's kind has to be looked at.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString huge = dir.filePath(QStringLiteral("huge.quillory"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(AppData::maxDataFileSize + 1)); // sparse: no disk space
    }
    for (const QString& path : {fifo, device, huge}) {
        coordinator.clearErrorAlert();
        coordinator.openFromFileManager(path, AppData{});
        // A refusal is what ends this wait. A worker stuck on the FIFO or on the endless device
        // would never report back.
        settle();
        ASSERT_TRUE(coordinator.errorAlert().has_value()) << qPrintable(path);
        EXPECT_EQ(coordinator.errorAlert()->title, QStringLiteral("Couldn't read file"));
        EXPECT_FALSE(coordinator.pendingRestore().has_value());
    }
}

TEST_F(LibraryIOCoordinatorTest, FailedSafetyBackupCancelsTheRestore)
{
    const QString path = writeFile(QStringLiteral("ok.quillory"),
                                   encodeLibraryArchive(AppData{}, QStringLiteral("1.0 (0)"),
                                                        QDateTime::currentDateTimeUtc()));
    coordinator.openFromFileManager(path, AppData{});
    settle();
    // Set between reading and confirming, which is early enough because the backup runs only after
    // the yes.
    backupError = QStringLiteral("disk full");
    coordinator.confirmRestore(*coordinator.pendingRestore(), AppData{}, applyHere());
    settle();
    // Without a safety backup nothing may be replaced, so the apply function must not have been
    // called at all.
    EXPECT_FALSE(applied.has_value());
    EXPECT_EQ(coordinator.errorAlert()->title, QStringLiteral("Couldn't back up library"));
    // The whole text is compared, so the cause given above, "disk full", is not part of what the
    // user reads.
    EXPECT_EQ(
        coordinator.errorAlert()->message,
        QStringLiteral("Quillory couldn't save a safety backup, so the restore was "
                       "cancelled. Free up disk space or check permissions, then try again."));
}

TEST_F(LibraryIOCoordinatorTest, BackupWritesAnArchiveOrReportsWhyNot)
{
    AppData library;
    library.loosePrompts = {listWith(QStringLiteral("L"), 1)};
    const QString path = dir.filePath(QStringLiteral("Quillory Library 2026-12-16.quillory"));
    coordinator.exportLibrary(library, path, QDateTime::currentDateTime());
    // Written on a thread of its own: the window hears of it from its event loop.
    EXPECT_FALSE(coordinator.banner().has_value());
    // A backup that works ends in a banner, which `settle()` doesn't look at, so this waits for it
    // directly.
    testenv::waitFor([&] { return coordinator.banner().has_value(); });
    EXPECT_EQ(coordinator.banner()->message,
              QStringLiteral("Library backed up — Quillory Library 2026-12-16.quillory"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is decoded again, which shows that a whole archive was written and not just a file
    // of that name.
    EXPECT_EQ(decodeLibraryArchive(written.readAll())->loosePrompts.size(), 1);

    // The folders on this path don't exist and aren't made for the backup, so the write has to
    // fail.
    coordinator.exportLibrary(library, dir.filePath(QStringLiteral("no/such/folder/x.quillory")),
                              QDateTime::currentDateTime());
    testenv::waitFor([&] { return coordinator.errorAlert().has_value(); });
    EXPECT_EQ(coordinator.errorAlert()->title, QStringLiteral("Couldn't back up library"));
    // Only the start is compared, as the reason after it may differ from system to system.
    EXPECT_TRUE(coordinator.errorAlert()->message.startsWith(
        QStringLiteral("Quillory couldn't save the backup. ")));

    coordinator.clearErrorAlert();
    // Closing the save panel is no failure, so it raises no alert, just as with the open panel.
    coordinator.handleExportResult(failure(LibraryIOCoordinator::PanelError::cancelledByUser()));
    EXPECT_FALSE(coordinator.errorAlert().has_value());
}

// A backup never goes where the library is: onto data.json itself, into
// the data folder or its Backups, or there through a link to a file or to a
// folder. Anywhere else it is written.
TEST_F(LibraryIOCoordinatorTest, ABackupIntoTheDataFolderIsRefused)
{
    const QString dataFolder = dir.filePath(QStringLiteral("Quillory"));
    // Nothing has made this folder yet; opening it does, and the library file below is written
    // into it.
    const auto folder = PrivateFolder::open(dataFolder);
    ASSERT_TRUE(folder);
    const QString dataFile = dataFolder + QStringLiteral("/data.json");
    // These exact bytes are compared after every case, so even a rewrite with the same meaning
    // would be noticed.
    const QByteArray stored = R"({"folders":[],"loosePrompts":[]})";
    {
        QFile file(dataFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    QDir().mkpath(dataFolder + QStringLiteral("/Backups"));
    QDir().mkpath(dir.filePath(QStringLiteral("Elsewhere")));
    // One link leads to the library file and one to its folder. Neither path looks as if it were
    // in the data folder, so comparing the path's text would not be enough.
    ASSERT_TRUE(QFile::link(dataFile, dir.filePath(QStringLiteral("library link.quillory"))));
    ASSERT_TRUE(QFile::link(dataFolder, dir.filePath(QStringLiteral("folder link"))));
    // The fixture's coordinator is given no data folder, so this check needs one of its own, with
    // the folder as the last argument.
    LibraryIOCoordinator guarded(
        {10000, 50, 50}, timers,
        [](const AppData&, const QString&) -> Result<QString, SnapshotError> {
            return QStringLiteral("backup.quillory");
        },
        *folder);
    AppData library;
    library.loosePrompts = {listWith(QStringLiteral("L"), 1)};

    const struct {
        const char* path;
        bool refused;
    } cases[] = {
        {"Quillory/data.json", true},
        {"Quillory/Quillory Library.quillory", true},
        {"Quillory/Backups/Quillory Library.quillory", true},
        {"library link.quillory", true},
        {"folder link/Quillory Library.quillory", true},
        {"Elsewhere/Quillory Library.quillory", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        guarded.clearErrorAlert();
        const QString path = dir.filePath(QString::fromUtf8(c.path));
        // data.json and the link to it are there from the start, so a refused case can't simply
        // expect no file.
        const bool existed = QFileInfo::exists(path);
        guarded.exportLibrary(library, path, QDateTime::currentDateTime());
        testenv::waitFor([&] { return guarded.errorAlert() || guarded.banner(); });
        EXPECT_EQ(guarded.errorAlert().has_value(), c.refused);
        EXPECT_EQ(guarded.banner().has_value(), !c.refused);
        // A refused export neither makes nor removes anything, and an accepted one leaves a file.
        // For the Backups path that is false || false, so no file; for Elsewhere it is false ||
        // true, so one is there.
        EXPECT_EQ(QFileInfo::exists(path), existed || !c.refused);
        if (c.refused) {
            // The message names the data folder itself, also when the chosen path came in through
            // a link.
            EXPECT_EQ(guarded.errorAlert()->message,
                      QStringLiteral("Quillory couldn't save the backup. The place you chose is "
                                     "in Quillory's data folder (%1), where the backup could "
                                     "replace the library itself. Choose a folder outside it.")
                          .arg(dataFolder));
        }
        QFile file(dataFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), stored);
    }
}

TEST_F(LibraryIOCoordinatorTest, QuickWorkNeverShowsTheBusyIndicator)
{
    LibraryIOCoordinator quick(
        {300, 50, 50}, timers,
        [](const AppData&, const QString&) -> Result<QString, SnapshotError> {
            return QStringLiteral("backup.quillory");
        });
    QSignalSpy changes(&quick, &LibraryIOCoordinator::changed);
    // Valid JSON but no archive, so the work ends quickly, with an alert.
    const QString path = writeFile(QStringLiteral("q.quillory"), "[]");
    quick.openFromFileManager(path, AppData{});
    testenv::waitFor([&] { return quick.errorAlert().has_value(); });
    EXPECT_FALSE(quick.isBusy());
    // 350 is past the 300 given above, so an indicator still waiting to be shown after the work
    // ended would appear now.
    timers.advance(350);
    EXPECT_FALSE(quick.isBusy());
}

TEST_F(LibraryIOCoordinatorTest, AWindowThatGoesWaitsForNoArchiveWork)
{
    // The work under way (here the safety backup of a confirmed restore, as
    // slow as a large archive's decoding) holds until the coordinator is gone.
    std::promise<void> entered;
    std::promise<void> release;
    // A shared future can be copied, so the backup function can hold its own copy and stay
    // copyable itself; a plain future would make it movable only.
    std::shared_future<void> released = release.get_future().share();
    // Held by pointer so that it can be destroyed in the middle of the test, while its work is
    // still running.
    auto leaving = std::make_unique<LibraryIOCoordinator>(
        LibraryIOCoordinator::Timing{}, timers,
        [&entered, released](const AppData&, const QString&) -> Result<QString, SnapshotError> {
            // Tells the main thread that the backup is under way. A promise takes a value only
            // once, so this function may run only once in the test.
            entered.set_value();
            released.wait();
            return QStringLiteral("backup.quillory");
        });
    const QString path = writeFile(QStringLiteral("big.quillory"),
                                   encodeLibraryArchive(AppData{}, QStringLiteral("1.0 (0)"),
                                                        QDateTime::currentDateTimeUtc()));
    leaving->openFromFileManager(path, AppData{});
    // `settle()` watches the fixture's coordinator, not this one, so the wait is spelled out.
    testenv::waitFor([&] { return leaving->pendingRestore().has_value(); });
    bool appliedAfterLeaving = false;
    leaving->confirmRestore(*leaving->pendingRestore(), AppData{},
                            [&](const AppData&, auto) { appliedAfterLeaving = true; });
    // This blocks the main thread without running its event loop, which works only because the
    // backup runs on another thread. After it the work is known to have begun, so the coordinator
    // goes in the middle of it.
    entered.get_future().wait();
    {
        // One that waited for the work would wait for good: the work is let go only after.
        const testenv::Awaiting awaiting;
        leaving.reset();
    }
    // The worker may finish only now, when nobody is left to take its result.
    release.set_value();
    // Anything the worker has posted to the main thread by now is delivered here, and it must not
    // reach the apply function of a window that has gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(appliedAfterLeaving);
}
