// The one holder of the library for the whole run. Every user action commits
// the new library value once; a commit that changes it announces the change at
// once and hands the value to the writer thread, which saves data.json
// atomically. A save that fails is logged and reported, never dropped: the
// library stays unsaved, and the writer tries again, until a save succeeds.
// A save never replaces a version of data.json that this run neither read
// nor wrote without keeping it in the backups folder first. Destroying the
// store waits for the last save.
//
// A store made over a data folder reads and decodes data.json on a thread of
// its own, so that the window can come up meanwhile. Nobody ever sees a part
// of the library: value(), commits and edits wait for the whole of it, and
// loaded() announces it, before any change, to those that wait to show it.
#pragma once

#include "library/AppData.h"
#include "library/LibraryChange.h"
#include "library/LibraryWriter.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

class Clock;
class DataFolder;

class LibraryStore : public QObject {
    Q_OBJECT
public:
    // Told, on the store's thread, how the save of a committed value ended:
    // success once it (or a newer value) is on disk, else the error of the
    // save that failed. Nothing is written after a failed save until all
    // that waited for it were told, newest first, so a commit they make then
    // (taking their value back) is in the next save.
    using SaveCallback = std::function<void(const SaveResult& saved)>;

    // Starts loading the library from `folder` in the background, after
    // removing what writes cut short by a crash left there: the caller holds
    // the library's instance lock. `clock` dates a file set aside.
    LibraryStore(const Clock& clock, const DataFolder& folder, QObject* parent = nullptr);
    // Holds `initial`, saving to `dataFile`, whose present version `initial`
    // stands for. With `mayOverwrite` false the file is never written: it
    // holds something this session could neither read nor set aside.
    LibraryStore(AppData initial, QString dataFile, bool mayOverwrite = true,
                 QObject* parent = nullptr);
    // The same, each value written by `write` (a write that takes its time).
    LibraryStore(AppData initial, QString dataFile, LibraryWriter::Write write,
                 QObject* parent = nullptr);
    ~LibraryStore() override;

    // The whole library; while it is still being loaded, waits for it. Any
    // thread may wait; the value itself belongs to the store's thread.
    const AppData& value() const
    {
        if (!taken_.load(std::memory_order_acquire))
            takeLoad();
        return value_;
    }
    // A copy of the whole library, for a thread other than the store's;
    // while the library is still being loaded, waits for it.
    AppData valueFromAnyThread() const;
    // Whether loaded() was announced: views that show the library build
    // themselves now, else on loaded().
    bool isLoaded() const { return announced_; }
    // Waits for the library loaded in the background and announces it now,
    // when that hasn't happened yet.
    void waitForLoad();

    // Replaces the library; `change` says what differs between the two.
    // Nothing is saved or announced when `next` equals the current value;
    // `saved` then hears about the save of the current value.
    void commit(const AppData& next, const LibraryChange& change, SaveCallback saved = {});
    // A replacement that does not say what it changed: announced as replaced.
    void commit(const AppData& next, SaveCallback saved = {})
    {
        commit(next, LibraryChange::replacedWhole(), std::move(saved));
    }

    // Applies `edit` to a copy of the library and commits the result, with
    // the change `edit` returns (a LibraryTree edit's, say), else as replaced.
    template <class F> void edit(F&& edit, SaveCallback saved = {})
    {
        AppData next = value();
        if constexpr (std::is_same_v<std::invoke_result_t<F&, AppData&>, LibraryChange>) {
            const LibraryChange change = edit(next);
            commit(next, change, std::move(saved));
        } else {
            edit(next);
            commit(next, std::move(saved));
        }
    }

    // Has the newest value written now, without waiting for a pause, and
    // one whose save failed tried again at once; `saved` hears how its save
    // ended, at once when nothing is still to be tried.
    void saveNow(SaveCallback saved);
    // Blocks until every committed value was saved, or tried once more when
    // its save failed, and the outcomes are reported.
    void waitForSaves();
    // The generation of the newest commit: each commit that changed the
    // library made a higher one.
    quint64 generation() const { return committed_; }
    // Starts no save until releaseSaves(), and answers the generation of the
    // newest value whose save runs, or has ended and is not yet reported:
    // the commits up to it are in that save, the later ones wait for the
    // next. None while no save runs.
    std::optional<quint64> holdSaves() { return writer_.holdWrites(); }
    void releaseSaves() { writer_.releaseWrites(); }
    // Blocks until the save that runs has ended, and reports its outcome.
    void finishSaveUnderWay() { writer_.finishWriteUnderWay(); }
    // The same from any thread, while the store's own thread may be busy
    // elsewhere: the writer already holds the newest value. The outcomes are
    // reported later on the store's thread. A failure: the newest value is
    // not on disk.
    SaveResult finishSavesFromAnyThread() { return writer_.finishSaves(); }
    // For a quit that can wait no longer, from any thread: no save gives
    // data.json its new version from now on, and the waits above end at
    // once (LibraryWriter::shut()). False when a save that was giving it
    // one had not done so within `wait`.
    bool shutSaves(std::chrono::milliseconds wait) { return writer_.shut(wait).has_value(); }

    const QString& dataFilePath() const { return dataFile_; }
    // How the last save ended: while it is a failure, the library is unsaved.
    const SaveResult& lastSave() const { return lastSave_; }
    // Whether the newest value is on disk: its save, or a newer one's, ended
    // well, or it is the value the last save that did left there.
    bool isSaved() const { return unsaved_.empty(); }
    // What differs between the library and the newest one on disk, as far
    // as the commits since then said, leaving out what holds there again
    // what is on disk (an agent's write taken back).
    LibraryChange unsavedChange() const;

    // What the window tells the user about the load, once: later calls give
    // an empty notice.
    LibraryLoadNotice takeLoadNotice()
    {
        takeLoad();
        return std::exchange(loadNotice_, {});
    }

signals:
    // Once, on the store's thread, when the library loaded in the background
    // is in place, and before the first change.
    void loaded();
    // After every commit that changed the value, before it is saved.
    void changed(const LibraryChange& change);
    // After a save that put the library on disk.
    void saved();
    // After a save that failed, each time it is tried; `message` is ready
    // to show.
    void saveFailed(const QString& message);
    // The first time in the run that a save kept a version of data.json
    // another program had put there before replacing it: the notice to
    // show, which says where it was kept. Later ones go to the log alone.
    void outsideVersionKept(const QString& title, const QString& message);

private:
    void saveFinished(const LibraryWriter::Outcome& outcome);
    // Puts the loaded library in place, waiting for the load when needed.
    void takeLoad() const;

    // Filled in once by the load, then changed by commits alone; both hold
    // valueMutex_ while they replace it.
    mutable AppData value_;
    mutable std::mutex valueMutex_;
    QString dataFile_;
    // The checked folder data.json is written in, or why it couldn't be had.
    Result<PrivateFolder, QString> folder_;
    mutable bool mayOverwrite_ = true;
    SaveResult lastSave_;
    bool outsideVersionTold_ = false;
    mutable LibraryLoadNotice loadNotice_;
    // Where data.json is copied before its first write, while that is due.
    mutable QString keepCopyAt_;
    // The version of data.json the load read, until the writer is told,
    // and whether it holds the library loaded.
    mutable std::optional<LibraryFileVersion> loadedFile_;
    mutable bool loadedFileHoldsLibrary_ = false;
    // The load in the background, while its library is not yet in place.
    mutable std::future<LibraryLoadResult> loading_;
    std::thread loader_;
    mutable std::once_flag takeOnce_;
    mutable std::atomic<bool> taken_ = true;
    bool announced_ = true;
    // The newest value handed to the writer and the newest whose save ended.
    quint64 committed_ = 0;
    quint64 settled_ = 0;
    std::vector<std::pair<quint64, SaveCallback>> waitingForSave_;
    // The commits not yet on disk, by generation, with what each changed and
    // the value it made; those a failed save covered are merged into one.
    struct Unsaved {
        quint64 generation = 0;
        LibraryChange change;
        AppData library;
    };
    std::vector<Unsaved> unsaved_;
    // The generation and value the last save that succeeded wrote (0: the
    // library as loaded from the file), while the file is known to hold it
    // still: none when the load's file didn't hold what it loaded and no
    // save has gone through, and after a save that failed once the file had
    // taken the name, or met another program's file.
    std::optional<std::pair<quint64, AppData>> onDisk_;
    LibraryWriter writer_;
};
