// Folders and files that only the user may read: folders 0700, files 0600.
#pragma once

#include <QString>

namespace PrivateFiles {

// Creates the folder (and missing parents) with 0700 when nothing is there.
// True when a folder stands there afterwards; an existing folder's
// permissions are left as the user set them.
bool createDirectory(const QString& path);

// Whether any file-system item, a dangling link included, is at `path`.
bool itemExists(const QString& path);

// Copies `from` to `to` (which must not exist) and makes the copy 0600.
bool copyFile(const QString& from, const QString& to);

// Writes `bytes` to `path` atomically (temporary file, flush to disk, rename)
// with 0600. An empty text on success, else what went wrong.
QString writeAtomically(const QString& path, const QByteArray& bytes);

} // namespace PrivateFiles
