// Folders and files that only the user may read: folders 0700, files 0600.
#pragma once

#include "platform/PrivateFolder.h"
#include "result/Result.h"

#include <QByteArray>
#include <QString>

namespace PrivateFiles {

// Why a file was not read.
struct ReadError {
    enum class Kind {
        // Nothing of that name is there.
        missing,
        // Could not be opened or read, or is a folder.
        unreadable,
        // A FIFO, a device or a socket, also behind a link: never read, since
        // it may block or never end.
        notRegular,
        // A regular file larger than allowed.
        tooLarge,
    };
    Kind kind = Kind::unreadable;
    // What went wrong, for a log line or a message.
    QString message;
};

// The bytes of the regular file at `path` (links followed) when it holds at
// most `maxBytes`, with at least `padding` bytes of room after their end in
// the buffer (capacity) for parsers that read ahead. Opening never waits.
Result<QByteArray, ReadError> readRegularFile(const QString& path, qint64 maxBytes,
                                              qsizetype padding = 0);

// A file read whole, and the version of it that was read.
struct ReadFile {
    QByteArray bytes;
    FileIdentity identity;
};

// The same for the file already open as `fd`, read from where its offset
// stands to its end; the descriptor stays open, the caller's to close.
Result<ReadFile, ReadError> readOpenFile(int fd, qint64 maxBytes, qsizetype padding = 0);

// The same for the file `name` in `folder`, opened through the folder's
// descriptor; a symbolic link of that name is not followed but refused as
// unreadable.
Result<ReadFile, ReadError> readRegularFileIn(const PrivateFolder& folder, const QString& name,
                                              qint64 maxBytes, qsizetype padding = 0);

// Creates the folder (and missing parents) with 0700 when nothing is there.
// True when a folder stands there afterwards; an existing folder's
// permissions are left as the user set them.
bool createDirectory(const QString& path);

// Whether any file-system item, a dangling link included, is at `path`.
bool itemExists(const QString& path);

// Copies `from` to `to` (which must not exist) and makes the copy 0600.
bool copyFile(const QString& from, const QString& to);

} // namespace PrivateFiles
