// A quit chosen in a window while the library is not saved asks first and
// names what isn't saved: over a store whose saves fail (a folder stands
// where data.json should be), keeping Quillory open keeps the work and its
// saves, quitting without saving ends the program with status 1; a saved
// library quits without a word.
#include "app/QuitConfirmation.h"
#include "agent/MCPWriteCoordinator.h"
#include "app/ProgramEnd.h"
#include "library/LibraryChange.h"
#include "library/LibraryStore.h"
#include "platform/linux/QuitSignals.h"
#include "support/FileSizeLimit.h"
#include "support/FixedClock.h"
#include "support/RepairedSaves.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A library in a data folder of its own.
struct Library {
    Library()
    {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.content = QStringLiteral("Weekly report");
        Prompt list;
        list.id = QUuid::createUuid();
        list.title = QStringLiteral("Replies");
        list.snippets = {snippet};
        AppData library;
        library.loosePrompts = {list};
        store.emplace(library, dataFile());
    }

    QString dataFile() const { return dir.filePath(QStringLiteral("data.json")); }

    // A snippet typed while the disk refuses every save.
    void typeWhileSavesFail()
    {
        ASSERT_TRUE(QDir().mkpath(dataFile()));
        Snippet typed;
        typed.id = QUuid::createUuid();
        typed.content = QStringLiteral("Typed while the disk was full");
        AppData next = store->value();
        next.loosePrompts[0].snippets << typed;
        store->commit(next, LibraryChange::snippetsMoved({typed.id}, {next.loosePrompts[0].id}));
        store->waitForSaves();
        ASSERT_FALSE(store->lastSave());
    }

    bool holdsTypedSnippet() const { return store->value().loosePrompts[0].snippets.size() == 2; }

    // An edit saved, as a library is before its disk fills.
    void saveAnEdit()
    {
        store->edit([](AppData& l) { l.loosePrompts[0].title = QStringLiteral("Saved"); });
        store->waitForSaves();
        ASSERT_TRUE(store->lastSave());
    }

    // A quit chosen while the library is not on disk has it written first and
    // decides on the event loop once that has ended.
    void triedAgain()
    {
        store->waitForSaves();
        testenv::handlePostedEvents();
    }

    QTemporaryDir dir;
    std::optional<LibraryStore> store;
};

} // namespace

TEST(QuitConfirmationTest, AQuitWhileUnsavedAsksAndDoesWhatTheAnswerSays)
{
    const struct {
        const char* name;
        bool unsaved;
        bool quitWithoutSaving;
        int asked;
        bool quits;
        int status;
    } cases[] = {
        {"saved", false, false, 0, true, 0},
        {"unsaved, keep Quillory open", true, false, 1, false, 0},
        {"unsaved, quit without saving", true, true, 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Library library;
        LibraryStore& store = *library.store;
        const QString dataFile = library.dataFile();
        if (c.unsaved)
            library.typeWhileSavesFail();
        QList<QuitConfirmation::Question> asked;
        int quits = 0;
        QuitConfirmation confirmation(
            store,
            [&](const QuitConfirmation::Question& question) {
                asked << question;
                return c.quitWithoutSaving;
            },
            [] {}, [&] { ++quits; });
        confirmation.quitChosen();
        library.triedAgain();
        EXPECT_EQ(asked.size(), c.asked);
        EXPECT_EQ(quits, c.quits ? 1 : 0);
        if (c.unsaved) {
            ASSERT_FALSE(asked.isEmpty());
            EXPECT_EQ(asked[0].text,
                      QStringLiteral("Your changes to 1 snippet aren\u2019t saved."));
            EXPECT_EQ(asked[0].details,
                      QStringLiteral("Quillory couldn't save your library to \"%1\": Is a "
                                     "directory. Quillory keeps trying, and quits once they are "
                                     "saved if you leave this question open. If you quit now, "
                                     "they are lost.")
                          .arg(dataFile));
            // The work is kept either way until the program ends.
            EXPECT_TRUE(library.holdsTypedSnippet());
        }
        if (c.quits) {
            QuitSignals quitSignals;
            EXPECT_EQ(ProgramEnd::afterEventLoop(store, quitSignals, 0), c.status);
        } else {
            // Kept open, the saves go on: once the disk takes the file, the
            // typed snippet is on it.
            ASSERT_TRUE(QDir(dataFile).removeRecursively());
            saveAfterRepair(store);
            EXPECT_TRUE(store.lastSave());
            QFile saved(dataFile);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(saved.readAll().contains("Typed while the disk was full"));
        }
    }
}

// Ctrl+Q pressed again while the question is up (or the tray's Quit chosen)
// puts no second question: the one up answers both.
TEST(QuitConfirmationTest, AQuitChosenWhileTheQuestionIsUpAsksNothingMore)
{
    Library library;
    library.typeWhileSavesFail();
    int asked = 0;
    int quits = 0;
    std::optional<QuitConfirmation> confirmation;
    confirmation.emplace(
        *library.store,
        [&](const QuitConfirmation::Question&) {
            ++asked;
            confirmation->quitChosen();
            return true;
        },
        [] {}, [&] { ++quits; });
    confirmation->quitChosen();
    confirmation->quitChosen();
    library.triedAgain();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(quits, 1);
}

// The disk takes the library while the question is up: the question, no
// longer true, is withdrawn and the quit goes ahead, nothing lost. Answered
// before that, the answer stands.
TEST(QuitConfirmationTest, ASaveWhileTheQuestionIsUpWithdrawsItAndQuits)
{
    for (const bool keepOpenFirst : {false, true}) {
        SCOPED_TRACE(keepOpenFirst ? "kept open, then saved" : "saved while asking");
        Library library;
        library.typeWhileSavesFail();
        LibraryStore& store = *library.store;
        const QString dataFile = library.dataFile();
        int withdrawn = 0;
        int quits = 0;
        QuitConfirmation confirmation(
            store,
            [&](const QuitConfirmation::Question&) {
                if (!keepOpenFirst) {
                    EXPECT_TRUE(QDir(dataFile).removeRecursively());
                    saveAfterRepair(store);
                }
                return false;
            },
            [&] { ++withdrawn; }, [&] { ++quits; });
        confirmation.quitChosen();
        library.triedAgain();
        if (keepOpenFirst) {
            ASSERT_TRUE(QDir(dataFile).removeRecursively());
            saveAfterRepair(store);
        }
        EXPECT_TRUE(store.lastSave());
        EXPECT_EQ(withdrawn, keepOpenFirst ? 0 : 1);
        EXPECT_EQ(quits, keepOpenFirst ? 0 : 1);
    }
}

// A quit chosen right after an edit, before the writer's pause after the
// last key is over: the edit is written first. A disk that refuses it puts
// the question; one that takes it quits, with the edit on disk by then.
TEST(QuitConfirmationTest, AQuitRightAfterAnEditWritesItFirst)
{
    for (const bool diskRefuses : {true, false}) {
        SCOPED_TRACE(diskRefuses ? "the disk refuses it" : "the disk takes it");
        Library library;
        LibraryStore& store = *library.store;
        library.saveAnEdit();
        if (diskRefuses) {
            ASSERT_TRUE(QFile::remove(library.dataFile()));
            ASSERT_TRUE(QDir().mkpath(library.dataFile()));
        }
        // Nobody waits for this save: it waits for the typing to pause.
        store.edit([](AppData& l) {
            l.loosePrompts[0].snippets[0].content = QStringLiteral("Typed just now");
        });
        int asked = 0;
        QList<bool> onDiskAtQuit;
        QuitConfirmation confirmation(
            store,
            [&](const QuitConfirmation::Question&) {
                ++asked;
                return false;
            },
            [] {},
            [&] {
                QFile saved(library.dataFile());
                onDiskAtQuit << (saved.open(QIODevice::ReadOnly) &&
                                 saved.readAll().contains("Typed just now"));
            });
        confirmation.quitChosen();
        library.triedAgain();
        EXPECT_EQ(asked, diskRefuses ? 1 : 0);
        EXPECT_EQ(onDiskAtQuit, diskRefuses ? QList<bool>{} : QList<bool>{true});
    }
}

// A disk that takes no byte more (a file-size limit stands in for a full
// one) refuses four agents' writes into new lists, which are taken back. The
// question names only what is not on disk: the snippet the user typed. With
// nothing of the user's unsaved, the library on disk is the newest: the quit
// asks nothing and ends with status 0.
TEST(QuitConfirmationTest, TheQuestionNamesOnlyWhatIsNotOnDisk)
{
    for (const bool userTyped : {true, false}) {
        SCOPED_TRACE(userTyped ? "the user typed a snippet" : "only the agents wrote");
        Library library;
        LibraryStore& store = *library.store;
        library.saveAnEdit();
        FixedClock clock(QDateTime::currentDateTimeUtc());
        MCPWriteCoordinator writes(clock);
        writes.setAppDataBinding(&store);
        QStringList answers;
        std::optional<FileSizeLimit> full(std::in_place, 1);
        if (userTyped) {
            store.edit([](AppData& l) {
                Snippet typed;
                typed.id = QUuid::createUuid();
                typed.content = QStringLiteral("Typed while the disk was full");
                l.loosePrompts[0].snippets << typed;
                return LibraryChange::snippetsMoved({typed.id}, {l.loosePrompts[0].id});
            });
        }
        for (int i = 0; i < 4; ++i) {
            MCPLibraryWrite::CreateRequest request;
            request.content = QStringLiteral("Agent's %1").arg(i);
            request.listName = QStringLiteral("Agent's list %1").arg(i);
            writes.create(request, [&](const auto& written) {
                answers << (written ? QString() : written.error());
            });
        }
        store.waitForSaves();
        ASSERT_EQ(answers.size(), 4);
        for (const QString& answer : answers)
            EXPECT_TRUE(answer.startsWith(QStringLiteral("Quillory couldn't save your library")))
                << answer.toStdString();

        QList<QuitConfirmation::Question> asked;
        int quits = 0;
        QuitConfirmation confirmation(
            store,
            [&](const QuitConfirmation::Question& question) {
                asked << question;
                return true;
            },
            [] {}, [&] { ++quits; });
        confirmation.quitChosen();
        library.triedAgain();
        EXPECT_EQ(quits, 1);
        if (userTyped) {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0].text.toStdString(), "Your changes to 1 snippet aren\u2019t saved.");
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
        QuitSignals quitSignals;
        EXPECT_EQ(ProgramEnd::afterEventLoop(store, quitSignals, 0), userTyped ? 1 : 0);
        full.reset();
        writes.setAppDataBinding(nullptr);
    }
}

// An agent that sends its next write as soon as the last one is answered
// keeps something newer than the disk in the library all the time. The quit
// goes ahead once what was there when it was chosen is on disk; what the
// agent writes after that is the quit's own to answer or take back.
TEST(QuitConfirmationTest, AnAgentWritingOnDoesNotHoldTheQuitUp)
{
    Library library;
    LibraryStore& store = *library.store;
    FixedClock clock(QDateTime::currentDateTimeUtc());
    MCPWriteCoordinator writes(clock);
    writes.setAppDataBinding(&store);
    constexpr int agentWrites = 20;
    int answered = 0;
    std::function<void()> writeNext = [&] {
        MCPLibraryWrite::CreateRequest request;
        request.content = QStringLiteral("Agent's %1").arg(answered);
        writes.create(request, [&](const auto& written) {
            EXPECT_TRUE(written);
            if (++answered < agentWrites)
                writeNext();
        });
    };
    writeNext();
    int asked = 0;
    std::optional<int> answeredAtQuit;
    QuitConfirmation confirmation(
        store,
        [&](const QuitConfirmation::Question&) {
            ++asked;
            return false;
        },
        [] {}, [&] { answeredAtQuit = answered; });
    confirmation.quitChosen();
    testenv::waitFor([&] { return answeredAtQuit.has_value(); });
    EXPECT_EQ(asked, 0);
    EXPECT_LT(*answeredAtQuit, agentWrites);
    testenv::waitFor([&] { return answered == agentWrites; });
    writes.setAppDataBinding(nullptr);
}

// The question names what the commits since the last save said they
// changed, and ends the save's error with one full stop.
TEST(QuitConfirmationQuestionTest, NamesWhatIsUnsavedAndWhy)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), l = QUuid::createUuid(),
                f = QUuid::createUuid(), g = QUuid::createUuid();
    const struct {
        const char* name;
        LibraryChange unsaved;
        QString text;
    } cases[] = {
        {"an edit", LibraryChange::snippetEdited(a, l),
         QStringLiteral("Your changes to 1 snippet aren\u2019t saved.")},
        {"snippets moved, named by the snippets", LibraryChange::snippetsMoved({a, b}, {l}),
         QStringLiteral("Your changes to 2 snippets aren\u2019t saved.")},
        {"snippets and a renamed list",
         LibraryChange::merged(LibraryChange::snippetsMoved({a, b}, {l}),
                               LibraryChange::listsChanged({l})),
         QStringLiteral("Your changes to 2 snippets and 1 list aren\u2019t saved.")},
        {"folders", LibraryChange::folderTreeChanged({f, g}, {l}),
         QStringLiteral("Your changes to 1 list and 2 folders aren\u2019t saved.")},
        {"a restore", LibraryChange::replacedWhole(),
         QStringLiteral("The latest changes to your library aren\u2019t saved.")},
        {"nothing the commits named", LibraryChange::none(),
         QStringLiteral("The latest changes to your library aren\u2019t saved.")},
    };
    for (const auto& c : cases) {
        const auto question = QuitConfirmation::question(c.unsaved, {QStringLiteral("Full.")});
        EXPECT_EQ(question.text, c.text) << c.name;
        EXPECT_EQ(question.details,
                  QStringLiteral("Full. Quillory keeps trying, and quits once they are saved if "
                                 "you leave this question open. If you quit now, they are lost."))
            << c.name;
    }
}
