#include "library/LegacyMigration.h"
#include "platform/Paths.h"
#include "support/MemoryPreferences.h"

#include "LibraryTestPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under `root` with its contents, as "relative/path=contents".
QStringList tree(const QString& root)
{
    QStringList out;
    const QDir dir(root);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isDir()) {
            for (const QString& inner : tree(info.filePath()))
                out << info.fileName() + u'/' + inner;
        } else {
            out << info.fileName() + u'=' + QString::fromUtf8(readAll(info.filePath()));
        }
    }
    return out;
}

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
    file(QStringLiteral("Tessary/cache/x"), "other");
    migrateFromLegacyNamesIfNeeded(preferences);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Tessary")));
    EXPECT_EQ(folder("Quillory"),
              (QStringList{QStringLiteral("Backups/a.quillory=ta"), QStringLiteral("cache/x=other"),
                           QStringLiteral("data.json=T")}));
}

TEST_F(LegacyMigrationTest, TessaryMovedAndDorvelBackupsMerged)
{
    file(QStringLiteral("Tessary/data.json"), "T");
    file(QStringLiteral("Tessary/Backups/same.quillory"), "tessary");
    file(QStringLiteral("Dorvel/data.json"), "D");
    file(QStringLiteral("Dorvel/Backups/same.quillory"), "dorvel");
    file(QStringLiteral("Dorvel/Backups/old.tessary"), "dorvel old");
    migrateFromLegacyNamesIfNeeded(preferences);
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
    p.setValue(QStringLiteral("dorvel.recentSnippetIDs"), recentDorvel);
    p.setValue(QStringLiteral("tessary.recentSnippetIDs"), QStringList{QStringLiteral("T1")});
    p.setValue(QStringLiteral("tessary.lastSelectedListID"), QStringLiteral("list-T"));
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

TEST_F(LegacyMigrationTest, RunsOnlyOnce)
{
    preferences.setValue(QStringLiteral("quillory.migrationFromLegacyNames.v1"), true);
    file(QStringLiteral("Tessary/data.json"), "T");
    preferences.setValue(QStringLiteral("tessary.recentSnippetIDs"), QStringLiteral("x"));
    migrateFromLegacyNamesIfNeeded(preferences);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Quillory")));
    EXPECT_FALSE(preferences.contains(QStringLiteral("quillory.recentSnippetIDs")));
}
