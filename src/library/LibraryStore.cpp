// The library store: the held value, its saves and their failures.
#include "library/LibraryStore.h"

#include "library/DataFolder.h"
#include "library/LibraryLog.h"
#include "library/LibraryTree.h"
#include "library/OutsideVersions.h"
#include "library/PrivateFiles.h"
#include "platform/Clock.h"
#include "platform/MemoryPolicy.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

// Starts the load and returns before the library is there. taken_ and announced_ begin false here,
// against their default of true, so that value() and waitForLoad() know there is a load to wait
// for.
LibraryStore::LibraryStore(const Clock& clock, const DataFolder& folder, QObject* parent)
    : QObject(parent), dataFile_(folder.dataFile()), folder_(folder.folder()), taken_(false),
      announced_(false)
{
    std::packaged_task<LibraryLoadResult()> load([folder, now = clock.now()] {
        const MemoryPolicy::BulkAllocation bulk;
        folder.removeStaleTemporaries();
        return AppData::loadWithReport(folder, now);
    });
    loading_ = load.get_future();
    // The queued call brings the announcement to the store's thread. When something there waited
    // for the library earlier, announced_ is set by then and the call does nothing.
    loader_ = std::thread([this, load = std::move(load)]() mutable {
        load();
        QMetaObject::invokeMethod(this, &LibraryStore::waitForLoad, Qt::QueuedConnection);
    });
    connect(&writer_, &LibraryWriter::finished, this, &LibraryStore::saveFinished);
}

LibraryStore::LibraryStore(AppData initial, QString dataFile, bool mayOverwrite, QObject* parent)
    : LibraryStore(std::move(initial), std::move(dataFile), LibraryWriter::dataFileWrite(), parent)
{
    mayOverwrite_ = mayOverwrite;
}

LibraryStore::LibraryStore(AppData initial, QString dataFile, LibraryWriter::Write write,
                           QObject* parent)
    : QObject(parent), value_(std::move(initial)), dataFile_(std::move(dataFile)),
      folder_(PrivateFolder::open(QFileInfo(dataFile_).absolutePath())), writer_(std::move(write))
{
    // A folder that can't be opened ends nothing here: folder_ keeps the error, and each commit
    // tries to open it again. When the file is read, the writer learns its version but no
    // generation, as nothing has compared `initial` with it.
    if (folder_) {
        const auto read = PrivateFiles::readRegularFileIn(*folder_, QFileInfo(dataFile_).fileName(),
                                                          AppData::maxDataFileSize);
        if (read)
            writer_.knowFile(LibraryFileVersion::read(read->identity, read->bytes));
    }
    connect(&writer_, &LibraryWriter::finished, this, &LibraryStore::saveFinished);
}

LibraryStore::~LibraryStore()
{
    // The loader thread posts to this object, so it has to end before the members go. A store made
    // from a value never started one.
    if (loader_.joinable())
        loader_.join();
}

void LibraryStore::takeLoad() const
{
    // The cheap way out once the library is in place: the acquire pairs with the release store
    // below, so a thread that sees true here also sees every field written before it.
    if (taken_.load(std::memory_order_acquire))
        return;
    // A future gives its result once, so one caller takes it and the others wait here until that
    // caller is through.
    std::call_once(takeOnce_, [this] {
        LibraryLoadResult loaded = loading_.get();
        {
            std::lock_guard lock(valueMutex_);
            value_ = std::move(loaded.library);
        }
        mayOverwrite_ = !loaded.mustNotOverwrite;
        loadNotice_ = std::move(loaded.notice);
        keepCopyAt_ = std::move(loaded.keepCopyAt);
        loadedFile_ = loaded.file;
        loadedFileHoldsLibrary_ = loaded.fileHoldsLibrary;
        // Last, since value() reads value_ without a lock as soon as this is true.
        taken_.store(true, std::memory_order_release);
    });
}

AppData LibraryStore::valueFromAnyThread() const
{
    takeLoad();
    std::lock_guard lock(valueMutex_);
    return value_;
}

void LibraryStore::waitForLoad()
{
    if (announced_)
        return;
    takeLoad();
    // Before the first save, which comes after this. A change back to the
    // library as loaded is then on disk, even when every save fails.
    std::optional<quint64> holds;
    if (loadedFileHoldsLibrary_) {
        // Generation 0 is the library as loaded: committed_ starts at 0 and the first commit makes
        // 1.
        holds = 0;
        onDisk_.emplace(0, value_);
    }
    writer_.knowFile(std::exchange(loadedFile_, std::nullopt), holds);
    // Set before the signal, so a slot that commits, and so comes back into waitForLoad(), doesn't
    // announce a second time.
    announced_ = true;
    emit loaded();
}

void LibraryStore::commit(const AppData& next, const LibraryChange& change, SaveCallback saved)
{
    waitForLoad();
    if (next == value_) {
        if (!saved)
            return;
        // With the newest generation settled, its result is known and told now. With committed_ at
        // 5 and settled_ at 4, the callback waits for generation 5 instead, and the writer is
        // asked not to hold that save back.
        if (settled_ == committed_) {
            saved(lastSave_);
        } else {
            waitingForSave_.emplace_back(committed_, std::move(saved));
            writer_.hurry();
        }
        return;
    }
    // A change taken back (an agent's write that wasn't saved, an undo) may
    // leave the library as it is on disk, or as a save under way writes it:
    // saved with nothing to write, once that save has left the file holding
    // it. Compared with the few values not yet on disk, which share all but
    // what changed.
    std::optional<quint64> onDiskAs;
    // Newest first. Say generation 3 is on disk holding A, 4 made it B and this commit brings back
    // A: no unsaved entry matches, onDisk_ does, and onDiskAs becomes 3.
    for (auto entry = unsaved_.rbegin(); entry != unsaved_.rend() && !onDiskAs; ++entry) {
        if (next == entry->library)
            onDiskAs = entry->generation;
    }
    if (!onDiskAs && onDisk_ && next == onDisk_->second)
        onDiskAs = onDisk_->first;
    {
        // Only the store's thread replaces value_ after the load, so the reads above went without
        // the lock; the write needs it against a copy being made in valueFromAnyThread().
        std::lock_guard lock(valueMutex_);
        value_ = next;
    }
    ++committed_;
    // Somebody waits for this save: it is not held back for the typing to pause.
    const bool awaited = bool(saved);
    if (saved)
        waitingForSave_.emplace_back(committed_, std::move(saved));
    // An edit that claims to have changed nothing did change the value.
    const LibraryChange made = change.isEmpty() ? LibraryChange::replacedWhole() : change;
    LibraryWriter::Save save{.generation = committed_,
                             .library = value_,
                             .name = QFileInfo(dataFile_).fileName(),
                             .keepCopyAt = keepCopyAt_,
                             .urgent = awaited,
                             .onDiskAs = onDiskAs,
                             .change = made};
    // A folder that wasn't there to check may be there by now.
    if (!folder_)
        folder_ = PrivateFolder::open(QFileInfo(dataFile_).absolutePath());
    if (folder_) {
        save.folder = *folder_;
    } else {
        save.refusal =
            QStringLiteral("Quillory couldn't save your library: %1").arg(folder_.error());
    }
    if (!mayOverwrite_) {
        save.refusal =
            QStringLiteral("Quillory didn't save your library, so as not to overwrite \"%1\", "
                           "which it could neither read nor set aside. Move that file "
                           "somewhere safe and restart Quillory.")
                .arg(QDir::toNativeSeparators(dataFilePath()));
    }
    // Recorded before the writer and the slots of changed() hear of it, so isSaved() and
    // unsavedChange() already count this commit. Appending keeps the generations ascending, which
    // saveFinished() searches by.
    unsaved_.push_back({committed_, made, value_});
    writer_.save(std::move(save));
    emit changed(made);
}

LibraryChange LibraryStore::unsavedChange() const
{
    LibraryChange unsaved = LibraryChange::none();
    for (const Unsaved& entry : unsaved_)
        unsaved = LibraryChange::merged(unsaved, entry.change);
    // With no value known to be on disk there is nothing to compare with, so the merged claims of
    // the commits are the answer.
    if (!onDisk_)
        return unsaved;
    return LibraryTree::stillDiffering(unsaved, value_, onDisk_->second);
}

void LibraryStore::saveNow(SaveCallback saved)
{
    waitForLoad();
    // The newest value may be settled with a failure and still due for another try; hurry() then
    // answers true, and the callback waits for that try. `saved` must hold a function, as it is
    // called without a check.
    const bool coming = writer_.hurry();
    if (settled_ == committed_ && !coming) {
        saved(lastSave_);
        return;
    }
    waitingForSave_.emplace_back(committed_, std::move(saved));
}

void LibraryStore::waitForSaves()
{
    writer_.waitForSaves();
}

void LibraryStore::saveFinished(const LibraryWriter::Outcome& outcome)
{
    settled_ = outcome.generation;
    // The same failure again, at each try, is logged once.
    const bool toldAlready =
        !lastSave_ && !outcome.result && lastSave_.error() == outcome.result.error();
    lastSave_ = outcome.result;
    // With entries 4, 5 and 6 and an outcome for 5, `covered` points at 6: a save writes the whole
    // library, so it settles the older commits too.
    const auto covered =
        std::partition_point(unsaved_.begin(), unsaved_.end(), [&](const Unsaved& entry) {
            return entry.generation <= outcome.generation;
        });
    if (outcome.result) {
        if (covered != unsaved_.begin() && std::prev(covered)->generation == outcome.generation)
            onDisk_.emplace(outcome.generation, std::prev(covered)->library);
        unsaved_.erase(unsaved_.begin(), covered);
    } else {
        // The file may no longer hold the value remembered, so later commits must not count as
        // already on disk because of it.
        if (!outcome.fileAsLeft)
            onDisk_.reset();
        // Entries 4 and 5 become one entry 5 with both changes and the value of 5, put back in
        // front of 6. The order of generations holds, and a later try that succeeds as 5 still
        // finds its value.
        if (covered != unsaved_.begin()) {
            Unsaved failed{outcome.generation, LibraryChange::none(), std::prev(covered)->library};
            for (auto entry = unsaved_.begin(); entry != covered; ++entry)
                failed.change = LibraryChange::merged(failed.change, entry->change);
            const auto first = unsaved_.erase(unsaved_.begin(), covered);
            unsaved_.insert(first, std::move(failed));
        }
    }
    if (outcome.copyKept)
        keepCopyAt_.clear();
    if (!outcome.outsideVersion.isEmpty() && !std::exchange(outsideVersionTold_, true)) {
        const QString folder = QFileInfo(dataFile_).absolutePath();
        const QString beside =
            QFileInfo(outcome.outsideVersion).absolutePath() == folder
                ? QStringLiteral(" \"%1\" there is not a folder Quillory can use, so the "
                                 "versions are kept beside the library file.")
                      .arg(DataFolder::backupsName)
                : QString();
        emit outsideVersionKept(
            QStringLiteral("Another program changed your library file"),
            QStringLiteral("Another program changed \"%1\" while Quillory was running. Quillory "
                           "kept that version as \"%2\" before saving your library over it. Of "
                           "the versions other programs put in its place, the newest %3 are "
                           "kept.%4")
                .arg(QDir::toNativeSeparators(dataFile_),
                     QDir::toNativeSeparators(outcome.outsideVersion),
                     QString::number(outsideVersionsKept), beside));
    }
    if (outcome.result) {
        emit saved();
    } else {
        if (!toldAlready)
            qCWarning(libraryIoLog).noquote() << outcome.result.error().message;
        emit saveFailed(outcome.result.error().message);
    }
    // Taken out first: a callback may commit again and wait for a newer save.
    std::vector<std::pair<quint64, SaveCallback>> due;
    auto waiting = waitingForSave_.begin();
    while (waiting != waitingForSave_.end()) {
        // An outcome for 5 answers the callbacks waiting for 3, 4 and 5; one for 6 stays.
        if (waiting->first <= outcome.generation) {
            due.push_back(std::move(*waiting));
            waiting = waitingForSave_.erase(waiting);
        } else {
            ++waiting;
        }
    }
    // A failure is told newest first: whoever takes its own value back finds
    // the library as the newer ones left it.
    if (!outcome.result)
        std::reverse(due.begin(), due.end());
    for (const auto& [generation, callback] : due)
        callback(outcome.result);
}
