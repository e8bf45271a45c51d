// The copied client setups read by the clients' own kinds of parser: the JSON
// entries by node, whose Model Context Protocol SDK client then connects to
// the server each names; the TOML entry by Python's reader and the Claude
// Code command split as a shell does. Runs in the agent_mcp_client entry.
#include "LoopbackClient.h"
#include "TestServer.h"
#include "agent/MCPClientInstall.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace MCPClientInstall;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QString& text)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text.toUtf8());
    return file.fileName();
}

// Runs `program` to its end while the server's event loop keeps turning;
// its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    loopback::waitUntil([&] { return process.state() == QProcess::NotRunning; });
    const QByteArray out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << out.toStdString()
                      << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return out;
}

TEST(McpClientEndToEnd, EachClientSetupIsReadByItsClientsParserAndNamesTheServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestServer server;
    ASSERT_TRUE(server.waitUntilRunning());
    const QString url = server.url();

    const QString sources = QStringLiteral(QT_TESTCASE_SOURCEDIR "/mcp-client/");
    const auto jsonClients =
        run(QStringLiteral("node"),
            {sources + QStringLiteral("client-setups.mjs"),
             writeFile(dir, QStringLiteral("mcp.json"), setup(Client::cursor, url).snippet),
             writeFile(dir, QStringLiteral("claude_desktop_config.json"),
                       setup(Client::claudeDesktop, url).snippet)});
    ASSERT_TRUE(jsonClients);
    EXPECT_EQ(jsonClients->trimmed(), "ok");

    const auto read =
        run(QStringLiteral("python3"),
            {sources + QStringLiteral("client-setups.py"),
             writeFile(dir, QStringLiteral("config.toml"), setup(Client::codexCLI, url).snippet),
             writeFile(dir, QStringLiteral("command"), setup(Client::claudeCode, url).snippet)});
    ASSERT_TRUE(read);
    const QJsonObject parsed = QJsonDocument::fromJson(*read).object();
    EXPECT_EQ(
        parsed.value(u"codex"),
        QJsonObject({{QStringLiteral("command"), QStringLiteral("npx")},
                     {QStringLiteral("args"),
                      QJsonArray({QStringLiteral("-y"), QStringLiteral("mcp-remote"), url})}}));
    EXPECT_EQ(parsed.value(u"claudeCode"),
              QJsonArray({QStringLiteral("claude"), QStringLiteral("mcp"), QStringLiteral("add"),
                          QStringLiteral("--transport"), QStringLiteral("http"),
                          QStringLiteral("--scope"), QStringLiteral("user"),
                          QStringLiteral("quillory"), url}));
}

} // namespace
