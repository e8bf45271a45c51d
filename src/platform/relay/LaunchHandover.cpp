/*
 * Takes a line out of a folder once and answers by renaming a marker file there. take() checks the
 * folder through an open descriptor that the object then keeps, and later steps work relative to
 * it, so they reach the same folder even if its path is replaced meanwhile. claimPlaced() and
 * reportFailure() rename the same marker, so only one of them can move it.
 */
#include "platform/relay/LaunchHandover.h"

#include "platform/relay/RelayFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so call it straight after the failed call.
std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Whether `info` is of an item only this user can reach.
bool ownedAndClosed(const struct stat& info)
{
    // Any group or other bit fails: 0700 passes, but 0750 & 077 leaves 050.
    return info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

std::optional<LaunchHandover> LaunchHandover::take(const std::string& path, std::string& why)
{
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd < 0) {
        why = errno == ENOENT ? withdrawn : systemError(path);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(folder.fd, &info) != 0 || !ownedAndClosed(info)) {
        why = path + " is not a private folder of this user's";
        return std::nullopt;
    }
    const Descriptor file(::openat(folder.fd, RelayFiles::text, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.fd < 0) {
        why = errno == ENOENT ? withdrawn : systemError(path + "/text");
        return std::nullopt;
    }
    // A size of exactly 65536 bytes still passes.
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || !ownedAndClosed(info) ||
        info.st_size > RelayFiles::maxTextBytes) {
        why = path + "/text is not a private file of this user's that holds a line";
        return std::nullopt;
    }
    std::string line(size_t(info.st_size), '\0');
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t got = ::read(file.fd, line.data() + done, line.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    // Trims the zero bytes left when the file ended early or a read failed.
    line.resize(done);
    ::unlinkat(folder.fd, RelayFiles::text, 0);
    return LaunchHandover(folder.take(), std::move(line));
}

bool LaunchHandover::pending() const
{
    struct stat info {};
    return ::fstatat(folder_->fd, RelayFiles::pending, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The rename is atomic and fails once the marker is gone, so check and claim are one step.
bool LaunchHandover::claimPlaced() const
{
    return ::renameat(folder_->fd, RelayFiles::pending, folder_->fd, RelayFiles::placed) == 0;
}

// Writes the reason before renaming the marker, so whoever sees the failure can already read why.
void LaunchHandover::reportFailure(const std::string& why) const
{
    const Descriptor file(::openat(folder_->fd, RelayFiles::reason,
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd >= 0) {
        size_t done = 0;
        while (done < why.size()) {
            const ssize_t wrote = ::write(file.fd, why.data() + done, why.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                break;
            done += size_t(wrote);
        }
    }
    ::renameat(folder_->fd, RelayFiles::pending, folder_->fd, RelayFiles::failed);
}
