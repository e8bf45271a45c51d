#include "platform/PrivateFolder.h"
#include "platform/Paths.h"
#include "platform/TerminalLauncher.h"
#include "platform/linux/SystemTerminalLauncher.h"
#include "support/FailingFolderSync.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An account that is not the tester's: the folders an attacker made first
// are played by folders given to it, which only root can do.
constexpr uid_t otherUser = 65534;

bool giveToAnotherUser(const QString& path)
{
    return ::chown(QFile::encodeName(path).constData(), otherUser, otherUser) == 0;
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

void makeFolder(const QString& path, mode_t mode)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Sets an environment variable for one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedVariable()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

class PrivateFolderTest : public testing::Test {
protected:
    QString at(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }

    QTemporaryDir dir{testenv::root() + QStringLiteral("/private-XXXXXX")};
};

} // namespace

TEST_F(PrivateFolderTest, MakesOrChecksTheFolderAndEveryFolderOnTheWay)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> arrange;
        bool accepted;
        const char* why; // in the refusal
        bool needsAnotherUser = false;
    };
    const Case cases[] = {
        {"missing, with a missing parent", [](const QString&) {}, true, ""},
        {"ours, readable by others", [](const QString& f) { makeFolder(f, 0755); }, true, ""},
        {"ours, others may write in it", [](const QString& f) { makeFolder(f, 0777); }, false,
         "other users may write in it"},
        {"a link to a private folder",
         [](const QString& f) {
             makeFolder(f + QStringLiteral("-real"), 0700);
             QDir().mkpath(QFileInfo(f).path());
             QFile::link(f + QStringLiteral("-real"), f);
         },
         false, "symbolic link"},
        {"a file",
         [](const QString& f) {
             QDir().mkpath(QFileInfo(f).path());
             QFile file(f);
             file.open(QIODevice::WriteOnly);
         },
         false, "not a folder"},
        {"in a parent that others may rename things in",
         [](const QString& f) { makeFolder(QFileInfo(f).path(), 0777); }, false,
         "other users may rename what is in it"},
        {"in a sticky parent that others may write in",
         [](const QString& f) { makeFolder(QFileInfo(f).path(), 01777); }, true, ""},
        {"made first by another user",
         [](const QString& f) {
             makeFolder(f, 0700);
             giveToAnotherUser(f);
         },
         false, "belongs to another user", true},
        {"in a parent of another user",
         [](const QString& f) {
             makeFolder(QFileInfo(f).path(), 0755);
             giveToAnotherUser(QFileInfo(f).path());
         },
         false, "belongs to another user", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString folder = at(QStringLiteral("case%1/parent/folder").arg(index++));
        if (c.needsAnotherUser && ::geteuid() != 0)
            continue; // only root can give a folder away
        c.arrange(folder);
        const auto opened = PrivateFolder::open(folder);
        EXPECT_EQ(opened.has_value(), c.accepted) << c.name;
        if (opened) {
            EXPECT_EQ(opened->path(), folder) << c.name;
            EXPECT_EQ(modeOf(folder), mode_t(0700)) << c.name;
        } else {
            EXPECT_TRUE(opened.error().contains(QString::fromUtf8(c.why)))
                << opened.error().toStdString();
        }
    }
}

TEST_F(PrivateFolderTest, FilesAreMadeInTheFolderThatWasCheckedAndNeverOverAnExistingOne)
{
    const auto folder = PrivateFolder::open(at(QStringLiteral("launch")));
    ASSERT_TRUE(folder);
    const auto inner = folder->newSubfolder(QStringLiteral("run-"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(modeOf(inner->path()), mode_t(0700));
    EXPECT_TRUE(inner->writeNewFile(QStringLiteral("rc"), "mine"));
    EXPECT_EQ(modeOf(inner->filePath(QStringLiteral("rc"))), mode_t(0600));
    EXPECT_FALSE(inner->writeNewFile(QStringLiteral("rc"), "again"));

    // Someone renames the checked folder away and puts a folder of theirs in
    // its place: what is written still lands in the folder that was checked.
    const QString moved = at(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(inner->path(), moved));
    makeFolder(inner->path(), 0777);
    EXPECT_TRUE(inner->writeNewFile(QStringLiteral("next"), "mine"));
    EXPECT_TRUE(QFile::exists(moved + QStringLiteral("/next")));
    EXPECT_FALSE(QFile::exists(inner->path() + QStringLiteral("/next")));

    // A link where a new file should go is not followed.
    const QString target = at(QStringLiteral("target"));
    QFile::link(target, moved + QStringLiteral("/link"));
    EXPECT_FALSE(inner->writeNewFile(QStringLiteral("link"), "mine"));
    EXPECT_FALSE(QFile::exists(target));
}

// Without a session runtime folder the program's runtime folder is in the
// user's own cache folder: a folder another user made first in the
// temporary folder is never used.
TEST_F(PrivateFolderTest, WithoutASessionRuntimeFolderTheUsersOwnCacheFolderIsUsed)
{
    const QString temporary = at(QStringLiteral("tmp"));
    makeFolder(temporary, 01777);
    for (const QString& planted :
         {QStringLiteral("quillory-%1").arg(::getuid()),
          QStringLiteral("runtime-%1").arg(qEnvironmentVariable("USER"))}) {
        makeFolder(temporary + QLatin1Char('/') + planted, 0777);
        giveToAnotherUser(temporary + QLatin1Char('/') + planted);
    }
    const ScopedVariable tmpdir("TMPDIR", temporary);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QString());
    const auto folder = Paths::runtimeFolder();
    ASSERT_TRUE(folder) << folder.error().toStdString();
    EXPECT_EQ(folder->path(),
              qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Quillory/runtime"));
    struct stat info {};
    ASSERT_EQ(::fstat(folder->descriptor(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
}

// A session runtime folder that another user owns (as after su) is refused,
// and so is the launch that needs it: no rc file of theirs reaches a shell.
TEST_F(PrivateFolderTest, ALaunchRefusesARuntimeFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const QString foreign = at(QStringLiteral("run-user"));
    makeFolder(foreign, 0700);
    ASSERT_TRUE(giveToAnotherUser(foreign));
    const ScopedVariable runtime("XDG_RUNTIME_DIR", foreign);
    const auto folder = Paths::runtimeFolder();
    ASSERT_FALSE(folder);
    EXPECT_TRUE(folder.error().contains(QStringLiteral("belongs to another user")));

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TERMINAL"), QStringLiteral("/bin/true"));
    SystemTerminalLauncher launcher(QStringLiteral("/bin/bash"), environment);
    const auto launched = launcher.openWithPromptText(QStringLiteral("ls"));
    ASSERT_FALSE(launched);
    EXPECT_TRUE(launched.error().contains(QStringLiteral("belongs to another user")))
        << launched.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(foreign + QStringLiteral("/quillory-launch")));
}

// Empty stretches are nothing to write; a write that waited for them to
// shrink would never return.
TEST_F(PrivateFolderTest, EmptyFilesAndEmptyPiecesAreWrittenAsNothing)
{
    const auto folder = PrivateFolder::open(at(QStringLiteral("files")));
    ASSERT_TRUE(folder);
    const auto contents = [&](const QString& name) {
        QFile file(folder->filePath(name));
        return file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
    };

    ASSERT_TRUE(folder->writeNewFile(QStringLiteral("new"), QByteArray()));
    EXPECT_EQ(contents(QStringLiteral("new")), QByteArray());

    const std::vector<std::pair<const char*, std::vector<QByteArray>>> cases = {
        {"no piece", {}},
        {"one empty piece", {""}},
        {"an empty piece first", {"", "ab"}},
        {"an empty piece between", {"ab", "", "cd"}},
        {"an empty piece last", {"ab", ""}},
        {"only empty pieces", {"", "", ""}},
    };
    for (const auto& [what, pieces] : cases) {
        const auto written = folder->replaceFile(
            QStringLiteral("replaced"),
            [&pieces = pieces](const auto&, const PrivateFolder::PutPiece& put) {
                for (const QByteArray& bytes : pieces)
                    put(FilePiece{bytes});
            });
        ASSERT_TRUE(written) << what;
        QByteArray whole;
        for (const QByteArray& bytes : pieces)
            whole += bytes;
        EXPECT_EQ(contents(QStringLiteral("replaced")), whole) << what;
    }
}

// Another process of this user finds the file being written under its
// temporary name and writes into it before the lease is taken, or when the
// file is not kept under a lease at all. Only a process that may override
// file modes (root) gets in unseen: every other one is refused, or, when it
// gave itself the right to write first, the save fails. Either way what is
// written and kept is only what the writer wrote.
TEST_F(PrivateFolderTest, AFileBeingWrittenIsNotWrittenToByAnotherProcess)
{
    enum class Outcome { saved, refused };
    const struct {
        const char* what;
        bool givesItselfTheRight;
        bool leased;
        Outcome outcome;
    } cases[] = {
        {"opens it to write", false, true, Outcome::saved},
        {"makes it writable first", true, true, Outcome::refused},
        {"makes a file kept without a lease writable first", true, false, Outcome::refused},
    };
    QTemporaryDir leased(testenv::leaseRoot() + QStringLiteral("/private-XXXXXX"));
    for (const auto& c : cases) {
        const auto folder = PrivateFolder::open(leased.filePath(QString::fromLatin1(c.what)));
        ASSERT_TRUE(folder) << c.what;
        const QString name = QStringLiteral("data.json");
        KeptFile kept;
        const auto write = [&](const QByteArray& first, const QByteArray& second,
                               const std::function<void()>& between) {
            return folder->replaceFile(
                name,
                [&](const auto&, const PrivateFolder::PutPiece& put) {
                    put(FilePiece{first});
                    between();
                    put(FilePiece{second});
                },
                c.leased ? &kept : nullptr);
        };
        ASSERT_TRUE(write("old ", "file", [] {}));

        const auto written = write("first half, ", "second half", [&] {
            const QStringList temporary =
                QDir(folder->path())
                    .entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::System);
            ASSERT_EQ(temporary.size(), 1);
            const QByteArray path = QFile::encodeName(folder->filePath(temporary.first()));
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Without capabilities even root may only do what the
                // file's mode lets its owner do.
                __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
                __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
                if (::syscall(SYS_capset, &header, none) != 0 ||
                    (c.givesItselfTheRight && ::chmod(path.constData(), 0600) != 0))
                    ::_exit(2);
                const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
                ::_exit(fd >= 0 && ::pwrite(fd, "THEIRS", 6, 0) == 6 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << c.what;
        });
        QFile file(folder->filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.what;
        if (c.outcome == Outcome::saved) {
            EXPECT_TRUE(written) << c.what;
            EXPECT_EQ(file.readAll(), "first half, second half") << c.what;
            EXPECT_EQ(modeOf(folder->filePath(name)), mode_t(0600)) << c.what;
        } else {
            EXPECT_FALSE(written) << c.what;
            EXPECT_EQ(file.readAll(), "old file") << c.what;
        }
        EXPECT_EQ(kept.unchanged(), c.leased) << c.what;
        EXPECT_EQ(QDir(folder->path()).entryList(QDir::Files | QDir::System), QStringList{name})
            << c.what;
    }
}

// The folder's entries that hold the new name don't reach the disk (an I/O
// error on the folder, made here by a filter on this thread's fsync of the
// folder): a crash could still bring the old file back, so the save fails,
// and what the name held before is back in its place when it says so. Also
// where the file system can't swap two names or rename without replacing
// (a FUSE mount, NFS, eCryptfs).
TEST_F(PrivateFolderTest, AReplacementWhoseNewNameIsNotOnDiskFailsAndPutsTheOldFileBack)
{
    const struct {
        const char* what;
        std::optional<QByteArray> before;
        unsigned refusedFlags;
    } cases[] = {
        {"a file held the name", QByteArrayLiteral("old"), 0},
        {"nothing held the name", std::nullopt, 0},
        {"a file held the name, no swap", QByteArrayLiteral("old"),
         RENAME_EXCHANGE | RENAME_NOREPLACE},
        {"nothing held the name, no swap", std::nullopt, RENAME_EXCHANGE | RENAME_NOREPLACE},
    };
    for (const auto& c : cases) {
        const auto folder = PrivateFolder::open(at(QString::fromLatin1(c.what)));
        ASSERT_TRUE(folder) << c.what;
        const QString name = QStringLiteral("data.json");
        if (c.before) {
            ASSERT_TRUE(folder->writeNewFile(name, *c.before)) << c.what;
        }
        std::optional<Result<void, QString>> written;
        bool filtered = false;
        std::thread([&] {
            filtered = testenv::failFsyncOnThisThread(folder->descriptor()) &&
                       (!c.refusedFlags || testenv::refuseRenameFlagsOnThisThread(c.refusedFlags));
            if (filtered)
                written = folder->replaceFile(name, QByteArrayLiteral("new"));
        }).join();
        if (!filtered)
            GTEST_SKIP() << "this system lets no thread filter its own system calls";
        ASSERT_TRUE(written) << c.what;
        ASSERT_FALSE(*written) << c.what;
        EXPECT_EQ(written->error(), QString::fromLocal8Bit(std::strerror(EIO))) << c.what;
        QFile file(folder->filePath(name));
        EXPECT_EQ(file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt,
                  c.before)
            << c.what;
        EXPECT_EQ(
            QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            c.before ? QStringList{name} : QStringList())
            << c.what;
    }
}
