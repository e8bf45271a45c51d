#include "library/OutsideVersions.h"

#include "platform/PrivateFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString prefix = QStringLiteral("outside-");
const QString extension = QStringLiteral(".json");

// Read as UTC from the start: a local reading could fall into a gap that a
// change to summer time leaves.
QDateTime momentOf(const QString& name)
{
    const QDate date = QDate::fromString(name.mid(prefix.size(), 8), QStringLiteral("yyyyMMdd"));
    const QTime time =
        QTime::fromString(name.mid(prefix.size() + 9, 10), QStringLiteral("HHmmss.zzz"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace

QString outsideVersionName(const QDateTime& moment)
{
    return prefix + moment.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss.zzz")) + extension;
}

bool isOutsideVersionName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^outside-\\d{8}-\\d{6}\\.\\d{3}\\.json$"));
    return pattern.match(name).hasMatch() && momentOf(name).isValid();
}

QStringList listOutsideVersions(const PrivateFolder& folder)
{
    QStringList names;
    const int listing = ::dup(folder.descriptor());
    if (listing < 0)
        return names;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return names;
    }
    // The listing starts where the last one on this descriptor ended.
    ::rewinddir(entries);
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        struct stat info {};
        if (isOutsideVersionName(name) && folder.entryStatus(name, info) && S_ISREG(info.st_mode))
            names.append(name);
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

Result<QString, QString> keepOutsideVersion(const PrivateFolder& backups, int fd,
                                            const QDateTime& moment)
{
    const QStringList older = listOutsideVersions(backups);
    for (qsizetype i = outsideVersionsKept - 1; i < older.size(); ++i)
        ::unlinkat(backups.descriptor(), QFile::encodeName(older[i]).constData(), 0);
    // Two in one millisecond, or a clock set back, still sort in order.
    const QDateTime newest = older.isEmpty() ? QDateTime() : momentOf(older.first());
    const QString name =
        outsideVersionName(newest.isValid() && newest >= moment ? newest.addMSecs(1) : moment);
    const auto copied = backups.writeNewCopy(name, fd);
    if (copied)
        return name;
    // A second name shares the file's bytes, so what a program that still
    // holds it open writes later shows in it too: a copy is better while
    // there is room for one.
    if (backups.linkNew(name, fd))
        return name;
    return failure(copied.error());
}
