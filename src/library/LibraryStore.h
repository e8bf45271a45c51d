// The one holder of the library for the whole run. Every user action commits
// the new library value once; a commit that changes it writes data.json
// atomically and then announces the change. A write that fails is logged and
// reported, never dropped.
#pragma once

#include "library/AppData.h"

#include <QObject>
#include <QString>

class LibraryStore : public QObject {
    Q_OBJECT
public:
    // Loads the library from the data folder.
    explicit LibraryStore(QObject* parent = nullptr);
    // Holds `initial`, saving to `dataFile` (an empty path means data.json in
    // the data folder, looked up at each save). With `mayOverwrite` false the
    // file is never written: it holds something this session could neither
    // read nor set aside.
    LibraryStore(AppData initial, QString dataFile, bool mayOverwrite = true,
                 QObject* parent = nullptr);

    const AppData& value() const { return value_; }

    // Replaces the library. Nothing happens when `next` equals the current
    // value. False when the new value could not be saved (it is still held).
    bool commit(const AppData& next);

    // Applies `change` to a copy of the library and commits the result.
    template <class F> bool edit(F&& change)
    {
        AppData next = value_;
        change(next);
        return commit(next);
    }

    QString dataFilePath() const;
    // The last save's failure, or empty after a successful one.
    const QString& lastSaveError() const { return lastSaveError_; }

    // Writes `library` as data.json at `path`: the folder must be a folder
    // (created 0700 when missing), the file is replaced atomically with 0600.
    // An empty text on success, else the message to show.
    static QString writeDataFile(const AppData& library, const QString& path);

signals:
    // After every commit that changed the value (saved or not).
    void changed();
    // After a commit whose save failed; `message` is ready to show.
    void saveFailed(const QString& message);

private:
    AppData value_;
    QString dataFile_;
    bool mayOverwrite_ = true;
    QString lastSaveError_;
};
