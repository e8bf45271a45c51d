#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace Paths {

QString genericDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString runtimeDirectory()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    const QString fallback =
        QDir::tempPath() + QStringLiteral("/quillory-%1").arg(static_cast<qulonglong>(getuid()));
    ensurePrivateDirectory(fallback);
    return fallback;
}

bool ensurePrivateDirectory(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && (!info.isDir() || info.isSymLink()))
        return false;
    if (!info.exists() && !QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
}

} // namespace Paths
