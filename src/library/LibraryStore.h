// The one holder of the library for the whole run. Every user action commits
// the new library value once; a commit that changes it announces the change at
// once and hands the value to the writer thread, which saves data.json
// atomically. A save that fails is logged and reported, never dropped.
// Destroying the store waits for the last save.
#pragma once

#include "library/AppData.h"
#include "library/LibraryChange.h"
#include "library/LibraryWriter.h"

#include <QObject>
#include <QString>

#include <functional>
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
    // save that failed.
    using SaveCallback = std::function<void(const SaveResult& saved)>;

    // Loads the library from `folder`, after removing what writes cut short
    // by a crash left there: the caller holds the library's instance lock.
    // `clock` dates a file set aside.
    LibraryStore(const Clock& clock, const DataFolder& folder, QObject* parent = nullptr);
    // Holds `initial`, saving to `dataFile`. With `mayOverwrite` false the
    // file is never written: it holds something this session could neither
    // read nor set aside.
    LibraryStore(AppData initial, QString dataFile, bool mayOverwrite = true,
                 QObject* parent = nullptr);

    const AppData& value() const { return value_; }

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
        AppData next = value_;
        if constexpr (std::is_same_v<std::invoke_result_t<F&, AppData&>, LibraryChange>) {
            const LibraryChange change = edit(next);
            commit(next, change, std::move(saved));
        } else {
            edit(next);
            commit(next, std::move(saved));
        }
    }

    // Blocks until every committed value is saved and its outcome reported.
    void waitForSaves();

    const QString& dataFilePath() const { return dataFile_; }
    // How the last save ended.
    const SaveResult& lastSave() const { return lastSave_; }

    // What the window tells the user about the load, once: later calls give
    // an empty notice.
    LibraryLoadNotice takeLoadNotice() { return std::exchange(loadNotice_, {}); }

signals:
    // After every commit that changed the value, before it is saved.
    void changed(const LibraryChange& change);
    // After a save that put the library on disk.
    void saved();
    // After a save that failed; `message` is ready to show.
    void saveFailed(const QString& message);

private:
    void saveFinished(const LibraryWriter::Outcome& outcome);

    AppData value_;
    QString dataFile_;
    // The checked folder data.json is written in, or why it couldn't be had.
    Result<PrivateFolder, QString> folder_;
    bool mayOverwrite_ = true;
    SaveResult lastSave_;
    LibraryLoadNotice loadNotice_;
    // Where data.json is copied before its first write, while that is due.
    QString keepCopyAt_;
    // The newest value handed to the writer and the newest whose save ended.
    quint64 committed_ = 0;
    quint64 settled_ = 0;
    std::vector<std::pair<quint64, SaveCallback>> waitingForSave_;
    LibraryWriter writer_;
};
