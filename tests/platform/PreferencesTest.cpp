#include "platform/linux/SettingsPreferences.h"
#include "support/FileSizeLimit.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(PreferencesTest, SettingsFileKeepsDottedKeysAndTypes)
{
    {
        SettingsPreferences prefs;
        prefs.setValue(QStringLiteral("quillory.mcp.port"), 51703);
        prefs.setValue(QStringLiteral("quillory.mcp.enabled"), true);
        prefs.setValue(QStringLiteral("quillory.recentSnippetIDs"),
                       QStringList{QStringLiteral("a")});
    }
    SettingsPreferences reread;
    EXPECT_EQ(reread.integer(QStringLiteral("quillory.mcp.port")), 51703);
    EXPECT_TRUE(reread.boolean(QStringLiteral("quillory.mcp.enabled")));
    EXPECT_EQ(reread.stringList(QStringLiteral("quillory.recentSnippetIDs")),
              QStringList{QStringLiteral("a")});
    EXPECT_TRUE(reread.allKeys().contains(QStringLiteral("quillory.mcp.port")));
    reread.remove(QStringLiteral("quillory.mcp.port"));
    EXPECT_FALSE(reread.contains(QStringLiteral("quillory.mcp.port")));
    EXPECT_EQ(reread.integer(QStringLiteral("quillory.mcp.port"), 7), 7);
}

// The settings file is replaced with an fsync: never on the thread that
// changes a setting, which sees the change at once. Changes made while a
// write runs collapse into one more write.
TEST(PreferencesTest, ChangesAreWrittenOffTheThreadThatMakesThem)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::vector<std::thread::id> writers;
    std::vector<QList<SettingsPreferences::Change>> written;
    {
        SettingsPreferences prefs([&](const QList<SettingsPreferences::Change>& changes) {
            std::unique_lock lock(mutex);
            writers.push_back(std::this_thread::get_id());
            written.push_back(changes);
            released.wait(lock, [&] { return release; });
            return Result<void, QString>();
        });
        prefs.setValue(QStringLiteral("first"), 1);
        prefs.setValue(QStringLiteral("second"), 2);
        prefs.remove(QStringLiteral("first"));
        prefs.setValue(QStringLiteral("third"), 3);
        EXPECT_EQ(prefs.value(QStringLiteral("second")), QVariant(2));
        EXPECT_FALSE(prefs.contains(QStringLiteral("first")));
        {
            const std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        prefs.waitForWrites();
    }
    EXPECT_LE(written.size(), 2u);
    for (const std::thread::id& writer : writers)
        EXPECT_NE(writer, std::this_thread::get_id());
    QVariantMap file;
    for (const auto& changes : written) {
        for (const SettingsPreferences::Change& change : changes) {
            if (change.value)
                file.insert(change.key, *change.value);
            else
                file.remove(change.key);
        }
    }
    EXPECT_EQ(file, (QVariantMap{{QStringLiteral("second"), 2}, {QStringLiteral("third"), 3}}));
}

TEST(PreferencesTest, TypedReadersFallBackOnOtherTypes)
{
    MemoryPreferences prefs;
    prefs.setValue(QStringLiteral("s"), 12);
    prefs.setValue(QStringLiteral("b"), QStringLiteral("maybe"));
    EXPECT_EQ(prefs.string(QStringLiteral("s"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_TRUE(prefs.boolean(QStringLiteral("b"), true));
    EXPECT_TRUE(prefs.stringList(QStringLiteral("missing")).isEmpty());
}

TEST(ClipboardTest, RtfIsReadAsPlainText)
{
    struct Case {
        const char* rtf;
        QString text;
    };
    const Case cases[] = {
        {R"({\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;}{\colortbl;\red255\green0\blue0;}\f0 Hello\par World})",
         QStringLiteral("Hello\nWorld")},
        {R"({\rtf1 caf\'e9 \{x\} back\\slash})", QStringLiteral("caf\u00e9 {x} back\\slash")},
        {R"({\rtf1\uc1 snow\u9731?man})", QStringLiteral("snow\u2603man")},
        {R"({\rtf1{\*\generator Foo;}a\tab b})", QStringLiteral("a\tb")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainTextFromRtf(QByteArray(c.rtf)), c.text) << c.rtf;
}

TEST(ClipboardTest, TextPrefersPlainThenRtf)
{
    MemoryClipboard clipboard;
    EXPECT_FALSE(clipboard.text().has_value());
    clipboard.setContents({std::nullopt, std::nullopt, QByteArray(R"({\rtf1 rich})")});
    EXPECT_EQ(clipboard.text(), QStringLiteral("rich"));
    clipboard.setText(QStringLiteral("plain"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("plain"));
    EXPECT_FALSE(clipboard.contents().rtf.has_value());
}

TEST(PreferencesTest, SettingsLiveInTheConfFileUsersAndToolsEdit)
{
    const QString path =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quillory/Quillory.conf");
    {
        SettingsPreferences prefs;
        prefs.setValue(QStringLiteral("quillory.copySound"), QStringLiteral("Pop"));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("quillory.copySound=Pop"));
}

namespace {

// Runs `work` on a thread of its own and answers whether it opened the
// named pipe `fifo` to read meanwhile. Opening a pipe to write waits for a
// reader: one that `work` makes, as often as it makes one, or, once it is
// done, the test's own, held open until the test has seen it.
bool opensToRead(const QString& fifo, const std::function<void()>& work)
{
    std::atomic<bool> done = false;
    std::promise<void> seen;
    std::thread worker([&] {
        work();
        done = true;
        const int reader =
            ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        seen.get_future().wait();
        if (reader >= 0)
            ::close(reader);
    });
    bool opened = false;
    for (;;) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
        // Read before the writer closes: until then a read of `work` can't end.
        const bool after = done;
        if (writer >= 0)
            ::close(writer);
        if (writer < 0 || after)
            break;
        opened = true;
    }
    seen.set_value();
    worker.join();
    return opened;
}

struct Item {
    mode_t type = 0;
    ino_t inode = 0;
    QString target;

    bool operator==(const Item&) const = default;
};

Item itemAt(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {mode_t(info.st_mode & S_IFMT), info.st_ino, QFileInfo(path).symLinkTarget()};
}

} // namespace

// Only a regular file is read and replaced as the settings file, also where
// a symbolic link there leads to it (as dotfiles managers make one): the
// file is replaced in its own folder and the link stays. Anything else there
// or where the link leads is left as it is, never opened where a read could
// wait for ever: the defaults are used, changes last for the run, and the
// reason is there to tell. No other file is opened, neither the file of the
// settings' organisation beside their folder nor a lock beside the file.
TEST(PreferencesTest, OnlyARegularSettingsFileIsReadOrReplaced)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString folder = config + QStringLiteral("/Quillory");
    const QString path = folder + QStringLiteral("/Quillory.conf");
    const QString elsewhere = folder + QStringLiteral("/elsewhere");
    const QString organisation = config + QStringLiteral("/Quillory.conf");
    const QString key = QStringLiteral("quillory.copySound");
    const QByteArray saved = "[General]\nquillory.copySound=Pop\n";
    const auto writeFile = [](const QString& at, const QByteArray& bytes) {
        QFile file(at);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const auto makeFifo = [](const QString& at) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
    };
    // A node of the device /dev/null is, made here rather than linked to:
    // a fault that replaced a link's target must not take the system's own.
    // Only root may make one; elsewhere those cases are passed over.
    const auto mayMakeDevice = [](const QString& at) {
        return ::mknod(QFile::encodeName(at).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    };
    const auto makeDevice = [&](const QString& at) { ASSERT_TRUE(mayMakeDevice(at)); };
    const struct {
        const char* what;
        std::function<void()> setUp;
        // The named pipe a read of the settings would wait on.
        QString fifo;
        QString problem;
        bool device = false;
    } cases[] = {
        {"a regular file", [&] { writeFile(path, saved); }, {}, {}},
        {"nothing", [] {}, {}, {}},
        {"a named pipe", [&] { makeFifo(path); }, path, QStringLiteral("a named pipe")},
        {"a link to a file",
         [&] {
             writeFile(elsewhere, saved);
             ASSERT_TRUE(QFile::link(elsewhere, path));
         },
         {},
         {}},
        {"a link to a named pipe",
         [&] {
             makeFifo(elsewhere);
             ASSERT_TRUE(QFile::link(elsewhere, path));
         },
         elsewhere, QStringLiteral("a symbolic link to a named pipe")},
        {"a device", [&] { makeDevice(path); }, {}, QStringLiteral("a device"), true},
        {"a link to a device",
         [&] {
             makeDevice(elsewhere);
             ASSERT_TRUE(QFile::link(elsewhere, path));
         },
         {},
         QStringLiteral("a symbolic link to a device"),
         true},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, {}, QStringLiteral("a folder")},
        {"a link to a folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, path));
         },
         {},
         QStringLiteral("a symbolic link to a folder")},
        {"a named pipe as the organisation's file",
         [&] {
             writeFile(path, saved);
             makeFifo(organisation);
         },
         organisation,
         {}},
        {"a named pipe as the lock",
         [&] {
             writeFile(path, saved);
             makeFifo(path + QStringLiteral(".lock"));
         },
         path + QStringLiteral(".lock"),
         {}},
    };
    for (const auto& c : cases) {
        QDir(folder).removeRecursively();
        QFile::remove(organisation);
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.device && !(mayMakeDevice(elsewhere) && QFile::remove(elsewhere)))
            continue;
        c.setUp();
        const Item before = itemAt(path);
        const bool readable = QFileInfo(path).isFile();
        const Item targetBefore = itemAt(elsewhere);
        const QByteArray targetBytes = QFileInfo(elsewhere).isFile() ? saved : QByteArray();
        const auto run = [&](const std::function<void()>& work) {
            if (c.fifo.isEmpty())
                work();
            else
                EXPECT_FALSE(opensToRead(c.fifo, work)) << c.what;
        };

        std::optional<SettingsPreferences> prefs;
        QVariant read;
        run([&] {
            prefs.emplace();
            read = prefs->value(key);
        });
        run([&] {
            prefs->setValue(key, QStringLiteral("Glass"));
            prefs->waitForWrites();
        });
        // Only a regular file's setting is taken; elsewhere the defaults are.
        EXPECT_EQ(read, readable ? QVariant(QStringLiteral("Pop")) : QVariant()) << c.what;
        EXPECT_EQ(prefs->value(key), QVariant(QStringLiteral("Glass"))) << c.what;
        if (c.problem.isEmpty()) {
            EXPECT_EQ(prefs->problem(), QString()) << c.what;
            prefs.reset();
            run([&] { read = SettingsPreferences().value(key); });
            EXPECT_EQ(read, QVariant(QStringLiteral("Glass"))) << c.what;
            if (before.type == S_IFLNK) {
                EXPECT_EQ(itemAt(path), before) << c.what;
                EXPECT_EQ(itemAt(elsewhere).type, mode_t(S_IFREG)) << c.what;
            }
            // No copy that a write made is left behind.
            QStringList copies = QDir(folder).entryList({QStringLiteral("*.*")},
                                                        QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
            copies.removeAll(QStringLiteral("Quillory.conf"));
            copies.removeAll(QStringLiteral("Quillory.conf.lock"));
            EXPECT_EQ(copies, QStringList()) << c.what;
            continue;
        }
        EXPECT_TRUE(prefs->problem().contains(QStringLiteral("\"%1\" is %2.").arg(path, c.problem)))
            << c.what << ": " << prefs->problem().toStdString();
        prefs.reset();
        EXPECT_EQ(itemAt(path), before) << c.what;
        EXPECT_EQ(itemAt(elsewhere), targetBefore) << c.what;
        if (!targetBytes.isEmpty()) {
            QFile target(elsewhere);
            ASSERT_TRUE(target.open(QIODevice::ReadOnly)) << c.what;
            EXPECT_EQ(target.readAll(), targetBytes) << c.what;
        }
    }
    QDir(folder).removeRecursively();
    QFile::remove(organisation);
}

// A change the settings file can't take (its folder is a file, the disk is
// full) is not lost without a word: the first failure is told, not each one
// after it, and the change goes into the file with the next write once the
// cause is gone, which is told too.
TEST(PreferencesTest, AChangeTheSettingsFileCantTakeIsToldAndKeptForTheNextWrite)
{
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quillory");
    const QString path = folder + QStringLiteral("/Quillory.conf");
    const struct {
        const char* what;
        std::function<void()> setUp;
        bool full = false;
    } cases[] = {
        {"the folder is a file",
         [&] {
             QFile file(folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"the disk is full",
         [&] {
             ASSERT_TRUE(QDir().mkpath(folder));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[General]\nquillory.copySound=Pop\n");
         },
         true},
    };
    for (const auto& c : cases) {
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        c.setUp();
        std::mutex mutex;
        QStringList told;
        int keptAgain = 0;
        {
            SettingsPreferences prefs;
            prefs.tellWriteFailures(
                [&](const QString& why) {
                    const std::lock_guard lock(mutex);
                    told << why;
                },
                [&] {
                    const std::lock_guard lock(mutex);
                    ++keptAgain;
                });
            {
                std::optional<FileSizeLimit> full;
                if (c.full)
                    full.emplace(8);
                prefs.setValue(QStringLiteral("quillory.copySound"), QStringLiteral("Glass"));
                prefs.waitForWrites();
                prefs.setValue(QStringLiteral("quillory.mcp.port"), 51703);
                prefs.waitForWrites();
            }
            ASSERT_EQ(told.size(), 1) << c.what;
            EXPECT_TRUE(told[0].contains(u'"' + path + u'"'))
                << c.what << ": " << told[0].toStdString();
            EXPECT_EQ(keptAgain, 0) << c.what;
            QFile::remove(folder);
            prefs.setValue(QStringLiteral("treeSortBy"), QStringLiteral("name"));
            prefs.waitForWrites();
            prefs.setValue(QStringLiteral("treeSortBy"), QStringLiteral("date"));
        }
        EXPECT_EQ(told.size(), 1) << c.what;
        EXPECT_EQ(keptAgain, 1) << c.what;
        SettingsPreferences reread;
        EXPECT_EQ(reread.value(QStringLiteral("quillory.copySound")),
                  QVariant(QStringLiteral("Glass")))
            << c.what;
        EXPECT_EQ(reread.integer(QStringLiteral("quillory.mcp.port")), 51703) << c.what;
    }
    QDir(folder).removeRecursively();
}
