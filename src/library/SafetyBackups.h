// Safety backups: an archive of the current library written into the backups
// folder before a restore replaces it. Only the newest few are kept.
#pragma once

#include "library/SnapshotError.h"

struct AppData;
class PrivateFolder;

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "result/Result.h"

inline const QString safetyBackupPrefix = QStringLiteral("Quillory Safety Backup ");

// "2025-03-07 142530" for that moment in UTC.
QString safetyBackupTimestamp(const QDateTime& moment);

// The name for a backup written at `moment` into `folder`: the prefix, the
// timestamp and ".quillory". When that second already has a backup there, a
// counter ("_002", "_003", ...) follows the timestamp, so that no backup
// replaces another and names still sort by the order of writing.
QString safetyBackupFileName(const QString& folder, const QDateTime& moment);

// Full paths of the safety backups in `folder` (files named with the prefix
// and the extension "quillory" or "tessary"), newest name first. Empty when
// the folder can't be read.
QStringList listSafetyBackups(const QString& folder);

// Removes every listed safety backup after the first `keep`; a negative keep
// does nothing, failed removals are skipped. `protectedPath`, when given, is
// never removed and counts as one of those kept.
void pruneSafetyBackups(const QString& folder, int keep, const QString& protectedPath = {});

// Writes `bytes` atomically as a new safety backup in the checked `folder`,
// through its descriptor, then prunes to `keep`. The path of the new file, or
// writeFailed with the system's reason.
Result<QString, SnapshotError> storeSafetyBackup(const QByteArray& bytes,
                                                 const PrivateFolder& folder,
                                                 const QDateTime& moment, int keep);

// Writes `library` as an archive (schema version 1, `appVersion`, exported
// at `moment`) into `folder` and prunes to `keep`; the restore passes the
// backups folder and 5.
Result<QString, SnapshotError> writeSafetyBackup(const AppData& library, const QString& appVersion,
                                                 int keep, const PrivateFolder& folder,
                                                 const QDateTime& moment);
