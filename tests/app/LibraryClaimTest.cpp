// A start as main runs it, on a data folder of each earlier name, on an
// earlier and a current one, and on a current one alone: the move of the
// earlier names' data, the data folder and the claim on it, then the
// composition root over that folder. The first start shows the library the
// move left, an edit survives the quit and the next start, and a second
// start meanwhile reaches the first.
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
#include <QSignalSpy>

#include <gtest/gtest.h>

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

class LibraryClaimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(base).removeRecursively();
        QDir().mkpath(base);
    }
    void TearDown() override { QDir(base).removeRecursively(); }

    void writeLibrary(const QString& folder)
    {
        QDir().mkpath(base + u'/' + folder);
        QFile file(base + u'/' + folder + QStringLiteral("/data.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LibraryJson::encodeDataFile(libraryOf(folder)));
    }

    const QString base = Paths::genericDataDirectory();
};

} // namespace

TEST_F(LibraryClaimTest, TheFirstStartShowsTheLibraryTheMoveLeftAndKeepsItsEdits)
{
    const struct {
        QStringList folders;
        QString shown;
    } cases[] = {
        {{QStringLiteral("Tessary")}, QStringLiteral("Tessary")},
        {{QStringLiteral("Dorvel")}, QStringLiteral("Dorvel")},
        {{QStringLiteral("Tessary"), QStringLiteral("Quillory")}, QStringLiteral("Quillory")},
        {{QStringLiteral("Quillory")}, QStringLiteral("Quillory")},
    };
    for (const auto& c : cases) {
        const std::string name = c.folders.join(u' ').toStdString();
        QDir(base).removeRecursively();
        for (const QString& folder : c.folders)
            writeLibrary(folder);
        // A fresh configuration: the move has not run yet.
        FakePlatform platform;
        AppData edited;
        {
            LibraryClaim first(platform.preferences, Paths::runtimeFolder(), {});
            ASSERT_EQ(first.outcome(), LibraryClaim::Outcome::running) << name;
            QuilloryApp app(platform.seams, first.dataFolder());
            app.launch({});
            EXPECT_EQ(texts(app.library().value()), texts(libraryOf(c.shown))) << name;

            QSignalSpy reached(&first.instance(), &SingleInstance::argumentsReceived);
            LibraryClaim second(platform.preferences, Paths::runtimeFolder(),
                                {QuilloryApp::toggleSearchOption});
            EXPECT_EQ(second.outcome(), LibraryClaim::Outcome::forwarded) << name;
            EXPECT_TRUE(reached.wait(testenv::deadline(5000))) << name;

            app.library().edit([](AppData& library) {
                library.loosePrompts[0].snippets.append(fixtures::snippet(QStringLiteral("new")));
            });
            edited = app.library().value();
        }
        // Only the folders of earlier names that weren't moved stay, as they were.
        QStringList left = c.folders.contains(QStringLiteral("Quillory"))
                               ? c.folders
                               : QStringList{QStringLiteral("Quillory")};
        left.sort();
        EXPECT_EQ(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), left)
            << name;
        for (const QString& earlier : left) {
            if (earlier == QStringLiteral("Quillory"))
                continue;
            EXPECT_EQ(
                QDir(base + u'/' + earlier).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                QStringList{QStringLiteral("data.json")})
                << name;
        }

        LibraryClaim again(platform.preferences, Paths::runtimeFolder(), {});
        ASSERT_EQ(again.outcome(), LibraryClaim::Outcome::running) << name;
        QuilloryApp app(platform.seams, again.dataFolder());
        app.launch({});
        EXPECT_EQ(app.library().value(), edited) << name;
        EXPECT_EQ(app.library().value().loosePrompts[0].snippets.size(), 151) << name;
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Quillory/Backups"))) << name;
    }
}
