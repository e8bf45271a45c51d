// The writer thread, its one waiting slot, and the write of one value.
#include "library/LibraryWriter.h"

#include "library/DataFolder.h"
#include "library/LibraryLog.h"
#include "library/OutsideVersions.h"
#include "library/PrivateFiles.h"
#include "platform/Descriptor.h"
#include "platform/MemoryPolicy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LibraryWriter::LibraryWriter(Write write, QObject* parent)
    : LibraryWriter(std::move(write), Pacing{}, parent)
{
}

LibraryWriter::LibraryWriter(Write write, Pacing pacing, QObject* parent)
    : QObject(parent), write_(std::move(write)), pacing_(pacing), pause_(pacing.least),
      deadline_(pacing.least), thread_([this] { run(); })
{
}

LibraryWriter::~LibraryWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LibraryWriter::knowFile(const std::optional<LibraryFileVersion>& file,
                             std::optional<quint64> holds)
{
    const std::lock_guard lock(mutex_);
    known_ = file;
    fileHolds_ = holds;
}

bool LibraryWriter::NameGate::enter()
{
    mutex_.lock();
    if (shut_) {
        mutex_.unlock();
        return false;
    }
    entered_ = true;
    return true;
}

void LibraryWriter::NameGate::leave()
{
    if (std::exchange(entered_, false))
        mutex_.unlock();
}

bool LibraryWriter::NameGate::shut(std::chrono::milliseconds wait)
{
    if (!mutex_.try_lock_for(wait))
        return false;
    shut_ = true;
    mutex_.unlock();
    return true;
}

SaveError LibraryWriter::shutError()
{
    return SaveError{QStringLiteral(
        "Quillory couldn't save your library: it was quitting and could wait no longer.")};
}

void LibraryWriter::save(Save save)
{
    {
        const std::lock_guard lock(mutex_);
        if (shut_) {
            // Written as good as at once: it holds what the file holds.
            Outcome outcome{save.generation, {}, false, {}};
            if (!save.onDiskAs || save.onDiskAs != fileHolds_) {
                outcome.result = failure(shutError());
                outcome.fileAsLeft = true;
                ++unreportedFailures_;
            }
            // The newest value: whether it is on disk is the last words' answer.
            lastResult_ = outcome.result;
            outcomes_.push_back(std::move(outcome));
            QMetaObject::invokeMethod(this, &LibraryWriter::reportOutcomes, Qt::QueuedConnection);
            return;
        }
        handedOver_ = std::chrono::steady_clock::now();
        // A value that failed keeps the time of its first change: the one
        // that takes its place is written without waiting for a pause.
        if (waiting_) {
            save.urgent = save.urgent || waiting_->urgent;
            save.change = LibraryChange::merged(waiting_->change, save.change);
        } else {
            waitingSince_ = handedOver_;
        }
        waiting_ = std::move(save);
        retrying_ = false;
    }
    wake_.notify_all();
}

bool LibraryWriter::hurry()
{
    bool coming = false;
    {
        const std::lock_guard lock(mutex_);
        if (waiting_)
            waiting_->urgent = true;
        coming = waiting_ || writing_;
    }
    wake_.notify_all();
    return coming;
}

std::optional<quint64> LibraryWriter::holdWrites()
{
    const std::lock_guard lock(mutex_);
    held_ = true;
    std::optional<quint64> newest;
    if (writing_)
        newest = writingGeneration_;
    for (const Outcome& outcome : outcomes_)
        newest = std::max(newest.value_or(0), outcome.generation);
    return newest;
}

void LibraryWriter::releaseWrites()
{
    {
        const std::lock_guard lock(mutex_);
        held_ = false;
    }
    wake_.notify_all();
}

void LibraryWriter::finishWriteUnderWay()
{
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !writing_; });
    }
    reportOutcomes();
}

std::optional<SaveResult> LibraryWriter::shut(std::chrono::milliseconds wait)
{
    // Taken first: once it is, a file that took the name has been counted
    // below, and none takes it from now on.
    if (!gate_->shut(wait))
        return std::nullopt;
    {
        const std::lock_guard lock(mutex_);
        if (shut_)
            return lastResult_;
        shut_ = true;
        const auto fail = [this](quint64 generation) {
            Outcome outcome{generation, failure(shutError()), false, {}};
            outcome.fileAsLeft = true;
            outcomes_.push_back(std::move(outcome));
            ++unreportedFailures_;
        };
        if (writing_) {
            // It has not given its file the name, and never will.
            fail(writingGeneration_);
            writing_ = false;
            abandoned_ = true;
            lastResult_ = failure(shutError());
        }
        // A value tried again has had its failure told already.
        if (waiting_ && !retrying_) {
            if (waiting_->onDiskAs && waiting_->onDiskAs == fileHolds_) {
                outcomes_.push_back(Outcome{waiting_->generation, {}, false, {}});
                lastResult_ = {};
            } else {
                fail(waiting_->generation);
                lastResult_ = failure(shutError());
            }
        }
        waiting_.reset();
        retrying_ = false;
    }
    wake_.notify_all();
    QMetaObject::invokeMethod(this, &LibraryWriter::reportOutcomes, Qt::QueuedConnection);
    const std::lock_guard lock(mutex_);
    return lastResult_;
}

void LibraryWriter::waitForSaves()
{
    finishSaves();
    reportOutcomes();
}

SaveResult LibraryWriter::finishSaves()
{
    std::unique_lock lock(mutex_);
    ++waitingForAll_;
    // A value that failed is tried once more now; if that fails too, it
    // waits for its next try as before, and this wait is over.
    if (waiting_)
        waiting_->urgent = true;
    const quint64 since = writes_;
    wake_.notify_all();
    wake_.wait(lock, [&] { return !writing_ && (!waiting_ || (retrying_ && writes_ > since)); });
    --waitingForAll_;
    return lastResult_;
}

bool LibraryWriter::dueNow(std::chrono::steady_clock::time_point now) const
{
    if (heldForReport() || (held_ && !stopping_))
        return false;
    if (stopping_ || waiting_->urgent)
        return true;
    return (!retrying_ && waitingForAll_ > 0) || now >= dueAt();
}

std::chrono::steady_clock::time_point LibraryWriter::dueAt() const
{
    if (retrying_)
        return retryAt_;
    return std::min(handedOver_ + pause_, waitingSince_ + deadline_);
}

void LibraryWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return waiting_ || stopping_; });
        if (!waiting_)
            return;
        for (auto now = std::chrono::steady_clock::now(); !dueNow(now);
             now = std::chrono::steady_clock::now()) {
            if (heldForReport() || held_)
                wake_.wait(lock);
            else
                wake_.wait_until(lock, dueAt());
        }
        // The value leaves the slot before the lock is let go, so a value
        // handed over during the write waits for the next round.
        Save save = std::move(*waiting_);
        waiting_.reset();
        retrying_ = false;
        save.known = known_;
        save.gate = gate_;
        if (save.onDiskAs != fileHolds_)
            save.onDiskAs.reset();
        writingGeneration_ = save.generation;
        writing_ = true;
        lock.unlock();
        const auto started = std::chrono::steady_clock::now();
        Outcome outcome = write_(save);
        const auto finished = std::chrono::steady_clock::now();
        const auto took = finished - started;
        lock.lock();
        if (std::exchange(abandoned_, false)) {
            // Shut meanwhile: its outcome was told then.
            gate_->leave();
            continue;
        }
        using Duration = std::chrono::steady_clock::duration;
        pause_ = std::clamp<Duration>(pacing_.pauseTimes * took, pacing_.least, pacing_.most);
        deadline_ = std::clamp<Duration>(pacing_.deadlineTimes * took, pacing_.least, pacing_.most);
        ++writes_;
        lastResult_ = outcome.result;
        // A file that took the name is this run's own, whether or not the
        // save then failed: a try again must not keep it as another's.
        if (outcome.written)
            known_ = LibraryFileVersion::written(*outcome.written, save.library);
        else if (outcome.outsideKept)
            known_ = outcome.outsideKept;
        if (outcome.result)
            fileHolds_ = save.generation;
        else if (!outcome.fileAsLeft)
            fileHolds_.reset();
        if (outcome.result) {
            failuresInARow_ = 0;
        } else if (save.refusal.isEmpty() && !waiting_ && !stopping_) {
            // A refusal would only be refused again; what the system refused
            // may work later, when the disk has room again.
            retryAt_ = finished + retryDelay(pacing_, ++failuresInARow_);
            save.urgent = false;
            waiting_ = std::move(save);
            retrying_ = true;
        }
        if (!outcome.result)
            ++unreportedFailures_;
        outcomes_.push_back(std::move(outcome));
        writing_ = false;
        // What the file holds is counted: a shut may come.
        gate_->leave();
        wake_.notify_all();
        QMetaObject::invokeMethod(this, &LibraryWriter::reportOutcomes, Qt::QueuedConnection);
    }
}

bool LibraryWriter::heldForReport() const
{
    return unreportedFailures_ > 0 && waitingForAll_ == 0 && !stopping_;
}

std::chrono::milliseconds LibraryWriter::retryDelay(const Pacing& pacing, int failuresInARow)
{
    std::chrono::milliseconds delay = pacing.retryFirst;
    for (int failure = 1; failure < failuresInARow && delay < pacing.retryMost; ++failure)
        delay *= 2;
    return std::min(delay, pacing.retryMost);
}

void LibraryWriter::reportOutcomes()
{
    std::vector<Outcome> outcomes;
    {
        const std::lock_guard lock(mutex_);
        outcomes.swap(outcomes_);
    }
    int failures = 0;
    // A failure that a later write of the same or a newer value made good
    // is not told: that value is on disk.
    std::optional<quint64> madeGood;
    std::vector<bool> told(outcomes.size(), true);
    for (std::size_t i = outcomes.size(); i-- > 0;) {
        if (outcomes[i].result) {
            madeGood = std::max(madeGood.value_or(0), outcomes[i].generation);
            continue;
        }
        ++failures;
        told[i] = !madeGood || *madeGood < outcomes[i].generation;
    }
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (told[i])
            emit finished(outcomes[i]);
    }
    if (failures == 0)
        return;
    {
        const std::lock_guard lock(mutex_);
        unreportedFailures_ -= failures;
    }
    wake_.notify_all();
}

namespace {

constexpr qsizetype manyLists = 64;

// A version of data.json that another program put in place, as kept.
struct KeptOutside {
    QString path;
    std::optional<LibraryFileVersion> version;
};

// Just before a save replaces the file `name` in `folder`: a version of it
// whose bytes this run neither read nor wrote nor kept (`known`) is kept in
// the backups folder first, or beside it when that folder can't be used, as
// an outside version; a symbolic link is never replaced. Only a file whose
// identity moved on since is read: an ordinary save finds the one it wrote.
// Nor is one that `kept`, the file written last, shows untouched: no process
// opened it to write since.
Result<std::optional<KeptOutside>, QString>
keepAnotherProgramsVersion(const PrivateFolder& folder, const QString& name,
                           const std::optional<LibraryFileVersion>& known, const KeptFile& kept)
{
    struct stat info {};
    if (!folder.entryStatus(name, info))
        return std::nullopt;
    if (S_ISLNK(info.st_mode))
        return failure(QStringLiteral("it is now a symbolic link, which a save would replace. "
                                      "Put the library file itself in its place."));
    // Anything but a regular file holds no library to lose.
    const FileIdentity there = FileIdentity::of(info);
    if (!S_ISREG(info.st_mode) || (known && there == known->file()))
        return std::nullopt;
    const auto keptThere = FileIdentity::of(kept.descriptor());
    if (known && there.size == known->file().size && keptThere &&
        keptThere->isSameFileAs(known->file()) && keptThere->isSameFileAs(there) &&
        kept.unchanged())
        return std::nullopt;
    const int fd = ::openat(folder.descriptor(), QFile::encodeName(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failure(QStringLiteral("it is a version this session didn't read, and it "
                                      "couldn't be opened to keep it: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
    const Descriptor closer(fd);
    // Unread, or too large to be a library, it is kept whatever it holds.
    const auto read = PrivateFiles::readOpenFile(fd, AppData::maxDataFileSize);
    if (known && read && known->holds(read->bytes))
        return std::nullopt;
    // A backups folder that can't be used (a link, a file) stops no save:
    // the version is kept beside the library file instead, never through a
    // link.
    const auto backups = folder.subfolder(DataFolder::backupsName);
    const PrivateFolder& keptIn = backups ? *backups : folder;
    const auto copy = keepOutsideVersion(keptIn, fd, QDateTime::currentDateTimeUtc());
    if (!copy)
        return failure(QStringLiteral("it is a version this session didn't read, and it "
                                      "couldn't be kept in \"%1\" before the save: %2")
                           .arg(QDir::toNativeSeparators(keptIn.path()), copy.error()));
    KeptOutside result{keptIn.filePath(*copy), std::nullopt};
    qCWarning(libraryIoLog).noquote()
        << QStringLiteral("Another program changed \"%1\"; kept its version as \"%2\" "
                          "before saving over it%3")
               .arg(QDir::toNativeSeparators(folder.filePath(name)),
                    QDir::toNativeSeparators(result.path),
                    backups
                        ? QString()
                        : QStringLiteral(" (not in its backups folder: %1)").arg(backups.error()));
    // As it is now: a second name moved its change time on.
    if (const auto now = FileIdentity::of(fd); now && read)
        result.version = LibraryFileVersion::read(*now, read->bytes);
    return result;
}

} // namespace

LibraryWriter::Write LibraryWriter::dataFileWrite()
{
    return [encoder = std::make_shared<LibraryFileEncoder>()](const Save& save) {
        Outcome outcome = writeSave(save, *encoder);
        // An encode of many lists leaves this thread's heap holding the
        // pages of their buffers and of the lists it replaced. A keystroke's
        // encode of one list frees next to nothing, and handing pages back
        // after it would only have every thread fault them in again.
        if (encoder->encodedLists() >= manyLists)
            MemoryPolicy::releaseFreePages();
        return outcome;
    };
}

LibraryWriter::Outcome LibraryWriter::writeSave(const Save& save, LibraryFileEncoder& encoder)
{
    Outcome outcome{save.generation, {}, false, {}};
    if (!save.refusal.isEmpty()) {
        encoder.skipped(save.change);
        outcome.result = failure(SaveError{save.refusal});
        return outcome;
    }
    if (save.onDiskAs) {
        encoder.skipped(save.change);
        return outcome;
    }
    // Written into a folder that is no longer at its path, the library would
    // be missing at the next start.
    if (const auto there = save.folder->stillAtItsPath(); !there) {
        encoder.skipped(save.change);
        const QString then =
            there.error().deleted
                ? QStringLiteral("Keep your library with File > Back Up Library\u2026, then quit "
                                 "Quillory, start it again and restore that backup.")
                : QStringLiteral("Put the folder back where it was, and the next save goes "
                                 "there; File > Back Up Library\u2026 keeps your library "
                                 "meanwhile.");
        outcome.result = failure(
            SaveError{QStringLiteral("Quillory didn't save your library: %1 while Quillory was "
                                     "running. %2")
                          .arg(there.error().why, then)});
        return outcome;
    }
    const QString path = save.folder->filePath(save.name);
    if (!save.keepCopyAt.isEmpty()) {
        const bool kept =
            PrivateFiles::itemExists(save.keepCopyAt) || !PrivateFiles::itemExists(path) ||
            (PrivateFiles::createDirectory(QFileInfo(save.keepCopyAt).absolutePath()) &&
             PrivateFiles::copyFile(path, save.keepCopyAt));
        if (!kept) {
            encoder.skipped(save.change);
            outcome.result = failure(
                SaveError{QStringLiteral("Quillory didn't save your library, so as not to lose "
                                         "what it couldn't read in \"%1\": it couldn't copy "
                                         "that file to \"%2\" first.")
                              .arg(QDir::toNativeSeparators(path),
                                   QDir::toNativeSeparators(save.keepCopyAt))});
            return outcome;
        }
        outcome.copyKept = true;
    }
    std::optional<FileIdentity> landed;
    // Whether the new file was written whole, and the one at the name looked at.
    bool replacing = false;
    bool entered = false;
    const auto written = writeDataFile(
        save.library, save.change, *save.folder, save.name, encoder,
        [&]() -> Result<void, QString> {
            // Held until the writer has counted how this ended; entered once
            // when a second try gets here again.
            if (save.gate && !entered) {
                if (!save.gate->enter())
                    return failure(QStringLiteral("it was quitting and could wait no longer."));
                entered = true;
            }
            replacing = true;
            const auto kept =
                keepAnotherProgramsVersion(*save.folder, save.name, save.known, encoder.keptFile());
            if (!kept)
                return failure(kept.error());
            if (*kept) {
                outcome.outsideVersion = (*kept)->path;
                outcome.outsideKept = (*kept)->version;
            }
            return {};
        },
        &landed);
    outcome.written = landed;
    if (!written) {
        outcome.result = failure(written.error());
        // A disk that is full refuses the new file: the old one stays as
        // it was. What fails later may have met something else at the name.
        outcome.fileAsLeft = !landed && !replacing;
    }
    return outcome;
}

SaveResult LibraryWriter::writeDataFile(const AppData& library, const PrivateFolder& folder,
                                        const QString& name)
{
    LibraryFileEncoder encoder;
    const auto written =
        writeDataFile(library, LibraryChange::replacedWhole(), folder, name, encoder);
    if (!written)
        return failure(written.error());
    return {};
}

Result<FileIdentity, SaveError> LibraryWriter::writeDataFile(
    const AppData& library, const LibraryChange& change, const PrivateFolder& folder,
    const QString& name, LibraryFileEncoder& encoder, const PrivateFolder::BeforeReplacing& before,
    std::optional<FileIdentity>* landed)
{
    const auto replace = [&] {
        return folder.replaceFile(
            name,
            [&](const std::optional<FileIdentity>& existing, const PrivateFolder::PutPiece& put) {
                encoder.encode(library, change, existing, put);
            },
            &encoder.keptFile(), before);
    };
    auto written = replace();
    // Copying fails when the file changed while it was copied; the second
    // try sees the change and encodes the library whole.
    if (!written && !written.error().landed && encoder.copied())
        written = replace();
    const std::optional<FileIdentity> named =
        written ? std::optional(*written) : written.error().landed;
    // Bytes that took the name are the encoder's to copy from next time.
    if (named)
        encoder.wrote(*named);
    if (landed)
        *landed = named;
    if (!written)
        return failure(SaveError{
            QStringLiteral("Quillory couldn't save your library to \"%1\": %2")
                .arg(QDir::toNativeSeparators(folder.filePath(name)), written.error().why)});
    return *written;
}
