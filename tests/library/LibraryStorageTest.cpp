/*
 * Runs the loading and saving of the library against a real folder on disk. Tests typically put a
 * data.json in some state, open the folder, load it through AppData::loadWithReport() or a
 * LibraryStore, and then compare raw bytes: those of data.json with the input or with the encoded
 * store value, and those in the backups folder with what should have been kept. The fixture clears
 * the data directory before and after each of its tests, and loops over cases clear it again
 * between rounds. A LibraryStore opened on a folder loads on a thread of its own, so a test that
 * changes the file behind its back calls waitForLoad() first. Saves run in the background too,
 * which is why edits go through a helper that waits for the answer.
 */
#include "library/AppData.h"
#include "library/DataFolder.h"
#include "library/LibraryArchive.h"
#include "library/LibraryJson.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "library/LibraryWriter.h"
#include "library/OutsideVersions.h"
#include "library/PrivateFiles.h"
#include "platform/Paths.h"
#include "support/FileSizeLimit.h"
#include "support/FixedClock.h"
#include "support/TestEnvironment.h"
#include "template/ApplySelections.h"
#include "template/VariableOptionScanner.h"

#include "LibraryTestPrinters.h"
#include "support/LibraryFixtures.h"
#include "support/RepairedSaves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names of files set aside contain these seconds, and the patterns below spell out the same
// number, so the two have to change together.
const QDateTime fixedNow = QDateTime::fromSecsSinceEpoch(1741357530, Qt::UTC);

// A file that can't be opened gives empty bytes, just as an empty file does. Tests that care about
// the difference ask QFile::exists() as well.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders as needed and truncates an existing file, so the file keeps its
// identity and only its bytes change. Tests that need another file in its place use a rename
// instead. A failed open ends this helper but not the test that called it.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// QDir::System is needed for FIFOs and for links whose target is missing, which a plain listing
// leaves out. The names come sorted, and a folder that doesn't exist gives an empty list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Qt also reports what the current user may do, in separate bits. This drops those and keeps the
// nine for owner, group and others, so that a comparison with mode600 or mode700 fails when
// anybody else has access.
QFileDevice::Permissions ownerOnly(QFileDevice::Permissions p)
{
    return p & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

constexpr QFileDevice::Permissions mode600 = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions mode700 = mode600 | QFileDevice::ExeOwner;

const QString listID = QStringLiteral("11111111-1111-1111-1111-111111111111");

// A library file with one list holding a blank and a real snippet.
QByteArray libraryFile(const QString& schemaMember)
{
    // The blank snippet shows whether a load cleaned the library: one snippet is left if it did,
    // two if it didn't. `schemaMember` goes in front of "folders" and has to bring its own
    // trailing comma.
    return QStringLiteral(R"({%1"folders":[],"loosePrompts":[{"id":"%2","title":"L","snippets":[)"
                          R"({"id":"33333333-3333-3333-3333-333333333333","content":"   \n"},)"
                          R"({"id":"44444444-4444-4444-4444-444444444444","content":"kept"}]}]})")
        .arg(schemaMember, listID)
        .toUtf8();
}

// The members follow the snippet's id inside its object, without a comma in front. Both arguments
// are put in by one call of arg(), so a percent sign in the members is not taken for a
// placeholder.
QByteArray libraryWithSnippet(const QString& snippetMembers)
{
    return QStringLiteral(R"({"folders":[],"loosePrompts":[{"id":"%1","title":"L","snippets":[)"
                          R"({"id":"33333333-3333-3333-3333-333333333333",%2}]}]})")
        .arg(listID, snippetMembers)
        .toUtf8();
}

// Recognised by the title of the first loose list. The sample library begins with "Hello" instead,
// so the two can be told apart.
bool isStarterLibrary(const AppData& library)
{
    return !library.loosePrompts.isEmpty() &&
           library.loosePrompts[0].title == QStringLiteral("Start Here");
}

// Every snippet of the live library, depth first.
QList<Snippet> allSnippets(const QList<Folder>& folders, const QList<Prompt>& lists)
{
    QList<Snippet> out;
    for (const Prompt& p : lists)
        out += p.snippets;
    for (const Folder& f : folders)
        out += allSnippets(f.subfolders, f.prompts);
    return out;
}

// Commits `change` and waits for its save: the save's error, empty once saved.
template <class F> QString editAndSave(LibraryStore& store, F change)
{
    // The optional stays empty when the save never answers. That comes back as "no answer", so a
    // test expecting an empty error fails instead of taking silence for success.
    std::optional<QString> error;
    store.edit(change, [&](const SaveResult& e) { error = saveErrorText(e); });
    store.waitForSaves();
    return error.value_or(QStringLiteral("no answer"));
}

// Waits until `path` was written `times` times while `child` runs: watched on
// its folder for a save that replaces the file and on the file for one that
// writes into it. False when the child ended first.
bool waitForSaves(const QString& path, int times, const QProcess& child)
{
    QFileSystemWatcher watcher({QFileInfo(path).absolutePath()});
    // The inode number changes when a save replaces the file, and the nanoseconds of its time when
    // one writes into it. A missing file gives a pair of zeros.
    const auto fileID = [encoded = QFile::encodeName(path)] {
        struct stat info {};
        return ::stat(encoded.constData(), &info) == 0
                   ? std::pair(info.st_ino, info.st_mtim.tv_nsec)
                   : std::pair(ino_t{}, long{});
    };
    // A file that is there already counts as seen, so what an earlier round left behind is not
    // taken for a new save.
    auto seen = fileID();
    int saves = 0;
    const auto look = [&] {
        // A file replaced by a rename leaves the watch; its successor joins it.
        if (!watcher.files().contains(path) && QFileInfo::exists(path))
            watcher.addPath(path);
        const auto now = fileID();
        // Two saves between two looks count as one, so the total may fall short of the real number
        // but never exceeds it. An inode of zero means that the file is absent, which is no save.
        if (now.first != ino_t{} && now != seen) {
            seen = now;
            ++saves;
        }
    };
    // Puts the file itself on the watch if it exists already. The watcher starts out with the
    // folder alone.
    look();
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, look);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, look);
    // The second condition gives up as soon as the child is no longer running, so a child that
    // failed early doesn't leave the test waiting.
    return testenv::waitFor([&] { return saves >= times; },
                            [&] { return child.state() != QProcess::Running; });
}

class LibraryStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whatever directory Paths names here is deleted with everything in it, so it has to be
        // one that belongs to the tests.
        base = Paths::genericDataDirectory();
        QDir(base).removeRecursively();
        QDir().mkpath(base);
    }
    void TearDown() override
    {
        QFile::setPermissions(current() + QStringLiteral("/data.json"), mode600);
        QDir(base).removeRecursively();
    }

    QString current() const { return base + QStringLiteral("/Quillory"); }
    QString dataFile() const { return current() + QStringLiteral("/data.json"); }
    QString backups() const { return current() + QStringLiteral("/Backups"); }
    // The data folder as the program opens it, made when missing.
    DataFolder folder() const { return *DataFolder::open(base); }

    // The directory that holds the data folder. Tests also put files and folders beside the data
    // folder in it, to stand for things kept elsewhere.
    QString base;
};

} // namespace

// The folders of the earlier names are the migration's: whatever is there,
// the program opens "Quillory" alone, so that it reads and saves the one
// folder it locked.
TEST_F(LibraryStorageTest, TheDataFolderIsTheCurrentNameAlone)
{
    // Each row lists the folders that exist before the start, beginning with none at all. The last
    // one has the current folder next to an earlier one.
    const QStringList cases[] = {
        {},
        {QStringLiteral("Tessary")},
        {QStringLiteral("Dorvel")},
        {QStringLiteral("Dorvel"), QStringLiteral("Tessary")},
        {QStringLiteral("Tessary"), QStringLiteral("Quillory")},
    };
    for (const QStringList& present : cases) {
        QDir(base).removeRecursively();
        for (const QString& name : present)
            writeAll(base + u'/' + name + QStringLiteral("/data.json"), name.toUtf8());
        EXPECT_EQ(folder().path(), current()) << present.join(u' ').toStdString();
        EXPECT_TRUE(QFileInfo(current()).isDir());
        // The folders of the other names must still hold their data.json and nothing else: opening
        // moves nothing out and puts nothing in.
        for (const QString& name : present) {
            EXPECT_EQ(entries(base + u'/' + name), QStringList{QStringLiteral("data.json")})
                << name.toStdString();
        }
    }
    // Starts again without any folder, so that the mode checked is the one open() gives to a
    // folder it makes itself.
    QDir(base).removeRecursively();
    folder();
    EXPECT_EQ(ownerOnly(QFile::permissions(current())), mode700);
}

// A library kept elsewhere and linked as data.json would be cut loose by the
// first save, which replaces data.json: the start is refused, saying so, and
// nothing is read or written through the link.
TEST_F(LibraryStorageTest, ALinkedLibraryFileIsRefusedAtTheStart)
{
    const QString elsewhere = base + QStringLiteral("/Synced/library.json");
    writeAll(elsewhere, libraryFile({}));
    const QString fifo = base + QStringLiteral("/fifo");
    ASSERT_EQ(mkfifo(qPrintable(fifo), 0600), 0);
    // Reading a FIFO without a writer blocks, and /dev/zero has no end, so a start that read
    // through the link would hang on either. The last target doesn't exist, which covers a link
    // that leads nowhere.
    const QString targets[] = {elsewhere, QStringLiteral("/dev/zero"), fifo,
                               base + QStringLiteral("/missing.json")};
    for (const QString& target : targets) {
        QDir(current()).removeRecursively();
        QDir().mkpath(current());
        ASSERT_TRUE(QFile::link(target, dataFile()));
        // Calls open() directly, because the fixture's folder() takes success for granted and has
        // no way to give the error.
        const auto opened = DataFolder::open(base);
        ASSERT_FALSE(opened) << target.toStdString();
        EXPECT_TRUE(opened.error().startsWith(
            QStringLiteral("The library file \"%1\" is a symbolic link to \"%2\".")
                .arg(dataFile(), target)))
            << opened.error().toStdString();
        // The link is still the only entry, so the refusal came before a backups folder or a new
        // library file was made.
        EXPECT_EQ(entries(current()), QStringList{QStringLiteral("data.json")});
    }
    EXPECT_EQ(readAll(elsewhere), libraryFile({}));
}

TEST_F(LibraryStorageTest, LoadsAndCleansUsableFiles)
{
    // A file without a schemaVersion loads as version 1. Versions 0 and 1 are cleaned, which takes
    // the blank snippet out and leaves one. Version 3 is newer than this program knows, so both
    // snippets stay and the file's bytes are set aside.
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 schemaVersion;
        qsizetype snippets;
        QString setAsideReason; // empty: nothing set aside
    } cases[] = {
        {"current", libraryFile({}), 1, 1, {}},
        {"version 0", libraryFile(QStringLiteral(R"("schemaVersion":0,)")), 0, 1, {}},
        {"newer", libraryFile(QStringLiteral(R"("schemaVersion":3,)")), 3, 2,
         QStringLiteral("newer-schema-3")},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        writeAll(dataFile(), c.bytes);
        const LibraryLoadResult loaded = AppData::loadWithReport(folder(), fixedNow);
        EXPECT_EQ(loaded.library.schemaVersion, c.schemaVersion) << c.name;
        ASSERT_EQ(loaded.library.loosePrompts.size(), 1) << c.name;
        EXPECT_EQ(loaded.library.loosePrompts[0].snippets.size(), c.snippets) << c.name;
        // The newer file may be overwritten too, since a copy of it was made first.
        EXPECT_FALSE(loaded.mustNotOverwrite) << c.name;
        // Loading a usable file leaves data.json byte for byte as it was, also when the library in
        // memory was cleaned.
        EXPECT_EQ(readAll(dataFile()), c.bytes) << c.name;
        if (c.setAsideReason.isEmpty()) {
            EXPECT_TRUE(loaded.setAsidePath.isEmpty()) << c.name;
            EXPECT_TRUE(entries(backups()).isEmpty()) << c.name;
        } else {
            ASSERT_EQ(entries(backups()).size(), 1) << c.name;
            EXPECT_EQ(readAll(loaded.setAsidePath), c.bytes) << c.name;
        }
    }
}

TEST_F(LibraryStorageTest, DamagedFilesAreMovedAsideAndTheStarterIsUsed)
{
    // An array in place of the object, a missing "loosePrompts", a version given as text, a date
    // that is none, and a file cut short. Each makes the whole file unusable, whereas a single bad
    // snippet is merely left out of an otherwise good library.
    const QByteArray cases[] = {
        QByteArray("[]"),
        QByteArray(R"({"folders":[]})"),
        libraryFile(QStringLiteral(R"("schemaVersion":"1",)")),
        QByteArray(
            R"({"folders":[{"id":"11111111-1111-1111-1111-111111111111","name":"F","createdAt":"yesterday"}],"loosePrompts":[]})"),
        QByteArray("{\"folders\":[],\"loosePr"),
    };
    // The name gives the reason, the seconds of the fixed clock and four hexadecimal digits. The
    // digits are not predictable here, so the test matches a pattern.
    const QRegularExpression name(
        QStringLiteral("^corrupt-decode-failed-1741357530-[0-9A-F]{4}\\.json$"));
    for (const QByteArray& bytes : cases) {
        QDir(base).removeRecursively();
        writeAll(dataFile(), bytes);
        const LibraryLoadResult loaded = AppData::loadWithReport(folder(), fixedNow);
        EXPECT_TRUE(isStarterLibrary(loaded.library)) << bytes.constData();
        // Saving the starter library is allowed, because the damaged file has already left its
        // place.
        EXPECT_FALSE(loaded.mustNotOverwrite);
        const QStringList aside = entries(backups());
        ASSERT_EQ(aside.size(), 1) << bytes.constData();
        EXPECT_TRUE(name.match(aside[0]).hasMatch()) << aside[0].toStdString();
        EXPECT_EQ(readAll(backups() + u'/' + aside[0]), bytes);
        EXPECT_EQ(ownerOnly(QFile::permissions(backups())), mode700);
        // Moved, not copied: the next save can't destroy it.
        EXPECT_FALSE(QFile::exists(dataFile()));
    }
}

// A FIFO would block the start for ever: only a regular file of at most
// 1 GiB is read, anything else is moved aside like a damaged file, never
// copied.
TEST_F(LibraryStorageTest, SpecialFilesAreMovedAsideUnread)
{
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
    } cases[] = {
        {"a FIFO", [](const QString& path) { ASSERT_EQ(mkfifo(qPrintable(path), 0600), 0); }},
        {"a file over 1 GiB",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // One byte over the limit is the smallest size that is refused.
             ASSERT_TRUE(f.resize(AppData::maxDataFileSize + 1)); // sparse: no disk space
         }},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        QDir().mkpath(current());
        c.make(dataFile());
        const LibraryLoadResult loaded = AppData::loadWithReport(folder(), fixedNow);
        EXPECT_TRUE(isStarterLibrary(loaded.library)) << c.name;
        EXPECT_FALSE(loaded.mustNotOverwrite) << c.name;
        // The item itself has to be gone from its place, whatever kind it was. A FIFO left there
        // would meet the next start again.
        EXPECT_FALSE(PrivateFiles::itemExists(dataFile())) << c.name;
        const QStringList aside = entries(backups());
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_TRUE(aside[0].startsWith(QStringLiteral("corrupt-decode-failed-"))) << c.name;
        EXPECT_EQ(loaded.notice.title, QStringLiteral("Your library file couldn't be read"));
        EXPECT_TRUE(loaded.notice.message.contains(loaded.setAsidePath)) << c.name;
    }
}

TEST_F(LibraryStorageTest, WhatALoadLeftOutIsKeptBeforeTheFirstSaveAndTold)
{
    // The first snippet's content is a number, so that snippet is left out. The second has a
    // variable of the unknown type "slider", which costs it its variables but not its text. One
    // snippet remains, and the notice has two parts to name.
    const QByteArray bytes =
        QStringLiteral(R"({"folders":[],"loosePrompts":[{"id":"%1","title":"Replies","snippets":[)"
                       R"({"id":"33333333-3333-3333-3333-333333333333","content":7},)"
                       R"({"id":"44444444-4444-4444-4444-444444444444","content":"kept",)"
                       R"("customVariables":[{"key":"a","label":"A","inputType":"slider"}]}]}]})")
            .arg(listID)
            .toUtf8();
    writeAll(dataFile(), bytes);
    // The load only decides where a copy has to go and gives that path in keepCopyAt. The copy
    // itself is left to the first save.
    const LibraryLoadResult loaded = AppData::loadWithReport(folder(), fixedNow);
    EXPECT_EQ(loaded.library.loosePrompts[0].snippets.size(), 1);
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("/Backups/corrupt-partly-read-1741357530-[0-9A-F]{4}\\.json$"))
                    .match(loaded.keepCopyAt)
                    .hasMatch())
        << loaded.keepCopyAt.toStdString();
    EXPECT_EQ(loaded.notice.title, QStringLiteral("Part of your library couldn't be read"));
    for (const QString& part :
         {QStringLiteral("a snippet in \"Replies\""),
          QStringLiteral("the variables of a snippet in \"Replies\""), loaded.keepCopyAt})
        EXPECT_TRUE(loaded.notice.message.contains(part)) << loaded.notice.message.toStdString();
    // Loading itself writes nothing.
    EXPECT_TRUE(entries(backups()).isEmpty());
    EXPECT_EQ(readAll(dataFile()), bytes);

    LibraryStore store(FixedClock{fixedNow}, folder());
    // The store has loaded the file a second time. Its title alone is compared, since the message
    // contains the path of the copy with its four changing digits.
    EXPECT_EQ(store.takeLoadNotice().title, loaded.notice.title);
    EXPECT_TRUE(store.takeLoadNotice().isEmpty()) << "told once";
    // The first save has to make the copy before it replaces data.json. The second shows that no
    // further copy is made once nothing unread is left in the file.
    for (const char* title : {"first", "second"}) {
        EXPECT_EQ(
            editAndSave(store, [&](AppData& d) { d.loosePrompts[0].title = QLatin1String(title); }),
            QString());
    }
    const QStringList kept = entries(backups());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].startsWith(QStringLiteral("corrupt-partly-read-")));
    EXPECT_EQ(readAll(backups() + u'/' + kept[0]), bytes);
    EXPECT_TRUE(readAll(dataFile()).contains("\"title\":\"second\""));
}

TEST_F(LibraryStorageTest, AMemberNamedTwiceIsKeptAsReadBeforeTheFirstSave)
{
    // The notice names the first "loosePrompts" as the one left out, so the list titled "Kept" is
    // the one loaded and "Replies" would be lost with the next save. That calls for a copy of the
    // whole file, as with an unreadable part.
    const QByteArray bytes =
        QStringLiteral(R"({"folders":[],"loosePrompts":[{"id":"%1","title":"Replies"}],)"
                       R"("loosePrompts":[{"id":"%1","title":"Kept"}]})")
            .arg(listID)
            .toUtf8();
    writeAll(dataFile(), bytes);
    LibraryStore store(FixedClock{fixedNow}, folder());
    const LibraryLoadNotice notice = store.takeLoadNotice();
    EXPECT_TRUE(notice.message.contains(QStringLiteral("the first of two \"loosePrompts\"")))
        << notice.message.toStdString();
    EXPECT_EQ(
        editAndSave(store, [](AppData& d) { d.loosePrompts[0].title = QStringLiteral("new"); }),
        QString());
    const QStringList kept = entries(backups());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readAll(backups() + u'/' + kept[0]), bytes);
}

TEST_F(LibraryStorageTest, WithoutTheCopyOfWhatWasLeftOutNothingIsSaved)
{
    // "appRun" is a number here, which the load can't use. The snippet's text is fine, but the
    // first save now owes a copy of the file.
    const QByteArray bytes = libraryWithSnippet(QStringLiteral(R"("content":"x","appRun":5)"));
    writeAll(dataFile(), bytes);
    LibraryStore store(FixedClock{fixedNow}, folder());
    // Clears the place so that a plain file can take it. With no folder to put the copy in, the
    // save can't meet its condition.
    QDir(backups()).removeRecursively();
    writeAll(backups(), "a file where the backups folder belongs");
    const QString error = editAndSave(store, [](AppData& d) { d.loosePrompts.clear(); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Quillory didn't save your library, so as not "
                                                "to lose what it couldn't read")))
        << error.toStdString();
    // The file still holds the part that was not read, and with no copy made this is its only
    // place.
    EXPECT_EQ(readAll(dataFile()), bytes);
}

// Two holders of one identifier would make edits and moves act on the first
// and leave the second; loading renumbers the later ones, as import does.
TEST_F(LibraryStorageTest, LaterHoldersOfAnIdentifierGetFreshOnesAtLoad)
{
    // One identifier is given to the folder, three snippets in lists and one in the Bin, another
    // to both lists. Identifiers must differ across kinds too, so a snippet can't keep its
    // folder's.
    const QString shared = QStringLiteral("55555555-5555-5555-5555-555555555555");
    const QByteArray bytes =
        QStringLiteral(
            R"({"folders":[{"id":"%1","name":"F","prompts":[{"id":"%2","title":"A","snippets":[)"
            R"({"id":"%1","content":"one"},{"id":"%1","content":"two"}]}]}],)"
            R"("loosePrompts":[{"id":"%2","title":"B","snippets":[{"id":"%1","content":"three"}]}],)"
            R"("trashedSnippets":[{"snippet":{"id":"%1","content":"four"},"originPromptID":"%2"}]})")
            .arg(shared, listID)
            .toUtf8();
    writeAll(dataFile(), bytes);
    const AppData library = AppData::loadWithReport(folder(), fixedNow).library;
    const Prompt& a = library.folders[0].prompts[0];
    // Listed in the order in which the holders claim their identifiers: the folder and its
    // contents, then the loose list, then the Bin. The first two are the first holders of their
    // values.
    const QList<QUuid> ids = {library.folders[0].id,
                              a.id,
                              a.snippets[0].id,
                              a.snippets[1].id,
                              library.loosePrompts[0].id,
                              library.loosePrompts[0].snippets[0].id,
                              library.trashedSnippets[0].snippet.id};
    EXPECT_EQ(ids[0], QUuid::fromString(shared)) << "the first holder keeps it";
    EXPECT_EQ(ids[1], QUuid::fromString(listID));
    // A set drops duplicates, so its size equals the list's only if all seven identifiers differ.
    EXPECT_EQ(QSet<QUuid>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(library.loosePrompts[0].snippets[0].content, QStringLiteral("three"));
    EXPECT_EQ(readAll(dataFile()), bytes) << "the file changes only at the next save";
}

TEST_F(LibraryStorageTest, NewerUndecodableFileIsCopiedAsideOnce)
{
    // "folders" is text, so the file can't be decoded, but its version is above 1. It is therefore
    // copied and left in place, whereas a damaged file of a known version is moved away.
    const QByteArray bytes(R"({"schemaVersion":2,"folders":"changed"})");
    writeAll(dataFile(), bytes);
    const LibraryLoadResult loaded = AppData::loadWithReport(folder(), fixedNow);
    EXPECT_TRUE(isStarterLibrary(loaded.library));
    const QStringList aside = entries(backups());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].startsWith(QStringLiteral("corrupt-newer-schema-2-1741357530-")));
    EXPECT_EQ(readAll(dataFile()), bytes);
}

TEST_F(LibraryStorageTest, AFileThatCantBeSetAsideIsNeverOverwritten)
{
    // Damaged bytes give the starter library, a newer file its own contents. In both cases the
    // plain file at the path of the backups folder keeps anything from being set aside.
    const struct {
        const char* name;
        QByteArray bytes;
        bool starter;
    } cases[] = {
        {"damaged", QByteArray("not json"), true},
        {"newer", libraryFile(QStringLiteral(R"("schemaVersion":2,)")), false},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        writeAll(dataFile(), c.bytes);
        writeAll(backups(), "a file where the backups folder belongs");
        const LibraryLoadResult loaded = AppData::loadWithReport(folder(), fixedNow);
        EXPECT_EQ(isStarterLibrary(loaded.library), c.starter) << c.name;
        EXPECT_TRUE(loaded.mustNotOverwrite) << c.name;

        // This constructor takes a library that is loaded already, so the load's verdict has to be
        // handed on: the last argument says whether the store may write the file.
        LibraryStore store(loaded.library, dataFile(), !loaded.mustNotOverwrite);
        QSignalSpy failed(&store, &LibraryStore::saveFailed);
        QSignalSpy changed(&store, &LibraryStore::changed);
        const QString error = editAndSave(store, [](AppData& d) { d.loosePrompts.clear(); });
        EXPECT_TRUE(error.contains(dataFile())) << c.name;
        // The edit itself is carried out and announced, and only its save is refused. The library
        // in memory is therefore empty of loose lists while the file keeps its old bytes.
        EXPECT_EQ(changed.count(), 1) << c.name;
        ASSERT_EQ(failed.count(), 1) << c.name;
        // Whoever asked for the edit and whoever listens for failed saves get the same text.
        EXPECT_EQ(failed[0][0].toString(), error) << c.name;
        EXPECT_TRUE(store.value().loosePrompts.isEmpty()) << c.name;
        EXPECT_EQ(readAll(dataFile()), c.bytes) << c.name;
    }
}

TEST_F(LibraryStorageTest, AnUnreadableFileGivesTheStarterAndIsNeverOverwritten)
{
    // Each row makes something at data.json that can't be read as a library file. Unlike a damaged
    // file, none of it is moved aside, so the load has to forbid overwriting it.
    const struct {
        const char* name;
        std::function<void()> make;
        bool needsPermissions;
    } cases[] = {
        {"no read permission",
         [&] {
             writeAll(dataFile(), libraryFile({}));
             QFile::setPermissions(dataFile(), QFileDevice::WriteOwner);
         },
         true},
        {"a folder in its place", [&] { QDir().mkpath(dataFile()); }, false},
        // Refused at the start; one made after is not followed.
        {"a link made after the start",
         [&] {
             writeAll(base + QStringLiteral("/library.json"), libraryFile({}));
             ASSERT_TRUE(QFile::link(base + QStringLiteral("/library.json"), dataFile()));
         },
         false},
    };
    for (const auto& c : cases) {
        if (c.needsPermissions && geteuid() == 0)
            continue; // file permissions don't bind the superuser
        QDir(base).removeRecursively();
        // Opened before the row does its work. A link already present would make open() fail, and
        // the load under test would never be reached.
        const DataFolder started = folder();
        c.make();
        const LibraryLoadResult loaded = AppData::loadWithReport(started, fixedNow);
        EXPECT_TRUE(isStarterLibrary(loaded.library)) << c.name;
        EXPECT_TRUE(loaded.mustNotOverwrite) << c.name;
        // No copy could be made from what couldn't be read, and the item was not moved either.
        EXPECT_TRUE(entries(backups()).isEmpty()) << c.name;
        QFile::setPermissions(dataFile(), mode600);
    }
}

// Copies that writes cut short by kill -9 left behind go at the next start;
// anything else with a similar name stays.
TEST_F(LibraryStorageTest, TheStartRemovesTemporaryCopiesLeftByACrash)
{
    const QString backup =
        backups() + QStringLiteral("/Quillory Safety Backup 2025-03-07 142530.quillory");
    const QString elsewhere = base + QStringLiteral("/elsewhere.txt");
    writeAll(dataFile(), libraryFile({}));
    writeAll(elsewhere, "not ours to remove");
    // A name goes if it is that of a file the program writes (the library, a safety backup, an
    // outside version) followed by a dot and six letters or digits. ".old" is too short,
    // ".Ab3xYz.keep" has more behind it, "notes.json" is not such a file, and "outside-x.json"
    // lacks the date and time of an outside version.
    const struct {
        QString path;
        bool removed;
    } cases[] = {
        {dataFile() + QStringLiteral(".Ab3xYz"), true},
        {dataFile() + QStringLiteral(".q1W2e3"), true},
        {backup + QStringLiteral(".Zz9Yy8"), true},
        {dataFile() + QStringLiteral(".old"), false},
        {dataFile() + QStringLiteral(".Ab3xYz.keep"), false},
        {current() + QStringLiteral("/notes.json.Ab3xYz"), false},
        {backups() + QStringLiteral("/corrupt-x.json.Ab3xYz"), false},
        {backups() + QStringLiteral("/outside-20250307-142530.250.json.Ab3xYz"), true},
        {current() + QStringLiteral("/outside-20250307-142530.250.json.Ab3xYz"), true},
        {backups() + QStringLiteral("/outside-x.json.Ab3xYz"), false},
        {backup, false},
    };
    for (const auto& c : cases)
        writeAll(c.path, "partial");
    // A link with a temporary's name is not followed.
    ASSERT_TRUE(QFile::link(elsewhere, dataFile() + QStringLiteral(".L1nk00")));

    LibraryStore store(FixedClock{fixedNow}, folder());
    // Asking for the value waits for the load. It also shows that the library file next to the
    // leftovers was read as usual.
    EXPECT_EQ(store.value().loosePrompts[0].snippets.size(), 1);
    // The rows marked false are checked as well: they must still be there.
    for (const auto& c : cases)
        EXPECT_EQ(QFile::exists(c.path), !c.removed) << c.path.toStdString();
    EXPECT_TRUE(QFile::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(dataFile() + QStringLiteral(".L1nk00")).isSymLink());
}

TEST_F(LibraryStorageTest, MissingFileGivesTheStarterWithoutWritingIt)
{
    const AppData library = AppData::loadWithReport(folder(), fixedNow).library;
    EXPECT_TRUE(isStarterLibrary(library));
    // Opening makes the folder but loading makes no file, so data.json first appears with a save.
    EXPECT_FALSE(QFile::exists(dataFile()));
    EXPECT_TRUE(QFileInfo(current()).isDir());
}

// A variable's key and label are made from its name in the text, and the
// next start reads back exactly those, whatever invisible character the name
// starts or ends with: the characters the name's trimming keeps (a byte order
// mark, a zero-width space, a combining mark) stay in both, and the ones it
// trims (a no-break space, a line separator) are in neither.
TEST_F(LibraryStorageTest, VariableKeysAndLabelsComeBackAsTheTextMadeThem)
{
    // The key is the name with an underscore for each space, and the label is the name with its
    // first letter made a capital. "client" followed by a mark gives the label "Client" with the
    // mark. With a mark in front, the first character has no capital form, so the rest stays
    // small. A control such as [[textarea]] belongs to neither.
    const struct {
        const char* name;
        QString body; // between the braces
        QString key;
        QString label;
    } cases[] = {
        {"a byte order mark first", QStringLiteral("\uFEFFclient name"),
         QStringLiteral("\uFEFFclient_name"), QStringLiteral("\uFEFFclient name")},
        {"a byte order mark last", QStringLiteral("client\uFEFF"), QStringLiteral("client\uFEFF"),
         QStringLiteral("Client\uFEFF")},
        {"two byte order marks around a typed name",
         QStringLiteral("\uFEFF\uFEFFnotes\uFEFF[[textarea]]"),
         QStringLiteral("\uFEFF\uFEFFnotes\uFEFF"), QStringLiteral("\uFEFF\uFEFFnotes\uFEFF")},
        {"a zero-width space first", QStringLiteral("\u200Bclient"), QStringLiteral("\u200Bclient"),
         QStringLiteral("\u200Bclient")},
        {"a zero-width space last", QStringLiteral("client\u200B"), QStringLiteral("client\u200B"),
         QStringLiteral("Client\u200B")},
        {"no-break spaces around", QStringLiteral("\u00A0city\u00A0"), QStringLiteral("city"),
         QStringLiteral("City")},
        {"line separators around", QStringLiteral("\u2028town\u2028"), QStringLiteral("town"),
         QStringLiteral("Town")},
        {"a combining mark first", QStringLiteral("\u0301accent"), QStringLiteral("\u0301accent"),
         QStringLiteral("\u0301accent")},
        {"a combining mark last", QStringLiteral("cafe\u0301"), QStringLiteral("cafe\u0301"),
         QStringLiteral("Cafe\u0301")},
    };
    LibraryStore store(FixedClock{fixedNow}, folder());
    // Takes one snippet per case in the order of the table, so that the snippets read back can be
    // matched with the cases by index.
    Prompt list{QUuid::createUuid(), QStringLiteral("Names"), {}, fixedNow};
    for (const auto& c : cases) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.content = QStringLiteral("Hi {{") + c.body + QStringLiteral("}}");
        // Makes the variables from the text. The checks that follow cover this step by itself,
        // before any file is involved.
        snippet.syncCustomVariables();
        ASSERT_EQ(snippet.customVariables.size(), 1) << c.name;
        EXPECT_EQ(snippet.customVariables[0].key, c.key) << c.name;
        EXPECT_EQ(snippet.customVariables[0].label, c.label) << c.name;
        list.snippets << snippet;
    }
    // Appended behind the starter's lists, which is why the list is looked up with last() after
    // the next load.
    EXPECT_EQ(editAndSave(store, [&](AppData& d) { d.loosePrompts << list; }), QString());

    const AppData next = AppData::loadWithReport(folder(), fixedNow).library;
    ASSERT_EQ(next.loosePrompts.last().snippets.size(), std::size(cases));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const auto& c = cases[i];
        Snippet read = next.loosePrompts.last().snippets[i];
        EXPECT_EQ(read, list.snippets[i]) << c.name;
        ASSERT_EQ(read.customVariables.size(), 1) << c.name;
        EXPECT_EQ(read.customVariables[0].key, c.key) << c.name;
        EXPECT_EQ(read.customVariables[0].label, c.label) << c.name;
        // The text read back gives the same variable again.
        const QList<CustomVariable> stored = read.customVariables;
        // If a character had been lost in the file, the stored key would no longer match the name
        // in the text, and this step would change the variables.
        read.syncCustomVariables();
        EXPECT_EQ(read.customVariables, stored) << c.name;
    }
}

// A save replaces only the version of data.json this run read or wrote: any
// other is kept in the backups folder first, as a file the load could not
// use is, and a link is never replaced. Each store saves twice: the second
// save replaces the file the first one wrote, and keeps nothing.
TEST_F(LibraryStorageTest, ASaveKeepsAVersionThisRunNeverReadBeforeReplacingIt)
{
    const QByteArray theirs = libraryWithSnippet(QStringLiteral(R"("content":"theirs")"));
    const QString elsewhere = base + QStringLiteral("/elsewhere.json");
    // `fileAtLoad` says whether the store finds a library at its start, `meanwhile` is what
    // another program does after that, `kept` whether its version must land in the backups folder,
    // and `linked` whether the saves must be refused instead.
    const struct {
        const char* name;
        bool fileAtLoad;
        std::function<void()> meanwhile;
        bool kept;
        bool linked;
    } cases[] = {
        {"left alone", true, [] {}, false, false},
        {"none at load, then one", false, [&] { writeAll(dataFile(), theirs); }, true, false},
        {"replaced by another", true,
         [&] {
             // A rename puts another file in the place of the one that was read. The next row
             // writes into the same file instead, so a new identity and new contents are both
             // covered.
             const QString replacement = base + QStringLiteral("/replacement.json");
             writeAll(replacement, theirs);
             ASSERT_EQ(::rename(qPrintable(replacement), qPrintable(dataFile())), 0);
         },
         true, false},
        {"written to", true, [&] { writeAll(dataFile(), theirs); }, true, false},
        {"a link in its place", true,
         [&] {
             writeAll(elsewhere, theirs);
             QFile::remove(dataFile());
             ASSERT_TRUE(QFile::link(elsewhere, dataFile()));
         },
         false, true},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        if (c.fileAtLoad)
            writeAll(dataFile(), libraryFile({}));
        LibraryStore store(FixedClock{fixedNow}, folder());
        // The store must have read the first version before the change. Otherwise the load could
        // pick up the other program's version, which would then count as read and not be kept.
        store.waitForLoad();
        c.meanwhile();
        QStringList errors;
        // Two saves with different titles, so each has something to write.
        for (const char* title : {"first", "second"}) {
            errors << editAndSave(store, [&](AppData& d) {
                d.loosePrompts = {fixtures::list(QLatin1String(title))};
            });
        }
        const QStringList aside = entries(backups());
        if (c.linked) {
            EXPECT_TRUE(errors[0].endsWith(QStringLiteral("it is now a symbolic link, which a save "
                                                          "would replace. Put the library file "
                                                          "itself in its place.")))
                << c.name << ": " << errors[0].toStdString();
            EXPECT_TRUE(QFileInfo(dataFile()).isSymLink()) << c.name;
            // A save that wrote through the link would have changed the file it points to.
            EXPECT_EQ(readAll(elsewhere), theirs) << c.name;
            EXPECT_TRUE(aside.isEmpty()) << c.name;
            continue;
        }
        // A list of two empty texts: both saves succeeded.
        EXPECT_EQ(errors, QStringList(2, QString())) << c.name;
        EXPECT_EQ(readAll(dataFile()), LibraryJson::encodeDataFile(store.value())) << c.name;
        if (!c.kept) {
            EXPECT_TRUE(aside.isEmpty()) << c.name;
            continue;
        }
        // One copy after two saves. By the second one, data.json was the store's own work and
        // needed no keeping.
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_TRUE(isOutsideVersionName(aside[0])) << aside[0].toStdString();
        EXPECT_EQ(readAll(backups() + u'/' + aside[0]), theirs) << c.name;
        // The kept version can be read by its owner alone, like the library itself.
        EXPECT_EQ(ownerOnly(QFile::permissions(backups() + u'/' + aside[0])), mode600);
    }
}

// Another program changes data.json after this run read it, or after it
// saved it: only a version with other bytes is kept before the next save
// replaces it. What moves the file's identity alone (its times, its mode,
// another name, the same bytes written again) keeps nothing.
TEST_F(LibraryStorageTest, AnOutsideChangeIsKeptOnlyWhenItsBytesDiffer)
{
    const QByteArray theirs = libraryWithSnippet(QStringLiteral(R"("content":"theirs")"));
    const QString elsewhere = base + QStringLiteral("/elsewhere.json");
    // The POSIX calls below take the path as bytes in the file system's encoding.
    const auto path = [&] { return QFile::encodeName(dataFile()); };
    // The last field is the number of versions that must be kept. The rows with 0 change something
    // stat() reports or replace the file with equal bytes, so identity alone can't decide. In the
    // last two the bytes differ, and a file cut to nothing counts as such.
    const struct {
        const char* name;
        std::function<void()> change;
        qsizetype kept;
    } cases[] = {
        {"times set to what they were",
         [&] {
             // Setting the times to the values they have still moves the file's change time, which
             // no caller can set. The rest of its identity stays the same.
             struct stat info {};
             ASSERT_EQ(::stat(path().constData(), &info), 0);
             const timespec times[2] = {info.st_atim, info.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, path().constData(), times, 0), 0);
         },
         0},
        {"touched", [&] { ASSERT_EQ(::utimensat(AT_FDCWD, path().constData(), nullptr, 0), 0); },
         0},
        {"its mode changed", [&] { ASSERT_EQ(::chmod(path().constData(), 0644), 0); }, 0},
        {"a second name given",
         [&] { ASSERT_EQ(::link(path().constData(), QFile::encodeName(elsewhere)), 0); }, 0},
        {"the same bytes written into it", [&] { writeAll(dataFile(), readAll(dataFile())); }, 0},
        {"the same bytes put in its place",
         [&] {
             writeAll(elsewhere, readAll(dataFile()));
             ASSERT_EQ(::rename(QFile::encodeName(elsewhere), path().constData()), 0);
         },
         0},
        {"other bytes", [&] { writeAll(dataFile(), theirs); }, 1},
        {"cut to nothing", [&] { ASSERT_EQ(::truncate(path().constData(), 0), 0); }, 1},
    };
    // The version to compare with comes from the load in the first round and from the store's own
    // save in the second. Both have to be remembered equally well.
    for (const bool savedFirst : {false, true}) {
        for (const auto& c : cases) {
            const std::string name =
                std::string(c.name) + (savedFirst ? ", after a save" : ", after the load");
            QDir(base).removeRecursively();
            writeAll(dataFile(), libraryFile({}));
            LibraryStore store(FixedClock{fixedNow}, folder());
            store.waitForLoad();
            if (savedFirst) {
                EXPECT_EQ(editAndSave(store,
                                      [](AppData& d) {
                                          d.loosePrompts[0].title = QStringLiteral("first");
                                      }),
                          QString())
                    << name;
            }
            c.change();
            // Read between the change and the save, so these are the bytes a kept copy must have.
            // For the file cut to nothing they are empty.
            const QByteArray changed = readAll(dataFile());
            EXPECT_EQ(
                editAndSave(store,
                            [](AppData& d) { d.loosePrompts[0].title = QStringLiteral("next"); }),
                QString())
                << name;
            EXPECT_EQ(readAll(dataFile()), LibraryJson::encodeDataFile(store.value())) << name;
            // Opening the folder again is harmless to the store, which keeps its own. The list
            // holds only files named like outside versions.
            const QStringList kept = listOutsideVersions(*folder().backupsFolder());
            ASSERT_EQ(kept.size(), c.kept) << name;
            if (c.kept > 0) {
                EXPECT_EQ(readAll(backups() + u'/' + kept[0]), changed) << name;
            }
        }
    }
}

// Another program changes data.json before every save: only the newest of
// its versions stay, and the window is told once where they are.
TEST_F(LibraryStorageTest, OnlyTheNewestOutsideVersionsAreKept)
{
    LibraryStore store(FixedClock{fixedNow}, folder());
    store.waitForLoad();
    QSignalSpy told(&store, &LibraryStore::outsideVersionKept);
    constexpr int changes = 100;
    for (int i = 0; i < changes; ++i) {
        // The number makes each version's bytes unique, so the checks at the end can tell which
        // ones survived.
        writeAll(dataFile(), libraryWithSnippet(QStringLiteral(R"("content":"theirs %1")").arg(i)));
        ASSERT_EQ(
            editAndSave(store,
                        [&](AppData& d) { d.loosePrompts = {fixtures::list(QString::number(i))}; }),
            QString())
            << i;
    }
    const QStringList kept = listOutsideVersions(*folder().backupsFolder());
    ASSERT_EQ(kept.size(), outsideVersionsKept);
    // The folder holds nothing beyond the counted versions, so the older ones were deleted and not
    // renamed to something else.
    EXPECT_EQ(entries(backups()).size(), outsideVersionsKept);
    // Newest first: the last changes, in the order they came.
    for (int i = 0; i < outsideVersionsKept; ++i) {
        // With 100 changes numbered from 0, the first entry must be "theirs 99", the second
        // "theirs 98", and so on.
        EXPECT_EQ(
            readAll(backups() + u'/' + kept[i]),
            libraryWithSnippet(QStringLiteral(R"("content":"theirs %1")").arg(changes - 1 - i)))
            << i;
    }
    // A hundred versions were kept over the run, but the window hears of the first alone.
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told[0][0].toString(), QStringLiteral("Another program changed your library file"));
    EXPECT_TRUE(told[0][1].toString().contains(backups() + QStringLiteral("/outside-")))
        << told[0][1].toString().toStdString();
}

// "Backups" is a link or a file, which no save writes through or over:
// another program's version is kept beside the library file instead, the
// saves go on, and the window is told where the versions are.
TEST_F(LibraryStorageTest, ABackupsFolderThatCantBeUsedStopsNoSave)
{
    const QByteArray theirs = libraryWithSnippet(QStringLiteral(R"("content":"theirs")"));
    const QString elsewhere = base + QStringLiteral("/elsewhere");
    // `elsewhere` exists only in the rows that make a link. The checks below use that to tell the
    // rows apart.
    const struct {
        const char* name;
        std::function<void()> backupsIs;
    } cases[] = {
        {"a link to a folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, backups()));
         }},
        {"a link to a file",
         [&] {
             writeAll(elsewhere, "a file");
             ASSERT_TRUE(QFile::link(elsewhere, backups()));
         }},
        {"a file", [&] { writeAll(backups(), "a file"); }},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        writeAll(dataFile(), libraryFile({}));
        c.backupsIs();
        // Taken before the store opens the folder, so the comparison at the end shows that nothing
        // appeared beside the data folder.
        const QStringList around = entries(base);
        LibraryStore store(FixedClock{fixedNow}, folder());
        store.waitForLoad();
        QSignalSpy told(&store, &LibraryStore::outsideVersionKept);
        for (const char* title : {"first", "second"}) {
            // The same bytes come back each time, but each time they replace what the store saved
            // or loaded. Each round therefore has a version to keep, two in all.
            writeAll(dataFile(), theirs);
            EXPECT_EQ(editAndSave(store,
                                  [&](AppData& d) {
                                      d.loosePrompts = {fixtures::list(QLatin1String(title))};
                                  }),
                      QString())
                << c.name << ", " << title;
        }
        EXPECT_EQ(readAll(dataFile()), LibraryJson::encodeDataFile(store.value())) << c.name;
        // Looks in the data folder itself, where the versions go when the backups folder can't
        // take them.
        const QStringList kept = listOutsideVersions(folder().folder());
        ASSERT_EQ(kept.size(), 2) << c.name;
        for (const QString& name : kept)
            EXPECT_EQ(readAll(current() + u'/' + name), theirs) << c.name;
        // "Backups" must still be what the row made it: a link where there is something elsewhere,
        // a plain file otherwise.
        EXPECT_EQ(QFileInfo(backups()).isSymLink(), QFileInfo(elsewhere).exists()) << c.name;
        EXPECT_EQ(entries(base), around) << c.name;
        // A link's target must be as it was, an empty folder or the text "a file". Anything more
        // would mean that a save went through the link.
        if (QFileInfo(elsewhere).isDir())
            EXPECT_EQ(entries(elsewhere), QStringList()) << c.name;
        else if (QFileInfo::exists(elsewhere))
            EXPECT_EQ(readAll(elsewhere), "a file") << c.name;
        else
            EXPECT_EQ(readAll(backups()), "a file") << c.name;
        ASSERT_EQ(told.count(), 1) << c.name;
        EXPECT_TRUE(told[0][1].toString().contains(
            QStringLiteral("\"Backups\" there is not a folder Quillory can use, so the versions "
                           "are kept beside the library file.")))
            << c.name << ": " << told[0][1].toString().toStdString();
    }
}

// The disk has no room for a copy of another program's version (a file-size
// limit below its size stands in for a full disk), but has room for the
// library: that version is kept under a second name, which takes no room,
// and the library is saved. Tried again, a save keeps nothing twice.
TEST_F(LibraryStorageTest, AnOutsideVersionWithoutRoomForACopyIsKeptAndTheLibrarySaved)
{
    LibraryStore store(FixedClock{fixedNow}, folder());
    store.waitForLoad();
    // At 64 KiB of text this version is far above the limit of 16 KiB set below, while the new
    // library with its one short list fits under it.
    const QByteArray theirs =
        libraryWithSnippet(QStringLiteral(R"("content":"%1")").arg(QString(64 * 1024, u't')));
    writeAll(dataFile(), theirs);
    QString saved;
    {
        // The limit holds until the end of this block, so the reads and checks after it are not
        // affected.
        const FileSizeLimit full(16 * 1024);
        saved = editAndSave(
            store, [](AppData& d) { d.loosePrompts = {fixtures::list(QStringLiteral("a"))}; });
    }
    EXPECT_EQ(saved, QString());
    EXPECT_EQ(readAll(dataFile()), LibraryJson::encodeDataFile(store.value()));
    // The copy cut short left nothing behind.
    const QStringList kept = entries(backups());
    // A temporary file of the failed copy would be a second entry here.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(isOutsideVersionName(kept[0])) << kept[0].toStdString();
    EXPECT_EQ(readAll(backups() + u'/' + kept[0]), theirs);

    // No room for the library either: nothing is saved, and each try keeps
    // the version there once; once there is room, the library is saved.
    writeAll(dataFile(), theirs);
    {
        const FileSizeLimit full(16 * 1024);
        // Now the library is too large as well: 32 KiB of title against a limit of 16 KiB. The
        // version on disk can still be kept, because a second name writes no data.
        const QString longTitle(32 * 1024, u'x');
        EXPECT_NE(
            editAndSave(store, [&](AppData& d) { d.loosePrompts = {fixtures::list(longTitle)}; }),
            QString());
        // Waiting for the saves tries the failed one again while the limit still holds, so the
        // version on disk meets a further save that can't finish.
        store.waitForSaves();
        EXPECT_FALSE(store.lastSave());
    }
    // The limit is gone, so this try has room. No new edit is needed, as the store still holds the
    // unsaved library.
    store.waitForSaves();
    EXPECT_TRUE(store.lastSave());
    EXPECT_EQ(readAll(dataFile()), LibraryJson::encodeDataFile(store.value()));
    // One version from each half of the test. Keeping one again at each try would have given more
    // than two.
    EXPECT_EQ(entries(backups()).size(), 2);
    EXPECT_EQ(listOutsideVersions(*folder().backupsFolder()).size(), 2);
}

// The data folder is moved away, or another put in its place, or it is
// deleted while the program runs: a save would go where the next start
// doesn't look, so none is made, and the message says what happened. Once
// the folder is back, the next try saves there.
TEST_F(LibraryStorageTest, ASaveIntoAFolderNoLongerAtItsPathIsRefused)
{
    const QString moved = base + QStringLiteral("/Quillory.old");
    const QByteArray theirs = libraryWithSnippet(QStringLiteral(R"("content":"theirs")"));
    enum class Then { movedAway, replaced, deleted };
    // `then` says what happens to the folder while the store has it open, and `says` is how the
    // message must describe it. For a moved folder that includes the new place.
    const struct {
        const char* name;
        Then then;
        QString says;
    } cases[] = {
        {"moved away", Then::movedAway,
         QStringLiteral("the folder \"%1\" was moved to \"%2\" while").arg(current(), moved)},
        {"another put in its place", Then::replaced,
         QStringLiteral("another folder took the place of \"%1\", which was moved to \"%2\" while")
             .arg(current(), moved)},
        {"deleted", Then::deleted,
         QStringLiteral("the folder \"%1\" was deleted while").arg(current())},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        writeAll(dataFile(), libraryFile({}));
        LibraryStore store(FixedClock{fixedNow}, folder());
        store.waitForLoad();
        if (c.then == Then::deleted) {
            ASSERT_TRUE(QDir(current()).removeRecursively()) << c.name;
        } else {
            ASSERT_TRUE(QDir().rename(current(), moved)) << c.name;
        }
        // Writing the file makes a new folder at the old path. The path exists again but leads to
        // another folder than the one the store opened.
        if (c.then == Then::replaced)
            writeAll(dataFile(), theirs);
        const QString error = editAndSave(
            store, [](AppData& d) { d.loosePrompts[0].title = QStringLiteral("unsaved"); });
        EXPECT_TRUE(
            error.startsWith(QStringLiteral("Quillory didn't save your library: ") + c.says))
            << c.name << ": " << error.toStdString();
        // What to do: a folder moved can be put back, a deleted one not.
        const QString advice = c.then == Then::deleted
                                   ? QStringLiteral("start it again and restore that backup.")
                                   : QStringLiteral("keeps your library meanwhile.");
        EXPECT_TRUE(error.endsWith(advice)) << c.name << ": " << error.toStdString();
        if (c.then == Then::deleted)
            continue;
        // The store's folder lives on under its new name, and a save must not follow it there.
        EXPECT_EQ(readAll(moved + QStringLiteral("/data.json")), libraryFile({})) << c.name;
        if (c.then == Then::replaced) {
            EXPECT_EQ(readAll(dataFile()), theirs) << c.name;
            // The folder that took the place has to go first, since a rename can't put a folder
            // over one that has files in it.
            ASSERT_TRUE(QDir(current()).removeRecursively()) << c.name;
        }
        ASSERT_TRUE(QDir().rename(moved, current())) << c.name;
        saveAfterRepair(store);
        EXPECT_TRUE(store.lastSave()) << c.name;
        // The edit that was refused has not been lost: it is part of the store's value and reaches
        // the file with this save.
        EXPECT_EQ(readAll(dataFile()), LibraryJson::encodeDataFile(store.value())) << c.name;
    }
}

// The disk refuses a save (a file-size limit stands in for a full disk): the
// library stays unsaved until a later try succeeds: on a timer, at the quit
// (waiting for the saves), or with the next change.
TEST_F(LibraryStorageTest, ASaveThatFailedIsTriedAgainUntilItSucceeds)
{
    enum class Then { wait, quit, change };
    // Three ways for the failed save to get another try, each starting from the same failure.
    const struct {
        const char* name;
        Then then;
    } cases[] = {
        {"a later try", Then::wait}, {"the quit", Then::quit}, {"the next change", Then::change}};
    // At 20000 characters the title alone is beyond the limit of 4096 bytes, so the save fails
    // whatever else the library holds.
    const QString longTitle(20000, u'x');
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        LibraryStore store(FixedClock{fixedNow}, folder());
        store.waitForLoad();
        QSignalSpy saved(&store, &LibraryStore::saved);
        {
            const FileSizeLimit full(4096);
            EXPECT_NE(editAndSave(
                          store, [&](AppData& d) { d.loosePrompts = {fixtures::list(longTitle)}; }),
                      QString())
                << c.name;
        }
        EXPECT_FALSE(store.lastSave()) << c.name;
        // There was no file before and there is none now, so the failed save left no partial
        // library at the path.
        EXPECT_FALSE(QFile::exists(dataFile())) << c.name;
        switch (c.then) {
        case Then::wait:
            // Nothing asks for a save here. Turning the event loop gives the store's own timer the
            // chance to try again.
            testenv::waitForSignal(saved);
            break;
        case Then::quit:
            // Waiting makes the try itself and doesn't depend on the timer.
            store.waitForSaves();
            break;
        case Then::change:
            // The next save writes the whole library, so it carries the change that failed before
            // along with the new list.
            store.edit(
                [](AppData& d) { d.loosePrompts.append(fixtures::list(QStringLiteral("next"))); });
            store.waitForSaves();
            break;
        }
        // A save that failed doesn't count as saved, so the one signal belongs to the try that
        // succeeded.
        EXPECT_EQ(saved.count(), 1) << c.name;
        EXPECT_TRUE(store.lastSave()) << c.name;
        EXPECT_EQ(readAll(dataFile()), LibraryJson::encodeDataFile(store.value())) << c.name;
        EXPECT_EQ(store.value().loosePrompts[0].title, longTitle) << c.name;
    }
}

TEST_F(LibraryStorageTest, SampleLibraryShape)
{
    const AppData sample = AppData::sampleLibrary(fixedNow);
    ASSERT_EQ(sample.folders.size(), 2);
    EXPECT_EQ(sample.folders[0].name, QStringLiteral("Work"));
    ASSERT_EQ(sample.folders[0].prompts.size(), 1);
    EXPECT_EQ(sample.folders[0].prompts[0].title, QStringLiteral("Kickoff Notes"));
    EXPECT_EQ(sample.folders[1].name, QStringLiteral("Personal"));
    EXPECT_TRUE(sample.folders[1].prompts.isEmpty());
    ASSERT_EQ(sample.loosePrompts.size(), 2);
    EXPECT_EQ(sample.loosePrompts[0].title, QStringLiteral("Hello"));
    EXPECT_EQ(sample.loosePrompts[1].title, QStringLiteral("World"));
    EXPECT_EQ(sample.loosePrompts[1].createdAt, fixedNow);
    // Each call gives fresh identifiers, so two sample libraries never share a list.
    EXPECT_NE(sample.loosePrompts[0].id, AppData::sampleLibrary(fixedNow).loosePrompts[0].id);
    EXPECT_EQ(sample.schemaVersion, 1);
}

TEST_F(LibraryStorageTest, StarterArchiveIsCleanedOnDecode)
{
    // The archive holds a flagged snippet, an empty list both loose and in a folder, and a full
    // list both loose and in the Bin. Decoding has something to clean in each of these places.
    Snippet flagged;
    flagged.id = QUuid::createUuid();
    flagged.content = QStringLiteral("hello");
    flagged.needsReview = true;
    Prompt empty;
    empty.id = QUuid::createUuid();
    Prompt full = empty;
    full.id = QUuid::createUuid();
    full.snippets = {flagged};
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.prompts = {empty};
    AppData archived;
    archived.folders = {folder};
    archived.loosePrompts = {empty, full};
    archived.trashedPrompts = {full};
    const auto starter = AppData::decodeStarterArchive(
        encodeLibraryArchive(archived, QStringLiteral("1"), fixedNow));
    ASSERT_TRUE(starter);
    // Of the two loose lists the empty one is dropped. The folder loses its empty list too but
    // stays, although nothing is left in it, and the Bin comes back empty.
    ASSERT_EQ(starter->loosePrompts.size(), 1);
    EXPECT_FALSE(starter->loosePrompts[0].snippets[0].needsReview);
    ASSERT_EQ(starter->folders.size(), 1);
    EXPECT_TRUE(starter->folders[0].prompts.isEmpty());
    EXPECT_TRUE(starter->trashedPrompts.isEmpty());
    // JSON that is no archive gives no library at all, as opposed to an empty one.
    EXPECT_FALSE(AppData::decodeStarterArchive(QByteArray("[]")));
}

TEST_F(LibraryStorageTest, StarterLibraryShowsWhatQuilloryDoes)
{
    const AppData starter = AppData::defaultLibrary(fixedNow);
    const QList<Snippet> snippets = allSnippets(starter.folders, starter.loosePrompts);
    // Each flag stands for one kind of snippet that the starter has to show somewhere. The loop
    // sets them, and the checks after it ask for all six.
    bool replyWithVariables = false, formWithChoices = false, systemVariables = false,
         codeFence = false, markdownNote = false, appCard = false;
    for (const Snippet& s : snippets) {
        EXPECT_FALSE(s.description.isEmpty()) << s.content.toString().toStdString();
        EXPECT_FALSE(s.needsReview);
        Snippet synced = s;
        // Making the variables anew from the text must change nothing, so the ones stored with the
        // starter are exactly those its text asks for.
        synced.syncCustomVariables();
        EXPECT_EQ(synced.customVariables, s.customVariables) << s.content.toString().toStdString();
        const auto groups =
            VariableOptionScanner::groups(VariableOptionScanner::scan(s.content.toString()),
                                          s.content.toString())
                .groups;
        if (!groups.isEmpty()) {
            formWithChoices = groups.size() >= 2;
            for (const auto& g : groups)
                EXPECT_TRUE(g.label.has_value()) << s.content.toString().toStdString();
            // An empty selection stands for a user who copies the text without choosing anything.
            // The marks that draw the form must not end up in the copied text even then.
            const QString copied = VariableOptionScanner::applySelections(s.content.toString(), {});
            for (const char* control : {"[[radio]]", "[[select]]", "[[checkbox]]", "[[label]]"})
                EXPECT_FALSE(copied.contains(QLatin1String(control))) << copied.toStdString();
        } else if (!s.customVariables.isEmpty() && !s.launchTarget) {
            replyWithVariables = replyWithVariables || s.customVariables.size() >= 2;
        }
        systemVariables =
            systemVariables || s.content.toString().contains(QStringLiteral("{{date}}"));
        // The fence alone is not enough: the same snippet must also be meant for the terminal.
        codeFence = codeFence || (s.content.toString().contains(QStringLiteral("```")) &&
                                  s.launchTarget == LaunchTarget::terminal);
        markdownNote = markdownNote || s.content.toString().contains(QStringLiteral("\n# "));
        appCard = appCard || s.isRunnableApp();
    }
    EXPECT_TRUE(replyWithVariables);
    EXPECT_TRUE(formWithChoices);
    EXPECT_TRUE(systemVariables);
    EXPECT_TRUE(codeFence);
    EXPECT_TRUE(markdownNote);
    EXPECT_TRUE(appCard);
}

TEST_F(LibraryStorageTest, StoreWritesOnlyChangesAtomicallyAndPrivately)
{
    // Built from a library in memory, so the file comes into being only through a save.
    LibraryStore store(AppData::sampleLibrary(fixedNow), dataFile());
    QSignalSpy changed(&store, &LibraryStore::changed);
    // Committing an equal library is no change: no signal comes and no file is written.
    store.commit(store.value());
    store.waitForSaves();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(dataFile()));

    EXPECT_EQ(editAndSave(store, [](AppData& d) { d.loosePrompts.removeFirst(); }), QString());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(readAll(dataFile()), LibraryJson::encodeDataFile(store.value()));
    EXPECT_EQ(ownerOnly(QFile::permissions(dataFile())), mode600);
    EXPECT_EQ(ownerOnly(QFile::permissions(current())), mode700);
    // A temporary file left by the save would show here, and so would a backups folder, for which
    // this save had no reason.
    EXPECT_EQ(entries(current()), QStringList{QStringLiteral("data.json")});
    // Reading the file back gives an equal library, so nothing was lost in encoding it or removed
    // by the cleaning.
    EXPECT_EQ(AppData::loadWithReport(folder(), fixedNow).library, store.value());
}

TEST_F(LibraryStorageTest, DataFolderThatIsAFileIsReported)
{
    // Puts a plain file where the data folder belongs, so the save can neither open nor make the
    // folder.
    writeAll(current(), "not a folder");
    LibraryStore store(AppData::sampleLibrary(fixedNow), dataFile());
    QSignalSpy failed(&store, &LibraryStore::saveFailed);
    EXPECT_NE(editAndSave(store, [](AppData& d) { d.folders.clear(); }), QString());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed[0][0].toString().contains(QStringLiteral("not a folder")));
    // The last result stays available after the signal, so a window that opens later can show the
    // same message.
    EXPECT_EQ(saveErrorText(store.lastSave()), failed[0][0].toString());
    EXPECT_EQ(readAll(current()), QByteArray("not a folder"));
}

// Run by SaveLoopSurvivesBeingKilled in a child process: saves without end.
TEST(LibraryStoreChild, SaveLoop)
{
    // Unset in an ordinary run, so the endless loop is skipped there. The parent test sets it to
    // the file it watches.
    const QString path = qEnvironmentVariable("QUILLORY_SAVE_LOOP_FILE");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of SaveLoopSurvivesBeingKilled";
    LibraryStore store(AppData::sampleLibrary(fixedNow), path);
    for (int i = 0;; ++i) {
        store.edit([i](AppData& d) {
            Snippet s;
            s.id = QUuid::createUuid();
            // Lengths run from 200 to 5199 characters, so the file's size keeps changing and a
            // mixture of two saves would not pass for a whole one.
            s.content = QString(200 + i % 5000, QLatin1Char('x'));
            d.loosePrompts[0].snippets.append(s);
            // At most 50 snippets stay after an edit, which keeps the file small however long the
            // child runs.
            if (d.loosePrompts[0].snippets.size() > 50)
                d.loosePrompts[0].snippets.removeFirst();
        });
    }
}

TEST_F(LibraryStorageTest, SaveLoopSurvivesBeingKilled)
{
    // The folder is watched for the child's first save, so it has to exist before the child
    // starts.
    ASSERT_TRUE(PrivateFiles::createDirectory(current()));
    // Each round lets a different number of saves finish before the kill, so
    // that it lands at a different point of a write.
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLORY_SAVE_LOOP_FILE"), dataFile());
        child.setProcessEnvironment(env);
        // Starts this same test program again, with a filter that leaves only the save loop.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=LibraryStoreChild.SaveLoop")});
        ASSERT_TRUE(child.waitForStarted(-1));
        // The rounds wait for at least 1, 4, 7, 10 and 13 saves. The file of the round before is
        // still there, and the helper doesn't count it.
        const bool saved = waitForSaves(dataFile(), 1 + round * 3, child);
        // Sends SIGKILL, which the child can't catch, so it has no chance to finish or tidy up a
        // write.
        child.kill();
        testenv::waitForExit(child);
        ASSERT_TRUE(saved) << "round " << round << ": the saves didn't come";
        const LibraryLoadResult loaded = AppData::loadWithReport(folder(), fixedNow);
        // A file torn by the kill would be moved aside and the starter used in its place. This and
        // the next checks rule out both.
        EXPECT_TRUE(loaded.setAsidePath.isEmpty()) << "round " << round;
        ASSERT_FALSE(loaded.library.loosePrompts.isEmpty());
        EXPECT_FALSE(isStarterLibrary(loaded.library)) << "round " << round;
        // "Hello" is the first list of the sample library, so what was read is the child's work.
        EXPECT_EQ(loaded.library.loosePrompts[0].title, QStringLiteral("Hello"));
    }
}

// The library is loaded on a thread of its own while the window comes up:
// whatever asks for it meanwhile, on any thread, gets all of it, and an edit
// made meanwhile is made to all of it.
TEST_F(LibraryStorageTest, WhatComesWhileTheLibraryLoadsWaitsForTheWholeOfIt)
{
    // Three lists of 200 snippets make 600, the number expected below for the library without the
    // edit.
    AppData written;
    for (const char* title : {"A", "B", "C"}) {
        QList<Snippet> snippets;
        for (int i = 0; i < 200; ++i)
            snippets.append(fixtures::snippet(QStringLiteral("%1 %2").arg(title).arg(i)));
        written.loosePrompts.append(fixtures::list(QLatin1String(title), snippets));
    }
    ASSERT_TRUE(LibraryWriter::writeDataFile(written, folder().folder()));

    LibraryStore store(FixedClock{fixedNow}, folder());
    // Declared after the library store, and so destroyed before it: the loader calls into the
    // store. It uses the access meant for any thread, because a reader's thread may run it.
    LibrarySnapshotStore snapshots([&store] { return store.valueFromAnyThread(); });
    snapshots.follow(store);
    QStringList heard;
    QObject::connect(&store, &LibraryStore::loaded, [&] { heard << QStringLiteral("loaded"); });
    QObject::connect(&store, &LibraryStore::changed, [&] { heard << QStringLiteral("changed"); });
    std::optional<qsizetype> current;
    // Waits for a snapshot of the loaded library. An answer of 0 would mean that the window had
    // been told of an empty library as if it were the real one.
    snapshots.whenCurrent([&] { current = snapshots.snippets().size(); });
    // Nothing was announced yet, whether or not the thread is done.
    EXPECT_FALSE(store.isLoaded());
    EXPECT_FALSE(current) << "current before the library is";

    qsizetype readOnWorker = 0;
    // This read may start before the load is done. It must then wait for all 600 snippets and not
    // return the part read so far.
    std::thread agent([&] { readOnWorker = snapshots.snapshot()->snippets().size(); });
    const Snippet added = fixtures::snippet(QStringLiteral("added"));
    // The edit reaches into the second list, which exists only once the load is complete, so the
    // edit has to wait for it.
    EXPECT_EQ(editAndSave(store, [&](AppData& d) { d.loosePrompts[1].snippets.prepend(added); }),
              QString());
    // Joined before the number is read, as the other thread writes it.
    agent.join();

    EXPECT_TRUE(store.isLoaded());
    // The load is announced before the edit made during it, so a listener never hears of a change
    // to a library it doesn't know yet.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("loaded"), QStringLiteral("changed")}));
    AppData expected = written;
    expected.loosePrompts[1].snippets.prepend(added);
    EXPECT_EQ(store.value(), expected);
    // Had the edit been made to a library still empty, the save would have replaced the 600
    // snippets on disk.
    EXPECT_EQ(AppData::loadWithReport(folder(), fixedNow).library, expected);
    // The agent's read came before or after the edit, never before the load.
    EXPECT_TRUE(readOnWorker == 600 || readOnWorker == 601) << readOnWorker;
    // The newest snapshot is finished first, then the loop is turned so that callbacks waiting for
    // this thread can run.
    snapshots.waitForUpdates();
    QCoreApplication::processEvents();
    ASSERT_TRUE(current);
    EXPECT_GE(*current, 600) << "told of the loaded library, edited or not yet";
    // All 600 from the file plus the one added. By now no update is pending, so no other number is
    // possible.
    EXPECT_EQ(snapshots.snippets().size(), 601);
    EXPECT_EQ(heard.count(QStringLiteral("loaded")), 1) << "announced once";
}
