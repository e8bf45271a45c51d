// Taking over what the earlier product names left: their data folder and settings.
#include "library/LegacyMigration.h"

#include "library/AppData.h"
#include "library/DataFolder.h"
#include "library/LibraryLog.h"
#include "library/PrivateFiles.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString runFlag = QStringLiteral("quillory.migrationFromLegacyNames.v1");
const QString currentCounterPrefix =
    QStringLiteral("Quillory.systemVariable.snippetNumberSequence.");

// A new current folder is filled under this name and a random tail, and
// then renamed.
const QString unfinishedCopyPrefix = QStringLiteral(".Quillory-copying-");

QString currentFolder()
{
    return Paths::genericDataDirectory() + QStringLiteral("/Quillory");
}

// Removes the folders that copies into a new current folder left behind
// when the program was killed during them. One that a start running now
// fills is locked, and stays.
void removeUnfinishedCopies(const QString& base)
{
    const QDir parent(base);
    for (const QString& name :
         parent.entryList({unfinishedCopyPrefix + u'*'},
                          QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        const QString path = parent.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            qCInfo(libraryIoLog) << "Removing" << path << "left by a copy cut short";
            QDir(path).removeRecursively();
        }
        ::close(fd);
    }
}

// Whether the start takes the folder at `path` as its data folder once it
// is moved to the current name. A link, a folder others may write in, or a
// linked data.json or Backups would be refused there, and the earlier set-up
// with it: such a folder stays, and what it holds is copied. Links are
// looked at first, by their own status, as opening the folder to check it
// takes read rights from others back.
bool acceptedAsDataFolder(const QString& path)
{
    for (const QString& name : {DataFolder::dataFileName, DataFolder::backupsName}) {
        if (QFileInfo(path + u'/' + name).isSymLink())
            return false;
    }
    const auto folder = DataFolder::at(path);
    if (!folder)
        return false;
    struct stat info {};
    return !folder->folder().entryStatus(DataFolder::backupsName, info) ||
           folder->backupsFolder().has_value();
}

// Copies the regular file at `from`, its links followed, to `name` in
// `folder`, whole or not at all. Why not, when it wasn't copied; empty when
// it was, or when nothing is there.
QString copyFileInto(const QString& from, const PrivateFolder& folder, const QString& name)
{
    const auto read = PrivateFiles::readRegularFile(from, AppData::maxDataFileSize);
    if (!read) {
        if (read.error().kind == PrivateFiles::ReadError::Kind::missing)
            return {};
        qCWarning(libraryIoLog) << "Not copied:" << from << read.error().message;
        return read.error().message;
    }
    if (const auto written = folder.replaceFile(name, *read); !written) {
        qCWarning(libraryIoLog) << "Could not copy" << from << "to" << folder.filePath(name)
                                << written.error();
        return written.error();
    }
    return {};
}

// Copies the library file of the earlier folder `legacy` when `current` has
// none, and the entries of its backups folder that `current` lacks: what was
// there is never overwritten. Sets `why` when the library file was not
// copied.
void copyFrom(const QString& legacy, const PrivateFolder& current, QString& why)
{
    struct stat info {};
    if (!current.entryStatus(DataFolder::dataFileName, info)) {
        if (const QString failed = copyFileInto(legacy + u'/' + DataFolder::dataFileName, current,
                                                DataFolder::dataFileName);
            !failed.isEmpty())
            why = failed;
    }

    const QString legacyBackups = legacy + u'/' + DataFolder::backupsName;
    if (!PrivateFiles::itemExists(legacyBackups))
        return;
    const auto backups = current.subfolder(DataFolder::backupsName);
    if (!backups) {
        qCWarning(libraryIoLog) << "No backups copied:" << backups.error();
        return;
    }
    const QDir listing(legacyBackups);
    if (!listing.isReadable())
        return;
    for (const QString& name :
         listing.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Unsorted)) {
        if (!backups->entryStatus(name, info))
            copyFileInto(legacyBackups + u'/' + name, *backups, name);
    }
}

// Gives the folder at `path` the name `current`, never over a folder that
// another start made meanwhile, even an empty one. False, with errno set,
// when it didn't take the name.
bool takeCurrentName(const QString& base, const QString& path, const QString& current)
{
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(current);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // The file system can't rename without replacing (a FUSE mount, NFS,
    // eCryptfs), and a rename replaces a folder that is empty. So the name is
    // looked at first, by starts that take turns here: the parent folder is
    // locked meanwhile, where its file system lets a folder be locked. Only a
    // start that opens the current folder without copying into it could
    // still make one between the look and the rename.
    const int parent = ::open(QFile::encodeName(base).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parent >= 0)
        ::flock(parent, LOCK_EX);
    struct stat info {};
    const bool free = ::lstat(to.constData(), &info) != 0 && errno == ENOENT;
    const bool named = free && ::rename(from.constData(), to.constData()) == 0;
    const int why = free ? errno : EEXIST;
    if (parent >= 0)
        ::close(parent);
    errno = why;
    return named;
}

// Copies what the earlier folders hold into a new folder that takes the
// current name only once it holds all of it, as a folder moved there does:
// a copy cut short leaves no current folder, and the next start copies
// again. False when no folder took the name; `why` says why, or why the
// library file was not copied.
bool copyIntoNewFolder(const QString& base, const QString& current, const QStringList& earlier,
                       QString& why)
{
    const QString path = base + u'/' + unfinishedCopyPrefix +
                         QString::number(QRandomGenerator::system()->generate64(), 36);
    const auto folder = PrivateFolder::open(path);
    if (!folder) {
        qCWarning(libraryIoLog) << "Nothing copied from the earlier folders:" << folder.error();
        why = folder.error();
        return false;
    }
    // Held until the folder has its name, or is gone: another start's
    // clean-up leaves it alone meanwhile.
    ::flock(folder->descriptor(), LOCK_EX);
    for (const QString& legacy : earlier)
        copyFrom(legacy, *folder, why);
    if (takeCurrentName(base, path, current)) {
        qCInfo(libraryIoLog) << "Copied" << earlier << "to" << current;
        return true;
    }
    why = QString::fromLocal8Bit(std::strerror(errno));
    qCWarning(libraryIoLog) << "Could not give the copy of" << earlier << "the name" << current
                            << why;
    QDir(path).removeRecursively();
    return false;
}

// What the user is told when an earlier folder holds a library file and the
// current folder none: the start shows a new library, and the earlier one
// stays where it was. Empty otherwise.
QString libraryLeftBehind(const QString& current, const QStringList& earlier, const QString& why)
{
    if (PrivateFiles::itemExists(current + u'/' + DataFolder::dataFileName))
        return {};
    for (const QString& legacy : earlier) {
        if (!PrivateFiles::itemExists(legacy + u'/' + DataFolder::dataFileName))
            continue;
        return QStringLiteral("Quillory couldn't bring your library over from \"%1\"%2, so it "
                              "starts with a new library. The earlier folder is as it was. To try "
                              "again, quit Quillory, move \"%3\" out of the way, and start "
                              "Quillory again.")
            .arg(QDir::toNativeSeparators(legacy),
                 why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why),
                 QDir::toNativeSeparators(current));
    }
    return {};
}

} // namespace

QString migrateFromLegacyNamesIfNeeded(Preferences& preferences)
{
    removeUnfinishedCopies(Paths::genericDataDirectory());
    if (preferences.boolean(runFlag)) {
        // An earlier folder put back while the current one is missing would
        // otherwise be passed over, and the starter library shown instead.
        if (!PrivateFiles::itemExists(currentFolder()))
            return migrateLegacyDataFolder();
        return {};
    }
    const QString problem = migrateLegacyDataFolder();
    migrateLegacyDefaults(preferences);
    preferences.setValue(runFlag, true);
    return problem;
}

QString migrateLegacyDataFolder()
{
    const QString base = Paths::genericDataDirectory();
    const QString current = currentFolder();
    const bool currentExisted = PrivateFiles::itemExists(current);

    QStringList earlier;
    for (const char* name : {"Tessary", "Dorvel"}) {
        const QString path = base + QLatin1Char('/') + QLatin1String(name);
        if (PrivateFiles::itemExists(path))
            earlier << path;
    }
    if (earlier.isEmpty()) {
        PrivateFiles::createDirectory(current);
        return {};
    }
    const QStringList found = earlier;
    QString why;
    if (!currentExisted) {
        bool moved = false;
        if (!acceptedAsDataFolder(earlier.first())) {
            qCInfo(libraryIoLog) << "Copying from" << earlier.first()
                                 << "rather than moving it: it can't be used as it is";
        } else if (QDir().rename(earlier.first(), current)) {
            qCInfo(libraryIoLog) << "Moved" << earlier.first() << "to" << current;
            earlier.removeFirst();
            moved = true;
        } else {
            qCWarning(libraryIoLog) << "Could not move" << earlier.first() << "to" << current;
        }
        // Unless another start made the current folder meanwhile, which is
        // then copied into as one that existed.
        if (!moved &&
            (copyIntoNewFolder(base, current, earlier, why) || !PrivateFiles::itemExists(current)))
            return libraryLeftBehind(current, found, why);
    }

    // The program opens only the current folder: what wasn't moved into it is
    // copied.
    const auto folder = PrivateFolder::open(current);
    if (!folder) {
        qCWarning(libraryIoLog) << "Nothing copied from the earlier folders:" << folder.error();
        return libraryLeftBehind(current, found, folder.error());
    }
    for (const QString& legacy : earlier)
        copyFrom(legacy, *folder, why);
    return libraryLeftBehind(current, found, why);
}

void migrateLegacyDefaults(Preferences& preferences)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"dorvel.lastSelectedListID", "quillory.lastSelectedListID"},
        {"dorvel.recentSnippetIDs", "quillory.recentSnippetIDs"},
        {"tessary.lastSelectedListID", "quillory.lastSelectedListID"},
        {"tessary.recentSnippetIDs", "quillory.recentSnippetIDs"},
    };
    for (const auto& [from, to] : pairs) {
        const QString earlierKey = QLatin1String(from);
        const QString currentKey = QLatin1String(to);
        if (!preferences.contains(currentKey) && preferences.contains(earlierKey))
            preferences.setValue(currentKey, preferences.value(earlierKey));
    }

    const QStringList earlierPrefixes{
        QStringLiteral("Dorvel.systemVariable.snippetNumberSequence."),
        QStringLiteral("Tessary.systemVariable.snippetNumberSequence.")};
    for (const QString& key : preferences.allKeys()) {
        for (const QString& prefix : earlierPrefixes) {
            if (!key.startsWith(prefix))
                continue;
            const QString currentKey = currentCounterPrefix + key.mid(prefix.size());
            if (!preferences.contains(currentKey))
                preferences.setValue(currentKey, preferences.value(key));
        }
    }
}
