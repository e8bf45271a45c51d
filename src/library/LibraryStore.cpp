// The library store: the held value, its saves and their failures.
#include "library/LibraryStore.h"

#include "library/LibraryJson.h"
#include "library/LibraryLog.h"
#include "library/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

LibraryStore::LibraryStore(QObject* parent) : QObject(parent)
{
    LibraryLoadResult loaded = AppData::loadWithReport();
    value_ = std::move(loaded.library);
    mayOverwrite_ = !loaded.mustNotOverwrite;
}

LibraryStore::LibraryStore(AppData initial, QString dataFile, bool mayOverwrite, QObject* parent)
    : QObject(parent), value_(std::move(initial)), dataFile_(std::move(dataFile)),
      mayOverwrite_(mayOverwrite)
{
}

QString LibraryStore::dataFilePath() const
{
    return dataFile_.isEmpty() ? AppData::dataFilePath() : dataFile_;
}

QString LibraryStore::writeDataFile(const AppData& library, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::createDirectory(folder))
        return QStringLiteral("Quillory couldn't save your library: the data folder \"%1\" is "
                              "not a folder or can't be created.")
            .arg(QDir::toNativeSeparators(folder));
    const QString error = PrivateFiles::writeAtomically(path, LibraryJson::encodeDataFile(library));
    if (!error.isEmpty())
        return QStringLiteral("Quillory couldn't save your library to \"%1\": %2")
            .arg(QDir::toNativeSeparators(path), error);
    return {};
}

bool LibraryStore::commit(const AppData& next)
{
    if (next == value_)
        return true;
    value_ = next;
    const QString path = dataFilePath();
    if (mayOverwrite_) {
        lastSaveError_ = writeDataFile(value_, path);
    } else {
        lastSaveError_ =
            QStringLiteral("Quillory didn't save your library, so as not to overwrite \"%1\", "
                           "which it could neither read nor set aside. Move that file "
                           "somewhere safe and restart Quillory.")
                .arg(QDir::toNativeSeparators(path));
    }
    emit changed();
    if (lastSaveError_.isEmpty())
        return true;
    qCWarning(libraryIoLog).noquote() << lastSaveError_;
    emit saveFailed(lastSaveError_);
    return false;
}
