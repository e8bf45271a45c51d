/*
 * Tests a monitor of local TCP ports against real loopback sockets, while a hand-stepped clock
 * decides when polls, nudges and waits to open a page fall due. The fixture holds the preferences,
 * the fake desktop, the probe and the timers; a test builds its monitor from them with short
 * intervals and drives it by advancing the clock. An answer arrives later than the step that asked
 * for it, so tests wait for a published result, or for the number of timers due again, before they
 * go on. What the monitor opened is read from the fake desktop.
 */
#include "delivery/AppPortMonitor.h"

#include "ProcessFixtures.h"
#include "library/Snippet.h"
#include "platform/linux/LoopbackPortProbe.h"
#include "support/FakePlatform.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// These are steps of the manual clock, not real time, so no test sleeps for them. Twenty open
// probes of 20 fit before the deadline at 400, which leaves room for the few that a test steps
// through one by one. pageOpenWait keeps its default here.
AppPortMonitor::Timing fastTiming()
{
    AppPortMonitor::Timing timing;
    timing.pollInterval = 50;
    timing.nudgeDelays = {20, 20, 20, 20};
    timing.openInterval = 20;
    timing.openDeadline = 400;
    return timing;
}

// A terminal card in ~/app without a stop command. It gets an id of its own, because started ports
// are recorded by id. The port is 64 bits wide, so a case can hold 70000.
Snippet appCard(const char* content, std::optional<qint64> port)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = s(content);
    snippet.launchTarget = LaunchTarget::terminal;
    snippet.appRun = AppRun{s("~/app"), port, std::nullopt};
    return snippet;
}

// A QTcpServer listening on one loopback address, on a port of its own choice.
struct Server {
    // Port 0 lets the system pick a free one. After a failed listen port() gives 0, so a test that
    // must be sure asks isListening() first.
    explicit Server(const QHostAddress& address = QHostAddress::LocalHost)
    {
        server.listen(address, 0);
    }
    int port() const { return server.serverPort(); }
    QTcpServer server;
};

// Monitors are locals of the test bodies, so these members outlive them. The helpers count all
// timers due, not those of one kind: nextPoll fits only while no nudge or wait to open is running,
// and nextOpenProbe only while polling is off.
class MonitorTest : public ::testing::Test {
protected:
    // Steps the clock to the next poll and waits until that pass has
    // published and the one after it is due.
    void nextPoll(std::source_location where = std::source_location::current())
    {
        timers.advance(fastTiming().pollInterval);
        // The default argument is evaluated at the call, so waitFor is given the place in the test
        // and not this line.
        testenv::waitFor([&] { return timers.waiting() == 1; }, where);
    }
    // Steps the clock to the next probe of the one wait to open and waits
    // until it found the port silent: the probe after it and the deadline
    // are due again.
    void nextOpenProbe(std::source_location where = std::source_location::current())
    {
        timers.advance(fastTiming().openInterval);
        testenv::waitFor([&] { return timers.waiting() == 2; }, where);
    }

    MemoryPreferences preferences;
    FakeDesktopApps desktop;
    // The real probe: whether a port answers depends on the sockets a test holds open.
    LoopbackPortProbe probe;
    ManualTimers timers;
};
} // namespace

TEST(AppPortMonitorProbe, LoopbackFamiliesAndInvalidPorts)
{
    Server v4;
    Server v6(QHostAddress::LocalHostIPv6);
    ASSERT_TRUE(v4.server.isListening());
    ASSERT_TRUE(v6.server.isListening());
    // The first argument picks the family: false asks IPv4, true asks IPv6. A listener on ::1
    // alone is silent to the IPv4 probe.
    EXPECT_TRUE(LoopbackPortProbe::probe(false, v4.port()));
    EXPECT_FALSE(LoopbackPortProbe::probe(false, v6.port()));
    EXPECT_TRUE(LoopbackPortProbe::probe(true, v6.port()));
    // The temporary lives until the end of the statement, so it still exists while its port is
    // probed.
    EXPECT_FALSE(LoopbackPortProbe::probe(false, ReservedPort().port()));
    // All three lie outside 1 to 65535. Cut to 16 bits, -1 would become 65535 and 65536 would
    // become 0.
    for (int port : {0, -1, 65536})
        EXPECT_FALSE(LoopbackPortProbe::probe(false, port)) << port;
}

TEST_F(MonitorTest, IsListeningTriesIPv6AfterIPv4)
{
    AppPortMonitor monitor(preferences, desktop, probe, timers, fastTiming());
    Server v6(QHostAddress::LocalHostIPv6);
    // Empty means no answer yet, so an answer of false ends the wait as well.
    std::optional<bool> answer;
    monitor.isListening(v6.port(), [&](bool listens) { answer = listens; });
    testenv::waitFor([&] { return answer.has_value(); });
    EXPECT_TRUE(*answer);
    // Without the reset the old answer would end the next wait at once.
    answer.reset();
    // Cut to 16 bits, 70000 would be port 4464. The callback still comes for a port out of range,
    // with false.
    monitor.isListening(70000, [&](bool listens) { answer = listens; });
    testenv::waitFor([&] { return answer.has_value(); });
    EXPECT_FALSE(*answer);
}

TEST_F(MonitorTest, NextFreePortSkipsTakenBusyAndOutOfRange)
{
    AppPortMonitor monitor(preferences, desktop, probe, timers, fastTiming());
    // Two levels of optional: the outer one is filled once the callback has run, the inner one is
    // empty when no port was found.
    const auto next = [&](int port, QSet<int> taken) {
        std::optional<std::optional<int>> result;
        monitor.nextFreePort(port, taken, [&](std::optional<int> found) { result = found; });
        testenv::waitFor([&] { return result.has_value(); });
        return result.value_or(std::nullopt);
    };
    // Two busy ports after the base are passed over; taken ports are
    // skipped even though nothing listens there.
    int base = 0;
    QTcpServer busy, busyToo;
    // Looks for a base whose next two ports can be bound and whose third is silent. With 40000 as
    // the candidate, 40001 and 40002 become busy and 40003 is the answer to expect.
    for (int attempt = 0; attempt < 20 && base == 0; ++attempt) {
        const int candidate = unusedPort();
        if (busy.listen(QHostAddress::LocalHost, candidate + 1) &&
            busyToo.listen(QHostAddress::LocalHost, candidate + 2) &&
            !LoopbackPortProbe::probe(false, candidate + 3))
            base = candidate;
        else {
            // A QTcpServer that already listens refuses another listen, so both are closed before
            // the next candidate.
            busy.close();
            busyToo.close();
        }
    }
    ASSERT_NE(base, 0);
    // The search starts after the port it is given: base + 1 and base + 2 are busy, which leaves
    // base + 3.
    EXPECT_EQ(next(base, {}), base + 3);
    busy.close();
    busyToo.close();
    // Both listeners are closed by now, so the taken set alone moves the answer to base + 3.
    EXPECT_EQ(next(base, {base + 1, base + 2}), base + 3);
    // No port follows 65535, and the one after 65534 is taken. Both searches end empty instead of
    // starting over at low numbers.
    EXPECT_EQ(next(65535, {}), std::nullopt);
    EXPECT_EQ(next(65534, {65535}), std::nullopt);
}

TEST_F(MonitorTest, PollingPublishesListeningWatchedPorts)
{
    AppPortMonitor monitor(preferences, desktop, probe, timers, fastTiming());
    Server up;
    const ReservedPort reserved;
    const int down = reserved.port();
    // Created before polling starts, so that the first change is counted too.
    QSignalSpy changed(&monitor, &AppPortMonitor::runningChanged);
    monitor.runPolling({up.port(), down});
    testenv::waitFor([&] { return monitor.running() == QSet<int>{up.port()}; });
    // Three more passes find the same port up. The count stays at 1, because an unchanged answer
    // isn't announced.
    for (int pass = 0; pass < 3; ++pass)
        nextPoll();
    EXPECT_EQ(changed.count(), 1);

    up.server.close();
    nextPoll();
    EXPECT_TRUE(monitor.running().isEmpty());

    // An empty set stops polling and leaves the last answer alone.
    monitor.runPolling({});
    monitor.stopPolling();
    // Three intervals are enough for further passes to fall due if polling were still on.
    timers.advance(3 * fastTiming().pollInterval);
    testenv::handlePostedEvents();
    EXPECT_TRUE(monitor.running().isEmpty());
}

TEST_F(MonitorTest, RecordedPortWinsUntilAPassFindsItSilent)
{
    AppPortMonitor monitor(preferences, desktop, probe, timers, fastTiming());
    const Snippet card = appCard("npm run dev -- --port {{port}}", 3000);
    const Snippet other = appCard("npm start", 4000);
    Server running;
    const ReservedPort reserved;
    const int silent = reserved.port();
    // Three records: a silent port for card, a listening one for other, and port 5, which the poll
    // below doesn't watch.
    monitor.setStartedPort(silent, card.id);
    monitor.setStartedPort(running.port(), other.id);
    monitor.setStartedPort(5, QUuid::createUuid());
    // The record beats the card's own 3000 while no pass has probed it.
    EXPECT_EQ(monitor.port(card), silent);

    monitor.runPolling({silent, running.port()});
    // The pass drops the record of the silent port, so card falls back to 3000, while other keeps
    // its recorded port over its own 4000.
    testenv::waitFor([&] { return !monitor.startedOn().contains(card.id); });
    monitor.stopPolling();
    EXPECT_EQ(monitor.port(card), 3000);
    EXPECT_EQ(monitor.port(other), running.port());
    EXPECT_EQ(monitor.startedOn().size(), 2); // the unwatched record stays
}

TEST_F(MonitorTest, PortOfACard)
{
    AppPortMonitor monitor(preferences, desktop, probe, timers, fastTiming());
    struct Case {
        Snippet snippet;
        std::optional<int> port;
    };
    // Has a port both in its text and in its field, yet yields none, as it isn't launched in a
    // terminal.
    Snippet textEdit = appCard("npm start --port 3000", 1);
    textEdit.launchTarget = LaunchTarget::textEdit;
    // A literal port in the command beats the field: 5173 over 8080. A port placeholder makes the
    // field count even if a literal port follows it: 4000, not 9000. A field of 0 or 70000 is out
    // of range and gives no port.
    const Case cases[] = {
        {appCard("npm run dev -- --port 5173", 8080), 5173},
        {appCard("npm start", 8080), 8080},
        {appCard("serve --port {{ port }} --port 9000", 4000), 4000},
        {appCard("npm start", 0), std::nullopt},
        {appCard("npm start", 70000), std::nullopt},
        {textEdit, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor.port(c.snippet), c.port) << c.snippet.content.toString().toStdString();
}

TEST(AppPortMonitorStore, StartedOnIsStoredAndReadBack)
{
    MemoryPreferences preferences;
    FakeDesktopApps desktop;
    FakePortProbe probe;
    ManualTimers timers;
    const QUuid id = QUuid::createUuid();
    {
        // This monitor is gone before the stored value is read, so the record has to be written by
        // then.
        AppPortMonitor monitor(preferences, desktop, probe, timers);
        monitor.setStartedPort(3001, id);
    }
    const QVariantMap stored = preferences.value(AppPortMonitor::startedOnKey).toMap();
    // The key is written in upper case without braces; the first case below shows that lower case
    // is read too.
    EXPECT_EQ(stored.keys(), QStringList{id.toString(QUuid::WithoutBraces).toUpper()});

    struct Case {
        const char* name;
        QVariant stored;
        qsizetype expected;
    };
    const QString key = id.toString(QUuid::WithoutBraces);
    // A bad key costs only its own entry, but one value of the wrong type empties the whole
    // record, the valid 3001 included.
    const Case cases[] = {
        {"lower-case key", QVariantMap{{key, 3001}}, 1},
        {"a key that is no identifier is dropped", QVariantMap{{key, 3001}, {s("nope"), 1}}, 1},
        {"a value that is no integer drops all", QVariantMap{{key, 3001}, {key.toUpper(), s("1")}},
         0},
        {"not a map", QVariant(s("x")), 0},
    };
    for (const Case& c : cases) {
        // Has to be in place before the monitor is built, since startedOn() is asked right
        // afterwards.
        preferences.setValue(AppPortMonitor::startedOnKey, c.stored);
        AppPortMonitor monitor(preferences, desktop, probe, timers);
        EXPECT_EQ(monitor.startedOn().size(), c.expected) << c.name;
    }
}

TEST_F(MonitorTest, NudgeProbesSoonAfterAStart)
{
    AppPortMonitor monitor(preferences, desktop, probe, timers, fastTiming());
    Server server;
    monitor.runPolling({server.port()});
    // The pass already under way still publishes after this call, and no later poll can take the
    // place of the nudge.
    monitor.stopPolling();
    testenv::waitFor([&] { return !monitor.running().isEmpty(); });
    server.server.close();
    monitor.nudge();
    // Without a pass due, nothing would ever end the wait below.
    ASSERT_EQ(timers.waiting(), 1) << "the nudge scheduled no probe";
    timers.advance(fastTiming().nudgeDelays.front());
    // The nudge's first pass has published once its next one is due.
    EXPECT_TRUE(testenv::waitFor([&] { return monitor.running().isEmpty(); },
                                 [&] { return timers.waiting() == 1; }));
}

TEST_F(MonitorTest, OpenWhenListening)
{
    AppPortMonitor monitor(preferences, desktop, probe, timers, fastTiming());
    const QUuid id = QUuid::createUuid();

    // The page opens once the port listens, after the callback.
    const int port = unusedPort();
    int callbacks = 0;
    monitor.openWhenListening(id, port, [&] { ++callbacks; });
    // One probe has to find the port silent before the server starts, so that the opening below
    // comes from a later probe.
    nextOpenProbe();
    QTcpServer late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, port));
    timers.advance(fastTiming().openInterval);
    testenv::waitFor([&] { return !desktop.openedUrls().isEmpty(); });
    EXPECT_EQ(desktop.openedUrls(), QList<QUrl>{QUrl(s("http://localhost:%1").arg(port))});
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(monitor.hasPendingOpen(id));

    // A second wait replaces the first; a cancelled wait opens nothing.
    desktop.opened.clear();
    const ReservedPort reserved;
    const int silent = reserved.port();
    int firstCallbacks = 0;
    // `late` still listens on this port, so if this wait survived the next call, its callback
    // would run and its page would open.
    monitor.openWhenListening(id, port, [&] { ++firstCallbacks; });
    monitor.openWhenListening(id, silent, [] {});
    for (int probe = 0; probe < 3; ++probe)
        nextOpenProbe();
    testenv::handlePostedEvents();
    EXPECT_EQ(firstCallbacks, 0);
    monitor.cancelPendingOpen(id);
    EXPECT_FALSE(monitor.hasPendingOpen(id));

    // A port that never listens is given up at the deadline.
    monitor.openWhenListening(id, silent, [] {});
    // 399 of 400 leaves the wait standing; the last step of 1 ends it.
    timers.advance(fastTiming().openDeadline - 1);
    EXPECT_TRUE(monitor.hasPendingOpen(id));
    timers.advance(1);
    EXPECT_FALSE(monitor.hasPendingOpen(id));
    // Nothing was added since the list was cleared, which covers the replaced, the cancelled and
    // the expired wait.
    EXPECT_TRUE(desktop.openedUrls().isEmpty());
}

// xdg-open that gives up on the page is reported; one that still works on it
// after the wait counts as having opened it, and how it ends later (the
// browser it ran closed at logout) is not the opening's end.
TEST_F(MonitorTest, APageOpenerThatGivesUpIsReportedUnlessItEndsAfterTheWait)
{
    // A wait of a day can't run out during the test, so the opener's end falls inside it. A wait
    // of 0 is over at once, so the same kind of end comes too late to be reported.
    const struct {
        const char* name;
        int wait;
        OpenerEnd end;
        bool reported;
    } cases[] = {
        {"handed over", 24 * 60 * 60 * 1000, {}, false},
        {"no browser", 24 * 60 * 60 * 1000, {OpenerEnd::Kind::noApplication, {}}, true},
        {"failed",
         24 * 60 * 60 * 1000,
         {OpenerEnd::Kind::failed, s("it ended with status 1")},
         true},
        {"no browser after the wait", 0, {OpenerEnd::Kind::noApplication, {}}, false},
        {"ended at logout", 0, {OpenerEnd::Kind::failed, s("it ended with status 143")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppPortMonitor::Timing timing = fastTiming();
        timing.pageOpenWait = c.wait;
        AppPortMonitor monitor(preferences, desktop, probe, timers, timing);
        QSignalSpy notOpened(&monitor, &AppPortMonitor::pageNotOpened);
        desktop.openerEnd = c.end;
        // The count is read right after this call, so the spy and the opener's end have to be set
        // up before it.
        monitor.openInBrowser(5173);
        EXPECT_EQ(notOpened.size(), c.reported ? 1 : 0);
    }
}
