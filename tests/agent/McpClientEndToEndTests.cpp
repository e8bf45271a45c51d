// The agent server against the real Model Context Protocol TypeScript SDK
// client (node, tests/agent/mcp-client/end-to-end.mjs) with a temporary
// library: tools listed, search, create, update, move and read back. Run as
// its own ctest entry.
#include "LoopbackClient.h"
#include "TestServer.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

AppData seedLibrary(QUuid& seedID)
{
    Snippet seed;
    seed.id = seedID = QUuid::createUuid();
    seed.content = QStringLiteral("Thanks for your order, {{client_name}}!");
    seed.description = QStringLiteral("Order thank-you");
    seed.syncCustomVariables();
    AppData library;
    library.loosePrompts = {Prompt{QUuid::createUuid(), QStringLiteral("Replies"), {seed}, {}}};
    Folder work;
    work.id = QUuid::createUuid();
    work.name = QStringLiteral("Work");
    work.prompts = {Prompt{QUuid::createUuid(), QStringLiteral("Projects"), {}, {}}};
    library.folders = {work};
    return library;
}

TEST(McpClientEndToEnd, SdkClientSearchesCreatesUpdatesMovesAndReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QUuid seedID;
    LibraryStore store(seedLibrary(seedID), dir.filePath(QStringLiteral("data.json")));
    // What the main window does: keep the snapshot in step with its library
    // and hand the library to the write coordinator.
    testServices().snapshots.follow(store);
    testServices().writes.setAppDataBinding(&store);

    TestServer server;
    ASSERT_TRUE(server.waitUntilRunning());

    QProcess node;
    node.setProcessChannelMode(QProcess::SeparateChannels);
    node.start(QStringLiteral("node"),
               {QStringLiteral(QT_TESTCASE_SOURCEDIR "/mcp-client/end-to-end.mjs"), server.url(),
                seedID.toString(QUuid::WithoutBraces).toUpper()});
    ASSERT_TRUE(node.waitForStarted(-1)) << "node is required for this test";
    loopback::waitUntil([&] { return node.state() == QProcess::NotRunning; });
    const QString out = QString::fromUtf8(node.readAllStandardOutput());
    const QString err = QString::fromUtf8(node.readAllStandardError());
    ASSERT_EQ(node.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(node.exitCode(), 0) << out.toStdString() << err.toStdString();

    // The client's writes are in the window's library and in the saved file.
    const QString createdID = out.trimmed().section(u' ', 1);
    const auto created = store.value().findSnippet(QUuid::fromString(createdID));
    ASSERT_TRUE(created) << out.toStdString();
    EXPECT_EQ(created->listTitle, QStringLiteral("Projects"));
    EXPECT_EQ(created->snippet.content, QStringLiteral("Deploy {{service}} to production"));
    EXPECT_TRUE(created->snippet.needsReview);
    QFile saved(dir.filePath(QStringLiteral("data.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Deploy {{service}} to production"));

    testServices().writes.setAppDataBinding(nullptr);
}

} // namespace
