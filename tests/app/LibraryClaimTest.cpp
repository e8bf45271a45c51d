// A start as main runs it, on earlier set-ups of every shape: a data folder
// of each earlier name, both, an earlier and a current one, a current one
// alone, an earlier folder that is a link or holds a linked library file, one
// others may write in, and one put back after the move had run. The move of
// the earlier names' data, the data folder and the claim on it, then the
// composition root over that folder. The first start shows the library the
// earlier set-up held, an edit survives the quit and the next start, a
// second start meanwhile reaches the first, and what the move could not
// take as it was stays as it was, links and their targets included.
#include "app/LibraryClaim.h"
#include "app/QuilloryApp.h"
#include "library/LibraryJson.h"
#include "library/LibraryStore.h"
#include "platform/Paths.h"
#include "support/FakePlatform.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

AppData libraryOf(const QString& name)
{
    QList<Snippet> snippets;
    for (int i = 0; i < 150; ++i)
        snippets.append(fixtures::snippet(QStringLiteral("%1 %2").arg(name).arg(i)));
    AppData library;
    library.loosePrompts = {fixtures::list(name, snippets)};
    return library;
}

// What the user sees of a library: its lists' titles and their snippets' texts.
QStringList texts(const AppData& library)
{
    QStringList out;
    for (const Prompt& list : library.loosePrompts) {
        out << list.title;
        for (const Snippet& snippet : list.snippets)
            out << snippet.content.toString();
    }
    return out;
}

// The items in `folder` as they are, links not followed: a folder's name
// ends in "/", a link's shows where it points.
QStringList shapes(const QString& folder)
{
    QStringList out;
    for (const QFileInfo& item : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (item.isSymLink())
            out << item.fileName() + QStringLiteral(" -> ") + item.symLinkTarget();
        else
            out << item.fileName() + (item.isDir() ? QStringLiteral("/") : QString());
    }
    return out;
}

// A list as one line, for failure messages.
std::string joined(const QStringList& items)
{
    return items.join(QStringLiteral(" | ")).toStdString();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class LibraryClaimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(base).removeRecursively();
        QDir().mkpath(base);
    }
    void TearDown() override { QDir(base).removeRecursively(); }

    // The library named `name` as data.json in `folder`, made when missing.
    static void writeLibraryIn(const QString& folder, const QString& name)
    {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/data.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LibraryJson::encodeDataFile(libraryOf(name)));
    }
    void writeLibrary(const QString& folder) { writeLibraryIn(base + u'/' + folder, folder); }

    const QString base = Paths::genericDataDirectory();
};

} // namespace

TEST_F(LibraryClaimTest, TheFirstStartShowsTheEarlierLibraryAndKeepsItsEdits)
{
    // A synced folder outside the user's data folder, which links point into.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString synced = outside.filePath(QStringLiteral("synced"));
    const QString tessary = base + QStringLiteral("/Tessary");
    const struct {
        const char* name;
        std::function<void()> setUp;
        // The move ran on an earlier start, which left no current folder.
        bool moveRan;
        QString shown;
        // What is in the user's data folder after the quit.
        QStringList left;
    } cases[] = {
        {"Tessary",
         [&] { writeLibrary(QStringLiteral("Tessary")); },
         false,
         QStringLiteral("Tessary"),
         {QStringLiteral("Quillory/")}},
        {"Dorvel",
         [&] { writeLibrary(QStringLiteral("Dorvel")); },
         false,
         QStringLiteral("Dorvel"),
         {QStringLiteral("Quillory/")}},
        {"Tessary and Dorvel",
         [&] {
             writeLibrary(QStringLiteral("Tessary"));
             writeLibrary(QStringLiteral("Dorvel"));
         },
         false,
         QStringLiteral("Tessary"),
         {QStringLiteral("Dorvel/"), QStringLiteral("Quillory/")}},
        {"Tessary and Quillory",
         [&] {
             writeLibrary(QStringLiteral("Tessary"));
             writeLibrary(QStringLiteral("Quillory"));
         },
         false,
         QStringLiteral("Quillory"),
         {QStringLiteral("Quillory/"), QStringLiteral("Tessary/")}},
        {"Quillory",
         [&] { writeLibrary(QStringLiteral("Quillory")); },
         false,
         QStringLiteral("Quillory"),
         {QStringLiteral("Quillory/")}},
        {"Tessary is a link to a synced folder",
         [&] {
             writeLibraryIn(synced, QStringLiteral("Tessary"));
             ASSERT_TRUE(QFile::link(synced, tessary));
         },
         false,
         QStringLiteral("Tessary"),
         {QStringLiteral("Quillory/"), QStringLiteral("Tessary -> ") + synced}},
        {"Tessary holds a link to a synced library file",
         [&] {
             writeLibraryIn(synced, QStringLiteral("Tessary"));
             QDir().mkpath(tessary);
             ASSERT_TRUE(QFile::link(synced + QStringLiteral("/data.json"),
                                     tessary + QStringLiteral("/data.json")));
         },
         false,
         QStringLiteral("Tessary"),
         {QStringLiteral("Quillory/"), QStringLiteral("Tessary/")}},
        {"Tessary others may write in",
         [&] {
             writeLibrary(QStringLiteral("Tessary"));
             ASSERT_EQ(::chmod(QFile::encodeName(tessary).constData(), 0777), 0);
         },
         false,
         QStringLiteral("Tessary"),
         {QStringLiteral("Quillory/"), QStringLiteral("Tessary/")}},
        {"Tessary put back after the move",
         [&] { writeLibrary(QStringLiteral("Tessary")); },
         true,
         QStringLiteral("Tessary"),
         {QStringLiteral("Quillory/")}},
        {"a link to Tessary put back after the move",
         [&] {
             writeLibraryIn(synced, QStringLiteral("Tessary"));
             ASSERT_TRUE(QFile::link(synced, tessary));
         },
         true,
         QStringLiteral("Tessary"),
         {QStringLiteral("Quillory/"), QStringLiteral("Tessary -> ") + synced}},
    };
    for (const auto& c : cases) {
        QDir(base).removeRecursively();
        QDir().mkpath(base);
        QDir(synced).removeRecursively();
        c.setUp();
        // What every earlier folder holds, and the bytes of its library,
        // before the start; those that stay must still hold them after.
        QMap<QString, QPair<QStringList, QByteArray>> earlier;
        for (const QString& name :
             {QStringLiteral("Tessary"), QStringLiteral("Dorvel"), QStringLiteral("Quillory")}) {
            const QString folder = base + u'/' + name;
            if (QFileInfo::exists(folder))
                earlier[name] = {shapes(folder), contents(folder + QStringLiteral("/data.json"))};
        }
        const QByteArray syncedLibrary = contents(synced + QStringLiteral("/data.json"));

        FakePlatform platform;
        if (c.moveRan)
            platform.preferences.setValue(QStringLiteral("quillory.migrationFromLegacyNames.v1"),
                                          true);
        AppData edited;
        {
            LibraryClaim first(platform.preferences, Paths::runtimeFolder(), {});
            if (first.outcome() != LibraryClaim::Outcome::running) {
                ADD_FAILURE() << c.name << ": " << first.problem().toStdString();
                continue;
            }
            QuilloryApp app(platform.seams, first.dataFolder());
            app.launch({});
            const QStringList shown = texts(app.library().value());
            EXPECT_TRUE(shown == texts(libraryOf(c.shown)))
                << c.name << ": shows " << joined(shown.mid(0, 2));

            QSignalSpy reached(&first.instance(), &SingleInstance::argumentsReceived);
            LibraryClaim second(platform.preferences, Paths::runtimeFolder(),
                                {QuilloryApp::toggleSearchOption});
            EXPECT_EQ(second.outcome(), LibraryClaim::Outcome::forwarded) << c.name;
            testenv::waitForSignal(reached);

            app.library().edit([](AppData& library) {
                library.loosePrompts[0].snippets.append(fixtures::snippet(QStringLiteral("new")));
            });
            edited = app.library().value();
        }
        EXPECT_EQ(joined(shapes(base)), joined(c.left)) << c.name;
        // The folders of earlier names that weren't moved, and what links
        // point to, stay as they were.
        for (auto it = earlier.cbegin(); it != earlier.cend(); ++it) {
            const QString folder = base + u'/' + it.key();
            if (it.key() == QStringLiteral("Quillory") || !QFileInfo::exists(folder))
                continue;
            EXPECT_EQ(joined(shapes(folder)), joined(it->first))
                << c.name << ": " << it.key().toStdString();
            EXPECT_TRUE(contents(folder + QStringLiteral("/data.json")) == it->second)
                << c.name << ": " << it.key().toStdString();
        }
        EXPECT_TRUE(contents(synced + QStringLiteral("/data.json")) == syncedLibrary) << c.name;
        struct stat current {};
        ASSERT_EQ(
            ::lstat(QFile::encodeName(base + QStringLiteral("/Quillory")).constData(), &current), 0)
            << c.name;
        EXPECT_TRUE(S_ISDIR(current.st_mode)) << c.name;
        EXPECT_EQ(current.st_mode & 07777, mode_t(0700)) << c.name;

        LibraryClaim again(platform.preferences, Paths::runtimeFolder(), {});
        if (again.outcome() != LibraryClaim::Outcome::running) {
            ADD_FAILURE() << c.name << ": " << again.problem().toStdString();
            continue;
        }
        QuilloryApp app(platform.seams, again.dataFolder());
        app.launch({});
        EXPECT_EQ(app.library().value(), edited) << c.name;
        EXPECT_EQ(app.library().value().loosePrompts[0].snippets.size(), 151) << c.name;
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Quillory/Backups"))) << c.name;
    }
}
