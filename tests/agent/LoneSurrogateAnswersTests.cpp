// The agent server's answers over loopback for a library whose file holds
// surrogates without their partners, as an earlier file or another program's
// write may have left them: every answer is strict UTF-8 JSON with U+FFFD in
// their place, in the text part and the structured content alike, and the
// library and its file keep what they hold.
#include "LoopbackClient.h"
#include "TestServer.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/DataFolder.h"
#include "library/LibraryJson.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "platform/linux/SystemClock.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QChar high(0xD83D);
const QChar low(0xDE00);
// A smiling face's two halves with a letter between them.
const QString split = QString(high) + QLatin1Char('x') + low;
const QString replaced = QStringLiteral("\uFFFDx\uFFFD");

// Every text in `value`, and in the JSON a text part holds, once decoded.
void eachText(const JSONValue& value, const std::function<void(const QString&)>& see)
{
    switch (value.type()) {
    case JSONValue::Type::String:
        see(value.toString());
        if (const auto inner = JSONValue::decode(value.toString().toUtf8());
            inner && (inner->isObject() || inner->isArray()))
            eachText(*inner, see);
        return;
    case JSONValue::Type::Array:
        for (const JSONValue& element : value.toArray())
            eachText(element, see);
        return;
    case JSONValue::Type::Object:
        for (const auto& [key, member] : value.toObject()) {
            see(key);
            eachText(member, see);
        }
        return;
    default:
        return;
    }
}

bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

class LoneSurrogateAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        folder.emplace(*DataFolder::open(home.path()));
        Snippet s;
        s.id = QUuid::createUuid();
        s.content = QStringLiteral("Thai \u0E01") + split + QStringLiteral(" tail");
        s.description = QStringLiteral("about ") + split;
        Folder work;
        work.id = QUuid::createUuid();
        work.name = QStringLiteral("Work ") + split;
        work.prompts = {Prompt{QUuid::createUuid(), QStringLiteral("Inner"), {}, {}}};
        AppData written;
        written.loosePrompts = {
            Prompt{QUuid::createUuid(), QStringLiteral("List ") + split, {s}, {}}};
        written.folders = {work};
        id = s.id.toString(QUuid::WithoutBraces);
        innerList = work.prompts[0].id.toString(QUuid::WithoutBraces);
        QFile file(folder->dataFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LibraryJson::encodeDataFile(written));
        file.close();
        ASSERT_TRUE(fileText().contains(R"(\ud83dx\ude00)"));

        // As the program starts: the file loaded, the window's library
        // followed by the agent's snapshot and handed to its writes.
        const AppData loaded =
            AppData::loadWithReport(*folder, QDateTime::currentDateTime()).library;
        ASSERT_EQ(loaded.loosePrompts.value(0).snippets.value(0).content, s.content);
        store = std::make_unique<LibraryStore>(loaded, folder->dataFile());
        snapshots.follow(*store);
        snapshots.waitForUpdates();
        writes.setAppDataBinding(store.get());
        server.emplace(tools);
        ASSERT_TRUE(server->waitUntilRunning());
    }
    void TearDown() override
    {
        server.reset();
        writes.setAppDataBinding(nullptr);
    }

    QByteArray fileText() const
    {
        QFile file(folder->dataFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The body of the answer to `request`.
    QByteArray ask(const QByteArray& request)
    {
        const QByteArray reply = loopback::exchange(server->port(), loopback::post(request));
        return reply.mid(reply.indexOf("\r\n\r\n") + 4);
    }

    QTemporaryDir home;
    std::optional<DataFolder> folder;
    std::unique_ptr<LibraryStore> store;
    LibrarySnapshotStore snapshots{[] { return AppData(); }};
    SystemClock clock;
    MCPWriteCoordinator writes{clock};
    const MCPToolHandlers::Context tools{snapshots, writes, {}};
    std::optional<TestServer> server;
    QString id;
    QString innerList;
};

TEST_F(LoneSurrogateAnswersTest, EveryAnswerIsStrictUTF8WithTheHalvesReplaced)
{
    const auto call = [](const QString& tool, const QString& arguments) {
        return QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"tools/call",)"
                              R"("params":{"name":"%1","arguments":%2}})")
            .arg(tool, arguments)
            .toUtf8();
    };
    struct Case {
        const char* what;
        QByteArray request;
        // A text the answer shows with U+FFFD in place of the halves.
        QString shows;
    };
    const Case cases[] = {
        {"search_snippets", call("search_snippets", R"({"query":"tail"})"), replaced + " tail"},
        {"get_snippet", call("get_snippet", QStringLiteral(R"({"id":"%1"})").arg(id)),
         "Thai \u0E01" + replaced + " tail"},
        {"list_folders", call("list_folders", R"({"include_lists":true})"), "Work " + replaced},
        {"update_snippet",
         call("update_snippet", QStringLiteral(R"({"id":"%1","launch_target":"none"})").arg(id)),
         "about " + replaced},
        {"create_snippet",
         call("create_snippet", R"({"content":"new","list_name":"List \ud83dx\ude00"})"),
         "List " + replaced},
        {"move_snippet",
         call("move_snippet", QStringLiteral(R"({"id":"%1","list_id":"%2"})").arg(id, innerList)),
         "about " + replaced},
        {"an unknown tool named in the call", call("nope\\ud800", "{}"),
         "Unknown tool: nope\uFFFD"},
        {"an unknown method", R"({"jsonrpc":"2.0","id":1,"method":"nope\ud83dx\ude00"})",
         "Method not found: nope" + replaced},
    };
    for (const Case& c : cases) {
        const QByteArray body = ask(c.request);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(body);
        EXPECT_FALSE(utf8.hasError()) << c.what;
        EXPECT_FALSE(
            QRegularExpression(QStringLiteral(R"(\\u[dD][89a-fA-F])")).match(decoded).hasMatch())
            << c.what << ": " << body.toStdString();
        const std::optional<JSONValue> answer = JSONValue::decode(body);
        ASSERT_TRUE(answer) << c.what << ": " << body.toStdString();
        bool shown = false;
        eachText(*answer, [&](const QString& text) {
            EXPECT_FALSE(hasLoneSurrogate(text)) << c.what;
            shown = shown || text.contains(c.shows);
        });
        EXPECT_TRUE(shown) << c.what << ": " << body.toStdString();
    }

    // What is stored stays as it is, in the library and in its file.
    store->waitForSaves();
    const auto moved = store->value().findSnippet(QUuid::fromString(id));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->snippet.description, QStringLiteral("about ") + split);
    EXPECT_EQ(store->value().loosePrompts.value(0).title, QStringLiteral("List ") + split);
    EXPECT_TRUE(fileText().contains(R"("description":"about \ud83dx\ude00")"))
        << fileText().toStdString();
}

// The request's id goes back as the peer sent it, which pairs the answer
// with the request; the texts beside it are strict.
TEST_F(LoneSurrogateAnswersTest, TheIdGoesBackAsSent)
{
    EXPECT_EQ(ask(R"({"jsonrpc":"2.0","id":"a\ud800","method":"nope\ud800"})"),
              "{\"error\":{\"code\":-32601,\"message\":\"Method not found: nope\xEF\xBF\xBD\"},"
              "\"id\":\"a\\ud800\",\"jsonrpc\":\"2.0\"}");
    EXPECT_EQ(ask(R"([{"jsonrpc":"2.0","id":"b\udc00","method":"ping"},)"
                  R"({"jsonrpc":"2.0","id":2,"method":"x\udc00"}])"),
              "[{\"id\":\"b\\udc00\",\"jsonrpc\":\"2.0\",\"result\":{}},"
              "{\"error\":{\"code\":-32601,\"message\":\"Method not found: x\xEF\xBF\xBD\"},"
              "\"id\":2,\"jsonrpc\":\"2.0\"}]");
}

} // namespace
