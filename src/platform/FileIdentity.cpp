/*
 * Builds file identities from stat data, refusing descriptors that aren't regular files.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

FileIdentity FileIdentity::of(const struct stat& info)
{
    // Each time becomes one count of nanoseconds: 2 s and 5 ns give 2,000,000,005.
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

std::optional<FileIdentity> FileIdentity::of(int fd)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return of(info);
}
