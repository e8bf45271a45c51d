// Where the program keeps its files on this desktop (XDG base directories).
#pragma once

#include <QString>

namespace Paths {

// $XDG_DATA_HOME (normally ~/.local/share): the parent of the "Quillory" data folder.
QString genericDataDirectory();

// $XDG_RUNTIME_DIR, or a user-only folder under the temporary directory when
// the session has none.
QString runtimeDirectory();

// Creates `path` (and its parents) if missing and sets it to 0700. False when
// something that is not a folder stands there or the folder can't be made.
bool ensurePrivateDirectory(const QString& path);

} // namespace Paths
