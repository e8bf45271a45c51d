/*
 * Checks how safety backups are named, listed, pruned and written, using real files in temporary
 * folders. Names carry a UTC timestamp of fixed width, so order by name stands in for age, and
 * both listing and pruning go by it. Storing writes into an already opened PrivateFolder and then
 * prunes to the given count. The last test goes through the whole path, from a library to archive
 * bytes on disk and back.
 */
#include "library/SafetyBackups.h"

#include "library/AppData.h"
#include "library/LibraryArchive.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// A failed ASSERT returns from this helper only; the calling test records the failure but runs on.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("{}");
}

// Keeps the order of the paths, so comparing the result also checks the sorting.
QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& path : paths)
        out.append(QFileInfo(path).fileName());
    return out;
}

QString backupName(const char* stamp, const char* extension = "quillory")
{
    return safetyBackupPrefix + QString::fromLatin1(stamp) + QLatin1Char('.') +
           QString::fromLatin1(extension);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

} // namespace

TEST(SafetyBackupsTest, TimestampIsUtcWithFixedWidths)
{
    struct Case {
        QDateTime moment;
        const char* expected;
    };
    // Padding is what makes text order match time order: year 987 becomes 0987, and without the
    // zero it would sort after 2025.
    const Case cases[] = {
        {utc(2025, 3, 7, 14, 25, 30), "2025-03-07 142530"},
        // 00:30 on 1 January at UTC+2 is still the previous day in UTC.
        {QDateTime(QDate(2026, 1, 1), QTime(0, 30, 5), QTimeZone(2 * 3600)), "2025-12-31 223005"},
        {utc(987, 6, 5, 4, 3, 2), "0987-06-05 040302"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safetyBackupTimestamp(c.moment), QString::fromLatin1(c.expected));
    // Pins the helper to a literal name, since the tests below build their expectations with it.
    EXPECT_EQ(backupName("2025-03-07 142530"),
              QStringLiteral("Quillory Safety Backup 2025-03-07 142530.quillory"));
}

TEST(SafetyBackupsTest, ListsOnlySafetyBackupsNewestNameFirst)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Created out of date order, so the expected order can't simply be that of creation.
    for (const QString& name : {
             backupName("2025-01-02 000000"),
             backupName("2025-01-03 000000", "tessary"),
             backupName("2025-01-01 000000"),
             backupName("2025-01-04 000000", "json"),                             // other extension
             QStringLiteral("quillory safety backup 2025-01-05 000000.quillory"), // other case
             QStringLiteral("corrupt-decode-failed-1700000000-AB12.json"),
             QStringLiteral("Notes.quillory"),
         })
        touch(folder + QLatin1Char('/') + name);
    // Its name would sort first, so a listing that let folders through would show it at the head.
    QDir(folder).mkdir(backupName("2025-01-09 000000")); // a folder, not a backup

    // Both extensions share one order: the tessary file of 3 January comes before the quillory
    // file of 2 January.
    EXPECT_EQ(names(listSafetyBackups(folder)),
              (QStringList{backupName("2025-01-03 000000", "tessary"),
                           backupName("2025-01-02 000000"), backupName("2025-01-01 000000")}));
    EXPECT_TRUE(listSafetyBackups(folder + QStringLiteral("/missing")).isEmpty());
}

TEST(SafetyBackupsTest, PruningKeepsTheNewestAndLeavesOtherFilesAlone)
{
    struct Case {
        const char* label;
        int keep;
        QStringList present;
        QStringList remaining; // newest first
    };
    const QString b1 = backupName("2025-01-01 000000"), b2 = backupName("2025-01-02 000000"),
                  b3 = backupName("2025-01-03 000000"), b4 = backupName("2025-01-04 000000"),
                  b5 = backupName("2025-01-05 000000"), b6 = backupName("2025-01-06 000000"),
                  t0 = backupName("2024-12-31 000000", "tessary"),
                  t9 = backupName("2025-01-09 000000", "tessary");
    // The count spans both extensions, so t0 is the one to go when it is the oldest of six, and t9
    // pushes out b1 when it is the newest. A negative count removes nothing, whereas zero removes
    // every backup.
    const Case cases[] = {
        {"six become five", 5, {b1, b2, b3, b4, b5, b6}, {b6, b5, b4, b3, b2}},
        {"three stay", 5, {b1, b2, b3}, {b3, b2, b1}},
        {"old tessary goes", 5, {t0, b1, b2, b3, b4, b5}, {b5, b4, b3, b2, b1}},
        {"new tessary stays", 5, {b1, b2, b3, b4, b5, t9}, {t9, b5, b4, b3, b2}},
        {"negative keep", -1, {b1, b2, b3}, {b3, b2, b1}},
        {"keep zero", 0, {b1, b2}, {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const QString& name : c.present)
            touch(dir.filePath(name));
        const QString other = dir.filePath(QStringLiteral("corrupt-decode-failed-1-ABCD.json"));
        touch(other);
        pruneSafetyBackups(dir.path(), c.keep);
        EXPECT_EQ(names(listSafetyBackups(dir.path())), c.remaining) << c.label;
        // The listing leaves this file out, so its survival has to be checked by path, also when
        // the count is zero.
        EXPECT_TRUE(QFile::exists(other)) << c.label;
    }
}

TEST(SafetyBackupsTest, PruningNeverRemovesTheProtectedFile)
{
    QTemporaryDir dir;
    // A clock set back: the new file's name sorts below five newer-looking ones.
    for (const char* stamp : {"2030-01-01 000000", "2030-01-02 000000", "2030-01-03 000000",
                              "2030-01-04 000000", "2030-01-05 000000"})
        touch(dir.filePath(backupName(stamp)));
    const QString written = dir.filePath(backupName("2025-06-01 120000"));
    touch(written);

    // The protected file sorts sixth of six and would be the one removed. It takes one of the five
    // places instead, so the oldest of the others, 2030-01-01, goes.
    pruneSafetyBackups(dir.path(), 5, written);
    const QStringList remaining = names(listSafetyBackups(dir.path()));
    EXPECT_EQ(remaining.size(), 5);
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_FALSE(remaining.contains(backupName("2030-01-01 000000")));

    // Protection outweighs the count: even zero leaves this one file.
    pruneSafetyBackups(dir.path(), 0, written);
    EXPECT_EQ(names(listSafetyBackups(dir.path())), QStringList{backupName("2025-06-01 120000")});
}

TEST(SafetyBackupsTest, StoringWritesPrivateFilesWithDistinctNamesWithinOneSecond)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Data/Backups")); // missing yet
    const QDateTime moment = utc(2025, 3, 7, 14, 25, 30);

    // In Qt's permission bits 0x0070 covers the group and 0x0007 everyone else, so the mask leaves
    // out the owner's bits.
    const QFileDevice::Permissions groupAndOther(0x0077);

    QStringList written;
    for (int i = 0; i < 3; ++i) {
        // The first round has to create the folder and its parent; the later two open the one that
        // is there.
        const auto result =
            storeSafetyBackup(QByteArray::number(i), *PrivateFolder::open(folder), moment, 5);
        ASSERT_TRUE(result.has_value());
        written.append(*result);
    }
    // The first file has no counter and the second starts at _002. In character order the dot
    // sorts before the underscore, so the plain name counts as the oldest of its second.
    EXPECT_EQ(
        names(written),
        (QStringList{QStringLiteral("Quillory Safety Backup 2025-03-07 142530.quillory"),
                     QStringLiteral("Quillory Safety Backup 2025-03-07 142530_002.quillory"),
                     QStringLiteral("Quillory Safety Backup 2025-03-07 142530_003.quillory")}));
    // Newest first by name is also the order of writing.
    EXPECT_EQ(listSafetyBackups(folder), (QStringList{written[2], written[1], written[0]}));
    // Contents 0, 1 and 2 show that no later write replaced an earlier file.
    for (int i = 0; i < 3; ++i) {
        QFile file(written[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray::number(i));
        EXPECT_EQ(file.permissions() & groupAndOther, 0);
    }
    EXPECT_EQ(QFileInfo(folder).permissions() & groupAndOther, 0);
}

TEST(SafetyBackupsTest, SixthBackupWithinOneSecondPrunesTheOldest)
{
    QTemporaryDir dir;
    const QDateTime moment = utc(2025, 3, 7, 14, 25, 30);
    const PrivateFolder folder = *PrivateFolder::open(dir.path());
    QStringList written;
    // The sixth write prunes the plain name and the seventh prunes _002, which leaves _003 to
    // _007. Taking the first free name would give the seventh write the plain name again, which
    // sorts as the oldest and would be the next to go.
    for (int i = 0; i < 7; ++i)
        written.append(storeSafetyBackup("x", folder, moment, 5).value());
    // After pruning the counter keeps counting up rather than reusing a freed name.
    EXPECT_EQ(listSafetyBackups(dir.path()),
              (QStringList{written[6], written[5], written[4], written[3], written[2]}));
    EXPECT_TRUE(names(written).last().endsWith(QStringLiteral("_007.quillory")));
}

// A link put where the checked folder was never takes the backup; a folder
// gone since it was checked fails with the system's reason.
TEST(SafetyBackupsTest, WritesOnlyIntoTheFolderThatWasChecked)
{
    QTemporaryDir dir;
    const QString checked = dir.filePath(QStringLiteral("Backups"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    const QDateTime moment = utc(2025, 3, 7, 14, 25, 30);
    // Opening creates the folder, and the handle is held while the path is given to something else
    // below.
    const PrivateFolder folder = *PrivateFolder::open(checked);
    ASSERT_TRUE(QDir().mkdir(theirs));
    // The handle stays with the renamed directory, while its old path becomes a link to another
    // folder. A write that looked the path up again would land in theirs.
    ASSERT_TRUE(QDir().rename(checked, moved));
    ASSERT_TRUE(QFile::link(theirs, checked));

    ASSERT_TRUE(storeSafetyBackup("x", folder, moment, 5).has_value());
    // Hidden entries are included so that a leftover temporary file would show up too.
    EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_EQ(QDir(moved).entryList(QDir::Files),
              QStringList{QStringLiteral("Quillory Safety Backup 2025-03-07 142530.quillory")});

    // The link still stands at the old path, so the next store can fail only if it uses the
    // removed directory itself.
    ASSERT_TRUE(QDir(moved).removeRecursively());
    const auto gone = storeSafetyBackup("x", folder, moment, 5);
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().kind, SnapshotError::Kind::writeFailed);
    EXPECT_EQ(gone.error().reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

TEST(SafetyBackupsTest, WritesTheLibraryAsAnArchiveThatReadsBack)
{
    AppData library;
    // Deliberately not the version written: the archive must carry 1 in the envelope and in the
    // data, whatever the library in memory says.
    library.schemaVersion = 0;
    Prompt list;
    list.id = QUuid::createUuid();
    list.title = QStringLiteral("Deploy");
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = QStringLiteral("kubectl rollout status deploy/web");
    list.snippets = {snippet};
    library.loosePrompts = {list};

    const QTemporaryDir dir;
    const QString backups = dir.filePath(QStringLiteral("Backups"));
    const auto result =
        writeSafetyBackup(library, QStringLiteral("2.1"), 5, *PrivateFolder::open(backups),
                          utc(2025, 3, 7, 14, 25, 30));
    ASSERT_TRUE(result.has_value());
    const QString path = *result;
    EXPECT_EQ(path, backups + QStringLiteral("/Quillory Safety Backup 2025-03-07 142530.quillory"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Malformed JSON would give an empty object here, so the checks below would fail on their
    // values rather than crash.
    const QJsonObject envelope = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(envelope.value(QLatin1String("schemaVersion")).toInt(), 1);
    EXPECT_EQ(envelope.value(QLatin1String("appVersion")).toString(), QStringLiteral("2.1"));
    // Comes from the same moment as the file name, in ISO form with Z for UTC.
    EXPECT_EQ(envelope.value(QLatin1String("exportedAt")).toString(),
              QStringLiteral("2025-03-07T14:25:30Z"));
    EXPECT_EQ(envelope.value(QLatin1String("data"))
                  .toObject()
                  .value(QLatin1String("schemaVersion"))
                  .toInt(),
              1);

    const auto decoded = decodeLibraryArchive(bytes);
    ASSERT_TRUE(decoded.has_value());
    // The version is the one difference allowed; identifiers, title and content must survive the
    // round trip unchanged.
    AppData expected = library;
    expected.schemaVersion = 1;
    EXPECT_EQ(*decoded, expected);
}
