/*
 * Backs up the library to a file and restores it from one, keeping the busy, banner, alert and
 * confirmation state for the window. A restore takes two steps: preParse reads and decodes the
 * chosen file and queues a PendingRestore, then confirmRestore writes a safety backup, decodes the
 * kept bytes again and hands the library to the caller's apply. The file work goes through
 * runInBackground, whose second function comes back on the coordinator's own thread, so the state
 * is changed there and not by the workers. Listeners learn of new state through changed().
 */
#include "app/LibraryIOCoordinator.h"

#include "library/ImportNormalization.h"
#include "library/LibraryArchive.h"
#include "library/LibraryLog.h"
#include "library/LibraryTree.h"
#include "library/PrivateFiles.h"
#include "library/SafetyBackups.h"
#include "platform/Clock.h"
#include "platform/Timers.h"
#include "text/CountedText.h"
#include "text/TextUtil.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <mutex>
#include <thread>
#include <variant>

#include <sys/stat.h>

namespace {

const QString kProduct = QStringLiteral("Quillory");
const QString kCouldNotReadTitle = QStringLiteral("Couldn't read file");
const QString kCouldNotReadMessage =
    QStringLiteral("The file couldn't be opened. It may have been moved or deleted.");
const QString kCouldNotRestoreTitle = QStringLiteral("Couldn't restore library");
const QString kCouldNotBackUpTitle = QStringLiteral("Couldn't back up library");
const QString kCouldNotSaveRestoreTitle = QStringLiteral("Couldn't save the restored library");

// Whether a file written at `path` lands in `folder` or below it: through
// the links a save follows, and however the folder is reached (another name,
// a bind mount), since the folders on the way are compared by identity.
bool liesWithin(const QString& path, const PrivateFolder& folder)
{
    // The folder is identified through its open descriptor, so device and inode are right even if
    // the folder was renamed since it was opened.
    struct stat kept {};
    if (::fstat(folder.descriptor(), &kept) != 0)
        return false;
    QFileInfo target(path);
    // Follows a link that leads to another link, since a save lands at the end of the chain; the
    // cap of 128 steps ends a loop such as a to b to a.
    for (int depth = 0; depth < 128 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    // The file itself may not exist yet, so its parent is what gets resolved. canonicalFilePath()
    // is empty for a folder that doesn't exist, and then there is nothing to compare.
    const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return false;
    // Climbs from the parent to the root: for /a/b/c.json it compares /a/b, then /a, then /. A
    // match at a higher step means the file lies in a subfolder of the kept folder.
    for (QDir dir(parent);;) {
        struct stat at {};
        if (::stat(QFile::encodeName(dir.path()).constData(), &at) == 0 &&
            at.st_dev == kept.st_dev && at.st_ino == kept.st_ino)
            return true;
        if (dir.isRoot() || !dir.cdUp())
            return false;
    }
}

} // namespace

QString LibraryIOCoordinator::PendingRestore::confirmationMessage() const
{
    QString message =
        QStringLiteral("This will replace your entire library — all folders, lists, and snippets "
                       "— with the contents of:\n\n\u201C") +
        filename + QStringLiteral("\u201D\n\n(") + text::counted(folders, "folder", "folders") +
        QStringLiteral(", ") + text::counted(lists, "list", "lists") + QStringLiteral(", ") +
        text::counted(snippets, "snippet", "snippets") + QStringLiteral(")\n\n") +
        QStringLiteral("Your current library is backed up automatically before anything is "
                       "replaced.\n\nThis can\u2019t be undone from within ") +
        kProduct + QStringLiteral(" (you can restore from the backup file if needed).");
    // The extra warning goes by snippets alone, so a backup with 2 folders and 3 empty lists gets
    // it too.
    if (snippets == 0)
        message += QStringLiteral("\n\nThis backup contains no snippets. Replacing will leave you "
                                  "with an empty library.");
    return message;
}

// Supplies the writer that confirmRestore calls on a worker thread. The clock is held by reference
// and so has to outlive that work, while the data folder is copied in.
LibraryIOCoordinator::LibraryIOCoordinator(const Clock& clock, Timers& timers,
                                           const DataFolder& dataFolder, QObject* parent)
    : LibraryIOCoordinator(
          Timing{}, timers,
          [&clock, dataFolder](const AppData& library,
                               const QString& version) -> Result<QString, SnapshotError> {
              // A backups folder that can't be had is reported like a failed write, which makes
              // confirmRestore stop before the library is replaced.
              const auto backups = dataFolder.backupsFolder();
              if (!backups)
                  return failure(SnapshotError::writeFailed(backups.error()));
              return writeSafetyBackup(library, version, 5, *backups, clock.now());
          },
          dataFolder.folder(), parent)
{
}

// Both delayed calls are made here and started later: showBanner starts the one that clears the
// banner, beginBusy the one that turns isBusy_ on.
LibraryIOCoordinator::LibraryIOCoordinator(Timing timing, Timers& timers, SafetyBackupWriter writer,
                                           std::optional<PrivateFolder> libraryFolder,
                                           QObject* parent)
    : QObject(parent), timing_(timing), writeSafetyBackup_(std::move(writer)),
      libraryFolder_(std::move(libraryFolder)), bannerDismiss_(timers.delayedCall([this] {
          banner_.reset();
          emit changed();
      })),
      progressDelay_(timers.delayedCall([this] {
          isBusy_ = true;
          emit changed();
      })),
      listener_(std::make_shared<Listener>())
{
}

// Shared by the coordinator and its workers, so the mutex and the flag are still there for a
// worker that finishes after the coordinator is destroyed.
struct LibraryIOCoordinator::Listener {
    std::mutex mutex;
    bool gone = false;
};

// Waits for a worker that is posting its result right now; one that finishes later finds gone set
// and drops its outcome. Work still under way isn't waited for, since it runs without the lock.
LibraryIOCoordinator::~LibraryIOCoordinator()
{
    const std::lock_guard lock(listener_->mutex);
    listener_->gone = true;
}

// Runs work on a new thread, then done, with the coordinator and the outcome, in the coordinator's
// event loop. work must carry copies of what it needs, as the coordinator may be destroyed while
// it runs; done may use the coordinator it is given.
template <class Work, class Done> void LibraryIOCoordinator::runInBackground(Work work, Done done)
{
    // A thread of its own, never joined: what it reads or writes matters to
    // nobody once the coordinator is gone, and the program's end must not
    // wait for a large archive to be decoded.
    std::thread([listener = listener_, self = this, work = std::move(work),
                 done = std::move(done)]() mutable {
        auto outcome = work();
        // Held while the result is posted: the coordinator can't go in
        // between, and a posted call dies with it.
        const std::lock_guard lock(listener->mutex);
        if (listener->gone)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, done = std::move(done), outcome = std::move(outcome)]() mutable {
                done(*self, std::move(outcome));
            },
            Qt::QueuedConnection);
    }).detach();
}

// An application version of 2.3 gives "2.3 (0)"; with none set the text is "1.0 (0)".
QString LibraryIOCoordinator::appVersion()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("1.0");
    return QStringLiteral("%1 (0)").arg(version);
}

// Year, month and day with leading zeros, so backups listed by name are also in order of day. No
// extension is added here.
QString LibraryIOCoordinator::defaultBackupFilename()
{
    return QStringLiteral("Quillory Library ") +
           QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QStringList LibraryIOCoordinator::importNameFilters()
{
    return {QStringLiteral("Quillory Library (*.%1 *.%2 *.json)")
                .arg(archiveFileExtension, earlierArchiveFileExtension)};
}

// Lists and snippets are counted over the lists forEachList visits: three of them with 2, 0 and 5
// snippets give 3 lists and 7 snippets. The folder count is the length of the library's own folder
// list.
LibraryIOCoordinator::Counts LibraryIOCoordinator::libraryCounts(const AppData& library)
{
    Counts counts;
    counts.folders = library.folders.size();
    LibraryTree::forEachList(library, [&](const Prompt& list) {
        ++counts.lists;
        counts.snippets += list.snippets.size();
    });
    return counts;
}

// An unchanged value emits nothing, so a listener that writes the same state back on changed()
// doesn't start a loop.
void LibraryIOCoordinator::setShowExporter(bool shown)
{
    if (shown == showExporter_)
        return;
    showExporter_ = shown;
    emit changed();
}

void LibraryIOCoordinator::setShowImporter(bool shown)
{
    if (shown == showImporter_)
        return;
    showImporter_ = shown;
    emit changed();
}

// The id is compared so that an answer to an earlier dialog can't drop the restore being asked
// about now. The next in the queue takes its place before changed() goes out, so listeners see a
// single step.
void LibraryIOCoordinator::declineRestore(const PendingRestore& declined)
{
    if (!pendingRestore_ || pendingRestore_->id != declined.id)
        return;
    pendingRestore_.reset();
    presentNextRestore();
    emit changed();
}

// Moves the oldest waiting restore into pendingRestore_, unless one is being asked about or
// carried out. With files A, B and C parsed in that order, A is shown; declining it brings B,
// while confirming it holds B back until A's background work has finished. It emits nothing
// itself.
void LibraryIOCoordinator::presentNextRestore()
{
    if (pendingRestore_ || restoring_ || waitingRestores_.empty())
        return;
    pendingRestore_ = std::move(waitingRestores_.front());
    waitingRestores_.pop_front();
}

void LibraryIOCoordinator::clearErrorAlert()
{
    if (!errorAlert_)
        return;
    errorAlert_.reset();
    emit changed();
}

// Replaces an alert that is still set; the new id tells it from one with the same text.
void LibraryIOCoordinator::setErrorAlert(const QString& title, const QString& message)
{
    errorAlert_ = ErrorAlert{QUuid::createUuid(), title, message};
    emit changed();
}

// The library is copied into the work, so edits made while the file is being written don't reach
// the backup.
void LibraryIOCoordinator::exportLibrary(const AppData& library, const QString& path,
                                         const QDateTime& exportedAt)
{
    beginBusy();
    runInBackground(
        [library, path, exportedAt, version = appVersion(),
         libraryFolder = libraryFolder_]() -> ExportResult {
            if (libraryFolder && liesWithin(path, *libraryFolder))
                return failure(PanelError::failedWith(
                    QStringLiteral("The place you chose is in Quillory's data folder (%1), where "
                                   "the backup could replace the library itself. Choose a "
                                   "folder outside it.")
                        .arg(QDir::toNativeSeparators(libraryFolder->path()))));
            // QSaveFile writes to a temporary file and puts it in place at commit(). A write that
            // fails makes commit() fail too, so the check there covers it, and a backup already at
            // the path is kept.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return failure(PanelError::failedWith(file.errorString()));
            file.write(encodeLibraryArchive(library, version, exportedAt));
            if (!file.commit())
                return failure(PanelError::failedWith(file.errorString()));
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return path;
        },
        [](LibraryIOCoordinator& self, const ExportResult& written) {
            self.endBusy();
            self.handleExportResult(written);
        });
}

// Success gives a banner that goes by itself, a failure gives an alert that stays until it is
// cleared or replaced, and a cancelled panel gives nothing.
void LibraryIOCoordinator::handleExportResult(const ExportResult& written)
{
    if (written) {
        showBanner(QStringLiteral("Library backed up — ") + QFileInfo(*written).fileName(),
                   timing_.backupBannerMs);
        return;
    }
    if (written.error().kind == PanelError::Kind::cancelled)
        return;
    setErrorAlert(kCouldNotBackUpTitle,
                  QStringLiteral("Quillory couldn't save the backup. ") + written.error().reason);
}

void LibraryIOCoordinator::presentRestorePicker()
{
    qCInfo(libraryIoLog, "Restore (menu): opening file picker");
    setShowImporter(true);
}

// The cancelled case is taken out before the general failure, which raises an alert. Only the
// first path counts: if the picker returns two files, the second is ignored.
void LibraryIOCoordinator::handleImportResult(const ImportResult& result, const AppData& current)
{
    Q_UNUSED(current);
    if (!result && result.error().kind == PanelError::Kind::cancelled) {
        qCInfo(libraryIoLog, "Restore (menu): file picker cancelled");
        return;
    }
    if (!result) {
        qCWarning(libraryIoLog, "Restore (menu): picker failed: %s",
                  qUtf8Printable(result.error().reason));
        setErrorAlert(kCouldNotReadTitle, kCouldNotReadMessage);
        return;
    }
    if (result->isEmpty()) {
        qCInfo(libraryIoLog, "Restore (menu): picker returned no file");
        return;
    }
    qCInfo(libraryIoLog, "Restore (menu): picked file at %s", qUtf8Printable(result->first()));
    preParse(result->first());
}

// Takes the same way as a picked file, so opening an archive from outside also asks before it
// replaces anything.
void LibraryIOCoordinator::openFromFileManager(const QString& path, const AppData& current)
{
    Q_UNUSED(current);
    qCInfo(libraryIoLog, "File manager open: opening file at %s", qUtf8Printable(path));
    preParse(path);
}

// Reads and decodes the file in the background without touching the library. The outcome has three
// forms: pending when it decoded, importError when its contents were refused, and neither when it
// couldn't be read.
void LibraryIOCoordinator::preParse(const QString& path)
{
    qCInfo(libraryIoLog, "Pre-parsing %s", qUtf8Printable(QFileInfo(path).fileName()));
    beginBusy();
    struct Outcome {
        std::optional<PendingRestore> pending;
        std::optional<ImportError> importError; // neither: unreadable
    };
    runInBackground(
        [path]() -> Outcome {
            // Whatever the path names: a FIFO or a device is never opened
            // for reading, nor a file read past the library file's limit.
            const auto read = PrivateFiles::readRegularFile(path, AppData::maxDataFileSize);
            if (!read) {
                qCWarning(libraryIoLog, "Did not read %s: %s", qUtf8Printable(path),
                          qUtf8Printable(read.error().message));
                return {};
            }
            const QByteArray& bytes = *read;
            const auto decoded = decodeLibraryArchive(bytes);
            if (!decoded)
                return {std::nullopt, decoded.error()};
            const Counts counts = libraryCounts(*decoded);
            // The bytes read here travel with the restore, so confirming it later uses the
            // contents the counts came from, even if the file has since been changed or deleted.
            return {PendingRestore{QUuid::createUuid(), path, bytes, QFileInfo(path).fileName(),
                                   counts.folders, counts.lists, counts.snippets},
                    std::nullopt};
        },
        [](LibraryIOCoordinator& self, Outcome outcome) {
            self.endBusy();
            if (outcome.pending) {
                qCInfo(
                    libraryIoLog,
                    "Parsed OK: %lld folders, %lld lists, %lld snippets — showing confirm dialog",
                    qint64(outcome.pending->folders), qint64(outcome.pending->lists),
                    qint64(outcome.pending->snippets));
                // Goes through the queue even when that is empty, so presentNextRestore alone
                // decides whether it is shown now, and a question already open isn't replaced
                // under the user.
                self.waitingRestores_.push_back(std::move(*outcome.pending));
                self.presentNextRestore();
                emit self.changed();
            } else if (outcome.importError) {
                qCWarning(libraryIoLog, "Pre-parse failed: %s",
                          qUtf8Printable(outcome.importError->userMessage()));
                self.setErrorAlert(kCouldNotRestoreTitle, outcome.importError->userMessage());
            } else {
                qCWarning(libraryIoLog, "Pre-parse failed: file unreadable");
                self.setErrorAlert(kCouldNotReadTitle, kCouldNotReadMessage);
            }
        });
}

// Carries out the restore the user agreed to; a stale or repeated answer fails the id check, so
// one restore can't run twice. The safety backup saves current, and apply is called only once that
// backup is written and the file decoded.
void LibraryIOCoordinator::confirmRestore(const PendingRestore& confirmed, const AppData& current,
                                          Apply apply)
{
    if (!pendingRestore_ || pendingRestore_->id != confirmed.id)
        return;
    // Copied before the reset below, because confirmed may refer to the very object held in
    // pendingRestore_.
    const PendingRestore pending = confirmed;
    qCInfo(libraryIoLog, "Importing %s: replacing library with %lld snippets in %lld lists",
           qUtf8Printable(pending.filename), qint64(pending.snippets), qint64(pending.lists));
    pendingRestore_.reset();
    // While this is set, files opened in the meantime are parsed and queued but not shown, since
    // presentNextRestore checks it.
    restoring_ = true;
    emit changed();
    const QString version = appVersion();
    beginBusy();
    struct Outcome {
        std::optional<AppData> library;
        std::optional<ImportError> importError; // neither: the safety backup failed
    };
    runInBackground(
        [current, version, bytes = pending.bytes, writer = writeSafetyBackup_]() -> Outcome {
            // The backup comes first: if it fails, the empty outcome stops the restore before the
            // new library is even decoded.
            if (const auto backup = writer(current, version); !backup) {
                qCWarning(libraryIoLog, "Safety backup failed: %s",
                          qUtf8Printable(backup.error().reason));
                return {};
            }
            auto decoded = decodeLibraryArchive(bytes);
            if (!decoded)
                return {std::nullopt, decoded.error()};
            // The Bin too: a snippet restored from it later keeps its mark.
            return {markLaunchSnippetsForReview(std::move(*decoded)), std::nullopt};
        },
        [pending, apply = std::move(apply)](LibraryIOCoordinator& self, Outcome outcome) {
            self.endBusy();
            // Cleared before presentNextRestore, which would otherwise return at once and leave
            // the queue waiting.
            self.restoring_ = false;
            self.presentNextRestore();
            if (outcome.library) {
                qCInfo(libraryIoLog, "Import complete: library replaced from %s",
                       qUtf8Printable(pending.filename));
                const QString restored = QStringLiteral("Library restored — ") +
                                         text::counted(pending.snippets, "snippet", "snippets") +
                                         QStringLiteral(" in ") +
                                         text::counted(pending.lists, "list", "lists");
                // Said once the restored library is on disk, not before.
                apply(*outcome.library, [self = QPointer(&self), restored,
                                         filename = pending.filename](const SaveResult& saved) {
                    // The save may report back after the coordinator is gone, so the QPointer is
                    // checked before anything is reached through it.
                    if (!self)
                        return;
                    if (saved) {
                        self->showBanner(restored, self->timing_.restoreBannerMs);
                        return;
                    }
                    // Both texts go into one arg() call, so a filename that happens to contain %2
                    // stays as it is; chained calls would replace it.
                    self->setErrorAlert(
                        kCouldNotSaveRestoreTitle,
                        QStringLiteral("The library from \u201C%1\u201D is in the window, but it "
                                       "isn't saved: %2 Quillory keeps trying. Your previous "
                                       "library is in a safety backup.")
                            .arg(filename, text::endedSentence(saved.error().message)));
                });
            } else if (outcome.importError) {
                qCWarning(libraryIoLog, "Import failed: %s (library NOT changed)",
                          qUtf8Printable(outcome.importError->userMessage()));
                self.setErrorAlert(kCouldNotRestoreTitle,
                                   outcome.importError->userMessage() +
                                       QStringLiteral(" Your current library was not changed."));
            } else {
                qCWarning(libraryIoLog,
                          "Import aborted: safety snapshot failed (library NOT changed)");
                self.setErrorAlert(kCouldNotBackUpTitle,
                                   kProduct +
                                       QStringLiteral(" couldn't save a safety backup, so the "
                                                      "restore was cancelled. ") +
                                       QStringLiteral("Free up disk space or check permissions, "
                                                      "then try again."));
            }
        });
}

// Stops the running countdown first, so the timer of an earlier banner can't take down the new
// one.
void LibraryIOCoordinator::showBanner(const QString& message, int durationMs)
{
    bannerDismiss_->stop();
    banner_ = Banner{QUuid::createUuid(), message};
    emit changed();
    bannerDismiss_->start(durationMs);
}

// isBusy_ is set by the delayed call and not here, so a single job that ends within busyDelayMs
// shows no progress at all.
void LibraryIOCoordinator::beginBusy()
{
    progressDelay_->start(timing_.busyDelayMs);
}

// The delayed call is stopped first, otherwise it could set isBusy_ after the work has ended.
// changed() goes out only if the busy state had been reached.
void LibraryIOCoordinator::endBusy()
{
    progressDelay_->stop();
    if (isBusy_) {
        isBusy_ = false;
        emit changed();
    }
}
