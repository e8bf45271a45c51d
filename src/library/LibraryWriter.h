// Writes library values to data.json on a thread of its own, so that the GUI
// thread never waits for the disk. One write runs at a time; values handed
// over meanwhile wait in one slot where a newer value replaces an older one,
// so a burst of changes costs at most two writes. Each outcome comes back on
// the thread that owns the writer.
#pragma once

#include "library/AppData.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class LibraryWriter : public QObject {
    Q_OBJECT
public:
    struct Save {
        // Rises with every value handed over; an outcome covers its own
        // generation and every older one it replaced.
        quint64 generation = 0;
        AppData library;
        // The data.json written.
        QString path;
        // When set, nothing is written and this is the outcome's error.
        QString refusal;
        // When set and the file at `path` exists, it is first copied here
        // (unless a copy is already there); without the copy nothing is written.
        QString keepCopyAt;
    };

    struct Outcome {
        quint64 generation = 0;
        // Empty when the value is on disk.
        QString error;
        // The copy asked for by keepCopyAt is there.
        bool copyKept = false;
    };

    // How one value is written; the default writes data.json.
    using Write = std::function<Outcome(const Save& save)>;

    explicit LibraryWriter(Write write = &LibraryWriter::writeSave, QObject* parent = nullptr);
    // Finishes the write that runs and the one that waits.
    ~LibraryWriter() override;

    // Queues `save`, replacing one that waits.
    void save(Save save);

    // Blocks until every value handed over is written, then reports the
    // outcomes not yet reported.
    void waitForSaves();

    // Writes `library` as data.json at `path`: the folder must be a folder
    // (created 0700 when missing), the file is replaced atomically with 0600.
    // An empty text on success, else the message to show.
    static QString writeDataFile(const AppData& library, const QString& path);
    // The save's refusal, or the outcome of writing its value.
    static Outcome writeSave(const Save& save);

signals:
    void finished(const LibraryWriter::Outcome& outcome);

private:
    void run();
    void reportOutcomes();

    const Write write_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Save> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::vector<Outcome> outcomes_;
    std::thread thread_;
};
