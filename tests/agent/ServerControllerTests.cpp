// The agent server's switch: stored choice, port setting, status, request
// count, and reports of replaced servers.
#include "HeldSaves.h"
#include "LoopbackClient.h"
#include "TestTools.h"
#include "agent/MCPJSONRPC.h"
#include "agent/MCPServerController.h"
#include "agent/MCPToolArguments.h"
#include "library/LibraryStore.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using Status = MCPServerController::Status;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class ServerControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = freePort();
        preferences.setValue(MCPServerController::portKey, port);
    }

    // Records every status the controller passes through.
    std::vector<Status> record(MCPServerController& controller)
    {
        statuses.clear();
        QObject::connect(&controller, &MCPServerController::statusChanged, &controller,
                         [this, &controller] { statuses.push_back(controller.status()); });
        return statuses;
    }

    MemoryPreferences preferences;
    quint16 port = 0;
    std::vector<Status> statuses;
};

TEST_F(ServerControllerTest, ConfiguredPortAcceptsOnlyUnprivilegedPorts)
{
    const std::pair<QVariant, quint16> cases[] = {
        {1024, 1024},  {65535, 65535},      {8080, 8080},
        {1023, 51703}, {65536, 51703},      {0, 51703},
        {-5, 51703},   {QVariant(), 51703}, {QStringLiteral("4000"), 4000},
    };
    const MCPServerController controller(preferences, testTools());
    for (const auto& [stored, expected] : cases) {
        if (stored.isValid())
            preferences.setValue(MCPServerController::portKey, stored);
        else
            preferences.remove(MCPServerController::portKey);
        EXPECT_EQ(controller.configuredPort(), expected) << stored.toString().toStdString();
    }
}

TEST_F(ServerControllerTest, SwitchingOnRunsTheServerAndCountsRequests)
{
    MCPServerController controller(preferences, testTools());
    EXPECT_FALSE(controller.isEnabled());
    record(controller);
    controller.setEnabled(true);
    EXPECT_TRUE(preferences.boolean(MCPServerController::enabledKey));
    EXPECT_EQ(controller.status(), Status::starting());
    EXPECT_FALSE(controller.endpointURL());
    loopback::waitUntil([&] { return controller.status() == Status::running(port); });
    EXPECT_EQ(controller.endpointURL(), QStringLiteral("http://127.0.0.1:%1/mcp").arg(port));

    loopback::exchange(port, loopback::post(R"({"id":1,"method":"ping"})"));
    loopback::exchange(port, loopback::post(R"({"method":"notifications/initialized"})"));
    loopback::exchange(port, "GET / HTTP/1.1\r\n\r\n"); // refused, not counted
    // A request is counted before its answer is sent.
    EXPECT_EQ(controller.requestCount(), 2);

    controller.setEnabled(true); // the current value: nothing happens
    EXPECT_EQ(controller.requestCount(), 2);
    controller.setEnabled(false);
    EXPECT_EQ(controller.status(), Status::stopped());
    EXPECT_FALSE(preferences.boolean(MCPServerController::enabledKey));
    EXPECT_EQ(loopback::exchange(port, loopback::post("{}")), "<refused>");

    controller.start();
    EXPECT_EQ(controller.requestCount(), 0);
    controller.stop();
}

TEST_F(ServerControllerTest, ReadsTheStoredChoice)
{
    preferences.setValue(MCPServerController::enabledKey, true);
    MCPServerController controller(preferences, testTools());
    EXPECT_TRUE(controller.isEnabled());
    EXPECT_EQ(controller.status(), Status::stopped()); // creating it starts nothing
}

QStringList& warnings()
{
    static QStringList logged;
    return logged;
}

TEST_F(ServerControllerTest, BusyPortFailsButStaysEnabled)
{
    warnings().clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings().append(text);
        });
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    MCPServerController controller(preferences, testTools());
    controller.configureServer = [](MCPHTTPServer& server) { server.bindRetryDelayMs = 5; };
    controller.setEnabled(true);
    loopback::waitUntil([&] { return controller.status() != Status::starting(); });
    EXPECT_EQ(controller.status(),
              Status::failed(QStringLiteral("Port %1 is already in use by another app").arg(port)));
    EXPECT_TRUE(controller.isEnabled());
    EXPECT_FALSE(controller.endpointURL());
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("The agent server could not start: Port %1 "
                                                     "is already in use by another app")
                                          .arg(port)});
    controller.stop();
}

TEST_F(ServerControllerTest, ReplacedServersReportNothing)
{
    MCPServerController controller(preferences, testTools());
    record(controller);
    controller.start();
    controller.start(); // the first server's late "stopped" must not show
    loopback::waitUntil([&] { return controller.status() == Status::running(port); });
    // A server posts its reports as it starts and stops: those of the
    // replaced one have all come by now.
    testenv::handlePostedEvents();
    EXPECT_EQ(controller.status(), Status::running(port));
    for (const Status& s : statuses)
        EXPECT_NE(s, Status::stopped());

    controller.stop();
    controller.start();
    loopback::waitUntil([&] { return controller.status() == Status::running(port); });
    testenv::handlePostedEvents();
    EXPECT_EQ(controller.status(), Status::running(port));
    controller.stop();
}

// At the quit an agent's write is answered for what became of it, or is in
// no save. One whose save ends while the quit waits for answers, or has
// ended untold, is answered and saved; so is one whose save is still under
// way when the wait is over: that save is waited for (a quit's deadline
// that comes first ends the program before the file takes the name). One
// that still waits for its save then, behind another, is taken back and
// never answered: neither the save under way nor any later one holds it,
// even before the save without it has ended. A write that comes once the
// quit has stopped waiting (its request still on a worker then) is refused.
TEST_F(ServerControllerTest, AtTheQuitAWriteIsAnsweredOrInNoSave)
{
    enum class Save { endsWithinTheWait, endedUntold, underWay, waitsBehindAnother };
    const struct {
        const char* name;
        Save save;
        bool answeredAndSaved;
    } cases[] = {
        {"the save ends within the wait", Save::endsWithinTheWait, true},
        {"the save has ended, untold, when the wait is over", Save::endedUntold, true},
        {"the save is under way when the wait is over", Save::underWay, true},
        {"the write waits behind another save when the wait is over", Save::waitsBehindAnother,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString dataFile = dir.filePath(QStringLiteral("data.json"));
        const auto onDisk = [&] {
            QFile saved(dataFile);
            return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
        };
        HeldSaves held;
        AppData initial;
        initial.loosePrompts = {Prompt{QUuid::createUuid(), QStringLiteral("Inbox"), {}, {}}};
        LibraryStore store(initial, dataFile, held.write());
        const struct Release {
            HeldSaves& saves;
            ~Release() { saves.release(); }
        } releaseAtTheEnd{held};
        testServices().writes.setAppDataBinding(&store);
        MCPServerController controller(preferences, testTools());
        controller.start();
        loopback::waitUntil([&] { return controller.status() == Status::running(port); });
        if (c.save == Save::waitsBehindAnother) {
            // The user renames the list; its save is under way.
            AppData renamed = store.value();
            renamed.loosePrompts[0].title = QStringLiteral("Renamed");
            store.commit(renamed, LibraryChange::listsChanged({renamed.loosePrompts[0].id}),
                         [](const SaveResult&) {});
            loopback::waitUntil([&] { return held.started() == 1; });
        }

        const int client = loopback::connectTo(port);
        ASSERT_GE(client, 0);
        const QByteArray request = loopback::post(
            R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"create_snippet",)"
            R"("arguments":{"content":"Written as Quillory quits","list_id":")" +
            MCPToolHandlers::uuidString(initial.loosePrompts[0].id).toUtf8() + R"("}}})");
        ASSERT_EQ(::send(client, request.constData(), size_t(request.size()), MSG_NOSIGNAL),
                  request.size());
        loopback::waitUntil([&] { return !store.value().loosePrompts[0].snippets.isEmpty(); });
        controller.answerWaitMs = 0;
        std::thread releasing;
        switch (c.save) {
        case Save::endsWithinTheWait:
            held.release();
            controller.answerWaitMs = testenv::outlastsTheTestMs;
            break;
        case Save::endedUntold:
            held.release();
            ASSERT_TRUE(store.finishSavesFromAnyThread());
            break;
        case Save::underWay:
            loopback::waitUntil([&] { return held.started() == 1; });
            // Let go now or while the quit waits for it.
            releasing = std::thread([&held] { held.release(); });
            break;
        case Save::waitsBehindAnother:
            break;
        }
        controller.finishRequests();
        if (releasing.joinable())
            releasing.join();
        std::optional<MethodOutcome> late;
        MCPToolHandlers::callTool(
            testTools(),
            JSONValue::object({{"name", "create_snippet"},
                               {"arguments", *JSONValue::decode(R"({"content":"Too late"})")}}),
            [&](MethodOutcome o) { late = std::move(o); });
        // The program's end: the server goes, and its connections with it.
        controller.stop();
        testenv::handlePostedEvents();
        if (c.save == Save::waitsBehindAnother) {
            // The rename's save ends; the next one waits.
            held.release(1);
            loopback::waitUntil([&] { return held.started() == 2; });
            EXPECT_TRUE(onDisk().contains("Renamed"));
            EXPECT_FALSE(onDisk().contains("Written as Quillory quits"));
        }
        held.release();
        store.waitForSaves();

        const QByteArray reply =
            loopback::exchangeOn(client, {}, {});
        EXPECT_EQ(reply.contains(R"("action":"created")"), c.answeredAndSaved) << reply.constData();
        EXPECT_EQ(onDisk().contains("Written as Quillory quits"), c.answeredAndSaved);
        ASSERT_TRUE(late.has_value());
        EXPECT_TRUE(late->value().member("isError")->toBool());
        EXPECT_FALSE(onDisk().contains("Too late"));
        testServices().writes.setAppDataBinding(nullptr);
    }
}

} // namespace
