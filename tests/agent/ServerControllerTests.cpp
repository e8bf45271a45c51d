// The agent server's switch: stored choice, port setting, status, request
// count, and reports of replaced servers.
#include "LoopbackClient.h"
#include "TestTools.h"
#include "agent/MCPServerController.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QTcpServer>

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

} // namespace
