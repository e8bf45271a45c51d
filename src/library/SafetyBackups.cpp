/*
 * Names, lists, writes and prunes the archives that keep a library's earlier state. Writing
 * encodes the library, picks a name not yet taken in the folder, stores the bytes and only then
 * removes old backups. The file name is the only record of age: the timestamp has fixed-width UTC
 * fields and the counter is padded, so that plain string order is the order of writing. Listing
 * and pruning rely on that order and never look at file dates.
 */
#include "library/SafetyBackups.h"

#include "library/AppData.h"
#include "library/LibraryArchive.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// New backups get this extension; the earlier one is still recognised when listing and pruning,
// but never written.
const QString currentExtension = QStringLiteral("quillory");
const QString earlierExtension = QStringLiteral("tessary");
// Sorts after "." so that a counted name follows the plain one of its second.
constexpr QChar counterSeparator = u'_';

bool isSafetyBackupName(const QString& name)
{
    // The suffix is what follows the last dot, compared with letter case.
    const QString extension = QFileInfo(name).suffix();
    return (extension == currentExtension || extension == earlierExtension) &&
           name.startsWith(safetyBackupPrefix);
}

// The counter of a name written for this second: 1 for the plain name, the
// number after the separator for a counted one, 0 for anything else.
int counterOf(const QString& name, const QString& stem)
{
    const QString plain = stem + QLatin1Char('.') + currentExtension;
    if (name == plain)
        return 1;
    if (!name.startsWith(stem + counterSeparator) ||
        !name.endsWith(QLatin1Char('.') + currentExtension))
        return 0;
    const qsizetype digitsStart = stem.size() + 1;
    // What lies between the separator and the dot: for "<stem>_002.quillory" that is "002", read
    // as decimal 2. An empty or non-numeric part fails to parse and gives 0.
    const qsizetype digitsLength = name.size() - digitsStart - currentExtension.size() - 1;
    bool ok = false;
    const int counter = name.mid(digitsStart, digitsLength).toInt(&ok);
    return ok ? counter : 0;
}

} // namespace

QString safetyBackupTimestamp(const QDateTime& moment)
{
    // UTC, so that a change of time zone or daylight saving can't repeat an hour or put a later
    // backup first.
    const QDateTime utc = moment.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    return QString::asprintf("%04d-%02d-%02d %02d%02d%02d", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second());
}

QString safetyBackupFileName(const QString& folder, const QDateTime& moment)
{
    const QString stem = safetyBackupPrefix + safetyBackupTimestamp(moment);
    int highest = 0;
    // Folders, hidden entries and dangling links are included, as each of them occupies its name
    // too.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    // The highest counter is used, not the first gap: with the plain name and _003 present the
    // next is _004. Filling a gap left by pruning would sort the new backup before older ones.
    for (const QString& name : names)
        highest = std::max(highest, counterOf(name, stem));
    if (highest == 0)
        return stem + QLatin1Char('.') + currentExtension;
    // A lone plain name counts as 1, so the first counted name is _002. Three digits keep string
    // order right up to _999.
    return stem + counterSeparator + QString::number(highest + 1).rightJustified(3, u'0') +
           QLatin1Char('.') + currentExtension;
}

QStringList listSafetyBackups(const QString& folder)
{
    const QDir dir(folder);
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isSafetyBackupName(name))
            names.append(name);
    }
    // Plain UTF-16 order, newest name first.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b) > 0; });
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(dir.filePath(name));
    return paths;
}

void pruneSafetyBackups(const QString& folder, int keep, const QString& protectedPath)
{
    if (keep < 0)
        return;
    const QStringList backups = listSafetyBackups(folder);
    if (backups.size() <= keep)
        return;
    // Made absolute, so that a relative and an absolute spelling of the same path compare equal.
    const QString keptPath =
        protectedPath.isEmpty() ? QString() : QFileInfo(protectedPath).absoluteFilePath();
    const bool protectedListed =
        !keptPath.isEmpty() && std::any_of(backups.begin(), backups.end(), [&](const QString& p) {
            return QFileInfo(p).absoluteFilePath() == keptPath;
        });
    // The protected file takes one of the places when it is among the backups.
    qsizetype othersToKeep = protectedListed ? std::max(keep - 1, 0) : keep;
    // Runs from newest to oldest. With keep 5 and seven backups of which the oldest is protected,
    // the four newest others stay, two are removed and the protected one makes five.
    for (const QString& path : backups) {
        if (protectedListed && QFileInfo(path).absoluteFilePath() == keptPath)
            continue;
        if (othersToKeep > 0) {
            --othersToKeep;
            continue;
        }
        QFile::remove(path);
    }
}

Result<QString, SnapshotError> storeSafetyBackup(const QByteArray& bytes,
                                                 const PrivateFolder& folder,
                                                 const QDateTime& moment, int keep)
{
    const QString name = safetyBackupFileName(folder.path(), moment);
    // A failed write returns before pruning, so it costs no existing backup.
    if (const auto written = folder.replaceFile(name, bytes); !written)
        return failure(SnapshotError::writeFailed(written.error()));
    const QString path = folder.filePath(name);
    // The new file is protected because its name need not sort first: after the clock was set
    // back, it would be among the first to be pruned.
    pruneSafetyBackups(folder.path(), keep, path);
    return path;
}

Result<QString, SnapshotError> writeSafetyBackup(const AppData& library, const QString& appVersion,
                                                 int keep, const PrivateFolder& folder,
                                                 const QDateTime& moment)
{
    // The archive writer has no failure of its own to report.
    const QByteArray bytes = encodeLibraryArchive(library, appVersion, moment);
    return storeSafetyBackup(bytes, folder, moment, keep);
}
