// Small file-system helpers shared by the library file and its backups.
#include "library/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace PrivateFiles {

namespace {
constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

bool itemExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool createDirectory(const QString& path)
{
    if (itemExists(path))
        return QFileInfo(path).isDir();
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, privateFolder);
    return true;
}

bool copyFile(const QString& from, const QString& to)
{
    if (!QFile::copy(from, to))
        return false;
    QFile::setPermissions(to, privateFile);
    return true;
}

QString writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.setPermissions(privateFile);
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace PrivateFiles
