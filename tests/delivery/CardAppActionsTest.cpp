// The Start, Stop and Open controls of an app card and a press on one:
// approval, the start line with its port, the badge after a successful run,
// and the page of a running app.
#include "DeliveryFakes.h"
#include "ProcessFixtures.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/AppRunCommands.h"
#include "delivery/CardActions.h"
#include "library/AppData.h"
#include "library/RecentSnippetsStore.h"
#include "support/FakePlatform.h"
#include "support/FixedClock.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"
#include "template/PlainTextCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Decision = LaunchApproval::Decision;

using Holder = PortProbe::Holder;

class CardAppActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        actions.findSnippet = library.lookup();
        actions.onMarkReviewed = [this](const QUuid& id) { reviewed.append(id); };
    }
    static Snippet appCard(const QString& content, std::optional<qint64> port,
                           const QString& folder = QStringLiteral("/srv/site"))
    {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.content = content;
        snippet.launchTarget = LaunchTarget::terminal;
        snippet.appRun = AppRun{folder, port, std::nullopt};
        snippet.syncCustomVariables();
        return snippet;
    }

    MemoryClipboard clipboard;
    MemoryPreferences preferences;
    FixedClock clock{QDateTime::currentDateTime()};
    RecentSnippetsStore recents{preferences};
    StaticBlock::PlainTextCache plainTexts;
    FakeSoundPlayer sound;
    FakeDialogs dialogs;
    FakeLauncher launcher;
    FakeDesktopApps desktop;
    // Ports listen only where a test says so; the starter example's app
    // listens for real.
    FakePortProbe portProbe;
    ManualTimers timers;
    AppPortMonitor ports{preferences, desktop, portProbe, timers, {50, {20, 20}, 20, 2000}};
    FakeLibrary library;
    CardActions actions{{clipboard, sound, preferences, clock, recents, plainTexts, dialogs,
                         launcher, ports, timers},
                        {60000, 60000, {60000, 60000}}};
    QList<QUuid> reviewed;
};

} // namespace

TEST_F(CardAppActionsTest, AnAppThatIsNotSetUpSaysSoAndRunsNothing)
{
    const Snippet noFolder =
        appCard(QStringLiteral("npm run dev -- --port 5173"), std::nullopt, QString());
    actions.handleCardPress(library.add(noFolder));
    actions.stopApp(library.add(appCard(QStringLiteral("npm run dev"), std::nullopt)));
    EXPECT_EQ(dialogs.notSetUpShown, 2);
    EXPECT_TRUE(launcher.commandLines.isEmpty());
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(CardAppActionsTest, StartAsksOnceRunsAndShowsTheBadgeAfterTheRun)
{
    const int port = 8000;
    const Snippet card = appCard(QStringLiteral("python3 -m http.server {{port}}"), port);
    dialogs.answers = {Decision::always};
    actions.handleCardPress(library.add(card));
    testenv::waitFor([&] { return !launcher.commandLines.isEmpty(); });

    const QString text = QStringLiteral("python3 -m http.server \"$QY_PORT\"");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].asking, LaunchApproval::Asking{});
    EXPECT_EQ(dialogs.asked[0].preview, AppRunCommands::summary(card, text));
    EXPECT_EQ(launcher.commandLines[0], AppRunCommands::startCommand(card, text, std::nullopt));
    EXPECT_EQ(reviewed, QList<QUuid>{card.id});
    EXPECT_TRUE(ports.hasPendingOpen(card.id));
    EXPECT_FALSE(actions.copiedCardID());
    EXPECT_EQ(sound.playCount(), 0);

    launcher.answerNext(true);
    EXPECT_EQ(actions.copiedCardID(), card.id);
    EXPECT_EQ(sound.playCount(), 1);

    // The lasting approval covers the stop too; a stop gives no feedback.
    actions.stopApp(library.add(card));
    EXPECT_EQ(dialogs.asked.size(), 1);
    ASSERT_EQ(launcher.commandLines.size(), 2);
    EXPECT_EQ(launcher.commandLines[1],
              AppRunCommands::stopCommand(card, port, AppRunCommands::loginShellKind()));
    EXPECT_FALSE(ports.hasPendingOpen(card.id));
    launcher.answerNext(true);
    EXPECT_EQ(sound.playCount(), 1);
}

// A stop asks about stopping: what stops and on which port, the one the
// card was started on.
TEST_F(CardAppActionsTest, StopAsksAboutTheStopOnThePortItStops)
{
    const Snippet card = appCard(QStringLiteral("vite --port {{port}}"), 5173);
    ports.setStartedPort(5174, card.id);
    dialogs.answers = {Decision::once};
    actions.stopApp(library.add(card));
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].asking, LaunchApproval::Asking{.stopsApp = true});
    EXPECT_EQ(dialogs.asked[0].preview,
              QStringLiteral("Folder:  /srv/site\nPort:    5174\n"
                             "Stop:    whatever this folder runs on the port"));
    testenv::waitFor([&] { return !launcher.commandLines.isEmpty(); });
    EXPECT_EQ(launcher.commandLines[0],
              AppRunCommands::stopCommand(card, 5174, AppRunCommands::loginShellKind()));
}

TEST_F(CardAppActionsTest, ACancelledStartRunsNothing)
{
    const Snippet card = appCard(QStringLiteral("npm run dev"), 3000);
    dialogs.answers = {Decision::cancel};
    actions.startApp(library.add(card));
    testenv::waitFor([&] { return !dialogs.asked.isEmpty(); });
    testenv::handlePostedEvents();
    EXPECT_TRUE(launcher.commandLines.isEmpty());
    EXPECT_FALSE(ports.hasPendingOpen(card.id));
    EXPECT_TRUE(reviewed.isEmpty());
}

// A double-click on Start, or a press on the card while the app starts:
// the start runs once. The app counts as starting from the press until its
// command went out, and while the card then says "Started".
TEST_F(CardAppActionsTest, ASecondStartWhileTheAppStartsIsRefusedQuietly)
{
    const QUuid id = library.add(appCard(QStringLiteral("python3 -m http.server {{port}}"), 8000));
    dialogs.holding = true;
    actions.startApp(id);
    actions.startApp(id); // its port is being probed
    testenv::waitFor([&] { return !dialogs.open.isEmpty(); });
    actions.handleCardPress(id); // its approval is open
    testenv::handlePostedEvents();
    EXPECT_EQ(dialogs.asked.size(), 1);
    dialogs.answerNext(Decision::always);
    ASSERT_EQ(launcher.commandLines.size(), 1);
    actions.startApp(id); // the terminal has not answered yet
    launcher.answerNext(true);
    ASSERT_EQ(actions.copiedCardID(), id);
    actions.startApp(id); // the card says "Started"
    actions.handleCardPress(id);
    testenv::handlePostedEvents();
    EXPECT_EQ(launcher.commandLines.size(), 1);
    EXPECT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.notSetUpShown, 0);
    EXPECT_EQ(sound.playCount(), 1);

    timers.advance(60000);
    ASSERT_FALSE(actions.copiedCardID());
    actions.startApp(id);
    testenv::waitFor([&] { return launcher.commandLines.size() == 2; });
}

// A start that ended without running, or whose terminal failed, leaves the
// next one free at once.
TEST_F(CardAppActionsTest, AStartThatEndedWithoutRunningLeavesTheNextOneFree)
{
    const int port = 3000;
    const struct {
        const char* name;
        Decision answer;
        bool terminalRuns;
        bool alreadyUp;
        int commandLines;
        int pagesOpened;
    } cases[] = {
        {"approval cancelled", Decision::cancel, true, false, 0, 0},
        {"the terminal failed", Decision::once, false, false, 2, 0},
        {"already up: its page opens", Decision::once, true, true, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.commandLines.clear();
        launcher.pending.clear();
        dialogs.asked.clear();
        desktop.opened.clear();
        const QUuid id = library.add(appCard(QStringLiteral("npm run dev"), port));
        if (c.alreadyUp) {
            portProbe.set(port, Holder::thisUser);
            ports.setStartedPort(port, id);
        }
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            dialogs.answers = {c.answer};
            actions.startApp(id);
            testenv::waitFor(
                [&] { return !dialogs.asked.isEmpty() || desktop.openedUrls().size() == round; });
            testenv::handlePostedEvents();
            if (!launcher.pending.isEmpty())
                launcher.answerNext(c.terminalRuns);
            dialogs.asked.clear();
        }
        EXPECT_EQ(launcher.commandLines.size(), c.commandLines);
        EXPECT_EQ(desktop.openedUrls().size(), c.pagesOpened);
        EXPECT_FALSE(actions.copiedCardID());
        portProbe.set(port, Holder::nobody);
    }
}

TEST_F(CardAppActionsTest, AnswersAndSystemValuesReachTheStartAsEnvironment)
{
    const QString hostile = QStringLiteral("$(touch pwned) `id` 'x'");
    clipboard.setText(hostile);
    Snippet card =
        appCard(QStringLiteral("serve --name {{name}} --from {{clipboard}} --port {{port}}"), 4000);
    ASSERT_EQ(card.customVariables.size(), 2);

    actions.handleCardPress(library.add(card));
    ASSERT_TRUE(actions.variableFillSnippet());
    EXPECT_TRUE(actions.variableFillStartsApp());
    // {{port}} is never asked: the command gets the shell variable.
    EXPECT_EQ(actions.variableFillValues().keys(), QStringList{QStringLiteral("name")});
    actions.fillAnswers().setTextAnswer("name", QStringLiteral("O'Brien"));
    actions.fillAnswers().setTextAnswer("port", QStringLiteral("1; rm -rf ~"));
    dialogs.answers = {Decision::once};
    actions.commitFillSheet({});
    testenv::waitFor([&] { return !launcher.commandLines.isEmpty(); });

    // The command only names the values; the terminal's environment holds them.
    const QString text =
        QStringLiteral("serve --name \"$__1\" --from \"$__2\" --port \"$QY_PORT\"");
    EXPECT_EQ(launcher.commandLines[0], AppRunCommands::startCommand(card, text, std::nullopt));
    EXPECT_EQ(launcher.environments[0],
              (QMap<QString, QString>{{"__1", QStringLiteral("O'Brien")}, {"__2", hostile}}));

    // The approval shows the values as the shell will receive them.
    const AppRunCommands::Shell shell = AppRunCommands::loginShellKind();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].preview,
              AppRunCommands::summary(
                  card, QStringLiteral("serve --name ") +
                            AppRunCommands::quoted(QStringLiteral("O'Brien"), shell) +
                            QStringLiteral(" --from ") + AppRunCommands::quoted(hostile, shell) +
                            QStringLiteral(" --port \"$QY_PORT\"")));
}

TEST_F(CardAppActionsTest, ABusyPreferredPortMovesToTheNextFreeOneNotTaken)
{
    const int preferred = 5173;
    portProbe.set(preferred, Holder::thisUser);
    const Snippet card = appCard(QStringLiteral("vite --port {{port}}"), preferred);
    LaunchApproval::rememberTrust(card, preferences);
    actions.takenAppPorts = [&](const std::optional<QUuid>&) { return QSet<int>{preferred + 1}; };
    actions.startApp(library.add(card));
    testenv::waitFor([&] { return !launcher.commandLines.isEmpty(); });

    const QString text = QStringLiteral("vite --port \"$QY_PORT\"");
    const auto expected = AppRunCommands::startCommand(card, text, preferred + 2);
    EXPECT_EQ(launcher.commandLines[0], expected);
    EXPECT_TRUE(ports.hasPendingOpen(card.id));

    // Once the app listens on that port, it is recorded as the card's port.
    portProbe.set(preferred + 2, Holder::thisUser);
    timers.advance(20); // the wait's next probe
    testenv::waitFor([&] { return ports.startedOn().value(card.id) == preferred + 2; });
    EXPECT_EQ(ports.port(card), preferred + 2);
}

// Another account's server on the preferred port is busy like our own: a
// {{port}} app moves on to a free port, and a fixed port is left to the
// start line's own check in the terminal, with no page opened.
TEST_F(CardAppActionsTest, APortHeldByAnotherUserIsBusy)
{
    const int preferred = 5173;
    portProbe.set(preferred, Holder::anotherUser);
    struct Case {
        const char* content;
        const char* rendered;
        std::optional<int> alternative;
        bool opensPage;
    };
    const Case cases[] = {
        {"vite --port {{port}}", "vite --port \"$QY_PORT\"", preferred + 1, true},
        {"vite --port 5173", "vite --port 5173", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const Snippet card = appCard(QString::fromUtf8(c.content), preferred);
        LaunchApproval::rememberTrust(card, preferences);
        const qsizetype before = launcher.commandLines.size();
        actions.startApp(library.add(card));
        testenv::waitFor([&] { return launcher.commandLines.size() > before; });
        EXPECT_EQ(launcher.commandLines.last(),
                  AppRunCommands::startCommand(card, QString::fromUtf8(c.rendered), c.alternative))
            << c.content;
        EXPECT_EQ(ports.hasPendingOpen(card.id), c.opensPage) << c.content;
    }
}

TEST_F(CardAppActionsTest, APressOnARunningAppOpensItsPage)
{
    const int port = 3000;
    portProbe.set(port, Holder::thisUser);
    const Snippet card = appCard(QStringLiteral("npm run dev"), port);
    ports.runPolling({port});
    testenv::waitFor([&] { return ports.running().contains(port); });

    actions.handleCardPress(library.add(card));
    EXPECT_EQ(desktop.openedUrls(), QList<QUrl>{*AppPortMonitor::localURL(port)});
    EXPECT_TRUE(launcher.commandLines.isEmpty());
    EXPECT_TRUE(dialogs.asked.isEmpty());

    actions.openRunningApp(library.add(card));
    EXPECT_EQ(desktop.openedUrls().size(), 2);
    ports.stopPolling();
}

// The example app of the starter library's "How to's" > "Start & stop" list
// starts and stops for real through the lines its Start and Stop hand to the
// terminal, run here by the login shell's kind of shell without a window.
TEST_F(CardAppActionsTest, TheStarterExampleAppStartsAndStops)
{
    const AppData starter = AppData::defaultLibrary(QDateTime::currentDateTime());
    const auto howTos =
        std::find_if(starter.folders.begin(), starter.folders.end(),
                     [](const Folder& f) { return f.name == QStringLiteral("How to's"); });
    ASSERT_NE(howTos, starter.folders.end());
    const auto startStop =
        std::find_if(howTos->prompts.begin(), howTos->prompts.end(),
                     [](const Prompt& p) { return p.title == QStringLiteral("Start & stop"); });
    ASSERT_NE(startStop, howTos->prompts.end());
    ASSERT_FALSE(startStop->snippets.isEmpty());
    Snippet card = startStop->snippets.first();
    ASSERT_TRUE(card.isRunnableApp());
    ASSERT_TRUE(QDir(card.appRun->folder).exists()) << qPrintable(card.appRun->folder);
    // The card's own port may be taken on this machine; any free one shows the same.
    const int port = unusedPort();
    card.appRun->port = port;

    dialogs.answers = {Decision::always};
    actions.handleCardPress(library.add(card));
    testenv::waitFor([&] { return !launcher.commandLines.isEmpty(); });
    const bool fish = AppRunCommands::loginShellKind() == AppRunCommands::Shell::Fish;
    const QString shell = fish ? QStringLiteral("fish") : QStringLiteral("/bin/sh");
    // The page is opened by a stand-in: no browser starts here.
    QTemporaryDir bin;
    QFile open(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.write("#!/bin/sh\nexit 0\n");
    open.close();
    open.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       bin.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(shell, {QStringLiteral("-c"), launcher.commandLines[0]});
    ASSERT_TRUE(app.waitForStarted(-1));
    ASSERT_TRUE(waitForListening(port, app)) << app.readAllStandardError().toStdString();
    launcher.answerNext(true);

    actions.stopApp(card.id);
    ASSERT_EQ(launcher.commandLines.size(), 2);
    const ShellRun stop = runProgram(shell, {QStringLiteral("-c"), launcher.commandLines[1]},
                                     QDir::homePath(), environment);
    EXPECT_EQ(stop.exitCode, 0) << stop.err.toStdString();
    waitForSilence(port);
    EXPECT_TRUE(testenv::waitForExit(app));
    ports.stopPolling();
}
