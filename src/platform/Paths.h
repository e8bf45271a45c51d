// Where the program keeps its files on this desktop (XDG base directories).
#pragma once

#include "platform/PrivateFolder.h"
#include "result/Result.h"

#include <QString>

namespace Paths {

// $XDG_DATA_HOME (normally ~/.local/share): the parent of the "Quillory" data folder.
QString genericDataDirectory();

// The session's runtime folder ($XDG_RUNTIME_DIR), checked private. A session
// without one gets "Quillory/runtime" in the user's own cache folder
// ($XDG_CACHE_HOME, normally ~/.cache), never a folder in a shared temporary
// folder, where another user could make it first.
Result<PrivateFolder, QString> runtimeFolder();

// A new private folder with a random name in the folder `group` of the
// runtime folder: one per launch, for the files handed to another program.
Result<PrivateFolder, QString> newRuntimeFolder(const QString& group);

} // namespace Paths
