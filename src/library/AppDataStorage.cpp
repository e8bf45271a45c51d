// Finding the data folder, loading data.json, setting aside files that can't
// be used, and the library a new user starts with.
#include "library/AppData.h"

#include "library/LibraryArchive.h"
#include "library/LibraryJson.h"
#include "library/LibraryLog.h"
#include "library/PrivateFiles.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initLibraryResources()
{
    Q_INIT_RESOURCE(library);
}

namespace {

const QString starterArchiveResource = QStringLiteral(":/library/DefaultLibrary.quillory");

QString setAsideFileName(const QString& reason, const QDateTime& now)
{
    const qint64 seconds = now.toSecsSinceEpoch();
    const QString tag = LibraryJson::uuidString(QUuid::createUuid()).left(4);
    return QStringLiteral("corrupt-%1-%2-%3.json").arg(reason).arg(seconds).arg(tag);
}

Prompt newList(const QString& title, const QDateTime& now)
{
    Prompt p;
    p.id = QUuid::createUuid();
    p.title = title;
    p.createdAt = now;
    return p;
}

Folder newFolder(const QString& name, const QDateTime& now)
{
    Folder f;
    f.id = QUuid::createUuid();
    f.name = name;
    f.createdAt = now;
    return f;
}

} // namespace

QString AppData::dataDirectory()
{
    const QString base = Paths::genericDataDirectory();
    for (const char* name : {"Quillory", "Tessary", "Dorvel"}) {
        const QString candidate = base + QLatin1Char('/') + QLatin1String(name);
        if (PrivateFiles::itemExists(candidate))
            return candidate;
    }
    const QString current = base + QStringLiteral("/Quillory");
    if (!PrivateFiles::createDirectory(current))
        qCWarning(libraryIoLog) << "Could not create the data folder" << current;
    return current;
}

QString AppData::dataFilePath()
{
    return dataDirectory() + QStringLiteral("/data.json");
}

QString backupsDirectory()
{
    const QString path = AppData::dataDirectory() + QStringLiteral("/Backups");
    PrivateFiles::createDirectory(path);
    return path;
}

std::optional<qint64> AppData::peekSchemaVersion(const QByteArray& bytes)
{
    return peekSchemaVersion(QJsonDocument::fromJson(bytes));
}

std::optional<qint64> AppData::peekSchemaVersion(const QJsonDocument& document)
{
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue version = document.object().value(QLatin1String("schemaVersion"));
    if (!version.isDouble())
        return std::nullopt;
    const double d = version.toDouble();
    if (std::trunc(d) != d || std::fabs(d) > 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(d);
}

QString AppData::quarantineDataFile(const QString& file, const QString& reason,
                                    const QDateTime& now)
{
    const QString target = backupsDirectory() + QLatin1Char('/') + setAsideFileName(reason, now);
    if (!PrivateFiles::copyFile(file, target)) {
        qCWarning(libraryIoLog) << "Could not copy" << file << "to" << target;
        return {};
    }
    qCInfo(libraryIoLog) << "Set aside a copy of" << file << "as" << target;
    return target;
}

QString AppData::moveDataFileAside(const QString& file, const QString& reason, const QDateTime& now)
{
    const QString target = backupsDirectory() + QLatin1Char('/') + setAsideFileName(reason, now);
    if (QFile::rename(file, target)) {
        qCInfo(libraryIoLog) << "Moved" << file << "aside to" << target;
        return target;
    }
    return quarantineDataFile(file, reason, now);
}

AppData AppData::load(const QDateTime& now)
{
    return loadWithReport(now).library;
}

LibraryLoadResult AppData::loadWithReport(const QDateTime& now)
{
    const QString file = dataFilePath();
    if (!PrivateFiles::itemExists(file))
        return {defaultLibrary(now)};

    QFile handle(file);
    if (!handle.open(QIODevice::ReadOnly)) {
        qCWarning(libraryIoLog) << "Could not read" << file << handle.errorString();
        return {defaultLibrary(now), true};
    }
    const QByteArray bytes = handle.readAll();
    if (handle.error() != QFileDevice::NoError) {
        qCWarning(libraryIoLog) << "Could not read" << file << handle.errorString();
        return {defaultLibrary(now), true};
    }
    handle.close();

    // Parsed once: the version check and the decoding share the document.
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    const qint64 version = peekSchemaVersion(document).value_or(1);
    if (version <= 1) {
        if (version != 1) {
            if (auto migrated = migrateLibraryJSON(bytes, version))
                document = QJsonDocument::fromJson(*migrated, &parseError);
        }
        auto decoded = LibraryJson::decodeAppData(document, parseError);
        if (!decoded) {
            qCWarning(libraryIoLog) << "Could not decode" << file << decoded.error;
            // Moved rather than copied, so that the next save can't destroy it.
            const QString aside = moveDataFileAside(file, QStringLiteral("decode-failed"), now);
            return {defaultLibrary(now), aside.isEmpty(), aside};
        }
        decoded.value->removeBlankSnippets();
        return {std::move(*decoded.value)};
    }

    // Still in use, so copied; the original must survive this version's saves.
    const QString aside =
        quarantineDataFile(file, QStringLiteral("newer-schema-%1").arg(version), now);
    auto decoded = LibraryJson::decodeAppData(document, parseError);
    if (!decoded)
        return {defaultLibrary(now), aside.isEmpty(), aside};
    return {std::move(*decoded.value), aside.isEmpty(), aside};
}

AppData AppData::defaultLibrary(const QDateTime& now)
{
    initLibraryResources();
    QFile starter(starterArchiveResource);
    if (starter.open(QIODevice::ReadOnly)) {
        if (auto library = decodeStarterArchive(starter.readAll()))
            return *library;
    }
    qCWarning(libraryIoLog) << "The starter library is unusable; using the sample library";
    return sampleLibrary(now);
}

std::optional<AppData> AppData::decodeStarterArchive(const QByteArray& bytes)
{
    const auto archived = decodeLibraryArchive(bytes);
    if (!archived)
        return std::nullopt;
    AppData library;
    library.schemaVersion = archived->schemaVersion;
    library.folders = archived->folders;
    library.loosePrompts = archived->loosePrompts;
    library.removeBlankSnippets();
    library.loosePrompts = cleanStarterLists(library.loosePrompts);
    library.folders = cleanStarterFolders(library.folders);
    return library;
}

QList<Prompt> AppData::cleanStarterLists(const QList<Prompt>& lists)
{
    QList<Prompt> out;
    for (Prompt list : lists) {
        if (list.snippets.isEmpty())
            continue;
        for (Snippet& s : list.snippets)
            s.needsReview = false;
        out.append(list);
    }
    return out;
}

QList<Folder> AppData::cleanStarterFolders(const QList<Folder>& folders)
{
    QList<Folder> out;
    for (Folder folder : folders) {
        folder.prompts = cleanStarterLists(folder.prompts);
        folder.subfolders = cleanStarterFolders(folder.subfolders);
        out.append(folder);
    }
    return out;
}

AppData AppData::sampleLibrary(const QDateTime& now)
{
    Folder work = newFolder(QStringLiteral("Work"), now);
    work.prompts = {newList(QStringLiteral("Kickoff Notes"), now)};
    AppData library;
    library.folders = {work, newFolder(QStringLiteral("Personal"), now)};
    library.loosePrompts = {newList(QStringLiteral("Hello"), now),
                            newList(QStringLiteral("World"), now)};
    return library;
}
