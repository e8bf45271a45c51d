// The Integrations pane against the server controller: the chip's texts, the
// setup rows only while the server runs, each copy with its notice, and a
// port that is taken.
#include "agent/MCPServerController.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/LibrarySnapshotStore.h"
#include "panels/MCPSettingsPane.h"
#include "panels/MCPSettingsPaneModel.h"
#include "panels/MCPStatusChip.h"
#include "platform/Clock.h"
#include "platform/linux/SystemClock.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Status = MCPServerController::Status;
using Chip = MCPSettingsPaneModel::Chip;
using MCPClientInstall::Client;

// The request count shows only while the server runs and is above zero: Running with 0 has no
// suffix, 1 takes the singular and 2 the plural, while Stopped with a count of 3 still reads just
// "Stopped".
TEST(IntegrationsChipTest, TextsFollowTheStatusAndCount)
{
    const QString dot = QStringLiteral("circle.fill");
    struct Case {
        Status status;
        int count;
        Chip chip;
    };
    const Case cases[] = {
        {Status::running(51703), 0, {dot, Chip::Tone::green, QStringLiteral("Running")}},
        {Status::running(51703),
         1,
         {dot, Chip::Tone::green, QStringLiteral("Running · 1 request served")}},
        {Status::running(51703),
         2,
         {dot, Chip::Tone::green, QStringLiteral("Running · 2 requests served")}},
        {Status::starting(), 0, {dot, Chip::Tone::orange, QStringLiteral("Starting…")}},
        {Status::stopped(), 3, {dot, Chip::Tone::secondary, QStringLiteral("Stopped")}},
        {Status::failed(QStringLiteral("Port 51703 is already in use by another app")),
         0,
         {QStringLiteral("exclamationmark.triangle.fill"), Chip::Tone::red,
          QStringLiteral("Error · Port 51703 is already in use by another app")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MCPSettingsPaneModel::chip(c.status, c.count), c.chip)
            << c.chip.text.toStdString();
        // The chip is as wide as it asks to be, and no text is cut short.
        MCPStatusChip chip;
        // The order matters: sizeHint is asked for after the chip has its content, and shownText
        // is read at exactly that width, so a hint that is too narrow would show up as a shortened
        // text.
        chip.setChip(c.chip);
        chip.resize(chip.sizeHint());
        EXPECT_EQ(chip.shownText().toStdString(), c.chip.text.toStdString());
    }
}

// Members are built in declaration order and destroyed in reverse. The server takes the
// preferences and tools, and the model takes the server, clipboard and writes, so moving a member
// above one it is given would hand over an object that is not built yet.
class IntegrationsPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listening on port 0 lets the system pick a free port. The probe is local, so it closes
        // when SetUp returns and the number is free again for the server, or for the test that
        // occupies it on purpose.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        preferences.setValue(MCPServerController::portKey, port);
        // A delay of 1 ms between bind retries keeps the taken-port test from spending real time
        // before the server gives up.
        server.configureServer = [](MCPHTTPServer& s) { s.bindRetryDelayMs = 1; };
    }
    // Stops the server while the preferences, snapshots and writes it works with still exist, also
    // when a test leaves it running.
    void TearDown() override { server.stop(); }

    // Built by hand from the probed port rather than read from the server, so the expected address
    // also exists for a stopped server and does not depend on endpointURL.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/mcp").arg(port); }

    quint16 port = 0;
    MemoryPreferences preferences;
    MemoryClipboard clipboard;
    SystemClock clock;
    LibrarySnapshotStore snapshots{[] { return AppData{}; }};
    MCPWriteCoordinator writes{clock};
    const MCPToolHandlers::Context tools{snapshots, writes, {}};
    MCPServerController server{preferences, tools};
    MCPSettingsPaneModel model{server, clipboard, writes};
};

TEST_F(IntegrationsPaneTest, StoppedServerOffersOnlyTheManualJSONOfTheConfiguredPort)
{
    MCPSettingsPane pane(model);
    EXPECT_FALSE(pane.enableSwitch()->isChecked());
    EXPECT_EQ(pane.chipText(), QStringLiteral("Stopped"));
    EXPECT_TRUE(pane.setupSection()->isHidden());
    EXPECT_EQ(model.clientRow(Client::cursor),
              (MCPSettingsPaneModel::ClientRow{QStringLiteral("Cursor"),
                                               QStringLiteral("cursorarrow.rays"),
                                               {},
                                               QStringLiteral("Copy"),
                                               false}));
    // Calls the model directly, since the pane hides the row: the refusal to copy must hold in the
    // model too. A clipboard without a value differs from one holding an empty string, so this
    // shows that nothing was written.
    model.copySetup(Client::cursor);
    EXPECT_FALSE(clipboard.text());
    EXPECT_FALSE(model.installNotice());
    EXPECT_EQ(model.manualJSON(), MCPClientInstall::urlConfigurationJSON(url()));
}

TEST_F(IntegrationsPaneTest, RunningServerCopiesEachSetupWithItsNotice)
{
    MCPSettingsPane pane(model);
    pane.enableSwitch()->click();
    EXPECT_TRUE(preferences.boolean(MCPServerController::enabledKey));
    // The click only starts the server; listening is reported later through the event loop, so the
    // checks below must wait for it.
    testenv::waitFor([&] { return model.showsSetup(); });
    EXPECT_FALSE(pane.setupSection()->isHidden());
    EXPECT_EQ(pane.chipText(), QStringLiteral("Running"));
    EXPECT_TRUE(model.showsReadOnlyNotice()) << "no main window holds the library";

    struct Case {
        Client client;
        QString label;
        QString notice;
    };
    const Case cases[] = {
        {Client::claudeCode, QStringLiteral("Copy command"),
         QStringLiteral("Claude Code command copied — paste it in Terminal and run.")},
        {Client::cursor, QStringLiteral("Copy config"),
         QStringLiteral("Cursor config copied — merge it into ~/.cursor/mcp.json.")},
        {Client::codexCLI, QStringLiteral("Copy config"),
         QStringLiteral("Codex CLI config copied — merge it into ~/.codex/config.toml.")},
        {Client::claudeDesktop, QStringLiteral("Copy config"),
         QStringLiteral("Claude Desktop config copied — merge it into "
                        "~/.config/Claude/claude_desktop_config.json.")},
    };
    // The cases share one pane and one clipboard, so each click must replace the snippet and the
    // notice left by the case before it.
    for (const Case& c : cases) {
        QPushButton* button = pane.copyButton(c.client);
        EXPECT_EQ(button->text(), c.label);
        button->click();
        EXPECT_EQ(clipboard.text(), MCPClientInstall::setup(c.client, url()).snippet);
        EXPECT_EQ(pane.installNoticeText(), c.notice);
    }

    pane.copyJSONButton()->click();
    EXPECT_EQ(clipboard.text(), MCPClientInstall::urlConfigurationJSON(url()));
    // The last notice of the loop, Claude Desktop's, is still showing. Copy JSON changes the
    // clipboard but neither replaces nor clears that notice.
    EXPECT_EQ(pane.installNoticeText(), cases[3].notice) << "Copy JSON shows no notice";

    // Turning the switch off takes effect within the click, so unlike the start it is checked
    // without waiting.
    pane.enableSwitch()->click();
    EXPECT_EQ(pane.chipText(), QStringLiteral("Stopped"));
    EXPECT_TRUE(pane.setupSection()->isHidden());
}

TEST_F(IntegrationsPaneTest, TakenPortShowsTheErrorAndNoSetup)
{
    // Occupies the port stored in the preferences. The holder must stay alive until the end of the
    // test, or a bind retry could succeed and the server would run.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    MCPSettingsPane pane(model);
    pane.enableSwitch()->click();
    // Failure is not reported within the click, because the bind may be retried first; the test
    // waits for the final state.
    testenv::waitFor([&] { return server.status().kind == Status::Kind::failed; });
    EXPECT_EQ(pane.chipText(),
              QStringLiteral("Error · Port %1 is already in use by another app").arg(port));
    EXPECT_TRUE(pane.setupSection()->isHidden());
    EXPECT_FALSE(server.endpointURL());
}

} // namespace
