// Small file-system helpers shared by the library file and its backups.
#include "library/PrivateFiles.h"

#include "platform/Descriptor.h"
#include "platform/MemoryPolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {
constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

bool itemExists(const QString& path)
{
    // exists() follows links and is false for a dangling one, which still occupies the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool createDirectory(const QString& path)
{
    // A file or a dangling link in the way gives false; a link to a folder counts as the folder.
    if (itemExists(path))
        return QFileInfo(path).isDir();
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, privateFolder);
    return true;
}

bool copyFile(const QString& from, const QString& to)
{
    // QFile::copy never overwrites, and gives the copy the source's permissions, hence the
    // explicit mode afterwards.
    if (!QFile::copy(from, to))
        return false;
    QFile::setPermissions(to, privateFile);
    return true;
}

// Checks the type and size by fstat on the descriptor, then reads until read() returns 0. The
// buffer may hold one byte more than the limit: filling that byte proves the file too large.
Result<ReadFile, ReadError> readOpenFile(int fd, qint64 maxBytes, qsizetype padding)
{
    using Kind = ReadError::Kind;
    const auto failed = [](Kind kind, const QString& message) {
        return failure(ReadError{kind, message});
    };
    // Reads errno, so it must run before another call can change it.
    const auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    const auto tooLarge = [&] {
        return failed(Kind::tooLarge, QStringLiteral("It is larger than %1 bytes").arg(maxBytes));
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failed(Kind::unreadable, systemError());
    if (S_ISDIR(info.st_mode))
        return failed(Kind::unreadable, QStringLiteral("It is a folder"));
    if (!S_ISREG(info.st_mode))
        return failed(Kind::notRegular, QStringLiteral("It is not a regular file"));
    // Refuses early, before a buffer is allocated; the loop catches a file that grows later.
    if (info.st_size > maxBytes)
        return tooLarge();
    // Taken from the descriptor before the first read, so it doesn't depend on what the path names
    // by now.
    ReadFile read{{}, *FileIdentity::of(fd)};
    // Read to the end, which is past the size given when the file grows
    // meanwhile, but never past the limit.
    QByteArray& bytes = read.bytes;
    // The extra byte leaves room to see the end without growing: a 100-byte file gets 101, the
    // first read fills 100 and the next returns 0.
    qint64 room = std::min<qint64>(maxBytes, info.st_size) + 1;
    // Reserved before the resize, so that the pages advised on are the ones read into.
    bytes.reserve(room + padding);
    MemoryPolicy::preferLargePages(bytes.data(), size_t(room));
    bytes.resize(room);
    qint64 filled = 0;
    for (;;) {
        // A full buffer must grow or fail here: read() with no room would return 0 and pass for
        // the end of the file. With a limit of 1000, room goes from 101 to 202, 404, 808 and at
        // last 1001.
        if (filled == room) {
            if (room > maxBytes)
                return tooLarge();
            room = std::min<qint64>(maxBytes + 1, room * 2);
            bytes.resize(room);
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(room - filled));
        // A signal came before any byte was read; nothing is lost by trying again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(Kind::unreadable, systemError());
        if (n == 0)
            break;
        filled += n;
    }
    bytes.resize(filled);
    return read;
}

namespace {

// Why an open failed; `followed` when links were followed, so that a link
// in the way is no reason.
ReadError openFailure(bool followed)
{
    // Reads errno, so it must be called right after the failed open. When links are followed, a
    // dangling link also ends up here as missing.
    if (errno == ENOENT)
        return {ReadError::Kind::missing, QStringLiteral("It doesn't exist")};
    // O_NOFOLLOW reports a link as ELOOP. With links followed, the same code means too many of
    // them, which the system's own text below describes.
    if (errno == ELOOP && !followed)
        return {ReadError::Kind::unreadable, QStringLiteral("It is a symbolic link")};
    return {ReadError::Kind::unreadable, QString::fromLocal8Bit(std::strerror(errno))};
}

} // namespace

Result<QByteArray, ReadError> readRegularFile(const QString& path, qint64 maxBytes,
                                              qsizetype padding)
{
    // Non-blocking, so that opening a FIFO with no writer returns at once.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failure(openFailure(true));
    // Owns fd from here on, since readOpenFile leaves it open on success and on failure.
    const Descriptor closer(fd);
    auto read = readOpenFile(fd, maxBytes, padding);
    if (!read)
        return failure(read.error());
    return std::move(read->bytes);
}

Result<ReadFile, ReadError> readRegularFileIn(const PrivateFolder& folder, const QString& name,
                                              qint64 maxBytes, qsizetype padding)
{
    // Resolved against the open folder, so renaming or replacing the folder's path meanwhile
    // doesn't redirect the read.
    const int fd = ::openat(folder.descriptor(), QFile::encodeName(name).constData(),
                            O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return failure(openFailure(false));
    const Descriptor closer(fd);
    return readOpenFile(fd, maxBytes, padding);
}

} // namespace PrivateFiles
