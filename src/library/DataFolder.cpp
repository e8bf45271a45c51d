/*
 * Turns a path into an opened private folder and hands out the places of the library's files
 * within it. Both ways in end in at(), which gives back an error text instead of an object, so
 * callers hold a DataFolder only after its checks have passed. Clean-up goes through open
 * directory descriptors, first the folder itself and then its backups, and picks files by the form
 * of their names.
 */
#include "library/DataFolder.h"

#include "library/OutsideVersions.h"
#include "library/SafetyBackups.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An atomic write's temporary copy: the file's name and six letters or digits.
bool isTemporaryOf(const QString& name, const std::function<bool(const QString&)>& isFile)
{
    static const QRegularExpression tail(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    // For "data.json.Ab3xY9" the tail starts at 9, so isFile is asked about "data.json". Plain
    // "data.json" has only four letters after its dot and does not match.
    const QRegularExpressionMatch match = tail.match(name);
    return match.hasMatch() && isFile(name.left(match.capturedStart()));
}

// Removes the regular files of this user directly in the folder `dir` whose
// names `stale` picks; links and folders are left alone.
void removeFiles(int dir, const std::function<bool(const QString&)>& stale)
{
    // closedir() also closes the descriptor it reads from, so the listing gets a duplicate and the
    // caller's stays open.
    const int listing = ::dup(dir);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!stale(QFile::decodeName(entry->d_name)))
            continue;
        struct stat info {};
        // The status is that of the entry itself, so a link to a regular file counts as a link and
        // stays. A file that can't be removed is passed over.
        if (::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlinkat(dir, entry->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace

Result<DataFolder, QString> DataFolder::open(const QString& parent)
{
    return at(parent + QStringLiteral("/Quillory"));
}

Result<DataFolder, QString> DataFolder::at(const QString& path)
{
    auto folder = PrivateFolder::open(path);
    if (!folder)
        return failure(folder.error());
    struct stat info {};
    if (folder->entryStatus(dataFileName, info) && S_ISLNK(info.st_mode)) {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length =
            ::readlinkat(folder->descriptor(), QFile::encodeName(dataFileName).constData(),
                         target.data(), target.size());
        // readlinkat() writes no terminating zero and returns -1 on failure, which leaves the
        // target empty in the message.
        target.resize(std::max<ssize_t>(length, 0));
        return failure(
            QStringLiteral("The library file \"%1\" is a symbolic link to \"%2\". Quillory saves "
                           "the library by replacing that file, which would cut the link and "
                           "leave \"%2\" as it is. Put the library file itself in place of the "
                           "link, and start Quillory again.")
                .arg(QDir::toNativeSeparators(folder->filePath(dataFileName)),
                     QFile::decodeName(target)));
    }
    return DataFolder(std::move(*folder));
}

QString DataFolder::dataFile() const
{
    return folder_.filePath(dataFileName);
}

QString DataFolder::backups() const
{
    return folder_.filePath(backupsName);
}

Result<PrivateFolder, QString> DataFolder::backupsFolder() const
{
    return folder_.subfolder(backupsName);
}

QString DataFolder::displayCache() const
{
    return folder_.filePath(QStringLiteral("DisplayCache"));
}

void DataFolder::removeStaleTemporaries() const
{
    // Outside versions are kept beside data.json when the backups folder
    // can't be used.
    removeFiles(folder_.descriptor(), [](const QString& name) {
        return isTemporaryOf(name, [](const QString& file) {
            return file == dataFileName || isOutsideVersionName(file);
        });
    });
    // Unlike backupsFolder(), this does not make a missing folder, and a link in its place is not
    // followed; either way there is nothing to clear.
    const int backups =
        ::openat(folder_.descriptor(), "Backups", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (backups < 0)
        return;
    removeFiles(backups, [](const QString& name) {
        return isTemporaryOf(name, [](const QString& file) {
            return (file.startsWith(safetyBackupPrefix) && file.endsWith(u".quillory")) ||
                   isOutsideVersionName(file);
        });
    });
    ::close(backups);
}
