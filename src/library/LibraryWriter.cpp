// The writer thread, its one waiting slot, and the write of one value.
#include "library/LibraryWriter.h"

#include "library/PrivateFiles.h"
#include "platform/MemoryPolicy.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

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

void LibraryWriter::save(Save save)
{
    {
        const std::lock_guard lock(mutex_);
        handedOver_ = std::chrono::steady_clock::now();
        if (waiting_) {
            save.urgent = save.urgent || waiting_->urgent;
            save.change = LibraryChange::merged(waiting_->change, save.change);
        } else {
            waitingSince_ = handedOver_;
        }
        waiting_ = std::move(save);
    }
    wake_.notify_all();
}

void LibraryWriter::hurry()
{
    {
        const std::lock_guard lock(mutex_);
        if (waiting_)
            waiting_->urgent = true;
    }
    wake_.notify_all();
}

void LibraryWriter::waitForSaves()
{
    finishSaves();
    reportOutcomes();
}

void LibraryWriter::finishSaves()
{
    std::unique_lock lock(mutex_);
    ++waitingForAll_;
    wake_.notify_all();
    wake_.wait(lock, [this] { return !waiting_ && !writing_; });
    --waitingForAll_;
}

bool LibraryWriter::dueNow(std::chrono::steady_clock::time_point now) const
{
    return stopping_ || waitingForAll_ > 0 || waiting_->urgent || now >= handedOver_ + pause_ ||
           now >= waitingSince_ + deadline_;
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
            wake_.wait_until(lock, std::min(handedOver_ + pause_, waitingSince_ + deadline_));
        }
        // The value leaves the slot before the lock is let go, so a value
        // handed over during the write waits for the next round.
        const Save save = std::move(*waiting_);
        waiting_.reset();
        writing_ = true;
        lock.unlock();
        const auto started = std::chrono::steady_clock::now();
        Outcome outcome = write_(save);
        const auto took = std::chrono::steady_clock::now() - started;
        lock.lock();
        using Duration = std::chrono::steady_clock::duration;
        pause_ = std::clamp<Duration>(pacing_.pauseTimes * took, pacing_.least, pacing_.most);
        deadline_ = std::clamp<Duration>(pacing_.deadlineTimes * took, pacing_.least, pacing_.most);
        outcomes_.push_back(std::move(outcome));
        writing_ = false;
        wake_.notify_all();
        QMetaObject::invokeMethod(this, &LibraryWriter::reportOutcomes, Qt::QueuedConnection);
    }
}

void LibraryWriter::reportOutcomes()
{
    std::vector<Outcome> outcomes;
    {
        const std::lock_guard lock(mutex_);
        outcomes.swap(outcomes_);
    }
    for (const Outcome& outcome : outcomes)
        emit finished(outcome);
}

namespace {
constexpr qsizetype manyLists = 64;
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
    Outcome outcome{save.generation, {}, false};
    if (!save.refusal.isEmpty()) {
        encoder.skipped(save.change);
        outcome.result = failure(SaveError{save.refusal});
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
    outcome.result = writeDataFile(save.library, save.change, *save.folder, save.name, encoder);
    return outcome;
}

SaveResult LibraryWriter::writeDataFile(const AppData& library, const PrivateFolder& folder,
                                        const QString& name)
{
    LibraryFileEncoder encoder;
    return writeDataFile(library, LibraryChange::replacedWhole(), folder, name, encoder);
}

SaveResult LibraryWriter::writeDataFile(const AppData& library, const LibraryChange& change,
                                        const PrivateFolder& folder, const QString& name,
                                        LibraryFileEncoder& encoder)
{
    const auto replace = [&] {
        return folder.replaceFile(
            name,
            [&](const std::optional<FileIdentity>& existing, const PrivateFolder::PutPiece& put) {
                encoder.encode(library, change, existing, put);
            },
            &encoder.keptFile());
    };
    auto written = replace();
    // Copying fails when the file changed while it was copied; the second
    // try sees the change and encodes the library whole.
    if (!written && encoder.copied())
        written = replace();
    if (!written)
        return failure(
            SaveError{QStringLiteral("Quillory couldn't save your library to \"%1\": %2")
                          .arg(QDir::toNativeSeparators(folder.filePath(name)), written.error())});
    encoder.wrote(*written);
    return {};
}
