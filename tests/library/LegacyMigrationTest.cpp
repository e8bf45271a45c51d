/*
 * Runs the takeover of folders and settings from the earlier names Tessary and Dorvel on a real
 * directory and checks what is left on disk and in an in-memory preference store. A test lays out
 * small text files under an emptied base directory, calls the migration and compares the folders
 * as sorted lists of paths and contents. Later tests add links, file modes, a lock and system call
 * filters that kill the process or make renames fail. Such a filter can't be lifted again, so it
 * is set in a child process or in a thread that then ends.
 */
#include "library/LegacyMigration.h"
#include "platform/Paths.h"
#include "support/FailingFolderSync.h"
#include "support/MemoryPreferences.h"

#include "LibraryTestPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <iterator>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Parent folders are made on the way, so a test can name a nested file straight off. ASSERT_TRUE
// needs a void function; a failed open is recorded and leaves this helper, but the calling test
// goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The marker keeps a file that can't be opened apart from an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every item under `root` with the contents of the regular files, as
// "relative/path=contents"; others, never opened, as "relative/path".
QStringList tree(const QString& root)
{
    QStringList out;
    const QDir dir(root);
    // Sorting by name fixes the order in which the expected lists are written. An empty or missing
    // folder adds no entry, so this list can't tell the two apart.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isDir()) {
            for (const QString& inner : tree(info.filePath()))
                out << info.fileName() + u'/' + inner;
        } else if (info.isFile()) {
            // isFile() comes first because opening a FIFO for reading would block until something
            // opens it for writing.
            out << info.fileName() + u'=' + QString::fromUtf8(readAll(info.filePath()));
        } else {
            out << info.fileName();
        }
    }
    return out;
}

// SetUp runs once for a test, not for each row of a table, so the table tests clear `base` in
// their own loops. It is deleted whole, so Paths::genericDataDirectory() must name a directory
// that tests may destroy.
class LegacyMigrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = Paths::genericDataDirectory();
        QDir(base).removeRecursively();
        QDir().mkpath(base);
    }
    void TearDown() override { QDir(base).removeRecursively(); }
    void file(const QString& relative, const char* contents)
    {
        writeAll(base + u'/' + relative, contents);
    }
    QStringList folder(const char* name) const { return tree(base + u'/' + QLatin1String(name)); }

    QString base;
    MemoryPreferences preferences;
};

} // namespace

TEST_F(LegacyMigrationTest, NewUserGetsAnEmptyFolderAndTheFlag)
{
    migrateFromLegacyNamesIfNeeded(preferences);
    // folder() is empty for a missing directory too, so existence is checked on its own.
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/Quillory")).isDir());
    EXPECT_TRUE(folder("Quillory").isEmpty());
    EXPECT_TRUE(preferences.boolean(QStringLiteral("quillory.migrationFromLegacyNames.v1")));
    EXPECT_EQ(preferences.allKeys(),
              QStringList{QStringLiteral("quillory.migrationFromLegacyNames.v1")});
}

TEST_F(LegacyMigrationTest, OnlyTessaryIsMovedWhole)
{
    file(QStringLiteral("Tessary/data.json"), "T");
    file(QStringLiteral("Tessary/Backups/a.quillory"), "ta");
    // A file that is neither the library nor a backup tells a move of the whole folder from a copy
    // of known items.
    file(QStringLiteral("Tessary/cache/x"), "other");
    migrateFromLegacyNamesIfNeeded(preferences);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Tessary")));
    EXPECT_EQ(folder("Quillory"),
              (QStringList{QStringLiteral("Backups/a.quillory=ta"), QStringLiteral("cache/x=other"),
                           QStringLiteral("data.json=T")}));
}

TEST_F(LegacyMigrationTest, TessaryMovedAndDorvelBackupsMerged)
{
    // With both earlier names present, Tessary is the one moved and its library decides. Dorvel's
    // "D" isn't used; just its backups are added, by copying.
    file(QStringLiteral("Tessary/data.json"), "T");
    file(QStringLiteral("Tessary/Backups/same.quillory"), "tessary");
    file(QStringLiteral("Dorvel/data.json"), "D");
    file(QStringLiteral("Dorvel/Backups/same.quillory"), "dorvel");
    file(QStringLiteral("Dorvel/Backups/old.tessary"), "dorvel old");
    migrateFromLegacyNamesIfNeeded(preferences);
    // Both folders had a same.quillory: the one moved in from Tessary stays, and Dorvel's is
    // skipped. old.tessary had no namesake, so it is copied.
    EXPECT_EQ(folder("Quillory"), (QStringList{QStringLiteral("Backups/old.tessary=dorvel old"),
                                               QStringLiteral("Backups/same.quillory=tessary"),
                                               QStringLiteral("data.json=T")}));
    EXPECT_EQ(folder("Dorvel"), (QStringList{QStringLiteral("Backups/old.tessary=dorvel old"),
                                             QStringLiteral("Backups/same.quillory=dorvel"),
                                             QStringLiteral("data.json=D")}));
}

TEST_F(LegacyMigrationTest, ExistingCurrentFolderIsMergedIntoWithoutOverwriting)
{
    const struct {
        const char* name;
        bool currentHasLibrary;
        const char* expectedLibrary;
    } cases[] = {
        {"current library kept", true, "Q"},
        {"earlier library copied in", false, "T"},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        // Making Backups also makes Quillory itself, so both rows merge into an existing folder.
        // In the second row it holds no data.json, and Tessary's "T" fills the gap.
        QDir().mkpath(base + QStringLiteral("/Quillory/Backups"));
        if (c.currentHasLibrary)
            file(QStringLiteral("Quillory/data.json"), "Q");
        file(QStringLiteral("Quillory/Backups/b"), "mine");
        file(QStringLiteral("Tessary/data.json"), "T");
        file(QStringLiteral("Tessary/Backups/b"), "theirs");
        file(QStringLiteral("Tessary/Backups/c"), "new");
        migrateLegacyDataFolder();
        EXPECT_EQ(readAll(base + QStringLiteral("/Quillory/data.json")),
                  QByteArray(c.expectedLibrary))
            << c.name;
        EXPECT_EQ(readAll(base + QStringLiteral("/Quillory/Backups/b")), QByteArray("mine"))
            << c.name;
        EXPECT_EQ(readAll(base + QStringLiteral("/Quillory/Backups/c")), QByteArray("new"))
            << c.name;
        EXPECT_EQ(folder("Tessary"),
                  (QStringList{QStringLiteral("Backups/b=theirs"), QStringLiteral("Backups/c=new"),
                               QStringLiteral("data.json=T")}))
            << c.name;
    }
}

TEST_F(LegacyMigrationTest, KeysAreCopiedOnceWithDorvelFirst)
{
    Preferences& p = preferences;
    const QStringList recentDorvel{QStringLiteral("D1")};
    // Both earlier names hold this key and Dorvel's D1 wins over T1. Folders go the other way
    // round, with Tessary's library taken before Dorvel's.
    p.setValue(QStringLiteral("dorvel.recentSnippetIDs"), recentDorvel);
    p.setValue(QStringLiteral("tessary.recentSnippetIDs"), QStringList{QStringLiteral("T1")});
    p.setValue(QStringLiteral("tessary.lastSelectedListID"), QStringLiteral("list-T"));
    // The case of the prefix is kept: "Tessary." turns into "Quillory.", while "tessary." turns
    // into "quillory.". The ending, here ABC, is carried over as it is.
    p.setValue(QStringLiteral("Tessary.systemVariable.snippetNumberSequence.ABC"), 7);
    p.setValue(QStringLiteral("Dorvel.systemVariable.snippetNumberSequence.DEF"), 3);
    p.setValue(QStringLiteral("Quillory.systemVariable.snippetNumberSequence.DEF"), 9);
    migrateFromLegacyNamesIfNeeded(preferences);
    EXPECT_EQ(p.value(QStringLiteral("quillory.recentSnippetIDs")), QVariant(recentDorvel));
    EXPECT_EQ(p.value(QStringLiteral("quillory.lastSelectedListID")),
              QVariant(QStringLiteral("list-T")));
    EXPECT_EQ(p.value(QStringLiteral("Quillory.systemVariable.snippetNumberSequence.ABC")),
              QVariant(7));
    EXPECT_EQ(p.value(QStringLiteral("Quillory.systemVariable.snippetNumberSequence.DEF")),
              QVariant(9));
    EXPECT_TRUE(p.contains(QStringLiteral("Tessary.systemVariable.snippetNumberSequence.ABC")));
    EXPECT_TRUE(p.contains(QStringLiteral("tessary.recentSnippetIDs")));
}

TEST_F(LegacyMigrationTest, ExistingCurrentKeyIsKept)
{
    Preferences& p = preferences;
    p.setValue(QStringLiteral("quillory.recentSnippetIDs"), QStringList{QStringLiteral("Q")});
    p.setValue(QStringLiteral("dorvel.recentSnippetIDs"), QStringList{QStringLiteral("D")});
    migrateLegacyDefaults(preferences);
    EXPECT_EQ(p.stringList(QStringLiteral("quillory.recentSnippetIDs")),
              QStringList{QStringLiteral("Q")});
}

// Once the move has run, settings are never copied again, and an earlier
// folder is taken over again only while the current one is missing.
TEST_F(LegacyMigrationTest, RunsOnceButForAMissingCurrentFolder)
{
    // The flag is set in both rows. With a current folder nothing moves; without one Tessary is
    // moved, not copied, so its own list comes out empty.
    const struct {
        const char* name;
        bool currentExists;
        QStringList quillory;
        QStringList tessary;
    } cases[] = {
        {"current folder there",
         true,
         {QStringLiteral("data.json=Q")},
         {QStringLiteral("data.json=T")}},
        {"current folder missing", false, {QStringLiteral("data.json=T")}, {}},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        MemoryPreferences p;
        p.setValue(QStringLiteral("quillory.migrationFromLegacyNames.v1"), true);
        p.setValue(QStringLiteral("tessary.recentSnippetIDs"), QStringLiteral("x"));
        file(QStringLiteral("Tessary/data.json"), "T");
        if (c.currentExists)
            file(QStringLiteral("Quillory/data.json"), "Q");
        migrateFromLegacyNamesIfNeeded(p);
        EXPECT_EQ(folder("Quillory"), c.quillory) << c.name;
        EXPECT_EQ(folder("Tessary"), c.tessary) << c.name;
        // The earlier setting is there to be copied, so its absence under the current name shows
        // that the flag still holds for settings when the folder is taken over again.
        EXPECT_FALSE(p.contains(QStringLiteral("quillory.recentSnippetIDs"))) << c.name;
    }
}

// A folder the start would refuse under the current name is not moved: its
// library and backups are copied, through links, into a new private current
// folder, and it stays as it was, links and what they point to included.
// Only regular files are copied: a FIFO is never opened.
TEST_F(LegacyMigrationTest, AFolderTheStartWouldRefuseIsCopiedFrom)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString synced = outside.filePath(QStringLiteral("synced"));
    const QString tessary = base + QStringLiteral("/Tessary");
    // The FIFO has no writer, so a migration that opened it for a plain read would hang here
    // instead of failing.
    const auto syncedFolder = [&] {
        writeAll(synced + QStringLiteral("/data.json"), "T");
        writeAll(synced + QStringLiteral("/Backups/a.quillory"), "ta");
        ASSERT_EQ(
            ::mkfifo(QFile::encodeName(synced + QStringLiteral("/Backups/fifo")).constData(), 0600),
            0);
    };
    const auto link = [](const QString& target, const QString& name) {
        ASSERT_TRUE(QFile::link(target, name));
    };
    // Each row gives one reason for refusal: the folder, its library or its backups is a link, or
    // its mode lets others write. Whatever the reason, the copy has to come out the same.
    const struct {
        const char* name;
        std::function<void()> setUp;
    } cases[] = {
        {"a link to a folder",
         [&] {
             syncedFolder();
             link(synced, tessary);
         }},
        {"a linked library file",
         [&] {
             syncedFolder();
             QDir().mkpath(tessary + QStringLiteral("/Backups"));
             link(synced + QStringLiteral("/data.json"), tessary + QStringLiteral("/data.json"));
             file(QStringLiteral("Tessary/Backups/a.quillory"), "ta");
         }},
        {"a linked backups folder",
         [&] {
             syncedFolder();
             file(QStringLiteral("Tessary/data.json"), "T");
             link(synced + QStringLiteral("/Backups"), tessary + QStringLiteral("/Backups"));
         }},
        {"others may write in it",
         [&] {
             file(QStringLiteral("Tessary/data.json"), "T");
             file(QStringLiteral("Tessary/Backups/a.quillory"), "ta");
             // chmod sets this mode exactly, where a mode given at creation would be cut by the
             // umask.
             ASSERT_EQ(::chmod(QFile::encodeName(tessary).constData(), 0777), 0);
         }},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        QDir().mkpath(base);
        // mkfifo fails when the name exists, so the link target has to go before a row builds it
        // again.
        QDir(synced).removeRecursively();
        c.setUp();
        // tree() looks through links and would read the same if a link were replaced by a copy of
        // its target. Link state, target and permissions reveal such a swap.
        const auto shape = [](const QString& path) {
            const QFileInfo info(path);
            return std::make_tuple(info.isSymLink(), info.symLinkTarget(), info.permissions());
        };
        const auto tessaryBefore = shape(tessary);
        const auto libraryBefore = shape(tessary + QStringLiteral("/data.json"));
        const auto backupsBefore = shape(tessary + QStringLiteral("/Backups"));
        const QStringList syncedBefore = tree(synced);
        const QStringList tessaryTree = tree(tessary);

        MemoryPreferences fresh;
        migrateFromLegacyNamesIfNeeded(fresh);
        EXPECT_EQ(folder("Quillory"), (QStringList{QStringLiteral("Backups/a.quillory=ta"),
                                                   QStringLiteral("data.json=T")}))
            << c.name;
        // lstat doesn't follow links, so a current folder that was itself a link would fail
        // S_ISDIR. The mask 07777 takes in the set-ID and sticky bits as well, so the mode must be
        // 0700 and nothing more.
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(base + QStringLiteral("/Quillory")).constData(), &info),
                  0);
        EXPECT_TRUE(S_ISDIR(info.st_mode) && (info.st_mode & 07777) == 0700) << c.name;
        for (const char* name : {"/Quillory/data.json", "/Quillory/Backups/a.quillory"}) {
            ASSERT_EQ(::lstat(QFile::encodeName(base + QLatin1String(name)).constData(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & 07777) == 0600) << c.name << name;
        }
        EXPECT_EQ(shape(tessary), tessaryBefore) << c.name;
        EXPECT_EQ(shape(tessary + QStringLiteral("/data.json")), libraryBefore) << c.name;
        EXPECT_EQ(shape(tessary + QStringLiteral("/Backups")), backupsBefore) << c.name;
        EXPECT_EQ(tree(tessary), tessaryTree) << c.name;
        EXPECT_EQ(tree(synced), syncedBefore) << c.name;
    }
}

namespace {

// Meets every rename of this thread, and of the threads it starts, with
// `action`; false where the system lets no thread filter its own calls.
bool atEveryRename(unsigned action)
{
    // The filter loads the number of the system call and compares it with three others. A jump
    // counts from the instruction after it, so the offsets 3, 2 and 1 all land on the last return,
    // which gives `action`; without a match control falls through to the allow. A comparison added
    // here means raising the offsets above it.
    sock_filter atRename[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, action),
    };
    // The kernel copies the program while installing it, so the local array may go. The filter
    // stays for the rest of the thread's life, so call this where the thread or process is about
    // to end.
    return testenv::filterThisThread({std::size(atRename), atRename});
}

// Ends this process at its first rename, as kill -9 would mid-copy: the
// copied file is written but has not taken its name.
void killAtTheFirstRename()
{
    // Exit code 2 isn't a death by SIGSYS, so on a system that refuses the filter the caller's
    // expectation fails instead of passing unnoticed.
    if (!atEveryRename(SECCOMP_RET_KILL_PROCESS))
        ::_exit(2);
}

} // namespace

// An earlier folder put back after the migration ran, which is copied
// rather than moved: the copy is killed before its first file has its
// name. The next start finds no current folder and copies again, whole; the
// folder the cut copy filled is gone.
TEST_F(LegacyMigrationTest, ACopyCutShortIsMadeWholeAtTheNextStart)
{
    file(QStringLiteral("Tessary/data.json"), "T");
    file(QStringLiteral("Tessary/Backups/a.quillory"), "ta");
    file(QStringLiteral("Tessary/Backups/b.quillory"), "tb");
    // Others may write in it: the start wouldn't take it as it is.
    ASSERT_EQ(::chmod(QFile::encodeName(base + QStringLiteral("/Tessary")).constData(), 0777), 0);
    preferences.setValue(QStringLiteral("quillory.migrationFromLegacyNames.v1"), true);
    // The statement runs in a child process, which takes the filter and its changes to
    // `preferences` with it. Just what it wrote to disk is left for the call below.
    // SECCOMP_RET_KILL_PROCESS ends the child as if by SIGSYS.
    EXPECT_EXIT(
        {
            killAtTheFirstRename();
            migrateFromLegacyNamesIfNeeded(preferences);
        },
        ::testing::KilledBySignal(SIGSYS), "");

    migrateFromLegacyNamesIfNeeded(preferences);
    EXPECT_EQ(folder("Quillory"), (QStringList{QStringLiteral("Backups/a.quillory=ta"),
                                               QStringLiteral("Backups/b.quillory=tb"),
                                               QStringLiteral("data.json=T")}));
    // folder() would skip hidden names within a listing, so this one asks for them: a leftover
    // partial copy would show as a third entry.
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Quillory"), QStringLiteral("Tessary")}));
}

// A folder a start is copying into holds a lock: another start leaves it
// alone, and removes it once no start holds it.
TEST_F(LegacyMigrationTest, AFolderACopyFillsIsRemovedOnlyOnceNoStartHoldsIt)
{
    file(QStringLiteral("Quillory/data.json"), "Q");
    file(QStringLiteral(".Quillory-copying-x1/data.json"), "T");
    // An flock lock belongs to the open file description, not to the process, so an attempt
    // through another open of this folder conflicts with it even though the migration runs in the
    // same process.
    const int held = ::open(QFile::encodeName(base + QStringLiteral("/.Quillory-copying-x1")),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    migrateFromLegacyNamesIfNeeded(preferences);
    EXPECT_EQ(folder(".Quillory-copying-x1"), QStringList{QStringLiteral("data.json=T")});
    ::close(held);
    // Closing the descriptor has released the lock, and nothing else differs from the first call.
    migrateFromLegacyNamesIfNeeded(preferences);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/.Quillory-copying-x1")));
    EXPECT_EQ(folder("Quillory"), QStringList{QStringLiteral("data.json=Q")});
}

// A folder copied rather than moved, where the file system can't rename
// without replacing (a FUSE mount, NFS, eCryptfs), still takes the current
// name with all it holds. When no rename goes through at all, the start is
// told that the earlier library stayed behind, and where.
TEST_F(LegacyMigrationTest, ACopyTakesTheNameWhereRenamesCantRefuseToReplaceOrSaysWhyNot)
{
    // The first row has renames with either flag refused, which leaves a plain rename as the way
    // to the name. The second answers each rename with EIO, the error number going into the low
    // bits that SECCOMP_RET_DATA covers. `told` says whether the start has to report the folder
    // left behind.
    const struct {
        const char* name;
        std::function<bool()> filter;
        QStringList quillory;
        bool told;
    } cases[] = {
        {"no rename without replacing",
         [] { return testenv::refuseRenameFlagsOnThisThread(RENAME_NOREPLACE | RENAME_EXCHANGE); },
         {QStringLiteral("Backups/a.quillory=ta"), QStringLiteral("data.json=T")},
         false},
        {"no rename at all",
         [] { return atEveryRename(SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)); },
         {},
         true},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        file(QStringLiteral("Tessary/data.json"), "T");
        file(QStringLiteral("Tessary/Backups/a.quillory"), "ta");
        // Others may write in it: the start wouldn't take it as it is.
        const QString tessary = base + QStringLiteral("/Tessary");
        ASSERT_EQ(::chmod(QFile::encodeName(tessary).constData(), 0777), 0);
        MemoryPreferences fresh;
        bool filtered = false;
        QString problem;
        // Each row filters a thread of its own, so later rows and tests run unfiltered. The join
        // comes before the results are read, so they need no lock.
        std::thread([&] {
            filtered = c.filter();
            if (filtered)
                problem = migrateFromLegacyNamesIfNeeded(fresh);
        }).join();
        if (!filtered)
            GTEST_SKIP() << "this system lets no thread filter its own system calls";
        EXPECT_EQ(folder("Quillory"), c.quillory) << c.name;
        // When no rename works, neither Quillory nor a hidden partial copy may stay behind.
        EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  c.told ? QStringList{QStringLiteral("Tessary")}
                         : (QStringList{QStringLiteral("Quillory"), QStringLiteral("Tessary")}))
            << c.name;
        EXPECT_EQ(folder("Tessary"), (QStringList{QStringLiteral("Backups/a.quillory=ta"),
                                                  QStringLiteral("data.json=T")}))
            << c.name;
        // The message has to hold the path in double quotes. In the first row it need not be
        // empty, but it mustn't name the folder that way.
        EXPECT_EQ(problem.contains(u'"' + tessary + u'"'), c.told)
            << c.name << ": " << problem.toStdString();
    }
}
