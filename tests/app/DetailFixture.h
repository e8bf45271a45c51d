// A main window's state over a small library in a temporary folder, with the
// card actions on in-memory services, for the detail pane's tests.
#pragma once

#include "app/MainWindowState.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/CardActions.h"
#include "delivery/CardDialogs.h"
#include "delivery/CardLauncher.h"
#include "library/LibraryStore.h"
#include "library/RecentSnippetsStore.h"
#include "platform/SoundPlayer.h"
#include "support/FixedClock.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"

#include "support/FakePlatform.h"

#include <QTemporaryDir>

#include "platform/linux/SystemTimers.h"
#include "support/LibraryFixtures.h"
#include "template/PlainTextCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace detailtest {

class SilentSound final : public SoundPlayer {
public:
    void stop() override {}
    void play(const QString&) override { ++played; }
    int played = 0;
};

// Approves every launch once; `whileAsking` runs first, as something that
// happens while the dialog is on screen.
class ApprovingDialogs final : public CardDialogs {
public:
    // Counts the question, lets the test act, then answers before returning. With that order
    // `whileAsking` sees the launch still undecided.
    void confirmLaunch(const Snippet&, const QString&, LaunchApproval::Asking,
                       Answer answer) override
    {
        ++asked;
        if (whileAsking)
            whileAsking();
        answer(LaunchApproval::Decision::once);
    }
    void showAppNotSetUp() override {}
    int asked = 0;
    std::function<void()> whileAsking;
};

// Keeps what would have been launched. Sends succeed; terminal runs fail until a test sets
// `terminalRuns`, and their command line is recorded either way.
class RecordingLauncher final : public CardLauncher {
public:
    void send(const QString& text, LaunchTarget, Done done) override
    {
        sent << text;
        done({});
    }
    QString destinationSentence(const QString&, LaunchTarget target) const override
    {
        return LaunchApproval::destinationSentence(target);
    }
    void runInTerminal(const QString& commandLine, const QMap<QString, QString>&,
                       Done done) override
    {
        commandLines << commandLine;
        if (terminalRuns)
            done({});
        else
            done(failure(SnippetLauncher::LaunchError::makeFailed(LaunchTarget::terminal, {})));
    }
    void presentError(const SnippetLauncher::LaunchError&) override {}
    QStringList sent;
    QStringList commandLines;
    bool terminalRuns = false;
};

using fixtures::list;
using fixtures::snippet;

// The services are ready as soon as the fixture exists, but `store`, `window` and `actions` are
// null until start() has run, so a test calls that before anything that reads the library.
class DetailFixture : public ::testing::Test {
protected:
    // Starts on `library` with its first loose list selected.
    void start(const AppData& library, CardActions::Timing timing = {})
    {
        // The library is handed over in memory and data.json is just where saves go. The window
        // state is made from the store, so the store has to come first.
        store = std::make_unique<LibraryStore>(library, dir.filePath(QStringLiteral("data.json")));
        window = std::make_unique<MainWindowState>(*store, prefs, clock);
        actions = std::make_unique<CardActions>(
            CardActions::Services{clipboard, sound, prefs, clock, recents, plainTexts, dialogs,
                                  launcher, monitor, systemTimers},
            timing);
        // A library without loose lists starts with nothing selected; first() needs a list that is
        // not empty.
        if (!library.loosePrompts.isEmpty())
            window->navigation().setSelection(
                SidebarSelection::prompt(library.loosePrompts.first().id));
    }

    // Needs at least one loose list. The reference leads into the store's value, so ask again
    // after an edit instead of keeping it.
    const Prompt& firstList() const { return store->value().loosePrompts.first(); }
    QStringList contents() const
    {
        QStringList out;
        for (const Snippet& s : firstList().snippets)
            out << s.content.toString();
        return out;
    }

    // Declared first and so destroyed last: the folder outlives the store that saves into it.
    QTemporaryDir dir;
    // The views' copy badges and editor colouring come due on their own.
    SystemTimers systemTimers;
    MemoryPreferences prefs;
    FixedClock clock{QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC)};
    MemoryClipboard clipboard;
    SilentSound sound;
    RecentSnippetsStore recents{prefs};
    StaticBlock::PlainTextCache plainTexts;
    ApprovingDialogs dialogs;
    RecordingLauncher launcher;
    FakeDesktopApps desktop;
    FakePortProbe portProbe;
    AppPortMonitor monitor{prefs, desktop, portProbe, systemTimers};
    // These three are declared after the services they refer to, so they are destroyed before
    // them, in the order actions, window, store. A new service they use belongs above this line.
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<MainWindowState> window;
    std::unique_ptr<CardActions> actions;
};

} // namespace detailtest
