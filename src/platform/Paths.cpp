/*
 * Finds the program's base folders from the environment and Qt's standard paths, and opens the
 * private ones as PrivateFolder; failures come back as text.
 */
#include "platform/Paths.h"

#include <QStandardPaths>

namespace Paths {

QString genericDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

Result<PrivateFolder, QString> runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A set folder that fails its checks is an error; the cache is not tried then.
    if (!runtime.isEmpty())
        return PrivateFolder::open(runtime);
    return PrivateFolder::open(
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/Quillory/runtime"));
}

Result<PrivateFolder, QString> newRuntimeFolder(const QString& group)
{
    // A failure skips the steps after it.
    return runtimeFolder()
        .and_then([&](const PrivateFolder& runtime) { return runtime.subfolder(group); })
        .and_then([](const PrivateFolder& parent) { return parent.newSubfolder({}); });
}

} // namespace Paths
