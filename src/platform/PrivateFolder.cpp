// The walk from the root that checks every folder on the way, and the files
// made relative to the checked folder.
#include "platform/PrivateFolder.h"

#include "platform/Descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// `count` letters and digits, for names no one can guess ahead.
QByteArray randomLetters(int count)
{
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray result;
    for (int i = 0; i < count; ++i)
        result += letters[QRandomGenerator::system()->bounded(62)];
    return result;
}

// Writes all of `pending`, as many at a time as one call takes, going on
// after interruptions; false with errno set when the system refuses. Empty
// pieces are passed over before each call: a call that has only those to
// write writes nothing, and the loop would never end. A call that writes
// nothing of what is left is refused for the same reason.
bool writeAll(int fd, std::vector<iovec>& pending)
{
    size_t next = 0;
    const auto skipEmpty = [&] {
        while (next < pending.size() && pending[next].iov_len == 0)
            ++next;
    };
    for (skipEmpty(); next < pending.size(); skipEmpty()) {
        const int count = int(std::min<size_t>(pending.size() - next, IOV_MAX));
        const ssize_t n = ::writev(fd, pending.data() + next, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        // Passes over what was written, the last piece perhaps in part.
        for (size_t left = size_t(n); left > 0;) {
            iovec& piece = pending[next];
            const size_t taken = std::min(left, piece.iov_len);
            piece.iov_base = static_cast<char*>(piece.iov_base) + taken;
            piece.iov_len -= taken;
            left -= taken;
            if (piece.iov_len == 0)
                ++next;
        }
    }
    return true;
}

// Copies through memory, for file systems that can't copy between files.
bool copyThroughBuffer(int source, off_t from, qint64 length, int target)
{
    QByteArray buffer(int(std::min<qint64>(length, 1 << 20)), Qt::Uninitialized);
    while (length > 0) {
        const ssize_t n =
            ::pread(source, buffer.data(), size_t(std::min<qint64>(length, buffer.size())), from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        std::vector<iovec> pending{{buffer.data(), size_t(n)}};
        if (!writeAll(target, pending))
            return false;
        from += n;
        length -= n;
    }
    return true;
}

// Appends `length` bytes from offset `from` of `source` to `target`. The
// kernel copies them from file to file without passing them through this
// process; a file that is shorter than that is an error.
bool copyRange(int source, qint64 from, qint64 length, int target)
{
    off_t offset = from;
    while (length > 0) {
        const ssize_t n = ::copy_file_range(source, &offset, target, nullptr, size_t(length), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return copyThroughBuffer(source, offset, length, target);
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        length -= n;
    }
    return true;
}

QString notPrivate(const QString& path, const QString& why)
{
    return QStringLiteral("The folder \"%1\" is not private: %2.")
        .arg(QDir::toNativeSeparators(path), why);
}

bool ownedByUserOrSystem(const struct stat& info)
{
    return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// A folder on the way: whoever may rename entries in it could put another
// folder in place of ours. A sticky folder lets others rename only their own.
std::optional<QString> unsafeOnTheWay(const struct stat& info, const QString& path)
{
    if (!ownedByUserOrSystem(info))
        return notPrivate(path, QStringLiteral("it belongs to another user"));
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX))
        return notPrivate(path, QStringLiteral("other users may rename what is in it"));
    return std::nullopt;
}

// The folder itself: ours and closed to others. Read and search rights that
// an earlier version or the user gave others are taken back; a folder others
// could write in may already hold their files, so it is refused.
std::optional<QString> unsafeFolder(int fd, const struct stat& info, const QString& path)
{
    if (info.st_uid != ::geteuid())
        return notPrivate(path, QStringLiteral("it belongs to another user"));
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return notPrivate(path, QStringLiteral("other users may write in it"));
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        return notPrivate(path, systemError());
    return std::nullopt;
}

// Opens `name` in the folder `dir` (made 0700 when missing) without following
// a link; -1 with errno set when that fails.
int openOrMake(int dir, const QByteArray& name)
{
    int fd = ::openat(dir, name.constData(), folderFlags);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(dir, name.constData(), 0700) != 0 && errno != EEXIST)
            return -1;
        fd = ::openat(dir, name.constData(), folderFlags);
    }
    return fd;
}

// What a new file's rename did to the item that held the name.
enum class Replaced {
    // The rename was refused; errno says why.
    notNamed,
    // Nothing held the name.
    nothing,
    // The regular file that held it now holds only another name.
    setAside,
    // Whatever held it is gone.
    gone,
};

// Gives the item `name` in the folder `dir` a second name "name.XXXXXX" (a
// hard link); empty, with errno set, when the system refuses.
QByteArray secondName(int dir, const QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray other = name + '.' + randomLetters(6);
        if (::linkat(dir, name.constData(), dir, other.constData(), 0) == 0)
            return other;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// Renames `temporary` to `final` in the folder `dir`. A regular file that
// held the name keeps another, `aside`, rather than being unlinked, so that
// it can be put back; a new name never replaces what took it meanwhile.
// Where the file system refuses to swap two names or to rename without
// replacing (a FUSE mount, NFS, eCryptfs), hard links do the same: the old
// file gets its second name before the rename, and the new file gets its
// name as a link, which fails where an item holds it.
Replaced takeName(int dir, const QByteArray& temporary, const QByteArray& final, QByteArray& aside)
{
    struct stat there {};
    if (::fstatat(dir, final.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            if (::renameat2(dir, temporary.constData(), dir, final.constData(), RENAME_NOREPLACE) ==
                0)
                return Replaced::nothing;
            if (errno == EINVAL &&
                ::linkat(dir, temporary.constData(), dir, final.constData(), 0) == 0) {
                ::unlinkat(dir, temporary.constData(), 0);
                return Replaced::nothing;
            }
        }
    } else if (S_ISREG(there.st_mode)) {
        if (::renameat2(dir, temporary.constData(), dir, final.constData(), RENAME_EXCHANGE) == 0) {
            aside = temporary;
            return Replaced::setAside;
        }
        if (errno == EINVAL) {
            aside = secondName(dir, final);
            if (!aside.isEmpty()) {
                if (::renameat(dir, temporary.constData(), dir, final.constData()) == 0)
                    return Replaced::setAside;
                const int why = errno;
                ::unlinkat(dir, aside.constData(), 0);
                errno = why;
                return Replaced::notNamed;
            }
        }
    }
    if (::renameat(dir, temporary.constData(), dir, final.constData()) != 0)
        return Replaced::notNamed;
    return Replaced::gone;
}

// Undoes takeName once the new file holds `final`: the file set aside as
// `aside` takes the name back, or the name is removed when nothing held it.
// False when what held the name is gone or the system refuses.
bool putBack(int dir, Replaced replaced, const QByteArray& aside, const QByteArray& final)
{
    switch (replaced) {
    case Replaced::setAside:
        return ::renameat(dir, aside.constData(), dir, final.constData()) == 0;
    case Replaced::nothing:
        return ::unlinkat(dir, final.constData(), 0) == 0;
    case Replaced::notNamed:
    case Replaced::gone:
        break;
    }
    return false;
}

QString openFailure(const QString& path)
{
    if (errno == ELOOP || errno == ENOTDIR)
        return notPrivate(path, QStringLiteral("it is a symbolic link or not a folder"));
    return QStringLiteral("The folder \"%1\" can't be used: %2.")
        .arg(QDir::toNativeSeparators(path), systemError());
}

} // namespace

PrivateFolder::PrivateFolder(QString path, int fd)
    : path_(std::move(path)), fd_(new int(fd), [](const int* descriptor) {
          ::close(*descriptor);
          delete descriptor;
      })
{
}

Result<PrivateFolder, QString> PrivateFolder::open(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString name = QFileInfo(absolute).fileName();
    if (name.isEmpty())
        return failure(notPrivate(absolute, QStringLiteral("it is the root folder")));
    // Links among the parents that exist are resolved once; the walk below
    // then follows none, so what it checks is what it opens.
    QString existing = QFileInfo(absolute).absolutePath();
    QStringList components{name};
    while (!QFileInfo::exists(existing)) {
        components.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    char* resolved = ::realpath(QFile::encodeName(existing).constData(), nullptr);
    if (!resolved)
        return failure(openFailure(existing));
    const QString real = QFile::decodeName(resolved);
    std::free(resolved);
    components = real.split(QLatin1Char('/'), Qt::SkipEmptyParts) + components;

    Descriptor dir(::open("/", folderFlags));
    if (dir.fd < 0)
        return failure(openFailure(QStringLiteral("/")));
    QString walked;
    for (qsizetype i = 0; i < components.size(); ++i) {
        struct stat info {};
        if (::fstat(dir.fd, &info) != 0)
            return failure(openFailure(walked.isEmpty() ? QStringLiteral("/") : walked));
        if (auto unsafe = unsafeOnTheWay(info, walked.isEmpty() ? QStringLiteral("/") : walked))
            return failure(*unsafe);
        walked += QLatin1Char('/') + components[i];
        Descriptor next(openOrMake(dir.fd, QFile::encodeName(components[i])));
        if (next.fd < 0)
            return failure(openFailure(walked));
        std::swap(dir.fd, next.fd);
    }
    struct stat info {};
    if (::fstat(dir.fd, &info) != 0)
        return failure(openFailure(walked));
    if (auto unsafe = unsafeFolder(dir.fd, info, walked))
        return failure(*unsafe);
    return PrivateFolder(walked, dir.take());
}

QString PrivateFolder::pinnedPath(const QString& name) const
{
    return QStringLiteral("/proc/self/fd/%1/").arg(*fd_) + name;
}

QString PrivateFolder::filePath(const QString& name) const
{
    return path_ + QLatin1Char('/') + name;
}

bool PrivateFolder::entryStatus(const QString& name, struct stat& info) const
{
    return ::fstatat(*fd_, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<void, FolderElsewhere> PrivateFolder::stillAtItsPath() const
{
    struct stat opened {};
    struct stat there {};
    if (::fstat(*fd_, &opened) != 0)
        return failure(FolderElsewhere{systemError()});
    const bool found = ::lstat(QFile::encodeName(path_).constData(), &there) == 0;
    if (found && there.st_dev == opened.st_dev && there.st_ino == opened.st_ino)
        return {};
    // The kernel's name for the open folder: where it went, or that it was removed.
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(("/proc/self/fd/" + QByteArray::number(*fd_)).constData(),
                                      target.data(), target.size());
    const QString now = QFile::decodeName(target.left(std::max<ssize_t>(length, 0)));
    const bool deleted = opened.st_nlink == 0 || now.isEmpty() || now.endsWith(u" (deleted)");
    const QString went =
        deleted ? QStringLiteral("was deleted")
                : QStringLiteral("was moved to \"%1\"").arg(QDir::toNativeSeparators(now));
    const QString path = QDir::toNativeSeparators(path_);
    if (!found)
        return failure(
            FolderElsewhere{QStringLiteral("the folder \"%1\" %2").arg(path, went), deleted});
    return failure(FolderElsewhere{
        QStringLiteral("another folder took the place of \"%1\", which %2").arg(path, went),
        deleted});
}

Result<PrivateFolder, QString> PrivateFolder::subfolder(const QString& name) const
{
    const QString path = filePath(name);
    Descriptor fd(openOrMake(*fd_, QFile::encodeName(name)));
    if (fd.fd < 0)
        return failure(openFailure(path));
    struct stat info {};
    if (::fstat(fd.fd, &info) != 0)
        return failure(openFailure(path));
    if (auto unsafe = unsafeFolder(fd.fd, info, path))
        return failure(*unsafe);
    return PrivateFolder(path, fd.take());
}

Result<PrivateFolder, QString> PrivateFolder::newSubfolder(const QString& prefix) const
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix + QString::fromLatin1(randomLetters(8));
        const QByteArray encoded = QFile::encodeName(name);
        if (::mkdirat(*fd_, encoded.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return failure(openFailure(filePath(name)));
        }
        Descriptor fd(::openat(*fd_, encoded.constData(), folderFlags));
        if (fd.fd < 0)
            return failure(openFailure(filePath(name)));
        return PrivateFolder(filePath(name), fd.take());
    }
    return failure(QStringLiteral("No new folder could be made in \"%1\".")
                       .arg(QDir::toNativeSeparators(path_)));
}

Result<void, QString> PrivateFolder::writeNewFile(const QString& name,
                                                  const QByteArray& bytes) const
{
    Descriptor fd(::openat(*fd_, QFile::encodeName(name).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    std::vector<iovec> pending{{const_cast<char*>(bytes.constData()), size_t(bytes.size())}};
    if (fd.fd < 0 || !writeAll(fd.fd, pending))
        return failure(systemError());
    return {};
}

Result<void, QString> PrivateFolder::writeNewCopy(const QString& name, int source) const
{
    const QByteArray final = QFile::encodeName(name);
    QByteArray temporary;
    Descriptor fd(-1);
    for (int attempt = 0; fd.fd < 0; ++attempt) {
        temporary = final + '.' + randomLetters(6);
        fd.fd = ::openat(*fd_, temporary.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd.fd < 0 && (errno != EEXIST || attempt == 100))
            return failure(systemError());
    }
    const std::optional<FileIdentity> original = FileIdentity::of(source);
    if (!original || !copyRange(source, 0, original->size, fd.fd) || ::fsync(fd.fd) != 0 ||
        ::close(fd.take()) != 0) {
        const QString why = original ? systemError() : QStringLiteral("it is not a regular file");
        ::unlinkat(*fd_, temporary.constData(), 0);
        return failure(why);
    }
    // A second name, not a rename: an item that took the name meanwhile
    // stays as it is.
    const bool named = ::linkat(*fd_, temporary.constData(), *fd_, final.constData(), 0) == 0;
    const QString why = systemError();
    ::unlinkat(*fd_, temporary.constData(), 0);
    if (!named)
        return failure(why);
    return {};
}

Result<void, QString> PrivateFolder::linkNew(const QString& name, int source) const
{
    // Through the descriptor's entry in /proc: the very file that is open,
    // whatever its names are by now.
    const QByteArray open = "/proc/self/fd/" + QByteArray::number(source);
    if (::linkat(AT_FDCWD, open.constData(), *fd_, QFile::encodeName(name).constData(),
                 AT_SYMLINK_FOLLOW) != 0)
        return failure(systemError());
    return {};
}

Result<void, QString> PrivateFolder::replaceFile(const QString& name, const QByteArray& bytes) const
{
    const auto replaced =
        replaceFile(name, [&bytes](const auto&, const PutPiece& put) { put(FilePiece{bytes}); });
    if (!replaced)
        return failure(replaced.error().why);
    return {};
}

Result<FileIdentity, ReplaceError> PrivateFolder::replaceFile(const QString& name,
                                                              const MakePieces& make,
                                                              KeptFile* kept,
                                                              const BeforeReplacing& before) const
{
    const QByteArray final = QFile::encodeName(name);
    // Not blocking, in case something other than a file took the name.
    const Descriptor source(
        ::openat(*fd_, final.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    std::optional<FileIdentity> existing = FileIdentity::of(source.fd);
    const auto stillKept = [&] {
        return kept && kept->unchanged() && FileIdentity::of(kept->descriptor()) == existing;
    };
    if (!stillKept())
        existing.reset();

    // Unwritable, for this user too, until it is leased and checked: from
    // its birth on, whatever opens it to write is refused unless it changes
    // the mode first or may override modes (root), so that, short of those,
    // no write slips in before the lease can see it. Only this descriptor,
    // opened as the file was made, writes to it.
    QByteArray temporary;
    Descriptor fd(-1);
    for (int attempt = 0; fd.fd < 0; ++attempt) {
        temporary = final + '.' + randomLetters(6);
        fd.fd = ::openat(*fd_, temporary.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0400);
        if (fd.fd < 0 && (errno != EEXIST || attempt == 100))
            return failure(ReplaceError{systemError(), std::nullopt});
    }
    const auto fail = [&](const QString& why) -> Result<FileIdentity, ReplaceError> {
        ::unlinkat(*fd_, temporary.constData(), 0);
        return failure(ReplaceError{why, std::nullopt});
    };
    // The first refusal ends the writing; the pieces still to come are
    // passed over.
    std::optional<QString> refused;
    bool copied = false;
    make(existing, [&](const FilePiece& piece) {
        if (refused)
            return;
        if (!piece.copies()) {
            std::vector<iovec> pending{
                {const_cast<char*>(piece.bytes.constData()), size_t(piece.bytes.size())}};
            if (!writeAll(fd.fd, pending))
                refused = systemError();
        } else if (!existing) {
            refused = QStringLiteral("there is no file to copy from");
        } else {
            copied = true;
            if (!copyRange(source.fd, piece.from, piece.length, fd.fd))
                refused = systemError();
        }
    });
    if (refused)
        return fail(*refused);
    // What was copied is what `make` was told about only if the file
    // stayed as it was until the copies were done.
    if (copied && (FileIdentity::of(source.fd) != existing || !stillKept()))
        return fail(QStringLiteral("the file changed while it was copied"));
    const std::optional<FileIdentity> written = FileIdentity::of(fd.fd);
    if (!written || ::fsync(fd.fd) != 0 || ::close(fd.take()) != 0)
        return fail(systemError());
    const QString changedMeanwhile = QStringLiteral("the file changed while it was written");
    const Descriptor reading(
        ::openat(*fd_, temporary.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (reading.fd < 0 || ::fstat(reading.fd, &info) != 0)
        return fail(systemError());
    if (!FileIdentity::of(info).isSameFileAs(*written))
        return fail(changedMeanwhile);
    // Leased, when it is to be kept, before its mode lets anyone write to
    // it, then checked, leased or not: from a lease on no write goes unseen;
    // before it, the mode still shows a writer that gave itself the right and
    // didn't take it back, and the identity a write after the last one of ours.
    KeptFile next;
    if (kept)
        next = KeptFile::lease(::fcntl(reading.fd, F_DUPFD_CLOEXEC, 0));
    if (before) {
        if (const auto allowed = before(); !allowed)
            return fail(allowed.error());
    }
    if (::fstat(reading.fd, &info) != 0 || (info.st_mode & 07777) != 0400 ||
        FileIdentity::of(info) != *written)
        return fail(changedMeanwhile);
    if (::fchmod(reading.fd, 0600) != 0)
        return fail(systemError());
    QByteArray aside;
    const Replaced replaced = takeName(*fd_, temporary, final, aside);
    if (replaced == Replaced::notNamed)
        return fail(systemError());
    // The rename moved the file's change time on; unless another file took
    // the name meanwhile, its identity is the one it has now.
    FileIdentity landed = *written;
    const bool named = ::fstatat(*fd_, final.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                       FileIdentity::of(info).isSameFileAs(*written);
    if (named)
        landed = FileIdentity::of(info);
    // Until the folder's entries reach the disk, a crash may bring the old
    // file back under the name. A failure is reported with what the name
    // held before back in place, so that a write reported as failed is not
    // what the next start reads; only when that can't be done does the new
    // file stay, known by the identity it landed with.
    if (::fsync(*fd_) != 0) {
        const QString why = systemError();
        if (named && putBack(*fd_, replaced, aside, final)) {
            ::fsync(*fd_);
            return failure(ReplaceError{why, std::nullopt});
        }
        if (replaced == Replaced::setAside)
            ::unlinkat(*fd_, aside.constData(), 0);
        if (kept)
            *kept = std::move(next);
        return failure(ReplaceError{why, landed});
    }
    if (replaced == Replaced::setAside)
        ::unlinkat(*fd_, aside.constData(), 0);
    if (kept)
        *kept = std::move(next);
    return landed;
}

bool PrivateFolder::removeFile(const QString& name) const
{
    return ::unlinkat(*fd_, QFile::encodeName(name).constData(), 0) == 0;
}

void PrivateFolder::removeWithFiles() const
{
    const int listing = ::dup(*fd_);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        if (::fstatat(*fd_, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(info.st_mode))
            ::unlinkat(*fd_, entry->d_name, 0);
    }
    ::closedir(dir);
    ::rmdir(QFile::encodeName(path_).constData());
}
