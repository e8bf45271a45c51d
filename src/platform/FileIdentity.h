// Tells one version of a file from another: a file replaced, written to or
// merely touched since has another identity (the change time moves on any
// change and can't be set back), unless the file system keeps time stamps so
// coarsely that the change fell within the same tick. Only a KeptFile tells
// for certain that nobody wrote to a file.
#pragma once

#include <QtGlobal>

#include <optional>

struct stat;

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;

    static FileIdentity of(const struct stat& info);
    // The identity of the regular file open as `fd`; none for anything else.
    static std::optional<FileIdentity> of(int fd);

    bool operator==(const FileIdentity&) const = default;
    // The same file, whatever was done to it since: a rename keeps it.
    bool isSameFileAs(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
};
