// Writes library values to data.json on a thread of its own, so that the GUI
// thread never waits for the disk. One write runs at a time; values handed
// over meanwhile wait in one slot where a newer value replaces an older one.
// A value whose write failed stays in the slot until a newer one takes its
// place, and is tried again: after a second, then after twice as long each
// time up to three seconds, and at once when somebody waits for every value.
// A disk that has room again is written to within seconds, not minutes: the
// window says the library is unsaved, and a kill meanwhile would lose it. A
// try that fails again costs little: a full disk refuses the first block.
// A value nobody waits for is written once the changes have paused for twice
// as long as the last write took, and at the latest twenty times as long
// after the first change it holds; never sooner than half a second, which is
// longer than the gap between two keystrokes however quick the write, and
// never later than five seconds. A burst of typing costs a write every half
// second at most, not one a keystroke, and the writer is never busy for more
// than a twentieth of the time: a large library's write copies the whole
// file, tens of milliseconds of a core, while a keystroke costs a few. A
// value somebody waits for is written at once.
// Each outcome comes back on the thread that owns the writer; after a failed
// write nothing is written until that outcome has been reported there.
// A quit that can wait no longer shuts the writer: from then on no file
// takes the name, so what is on disk is known, whatever the writer's thread
// is still doing.
#pragma once

#include "library/AppData.h"
#include "library/LibraryChange.h"
#include "library/LibraryFileEncoder.h"
#include "library/LibraryFileVersion.h"
#include "platform/PrivateFolder.h"
#include "result/Result.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Why a library value is not on disk: the message ready to show, with the
// system's reason when the system refused.
struct SaveError {
    QString message;

    bool operator==(const SaveError&) const = default;
};

// How the save of a library value ended.
using SaveResult = Result<void, SaveError>;

class LibraryWriter : public QObject {
    Q_OBJECT
public:
    // Where a written file takes the name, or doesn't once the writer is
    // shut: a write passes it just before its file takes the name and holds
    // it until the writer knows how that ended.
    class NameGate {
    public:
        // Whether the file may take the name now: false once the writer is
        // shut. When it may, the gate is held until leave().
        bool enter();
        void leave();
        // Lets no file take the name from now on, once the one taking it
        // has (waited for up to `wait`): false when it had not by then.
        bool shut(std::chrono::milliseconds wait);

    private:
        std::timed_mutex mutex_;
        bool shut_ = false;
        bool entered_ = false;
    };

    struct Save {
        // Rises with every value handed over; an outcome covers its own
        // generation and every older one it replaced.
        quint64 generation = 0;
        AppData library;
        // The checked folder written in, set unless `refusal` is, and the
        // name of the file there.
        std::optional<PrivateFolder> folder;
        QString name = QStringLiteral("data.json");
        // When set, nothing is written and this is the outcome's error.
        QString refusal;
        // When set and the file written exists, it is first copied here
        // (unless a copy is already there); without the copy nothing is written.
        QString keepCopyAt;
        // Somebody waits for the outcome: written without waiting for a pause.
        bool urgent = false;
        // The file holds this value already, as the save of this generation
        // that succeeded left it: nothing is written, and the save succeeds;
        // unless another write has run since, which may have changed the file.
        std::optional<quint64> onDiskAs;
        // What differs from the value handed over before; a save that
        // replaces a waiting one takes over its change.
        LibraryChange change = LibraryChange::replacedWhole();
        // Filled in by the writer: the version of the file this run last
        // read or wrote there (none: there was none). A file there with
        // other bytes is kept in the backups folder before it is replaced.
        std::optional<LibraryFileVersion> known;
        // Filled in by the writer: what the file takes the name through.
        std::shared_ptr<NameGate> gate;
    };

    struct Outcome {
        quint64 generation = 0;
        SaveResult result;
        // The copy asked for by keepCopyAt is there.
        bool copyKept = false;
        // The version of the file that took the name, also when the save
        // failed after that: the next save knows it as its own.
        std::optional<FileIdentity> written;
        // Where a version of the file that another program put there was
        // kept in the backups folder before it was to be replaced, and that
        // version: kept once, it is not kept again when the save fails and
        // is tried again.
        QString outsideVersion;
        std::optional<LibraryFileVersion> outsideKept;
        // The save failed while it wrote its new file: the one at the name
        // is as the last save left it, for all this run knows.
        bool fileAsLeft = false;
    };

    // How one value is written; the default writes data.json.
    using Write = std::function<Outcome(const Save& save)>;
    // Writes data.json with an encoder of its own, so that each write
    // encodes only the lists that changed since the one before.
    static Write dataFileWrite();

    // When a value nobody waits for is written: once changes have paused
    // for `pauseTimes` the last write's duration, or at the latest
    // `deadlineTimes` that duration after the first unwritten change; both
    // at least `least` and at most `most`.
    struct Pacing {
        int pauseTimes = 2;
        int deadlineTimes = 20;
        std::chrono::milliseconds least{500};
        std::chrono::milliseconds most{5000};
        // How long after a failed write it is tried again the first time,
        // and at most after many failures.
        std::chrono::milliseconds retryFirst{1000};
        std::chrono::milliseconds retryMost{3000};
    };

    // How long after the `failuresInARow`th failed write in a row the
    // value is tried again.
    static std::chrono::milliseconds retryDelay(const Pacing& pacing, int failuresInARow);

    explicit LibraryWriter(Write write = dataFileWrite(), QObject* parent = nullptr);
    LibraryWriter(Write write, Pacing pacing, QObject* parent = nullptr);
    // Finishes the write that runs and the one that waits.
    ~LibraryWriter() override;

    // The version of the file the saves write as it stood when the library
    // was read, none when there was none; called before the first save.
    // `holds`: the generation whose value the file holds, when it does.
    void knowFile(const std::optional<LibraryFileVersion>& file,
                  std::optional<quint64> holds = std::nullopt);

    // Queues `save`, replacing one that waits (which passes its urgency on).
    void save(Save save);
    // The value that waits, if any, is written without waiting for a pause,
    // and one whose write failed is tried again at once. Whether an outcome
    // is still to come: a value waits or is being written.
    bool hurry();

    // Starts no write until releaseWrites(), and answers the newest
    // generation whose write runs, or has ended and is not yet reported;
    // none when there is no such write.
    std::optional<quint64> holdWrites();
    void releaseWrites();
    // Blocks until the write that runs has ended, then reports the outcomes
    // not yet reported.
    void finishWriteUnderWay();

    // Blocks until every value handed over is written, but for one whose
    // write failed, which is tried once more first; then reports the
    // outcomes not yet reported.
    void waitForSaves();
    // The same from any thread, but the outcomes are reported later, on the
    // writer's own thread. Answers how the last write ended: a failure means
    // that the newest value is not on disk.
    SaveResult finishSaves();

    // For a quit that can wait no longer, from any thread: no file takes the
    // name from now on. A write under way that has not given its file the
    // name fails, and so does every later one, at once: the waits above end
    // without waiting for the writer's thread, and the failures are
    // reported as any. Answers whether the newest value handed over is on
    // disk; none when a file that was taking the name had not done so
    // within `wait` (a file system that no longer answers).
    std::optional<SaveResult> shut(std::chrono::milliseconds wait);
    // The error of a save the writer was shut before.
    static SaveError shutError();

    // Writes `library` as the file `name` in `folder`, through the folder's
    // own descriptor: the file is replaced atomically with 0600.
    static SaveResult writeDataFile(const AppData& library, const PrivateFolder& folder,
                                    const QString& name = QStringLiteral("data.json"));
    // `change` says what differs from the value `encoder` was handed before;
    // `before` is asked just before the new file takes the name. Answers the
    // version of the file written; `landed` is set when the file took the
    // name even though the save failed.
    static Result<FileIdentity, SaveError>
    writeDataFile(const AppData& library, const LibraryChange& change, const PrivateFolder& folder,
                  const QString& name, LibraryFileEncoder& encoder,
                  const PrivateFolder::BeforeReplacing& before = {},
                  std::optional<FileIdentity>* landed = nullptr);
    // The save's refusal, or the outcome of writing its value.
    static Outcome writeSave(const Save& save, LibraryFileEncoder& encoder);

signals:
    void finished(const LibraryWriter::Outcome& outcome);

private:
    void run();
    // Whether the waiting value is to be written now, and when it will be
    // when nothing else happens; under the lock.
    bool dueNow(std::chrono::steady_clock::time_point now) const;
    std::chrono::steady_clock::time_point dueAt() const;
    // Whether nothing is written for now: a failure is still to be reported,
    // so that whoever hears of it may first take back what it held. Not
    // while somebody waits for every value, nor when stopping; under the lock.
    bool heldForReport() const;
    void reportOutcomes();

    const Write write_;
    const Pacing pacing_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Save> waiting_;
    // When the waiting value came, and when the first value it replaced did.
    std::chrono::steady_clock::time_point handedOver_;
    std::chrono::steady_clock::time_point waitingSince_;
    // How long changes must pause before a value nobody waits for is
    // written, and how long after the first unwritten change it is at the latest.
    std::chrono::steady_clock::duration pause_{};
    std::chrono::steady_clock::duration deadline_{};
    int waitingForAll_ = 0;
    bool writing_ = false;
    quint64 writingGeneration_ = 0;
    const std::shared_ptr<NameGate> gate_ = std::make_shared<NameGate>();
    // Shut: nothing more is written. The write under way when it was shut,
    // until it returns: its outcome is the shut's failure.
    bool shut_ = false;
    bool abandoned_ = false;
    bool held_ = false;
    bool stopping_ = false;
    // The waiting value is one whose write failed, tried again at
    // retryAt_ unless a newer one takes its place; the delay grows with each
    // failure in a row.
    bool retrying_ = false;
    std::chrono::steady_clock::time_point retryAt_;
    int failuresInARow_ = 0;
    // Writes done, and how the last one ended.
    quint64 writes_ = 0;
    SaveResult lastResult_;
    std::optional<LibraryFileVersion> known_;
    // The generation whose value the file holds as its save left it: none
    // before the first success, and after a failed write that may have
    // changed the file.
    std::optional<quint64> fileHolds_;
    std::vector<Outcome> outcomes_;
    // Failed writes among the outcomes not reported yet.
    int unreportedFailures_ = 0;
    std::thread thread_;
};
