// Finding the data folder, loading data.json, setting aside files that can't
// be used, and the library a new user starts with.
#include "library/AppData.h"

#include "library/DataFolder.h"
#include "library/ImportNormalization.h"
#include "library/LibraryArchive.h"
#include "library/LibraryJson.h"
#include "library/LibraryLog.h"
#include "library/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initLibraryResources()
{
    // Registers the compiled-in resource by hand: when resources come in through a static library,
    // the linker can leave out their automatic registration, and paths under ":/library" would
    // then fail to open.
    Q_INIT_RESOURCE(library);
}

namespace {

const QString starterArchiveResource = QStringLiteral(":/library/DefaultLibrary.quillory");

LibraryLoadNotice unreadableNotice(const QString& file, const QString& error)
{
    // Path and error go in through one arg call, which fills both places at once. With chained
    // calls, a path containing text such as "%2" would be taken for a place marker.
    return {QStringLiteral("Your library file couldn't be read"),
            QStringLiteral("Quillory couldn't open \"%1\" (%2), so it started with the starter "
                           "library and won't save over the file. Make the file readable, or "
                           "move it somewhere safe, and restart Quillory.")
                .arg(QDir::toNativeSeparators(file), error)};
}

// `moved`: the file itself went to `aside`, rather than a copy of it.
LibraryLoadNotice damagedNotice(const QString& file, const QString& error, const QString& aside,
                                bool moved)
{
    const QString title = QStringLiteral("Your library file couldn't be read");
    const QString path = QDir::toNativeSeparators(file);
    // An empty `aside` means the file is still where it was and no copy exists. The load code
    // derives its second result value from the same test, so this text and that value must change
    // together.
    if (aside.isEmpty()) {
        return {title, QStringLiteral("Quillory couldn't read \"%1\" (%2) or move it aside, so "
                                      "it started with the starter library and won't save over "
                                      "the file. Move the file somewhere safe and restart "
                                      "Quillory.")
                           .arg(path, error)};
    }
    const QString where = QDir::toNativeSeparators(aside);
    if (moved) {
        return {title, QStringLiteral("Quillory couldn't read \"%1\" (%2). It moved the file, "
                                      "unchanged, to \"%3\" and started with the starter "
                                      "library.")
                           .arg(path, error, where)};
    }
    return {title, QStringLiteral("Quillory couldn't read \"%1\" (%2). A copy of it is in "
                                  "\"%3\"; Quillory started with the starter library.")
                       .arg(path, error, where)};
}

// Builds the line in two parts: what was lost, then where it was. An absent list title normally
// reads as "in the Bin".
QString droppedLine(const LibraryJson::Dropped& dropped)
{
    using What = LibraryJson::Dropped::What;
    QString what;
    switch (dropped.what) {
    case What::snippet:
        what = QStringLiteral("a snippet");
        break;
    case What::customVariables:
        what = QStringLiteral("the variables of a snippet");
        break;
    case What::description:
        what = QStringLiteral("the description of a snippet");
        break;
    case What::launchTarget:
        what = QStringLiteral("the launch target of a snippet");
        break;
    case What::appRun:
        what = QStringLiteral("the app settings of a snippet");
        break;
    case What::needsReview:
        what = QStringLiteral("the review mark of a snippet");
        break;
    case What::repeatedMember:
        what = QStringLiteral("the first of two \"%1\"").arg(dropped.member);
        // A repeated member need not belong to a list, so without a title the line ends here
        // instead of naming the Bin.
        if (!dropped.listTitle)
            return what;
        break;
    }
    if (!dropped.listTitle)
        return what + QStringLiteral(" in the Bin");
    return what + QStringLiteral(" in \"%1\"").arg(*dropped.listTitle);
}

LibraryLoadNotice droppedNotice(const std::vector<LibraryJson::Dropped>& dropped,
                                const QString& keepCopyAt)
{
    // Keeps the notice short for a badly damaged file: 11 dropped parts give eight lines and then
    // "and 3 more".
    constexpr size_t shown = 8;
    QStringList lines;
    for (size_t i = 0; i < dropped.size() && i < shown; ++i)
        lines << QStringLiteral("\u2022 ") + droppedLine(dropped[i]);
    if (dropped.size() > shown)
        lines << QStringLiteral("\u2022 and %1 more").arg(dropped.size() - shown);
    // Worded as a promise because nothing has been copied yet: `keepCopyAt` is only a chosen path
    // at this point.
    return {QStringLiteral("Part of your library couldn't be read"),
            QStringLiteral("Quillory couldn't read these parts of your library file and left "
                           "them out:\n%1\nBefore your library is saved again, the file as it "
                           "was is kept as \"%2\".")
                .arg(lines.join(QLatin1Char('\n')), QDir::toNativeSeparators(keepCopyAt))};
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

// For the reason "decode-failed" at second 1700000000 this gives
// "corrupt-decode-failed-1700000000-" plus four characters and ".json". Those characters come from
// a fresh id, so two files set aside within one second are unlikely to share a name. `reason` is
// filled in first and so must hold no place marker of its own.
QString AppData::setAsideName(const QString& reason, const QDateTime& now)
{
    const qint64 seconds = now.toSecsSinceEpoch();
    const QString tag = LibraryJson::uuidString(QUuid::createUuid()).left(4);
    return QStringLiteral("corrupt-%1-%2-%3.json").arg(reason).arg(seconds).arg(tag);
}

// Chooses a path and prepares its folder, but creates no file. Each call gives a different name,
// so a caller that needs the path later must keep the result.
QString AppData::setAsidePath(const DataFolder& folder, const QString& reason, const QDateTime& now)
{
    // A failure to make the folder is met by the copy or rename into it.
    PrivateFiles::createDirectory(folder.backups());
    return folder.backups() + QLatin1Char('/') + setAsideName(reason, now);
}

// Leaves the original where it is. An empty result means that no copy was made, which callers must
// treat as the file not being preserved.
QString AppData::quarantineDataFile(const DataFolder& folder, const QString& file,
                                    const QString& reason, const QDateTime& now)
{
    const QString target = setAsidePath(folder, reason, now);
    if (!PrivateFiles::copyFile(file, target)) {
        qCWarning(libraryIoLog) << "Could not copy" << file << "to" << target;
        return {};
    }
    qCInfo(libraryIoLog) << "Set aside a copy of" << file << "as" << target;
    return target;
}

QString AppData::moveDataFileAside(const DataFolder& folder, const QString& file,
                                   const QString& reason, const QDateTime& now, bool mayCopy)
{
    const QString target = setAsidePath(folder, reason, now);
    // QFile::rename refuses a target that already exists, so a file set aside earlier is not
    // overwritten.
    if (QFile::rename(file, target)) {
        qCInfo(libraryIoLog) << "Moved" << file << "aside to" << target;
        return target;
    }
    if (!mayCopy) {
        qCWarning(libraryIoLog) << "Could not move" << file << "to" << target;
        return {};
    }
    // The copy gets a newly made name, not `target`, so the path returned here is the one to
    // report. The original stays in place in this case.
    return quarantineDataFile(folder, file, reason, now);
}

// Returns a library to work with whatever state the file is in; the cases differ in what happens
// to the file. A missing or unreadable file is left alone, one that is unusable is moved aside,
// and one from a newer schema is copied. The order matters: the version is known only after a
// first decode, and it decides between migrating, moving and copying.
LibraryLoadResult AppData::loadWithReport(const DataFolder& folder, const QDateTime& now)
{
    const QString file = folder.dataFile();
    const auto read = PrivateFiles::readRegularFileIn(folder.folder(), DataFolder::dataFileName,
                                                      maxDataFileSize, LibraryJson::readAhead);
    if (!read) {
        const PrivateFiles::ReadError& error = read.error();
        switch (error.kind) {
        case PrivateFiles::ReadError::Kind::missing:
            // No file is the normal state for a new user, so there is neither a warning nor a
            // notice.
            return {defaultLibrary(now)};
        case PrivateFiles::ReadError::Kind::unreadable:
            qCWarning(libraryIoLog) << "Could not read" << file << error.message;
            // The contents may be intact and only out of reach, so the file isn't moved. The
            // second value is true without any test here, matching the notice's statement that the
            // file won't be saved over.
            return {defaultLibrary(now), true, {}, {}, {}, unreadableNotice(file, error.message)};
        case PrivateFiles::ReadError::Kind::notRegular:
        case PrivateFiles::ReadError::Kind::tooLarge: {
            qCWarning(libraryIoLog) << "Did not read" << file << error.message;
            // Renamed only: copying a FIFO or a device may never end.
            const QString aside =
                moveDataFileAside(folder, file, QStringLiteral("decode-failed"), now, false);
            return {defaultLibrary(now),
                    aside.isEmpty(),
                    aside,
                    {},
                    {},
                    damagedNotice(file, error.message, aside, true)};
        }
        }
    }
    const QByteArray& bytes = read->bytes;
    // Taken from the bytes as read, before any migration, so it describes the file on disk and not
    // the converted form.
    const LibraryFileVersion readVersion = LibraryFileVersion::read(read->identity, bytes);

    LibraryJson::DecodedLibrary decoded = LibraryJson::decodeAppData(bytes);
    // A file without a version counts as version 1 and skips migration; 0 or a negative number is
    // migrated first.
    const qint64 version = decoded.schemaVersion.value_or(1);
    if (version <= 1) {
        if (version != 1) {
            // If migration fails, the first decode stands, with its value or its error, and the
            // check below judges that instead.
            if (auto migrated = migrateLibraryJSON(bytes, version))
                decoded = LibraryJson::decodeAppData(*migrated);
        }
        if (!decoded) {
            qCWarning(libraryIoLog) << "Could not decode" << file << decoded.error;
            // Moved rather than copied, so that the next save can't destroy it.
            const QString aside =
                moveDataFileAside(folder, file, QStringLiteral("decode-failed"), now);
            return {defaultLibrary(now),
                    aside.isEmpty(),
                    aside,
                    readVersion,
                    {},
                    damagedNotice(file, decoded.error, aside, true)};
        }
        LibraryLoadResult result{std::move(*decoded.value)};
        result.file = readVersion;
        // Blank snippets are dropped the same way at every load.
        result.library.removeBlankSnippets();
        // Runs after blank snippets are gone, so an identifier shared only with a blank one causes
        // no renaming.
        const bool renamed = giveDuplicateIdentifiersFreshOnes(result.library);
        // True only if the file already stands for what is now in memory. A version 0 file, a
        // replaced identifier or a dropped part each make it false; removed blanks don't, since
        // the next load removes them again.
        result.fileHoldsLibrary = version == 1 && !renamed && decoded.dropped.empty();
        if (!decoded.dropped.empty()) {
            // Only the path is settled here, so that the notice and the later copy agree on the
            // name.
            result.keepCopyAt = setAsidePath(folder, QStringLiteral("partly-read"), now);
            result.notice = droppedNotice(decoded.dropped, result.keepCopyAt);
        }
        return result;
    }

    // Still in use, so copied; the original must survive this version's saves.
    const QString aside =
        quarantineDataFile(folder, file, QStringLiteral("newer-schema-%1").arg(version), now);
    if (!decoded)
        return {defaultLibrary(now),
                aside.isEmpty(),
                aside,
                readVersion,
                {},
                damagedNotice(file, decoded.error, aside, false)};
    // A newer file that still decodes is used without a notice, and the second value tells whether
    // the copy failed.
    return {std::move(*decoded.value), aside.isEmpty(), aside, readVersion};
}

AppData AppData::defaultLibrary(const QDateTime& now)
{
    // Must come before the open below, which looks the archive up among the registered resources.
    initLibraryResources();
    QFile starter(starterArchiveResource);
    if (starter.open(QIODevice::ReadOnly)) {
        if (auto library = decodeStarterArchive(starter.readAll()))
            return *library;
    }
    // Reached both when the archive can't be opened and when it can't be decoded. `now` matters
    // only on this path, as the archive is decoded without it.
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
    // Must precede the list cleaning: a list holding nothing but blank snippets becomes empty here
    // and is then dropped below.
    library.removeBlankSnippets();
    library.loosePrompts = cleanStarterLists(library.loosePrompts);
    library.folders = cleanStarterFolders(library.folders);
    return library;
}

QList<Prompt> AppData::cleanStarterLists(const QList<Prompt>& lists)
{
    QList<Prompt> out;
    // Each list is copied, so clearing the review marks leaves the caller's lists unchanged.
    for (Prompt list : lists) {
        if (list.snippets.isEmpty())
            continue;
        for (Snippet& s : list.snippets)
            s.needsReview = false;
        out.append(list);
    }
    return out;
}

// Works down through the subfolders. Unlike lists, folders are kept even when nothing is left in
// them.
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

// Built purely in code, so it works when the resource doesn't. Its lists are given no snippets and
// must not go through cleanStarterLists, which would remove them.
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
