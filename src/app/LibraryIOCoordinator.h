// Backing the library up to an archive file and restoring it from one, for
// one main window. Holds what the window's dialogs show (save and open
// panels, the confirmation, the alert, the banner, the busy indicator) and
// does the file work: the backup, the pre-parse and the confirmed restore run
// on threads of their own and come back to the main thread before touching
// any state. Their results are only for this window: a coordinator that goes
// (the program quits) drops them and waits for none of them, so a quit never
// waits for an archive still being read.
#pragma once

#include "library/AppData.h"
#include "library/DataFolder.h"
#include "library/LibraryWriter.h"
#include "library/SnapshotError.h"
#include "result/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class DelayedCall;
class Timers;

class LibraryIOCoordinator : public QObject {
    Q_OBJECT
public:
    struct Banner {
        QUuid id = QUuid::createUuid();
        QString message;
        bool operator==(const Banner&) const = default;
    };
    struct ErrorAlert {
        QUuid id = QUuid::createUuid();
        QString title;
        QString message;
        bool operator==(const ErrorAlert&) const = default;
    };
    struct PendingRestore {
        QUuid id = QUuid::createUuid();
        QString path;
        QByteArray bytes;
        QString filename;
        qsizetype folders = 0;
        qsizetype lists = 0;
        qsizetype snippets = 0;

        QString confirmationMessage() const;
    };
    struct Counts {
        qsizetype folders = 0;
        qsizetype lists = 0;
        qsizetype snippets = 0;
    };
    // Delays, shortened by tests.
    struct Timing {
        int busyDelayMs = 300;
        int backupBannerMs = 3000;
        int restoreBannerMs = 4000;
    };
    // Why a save or open panel gave no file: the user cancelled it, or it
    // failed for `reason`.
    struct PanelError {
        enum class Kind { cancelled, failed };
        Kind kind = Kind::cancelled;
        QString reason;

        static PanelError cancelledByUser() { return {Kind::cancelled, {}}; }
        static PanelError failedWith(QString reason) { return {Kind::failed, std::move(reason)}; }
    };
    // The save panel's outcome: the written file.
    using ExportResult = Result<QString, PanelError>;
    // The open panel's outcome: the chosen files.
    using ImportResult = Result<QStringList, PanelError>;
    // Puts the restored library in place and tells `saved` how its save
    // ended.
    using Apply = std::function<void(const AppData& restored,
                                     std::function<void(const SaveResult& saved)> saved)>;
    // Writes the safety backup of the current library before a restore: the
    // backup's path, or why it failed.
    using SafetyBackupWriter =
        std::function<Result<QString, SnapshotError>(const AppData&, const QString& appVersion)>;

    // The safety backup goes into the backups folder of `dataFolder`, dated
    // by `clock`; the banner and the busy indicator wait on `timers`. No
    // backup is written into `dataFolder`.
    LibraryIOCoordinator(const Clock& clock, Timers& timers, const DataFolder& dataFolder,
                         QObject* parent = nullptr);
    // No backup is written into `libraryFolder`, when given.
    LibraryIOCoordinator(Timing timing, Timers& timers, SafetyBackupWriter writer,
                         std::optional<PrivateFolder> libraryFolder = std::nullopt,
                         QObject* parent = nullptr);
    ~LibraryIOCoordinator() override;

    static QString appVersion();
    static QString defaultBackupFilename();
    // The open panel's name filters: the current and the earlier archive
    // extensions and JSON.
    static QStringList importNameFilters();
    static Counts libraryCounts(const AppData& library);

    bool showExporter() const { return showExporter_; }
    void setShowExporter(bool shown);
    bool showImporter() const { return showImporter_; }
    void setShowImporter(bool shown);
    // The restore the confirmation asks about. One at a time: an archive
    // opened while one is pending or running waits for its turn.
    const std::optional<PendingRestore>& pendingRestore() const { return pendingRestore_; }
    // The user said no to `declined`.
    void declineRestore(const PendingRestore& declined);
    const std::optional<Banner>& banner() const { return banner_; }
    const std::optional<ErrorAlert>& errorAlert() const { return errorAlert_; }
    void clearErrorAlert();
    bool isBusy() const { return isBusy_; }

    // Writes the archive of `library`, exported at `exportedAt`, to `path`
    // in the background and reports the outcome on the main thread. A path
    // in the library's folder, or that leads there, is refused: the backup
    // could replace the library itself.
    void exportLibrary(const AppData& library, const QString& path, const QDateTime& exportedAt);
    // The save panel's outcome: a banner for the written file, an alert for
    // a failure, nothing for a cancelled panel.
    void handleExportResult(const ExportResult& written);
    void presentRestorePicker();
    void handleImportResult(const ImportResult& result, const AppData& current);
    void openFromFileManager(const QString& path, const AppData& current);
    // The user said yes to `confirmed`, which the confirmation showed:
    // restores exactly that archive, whatever was opened meanwhile; nothing
    // when it is no longer the one pending. `current` goes into the safety
    // backup. The banner says "restored" once the restored library is saved;
    // a save that failed is an alert.
    void confirmRestore(const PendingRestore& confirmed, const AppData& current, Apply apply);

signals:
    // Any of the published fields changed.
    void changed();

private:
    void preParse(const QString& path);
    // Makes the next waiting restore the pending one, when none is pending
    // or running.
    void presentNextRestore();
    void showBanner(const QString& message, int durationMs);
    void setErrorAlert(const QString& title, const QString& message);
    void beginBusy();
    void endBusy();

    // Runs `work` on a thread of its own and `done` with its result on the
    // main thread, unless this coordinator is gone by then.
    template <class Work, class Done> void runInBackground(Work work, Done done);

    // What the background threads and the coordinator share: a thread
    // reports only while the coordinator is still there.
    struct Listener;

    Timing timing_;
    SafetyBackupWriter writeSafetyBackup_;
    std::optional<PrivateFolder> libraryFolder_;
    bool showExporter_ = false;
    bool showImporter_ = false;
    std::optional<PendingRestore> pendingRestore_;
    std::deque<PendingRestore> waitingRestores_;
    bool restoring_ = false;
    std::optional<Banner> banner_;
    std::optional<ErrorAlert> errorAlert_;
    bool isBusy_ = false;
    std::unique_ptr<DelayedCall> bannerDismiss_;
    std::unique_ptr<DelayedCall> progressDelay_;
    std::shared_ptr<Listener> listener_;
};
