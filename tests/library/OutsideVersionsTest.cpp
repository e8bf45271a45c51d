// The names outside versions are kept under: always counted, and so pruned,
// and never one that something in the backups folder already bears.
#include "library/OutsideVersions.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

TEST(OutsideVersionsTest, EveryKeepGetsAFreshNameThatIsCountedWhateverTheFolderHolds)
{
    const QDateTime now(QDate(2025, 3, 7), QTime(14, 25, 30, 250), QTimeZone::utc());
    const QString far = QStringLiteral("outside-99991231-235959.999.json");
    const QString atNow = outsideVersionName(now);
    const struct {
        const char* what;
        // Puts the items in the backups folder at `path`; answers the names
        // of those that count as outside versions.
        std::function<QStringList(const QString& path)> holds;
    } cases[] = {
        {"nothing", [](const QString&) { return QStringList(); }},
        {"a version named for the last moment a name can hold (a clock set far ahead)",
         [&](const QString& path) {
             QFile file(path + u'/' + far);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return QStringList{far};
         }},
        {"a folder with the name of this moment",
         [&](const QString& path) {
             EXPECT_TRUE(QDir(path).mkdir(atNow));
             return QStringList();
         }},
        {"a link with the name of this moment",
         [&](const QString& path) {
             EXPECT_TRUE(QFile::link(QStringLiteral("nowhere"), path + u'/' + atNow));
             return QStringList();
         }},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const auto backups = PrivateFolder::open(dir.filePath(QString::fromLatin1(c.what)));
        ASSERT_TRUE(backups) << c.what;
        const QStringList counted = c.holds(backups->path());
        const QString theirs = backups->filePath(QStringLiteral("theirs"));
        {
            QFile file(theirs);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("their library");
        }
        const int fd = ::open(QFile::encodeName(theirs).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        QStringList names;
        for (int keep = 0; keep < outsideVersionsKept + 2; ++keep) {
            const auto kept = keepOutsideVersion(*backups, fd, now);
            ASSERT_TRUE(kept) << c.what << ", keep " << keep << ": " << kept.error().toStdString();
            EXPECT_TRUE(isOutsideVersionName(*kept)) << c.what << ": " << kept->toStdString();
            EXPECT_FALSE(names.contains(*kept)) << c.what << ": " << kept->toStdString();
            names << *kept;
            // The one kept last is never the first to go: it sorts above
            // every other one kept.
            const QStringList listed = listOutsideVersions(*backups);
            EXPECT_EQ(listed.indexOf(*kept), counted.size()) << c.what << ", keep " << keep;
            EXPECT_EQ(listed.mid(0, counted.size()), counted) << c.what << ", keep " << keep;
        }
        ::close(fd);
        // Each one kept was counted, so the oldest were pruned.
        const QStringList listed = listOutsideVersions(*backups);
        EXPECT_EQ(listed.size(), outsideVersionsKept) << c.what;
        for (const QString& name : counted)
            EXPECT_TRUE(listed.contains(name)) << c.what;
        for (const QString& name :
             QDir(backups->path()).entryList({QStringLiteral("outside-*")}, QDir::Files)) {
            EXPECT_TRUE(listed.contains(name)) << c.what << ": " << name.toStdString();
        }
    }
}
