#include "library/OutsideVersions.h"

#include "platform/PrivateFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <optional>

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

// The first name a version kept at `from` or later can have that nothing in
// `folder` bears, none before `before`.
std::optional<QDateTime> firstFree(const PrivateFolder& folder, QDateTime from,
                                   const QDateTime& before)
{
    for (; from < before; from = from.addMSecs(1)) {
        struct stat info {};
        if (!folder.entryStatus(outsideVersionName(from), info))
            return from;
    }
    return std::nullopt;
}

// The name for a version kept at `moment`: just after the newest of those
// kept (`older`, newest first) when that is not older than `moment`, so that
// names sort in the order of keeping even after the clock was set back; and
// nothing in `folder` may bear it. Names at the end of what a name can hold
// (kept by a clock once set far ahead) leave no room after them: the name
// then comes just after the newest that does. Failing all, `moment` or the
// first free name after it, or from the first moment a name can hold.
QString freeName(const PrivateFolder& folder, const QStringList& older, const QDateTime& moment)
{
    const QDateTime first(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime end(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const QString& name : older) {
        const QDateTime at = momentOf(name);
        if (at < moment)
            break;
        if (const auto after = firstFree(folder, at.addMSecs(1), end))
            return outsideVersionName(*after);
    }
    const QDateTime from = moment >= first && moment < end ? moment : first;
    if (const auto free = firstFree(folder, from, end))
        return outsideVersionName(*free);
    return outsideVersionName(firstFree(folder, first, from).value_or(from));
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
    const QString name = freeName(backups, older, moment);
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
