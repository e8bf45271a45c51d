#include "library/DataFolder.h"

#include "library/PrivateFiles.h"

Result<DataFolder, QString> DataFolder::open(const QString& parent)
{
    return at(locate(parent));
}

Result<DataFolder, QString> DataFolder::at(const QString& path)
{
    return PrivateFolder::open(path).map(
        [](PrivateFolder folder) { return DataFolder(std::move(folder)); });
}

QString DataFolder::locate(const QString& parent)
{
    for (const char* name : {"Quillory", "Tessary", "Dorvel"}) {
        const QString candidate = parent + QLatin1Char('/') + QLatin1String(name);
        if (PrivateFiles::itemExists(candidate))
            return candidate;
    }
    return parent + QStringLiteral("/Quillory");
}

QString DataFolder::dataFile() const
{
    return folder_.filePath(QStringLiteral("data.json"));
}

QString DataFolder::backups() const
{
    return folder_.filePath(QStringLiteral("Backups"));
}

QString DataFolder::displayCache() const
{
    return folder_.filePath(QStringLiteral("DisplayCache"));
}
