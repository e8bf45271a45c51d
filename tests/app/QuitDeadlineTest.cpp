// A quit signal while the GUI thread never returns to its event loop: the
// quit's deadline saves the newest committed library and ends the process,
// and gives that save up when it never ends. Each case runs in a child
// process, which the deadline ends.
#include "library/LibraryJson.h"
#include "library/LibraryStore.h"
#include "library/LibraryWriter.h"
#include "platform/linux/QuitSignals.h"
#include "support/LibraryFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

namespace {

// Never comes back, as a GUI thread inside a long layout.
[[noreturn]] void blockForEver()
{
    for (;;)
        ::pause();
}

// A child the deadline failed to end is ended by the alarm instead, which the
// test sees as a failure rather than as a hang.
void guardAgainstAHang()
{
    ::alarm(120);
}

} // namespace

TEST(QuitDeadlineTest, ASignalWhileTheGuiThreadIsBlockedSavesTheNewestValueFirst)
{
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("data.json"));
    EXPECT_EXIT(
        {
            LibraryStore store(AppData{}, dataFile);
            QuitSignals quitSignals(std::chrono::milliseconds(0));
            quitSignals.setLastWords([&store] { store.finishSavesFromAnyThread(); });
            AppData typed;
            typed.loosePrompts = {fixtures::list(QStringLiteral("Typed just before the quit"))};
            // Nobody waits for this save: the writer holds it for the typing to pause.
            store.commit(typed);
            ::raise(SIGTERM);
            blockForEver();
        },
        ::testing::ExitedWithCode(0), "");
    QFile saved(dataFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const auto library = LibraryJson::decodeAppData(saved.readAll());
    ASSERT_TRUE(library);
    ASSERT_EQ(library.value->loosePrompts.size(), 1);
    EXPECT_EQ(library.value->loosePrompts.first().title,
              QStringLiteral("Typed just before the quit"));
}

TEST(QuitDeadlineTest, AQuitTheProgramAskedForEndsAfterItsGrace)
{
    EXPECT_EXIT(
        {
            QuitSignals quitSignals(std::chrono::milliseconds(0));
            quitSignals.startDeadline();
            blockForEver();
        },
        ::testing::ExitedWithCode(0), "");
}

// The writer is stuck in a save, as on a mount whose daemon stopped: the
// last words wait for it in vain, and the process ends all the same.
TEST(QuitDeadlineTest, ASaveThatNeverEndsIsGivenUp)
{
    EXPECT_EXIT(
        {
            guardAgainstAHang();
            LibraryWriter writer(
                [](const LibraryWriter::Save&) -> LibraryWriter::Outcome { blockForEver(); });
            QuitSignals quitSignals(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
            quitSignals.setLastWords([&writer] { writer.finishSaves(); });
            writer.save({.generation = 1, .urgent = true});
            ::raise(SIGTERM);
            blockForEver();
        },
        ::testing::ExitedWithCode(1), "the last save did not end in time");
}
