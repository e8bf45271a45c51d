// create_snippet, update_snippet and move_snippet through tools/call and the
// write coordinator into a library store.
#include "HeldSaves.h"
#include "TestTools.h"
#include "agent/MCPToolArguments.h"
#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/LibraryJson.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "library/LibraryTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <thread>

#include "QtPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace MCPToolHandlers;

namespace {

// Compared whole, so the wording matters down to the space at the end of the first two pieces,
// which the compiler joins into one string. An agent passes the sentence on to its user, which is
// why it says what to do next.
const QString windowClosed = QStringLiteral(
    "The Quillory window isn't open, so the library can't be modified. Open the Quillory window "
    "and retry.");

// Turns a tool result into a string that is empty on success and holds the error's text otherwise,
// so the tests can check for success and for a certain error with the same comparison. It reads
// the first content item and expects every result to carry isError, as both pointers are used
// unchecked.
QString errorText(const JSONValue& result)
{
    if (!result.member("isError")->toBool())
        return {};
    return result.member("content")->toArray()[0].member("text")->toString();
}

// Gives a test its own folder and a library store bound to the write coordinator that
// testServices() shares between tests. Calls go in through callTool, the coordinator changes the
// store, and the answer comes back once the save has ended, so a test can look at the answer, the
// library in memory and the file. A test that puts another store in place has to bind it as well,
// or the writes would still go to the old one.
class WriteToolsTest : public ::testing::Test {
protected:
    // Starts with one loose list, "Notes", holding one snippet, "Hello {{name}}". The store gets
    // the library directly and no file is written here, which lets a test tell from the missing
    // data.json that nothing was saved.
    void SetUp() override
    {
        Snippet s;
        s.id = QUuid::createUuid();
        s.content = QStringLiteral("Hello {{name}}");
        s.syncCustomVariables();
        // Copied after the variables are synced, so that note equals the snippet the store starts
        // with.
        note = s;
        AppData library;
        notes = Prompt{QUuid::createUuid(), QStringLiteral("Notes"), {s}, {}};
        library.loosePrompts = {notes};
        store = std::make_unique<LibraryStore>(library, dir.filePath("data.json"));
        testServices().writes.setAppDataBinding(store.get());
    }
    // The coordinator outlives the test, while the store goes with the fixture. Unbinding first
    // keeps the next test from reaching this one's library.
    void TearDown() override { testServices().writes.setAppDataBinding(nullptr); }

    // The tool result object of one tools/call; a write answers once its
    // save has ended.
    JSONValue call(const QString& name, const QString& argumentsJSON)
    {
        // Filled by the callback, either within callTool (argument errors, a closed window) or
        // later, when the save ends.
        std::optional<MethodOutcome> outcome;
        // argumentsJSON has to be valid JSON, since the decoded value is used unchecked. Bad
        // arguments are tested with JSON that parses but has wrong members.
        const auto params = JSONValue::object(
            {{"name", name}, {"arguments", *JSONValue::decode(argumentsJSON.toUtf8())}});
        callTool(testTools(), params, [&](MethodOutcome o) { outcome = std::move(o); });
        // Waiting for the saves is what brings a write's answer, whether the save went through or
        // failed. The test of a closed window resets the store, and then the answer must already
        // be there. Because of this wait, two writes made through call() don't share a save; tests
        // that need that use callTool directly.
        if (!outcome && store)
            store->waitForSaves();
        return outcome->value();
    }

    // The library a restart reads once the disk has room again (a folder
    // stood where the file goes): the store saves it and goes.
    std::optional<AppData> restartedOnceTheDiskHasRoom(const QString& dataFile)
    {
        // Takes away the folder standing at the file's path, so that the store's next try can
        // succeed. That try belongs to the wait that follows, and lastSave tells whether it went
        // through.
        QDir(dataFile).removeRecursively();
        store->waitForSaves();
        if (!store->lastSave())
            return std::nullopt;
        // The store goes before the file is read, as it would at a quit, so the result rests on
        // the file alone. Callers must finish with store->value() first and make a new store
        // before the next round.
        store.reset();
        QFile file(dataFile);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        auto restarted = LibraryJson::decodeAppData(file.readAll());
        if (!restarted)
            return std::nullopt;
        return *restarted.value;
    }

    // The note's id as tool arguments spell it. It comes from the fixture's copy, so it still
    // works when the store is gone.
    QString id() const { return uuidString(note.id); }
    // Looks the note up in the store at each call, in whatever list it is now. The member note
    // keeps the state from SetUp and doesn't follow later writes. The snippet must still be in the
    // library.
    Snippet stored() const { return store->value().findSnippet(note.id)->snippet; }

    // Declared before store, so that it is destroyed after it: the folder is still there while the
    // store goes.
    QTemporaryDir dir;
    std::unique_ptr<LibraryStore> store;
    Snippet note;
    Prompt notes;
};

TEST_F(WriteToolsTest, ArgumentErrorsComeFirstAndWriteNothing)
{
    const AppData before = store->value();
    // Where a row has two mistakes, the message shows which check comes first: without content,
    // the launch target "vim" isn't mentioned, and with content it is. Members of the wrong type
    // count as absent, so content 1 with description 2 leaves nothing to update, but app_run 5 is
    // refused even beside a good content. The last row names a new list, "New", which must not be
    // left behind when app_run is refused.
    const std::tuple<const char*, QString, QString> cases[] = {
        {"create_snippet", "{}", "`content` is required."},
        {"create_snippet", R"({"content":5})", "`content` is required."},
        {"create_snippet", R"({"content":""})", "`content` is required."},
        {"create_snippet", R"({"launch_target":"vim"})", "`content` is required."},
        {"create_snippet", R"({"content":"  \n "})",
         "Snippet content is empty after normalization; nothing to save."},
        {"create_snippet", R"({"content":"x","launch_target":"vim"})",
         "`launch_target` must be one of: terminal, textedit, claude, cursor, chatgpt, codex, or "
         "none."},
        {"update_snippet", R"({"content":"x"})", "`id` must be a valid snippet UUID."},
        {"update_snippet", QStringLiteral(R"({"id":"%1","app_run":5,"content":"new"})").arg(id()),
         "`app_run` must be an object: {folder, port, stop_command}, or null to remove it."},
        {"update_snippet", QStringLiteral(R"({"id":"%1"})").arg(id()),
         "Nothing to update: pass content, description, launch_target, and/or app_run."},
        {"update_snippet", QStringLiteral(R"({"id":"%1","content":1,"description":2})").arg(id()),
         "Nothing to update: pass content, description, launch_target, and/or app_run."},
        {"move_snippet", QStringLiteral(R"({"id":"%1","list_id":"nope"})").arg(id()),
         "A destination list is required: pass list_id or list_name."},
        {"create_snippet",
         R"({"content":"npm start","app_run":{"folder":"~/x"},"list_name":"New"})",
         "`app_run` needs a `folder` (absolute path or ~/…) and a port: written in the start "
         "command (--port 5173), or `{{port}}` in the command with `app_run.port` as the "
         "preferred port, or just `app_run.port`. A `stop_command` instead of a port also works. "
         "App snippets also need launch_target terminal."},
    };
    for (const auto& [tool, arguments, message] : cases)
        EXPECT_EQ(errorText(call(tool, arguments)), message)
            << tool << ' ' << qPrintable(arguments);
    // One comparison after all rows is enough, since a change made by any of them would still be
    // in the library, including an empty list or inbox made before the error was found.
    EXPECT_EQ(store->value(), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("data.json")));
}

// The list_id "x" is no UUID and counts as not given, so the snippet goes to the inbox, which is
// created on the way. A bad destination is thus no error for a create, while move_snippet refuses
// it.
TEST_F(WriteToolsTest, CreateAnswersTheWriteResult)
{
    const JSONValue result = call("create_snippet", R"({"content":"Hi {{Who}}","list_id":"x"})");
    ASSERT_EQ(errorText(result), "");
    const JSONValue& v = *result.member("structuredContent");
    // Counts all members, those checked below and the rest, so that adding or dropping one fails
    // here.
    EXPECT_EQ(v.toObject().size(), 8u);
    EXPECT_EQ(v.member("action")->toString(), "created");
    EXPECT_EQ(v.member("list_title")->toString(), "AI Inbox");
    // The key is the name in lower case, and the label keeps the spelling of the content: {{Who}}
    // gives who and Who.
    EXPECT_EQ(v.member("custom_variables")->compactText(), R"([{"key":"who","label":"Who"}])");
    // Without a launch target the member is there and null. Leaving it out would make member()
    // return a null pointer.
    EXPECT_TRUE(v.member("launch_target")->isNull());
    EXPECT_TRUE(v.member("app_run")->isNull());
    // The same result goes out twice, as structured content and as its compact JSON in the text
    // part, for clients that read just one of them.
    EXPECT_EQ(result.member("content")->toArray()[0].member("text")->toString(), v.compactText());
    // Committed once: in the store and in the file.
    QFile file(dir.filePath("data.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Hi {{Who}}"));
    EXPECT_EQ(store->value().loosePrompts.last().title, "AI Inbox");
}

// A surrogate without its partner reaches the library and its file as sent,
// written back as the escape it came in.
TEST_F(WriteToolsTest, ALoneSurrogateIsStoredAsSent)
{
    // In the raw string the backslash stays, so it is the JSON decoder under test that turns the
    // escape into a code unit.
    const JSONValue result = call("create_snippet", R"({"content":"a\ud800b"})");
    ASSERT_EQ(errorText(result), "");
    const QString id = result.member("structuredContent")->member("id")->toString();
    const auto created = store->value().findSnippet(QUuid::fromString(id));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->snippet.content, QStringLiteral("a") + QChar(0xD800) + QLatin1Char('b'));
    QFile file(dir.filePath("data.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // UTF-8 has no form for a lone surrogate, so the escape is the one way for the file to keep
    // it. The check is exact, down to the lower-case hex digits.
    EXPECT_TRUE(file.readAll().contains(R"("content":"a\ud800b")"));
}

// What an agent writes, found again by a search: the preview's 120
// characters end after a whole emoji, whatever script comes before it, in the
// text part and the structured content alike; the answer holds no lone
// surrogate a strict JSON reader would refuse.
TEST_F(WriteToolsTest, ASearchPreviewEndsAfterAWholeCharacter)
{
    // The snapshots start from an empty library, so the search can find the new snippets just by
    // following the fixture's store.
    LibrarySnapshotStore snapshots([] { return AppData(); });
    snapshots.follow(*store);
    const MCPToolHandlers::Context reads{snapshots, testServices().writes, {}};
    const QString emoji = QStringLiteral("\U0001F600");
    // A Thai, a Devanagari and a Khmer letter take three bytes in UTF-8 and "a" takes one, while
    // all four are one UTF-16 unit. A cut counted in bytes would thus end at different places.
    for (const QString& letter : {QStringLiteral("\u0E01"), QStringLiteral("\u0915"),
                                  QStringLiteral("\u1780"), QStringLiteral("a")}) {
        // The emoji is the 120th character but takes UTF-16 units 120 and 121 (D83D DE00). A
        // preview cut after 120 units would end in a lone D83D. The word "tail" lies behind the
        // cut and gives the search something to find.
        const QString content = letter.repeated(119) + emoji + QStringLiteral(" tail");
        const JSONValue created =
            call("create_snippet",
                 JSONValue::object({{"content", content}, {"list_name", letter}}).compactText());
        ASSERT_EQ(errorText(created), "");
        // The snapshots catch up with the store after the commit, not within it. Without this wait
        // the search could read a library that lacks the new snippet.
        snapshots.waitForUpdates();
        std::optional<MethodOutcome> outcome;
        callTool(reads,
                 JSONValue::object({{"name", "search_snippets"},
                                    {"arguments", JSONValue::object({{"query", "tail"}})}}),
                 [&](MethodOutcome o) { outcome = std::move(o); });
        testenv::waitFor([&] { return outcome.has_value(); });
        const JSONValue result = outcome->value();
        const QByteArray wire = *result.encoded();
        // A lone D83D would be written as an escape, in upper or lower case, hence toLower. The
        // whole emoji has to go out as UTF-8, since an escaped pair would match here too.
        EXPECT_FALSE(wire.toLower().contains("\\ud8")) << wire.toStdString();
        const QString shown = letter.repeated(119) + emoji + QChar(0x2026);
        // The text part is JSON packed into a string, so it is decoded once more before the same
        // check runs on both forms.
        const std::optional<JSONValue> textPart = JSONValue::decode(
            result.member("content")->toArray()[0].member("text")->toString().toUtf8());
        ASSERT_TRUE(textPart);
        for (const JSONValue* found : {&*textPart, result.member("structuredContent")}) {
            const JSONValue::Array rows = found->member("results")->toArray();
            // Found by id and not by position: the library isn't reset between rounds, so by the
            // fourth letter the search for "tail" matches four snippets.
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const JSONValue& r) {
                return *r.member("id") == *created.member("structuredContent")->member("id");
            });
            ASSERT_NE(row, rows.end()) << wire.toStdString();
            EXPECT_EQ(row->member("preview")->toString(), shown);
        }
    }
}

// Each call changes just the members it names. The steps build on one another: the target set by
// one call is what the next one has to keep or replace.
TEST_F(WriteToolsTest, UpdateNamesOnlyWhatIsGiven)
{
    ASSERT_EQ(errorText(call("update_snippet",
                             QStringLiteral(R"({"id":"%1","launch_target":"codex"})").arg(id()))),
              "");
    EXPECT_EQ(stored().launchTarget, LaunchTarget::codex);
    // A member of the wrong type counts as absent; the target is still written.
    ASSERT_EQ(errorText(call(
                  "update_snippet",
                  QStringLiteral(R"({"id":"%1","content":7,"launch_target":"claude"})").arg(id()))),
              "");
    EXPECT_EQ(stored().content, "Hello {{name}}");
    EXPECT_EQ(stored().launchTarget, LaunchTarget::claude);
    // Without the member the target stays.
    call("update_snippet", QStringLiteral(R"({"id":"%1","description":"d"})").arg(id()));
    EXPECT_EQ(stored().launchTarget, LaunchTarget::claude);
    // JSON text, quotes included, put into the arguments as it stands. "None" with a capital shows
    // that the word isn't matched by its exact case.
    for (const char* clear : {"null", "\"\"", "\"None\""}) {
        // Sets the target anew before each clearing, or the second and third form would pass on a
        // snippet that has none.
        call("update_snippet", QStringLiteral(R"({"id":"%1","launch_target":"claude"})").arg(id()));
        const JSONValue r = call(
            "update_snippet", QStringLiteral(R"({"id":"%1","launch_target":%2})").arg(id(), clear));
        EXPECT_TRUE(r.member("structuredContent")->member("launch_target")->isNull()) << clear;
        EXPECT_EQ(stored().launchTarget, std::nullopt) << clear;
    }
}

// Shows that a write is seen by the one after it: the id answered by the create is good for a move
// at once. It is sent in lower case, which must be accepted whatever case the answer used.
TEST_F(WriteToolsTest, MoveThenReadBackInOrder)
{
    const JSONValue created = call("create_snippet", R"({"content":"one"})");
    const QString newID = created.member("structuredContent")->member("id")->toString();
    const JSONValue moved = call(
        "move_snippet",
        QStringLiteral(R"({"id":"%1","list_id":"%2"})").arg(newID.toLower(), uuidString(notes.id)));
    ASSERT_EQ(errorText(moved), "");
    EXPECT_EQ(moved.member("structuredContent")->member("action")->toString(), "moved");
    EXPECT_EQ(store->value().loosePrompts[0].snippets.last().content, "one");
    // Moving the last snippet out leaves the emptied list in the library.
    EXPECT_TRUE(store->value().loosePrompts.last().snippets.isEmpty()); // the inbox
}

TEST_F(WriteToolsTest, AWriteAskedOnAWorkerCommitsOnTheMainThreadAndAnswersThere)
{
    QThread* committedOn = nullptr;
    // A direct connection runs the lambda on the thread that emits changed, so it records where
    // the commit took place. A queued one would run on the store's thread in any case and prove
    // nothing.
    QObject::connect(
        store.get(), &LibraryStore::changed, store.get(),
        [&] { committedOn = QThread::currentThread(); }, Qt::DirectConnection);
    std::optional<MethodOutcome> outcome;
    QThread* answeredOn = nullptr;
    const auto params = JSONValue::object(
        {{"name", "create_snippet"}, {"arguments", *JSONValue::decode(R"({"content":"far"})")}});
    std::thread worker([&] {
        callTool(testTools(), params, [&](MethodOutcome o) {
            answeredOn = QThread::currentThread();
            outcome = std::move(o);
        });
    });
    // The main thread runs no events while it joins, so callTool must hand the write over and
    // return. If it waited for the commit on the worker, both threads would wait for each other.
    // The commit then runs in the waitFor below.
    worker.join();
    testenv::waitFor([&] { return outcome.has_value(); });
    EXPECT_EQ(committedOn, QThread::currentThread());
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_EQ(errorText(outcome->value()), "");
    EXPECT_EQ(store->value().loosePrompts.last().snippets.last().content, "far");
}

// After a write, which answers on the main thread, the rest of a batch goes
// on where the server says (its workers), not on the main thread.
TEST_F(WriteToolsTest, ABatchGoesOnThroughItsResumeAfterAWrite)
{
    // A write followed by a ping: the write has to go to the main thread and the ping is the rest
    // that must leave it again.
    const QByteArray body =
        R"([{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_snippet",)"
        R"("arguments":{"content":"far"}}},{"jsonrpc":"2.0","id":2,"method":"ping"}])";
    // Declared before the variables the callback writes to, so it is destroyed after them.
    // waitForDone below makes sure no task still uses them by then.
    QThreadPool workers;
    std::atomic<int> resumed = 0;
    std::optional<QByteArray> reply;
    QThread* answeredOn = nullptr;
    std::atomic<bool> answered = false;
    std::thread worker([&] {
        MCPJSONRPC::handleBody(
            testTools(), body,
            [&](std::optional<QByteArray> r) {
                answeredOn = QThread::currentThread();
                reply = std::move(r);
                // Set last, after the thread and the reply are stored. The main thread waits for
                // this atomic flag, and so sees both of the plain variables complete.
                answered = true;
            },
            [&](std::function<void()> rest) {
                // Takes the place of a server's workers: it gets the rest of the batch as a
                // function and starts it on the pool. One write in the batch means one call, which
                // the count checks.
                ++resumed;
                workers.start(std::move(rest));
            });
    });
    worker.join();
    testenv::waitFor([&] { return answered.load(); });
    workers.waitForDone();
    EXPECT_EQ(resumed, 1);
    EXPECT_NE(answeredOn, QThread::currentThread());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(JSONValue::decode(*reply)->toArray().size(), 2u);
}

// Every save fails, for the superuser too, until the blocker goes: a file
// where the library's folder should be (the save is refused), or a folder
// where data.json should be (the system refuses the write, which is tried
// again later). A later try saves the library without the writes taken back.
TEST_F(WriteToolsTest, AFailedSaveAnswersItsErrorAndTakesTheWriteBack)
{
    // The library's folder, which lies inside the temporary one so that the test can put a file in
    // its place.
    const QString blocked = dir.filePath("blocked");
    const QString dataFile = blocked + "/data.json";
    const struct {
        const char* name;
        QString blocker;
        bool folder;
    } cases[] = {
        {"a file for the folder", blocked, false},
        {"a folder for the library file", dataFile, true},
    };
    // Gives no bytes when the file can't be opened, so a missing file shows up as a difference and
    // not as a crash.
    const auto onDisk = [&] {
        QFile file(dataFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const auto& c : cases) {
        // Clears what the round before left at the path, be it a folder or a plain file; the call
        // that doesn't fit has no effect.
        QDir(blocked).removeRecursively();
        QFile::remove(blocked);
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(c.blocker)) << c.name;
        } else {
            QFile blocker(c.blocker);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)) << c.name;
        }
        // The value is read before the assignment destroys the old store, so the library is
        // carried over from round to round. The new store must then be bound, as the coordinator
        // knew the old one.
        store = std::make_unique<LibraryStore>(store->value(), dataFile);
        testServices().writes.setAppDataBinding(store.get());
        const AppData before = store->value();
        const std::pair<const char*, QString> writes[] = {
            {"create_snippet", R"({"content":"new"})"},
            {"update_snippet", QStringLiteral(R"({"id":"%1","content":"changed"})").arg(id())},
            {"move_snippet", QStringLiteral(R"({"id":"%1","list_name":"Elsewhere"})").arg(id())},
        };
        for (const auto& [tool, arguments] : writes) {
            const QString error = errorText(call(tool, arguments));
            // Just the start of the message is compared, because the rest may differ with the
            // cause of the failure.
            EXPECT_TRUE(error.startsWith("Quillory couldn't save your library"))
                << c.name << ' ' << tool << ' ' << qPrintable(error);
            // Checked after each write, so the next one starts from the same library and a write
            // that isn't taken back is named by its own tool.
            EXPECT_EQ(store->value(), before) << c.name << ' ' << tool;
        }

        if (c.folder)
            QDir(c.blocker).removeRecursively();
        else
            QFile::remove(c.blocker);
        store->waitForSaves();
        // A refused save is not tried again; a new change saves anyway.
        EXPECT_EQ(QFile::exists(dataFile), c.folder) << c.name;
        if (c.folder) {
            // The later try must write the library as it was before the three writes, although the
            // save that first failed was made with one of them in it.
            EXPECT_EQ(onDisk(), LibraryJson::encodeDataFile(before)) << c.name;
        }
        ASSERT_EQ(errorText(call("create_snippet", R"({"content":"new"})")), "") << c.name;
        // With the blocker gone a write goes through again, and the file holds just what the store
        // holds, with no trace of the writes refused earlier.
        EXPECT_EQ(onDisk(), LibraryJson::encodeDataFile(store->value())) << c.name;
    }
}

// Writes merged into one failed save, with an edit of the user's among them
// or not: the disk fails after one write was answered, while the user's
// typing waits to be saved. Each write of the failed save is answered with
// its error and is in no later save; the user's edits and the write answered
// before are there once the disk has room again, and after a restart.
TEST_F(WriteToolsTest, EveryWriteOfAFailedSaveIsTakenBackAndTheRestIsKept)
{
    // With {8, 5} the edit comes after writes 0 to 4. Write 2 has by then moved the note into
    // "Failed 2", so the edit lands on a note in a list that will be taken back, and must still be
    // on the note when it is in "Notes" again.
    const struct {
        int writes;
        int userEditAfter; // writes before the user's edit; -1: none
    } cases[] = {{1, -1}, {2, -1}, {4, -1}, {8, -1}, {1, 0}, {4, 2}, {8, 5}};
    // Creates, updates of the note and moves of it into new lists, in turn.
    const auto write = [&](int i) -> std::pair<QString, QString> {
        // Four writes are a create, an update, a move and a create. The number in the texts and
        // list names tells which write left something behind.
        switch (i % 3) {
        case 0:
            return {"create_snippet", QStringLiteral(R"({"content":"failed %1"})").arg(i)};
        case 1:
            return {"update_snippet",
                    QStringLiteral(R"({"id":"%1","content":"failed %2"})").arg(id()).arg(i)};
        default:
            return {"move_snippet",
                    QStringLiteral(R"({"id":"%1","list_name":"Failed %2","folder":"F %2"})")
                        .arg(id())
                        .arg(i)};
        }
    };
    for (const auto& c : cases) {
        const QString name =
            QStringLiteral("%1 writes, user's edit after %2").arg(c.writes).arg(c.userEditAfter);
        QTemporaryDir folder;
        const QString dataFile = folder.filePath("data.json");
        AppData initial;
        initial.loosePrompts = {notes};
        store = std::make_unique<LibraryStore>(initial, dataFile);
        testServices().writes.setAppDataBinding(store.get());
        // Goes through call(), so it is saved and answered before the disk fails. It makes the
        // inbox that the failed creates later add to.
        ASSERT_EQ(errorText(call("create_snippet", R"({"content":"answered"})")), "")
            << qPrintable(name);

        // The disk fails: a folder where the file goes. The user's typing
        // fails to save, and its failure is not yet reported.
        ASSERT_TRUE(QFile::remove(dataFile));
        ASSERT_TRUE(QDir().mkpath(dataFile));
        store->edit([](AppData& library) { library.loosePrompts[0].title = "Typed"; });
        // Brings the save to its end without running the main thread's events. The store has thus
        // not yet dealt with the failure when the writes below come in.
        ASSERT_FALSE(store->finishSavesFromAnyThread()) << qPrintable(name);

        // Taken before the writes, with the answered snippet and the typed title in it. This is
        // what must be left at the end, plus the user's edit.
        AppData expected = store->value();
        std::vector<std::optional<MethodOutcome>> answers(size_t(c.writes));
        for (int i = 0; i < c.writes; ++i) {
            if (i == c.userEditAfter) {
                const auto userEdit = [&](AppData& library) {
                    LibraryTree::changeSnippet(library, note.id,
                                               [](Snippet& s) { s.description = "User's"; });
                };
                // The same edit is made to the store and to the expected library, so that
                // afterwards it is the failed writes alone that make them differ.
                store->edit(userEdit);
                userEdit(expected);
            }
            const auto [tool, arguments] = write(i);
            const auto params = JSONValue::object(
                {{"name", tool}, {"arguments", *JSONValue::decode(arguments.toUtf8())}});
            // Not through call(), which would wait for the save after each write and keep them
            // from being merged. The answers may come after the loop has moved on, so i is copied;
            // the vector has its full size from the start and doesn't move.
            callTool(testTools(), params,
                     [&answers, i](MethodOutcome o) { answers[size_t(i)] = std::move(o); });
        }
        store->waitForSaves();
        for (int i = 0; i < c.writes; ++i) {
            ASSERT_TRUE(answers[size_t(i)].has_value()) << qPrintable(name) << " write " << i;
            EXPECT_TRUE(errorText(answers[size_t(i)]->value())
                            .startsWith("Quillory couldn't save your library"))
                << qPrintable(name) << " write " << i;
        }
        EXPECT_EQ(store->value(), expected) << qPrintable(name);

        const std::optional<AppData> restarted = restartedOnceTheDiskHasRoom(dataFile);
        ASSERT_TRUE(restarted) << qPrintable(name);
        // Compared in the form of the data file, which is the form the restarted library was read
        // from.
        EXPECT_EQ(LibraryJson::encodeDataFile(*restarted), LibraryJson::encodeDataFile(expected))
            << qPrintable(name);
        // The last loose list is the inbox. It has to hold the answered snippet alone, without the
        // "failed 0" that was added to it and taken back.
        EXPECT_TRUE(restarted->loosePrompts.last().snippets.size() == 1 &&
                    restarted->loosePrompts.last().snippets[0].content == "answered")
            << qPrintable(name);
    }
}

// What the lists hold, folder by folder: each snippet's text, marked when it
// waits for review. Lists and folders made anew get ids of their own.
QString shapeOf(const AppData& library)
{
    // One line for each list and each folder, such as "Box/Fresh: failed 1* | failed 2*". Empty
    // ones get a line too, so a list or folder left behind by a write that was taken back changes
    // the shape.
    QStringList lines;
    const auto add = [&lines](const QString& where, const Prompt& list) {
        QStringList items;
        for (const Snippet& s : list.snippets)
            items << s.content.toString() + (s.needsReview ? "*" : "");
        lines << where + list.title + ": " + items.join(" | ");
    };
    for (const Prompt& list : library.loosePrompts)
        add({}, list);
    for (const Folder& folder : library.folders) {
        lines << folder.name + "/";
        for (const Prompt& list : folder.prompts)
            add(folder.name + "/", list);
    }
    return lines.join('\n');
}

// Writes of one snippet or one list, failing in saves grouped every way:
// a failure is told while the writes of later saves still wait for theirs.
// A write answered with a failure is in no later save; when the last save
// goes through, its writes stand, on what was there before the failed ones.
TEST_F(WriteToolsTest, AWriteAnsweredWithAFailureIsInNoLaterSave)
{
    // Four ways for later writes to depend on earlier ones: overwriting the same text, moving the
    // same snippet on, changing a snippet that an earlier write made, and adding to a list that an
    // earlier write made.
    enum class Kind { update, move, createOneSnippet, createIntoOneNewList };
    // Three more lists for the moves.
    AppData initial;
    // The longest grouping has three writes, and write i moves the note to the list at i + 1, so
    // three lists beside "Notes" are enough.
    initial.loosePrompts = {notes};
    for (const char* title : {"L1", "L2", "L3"})
        initial.loosePrompts.append(Prompt{QUuid::createUuid(), title, {}, {}});
    const QString initialShape = shapeOf(initial);
    // The shape when the writes `kept` (indices) stood alone.
    const auto expectedShape = [&](Kind kind, const QList<int>& kept) {
        if (kept.isEmpty())
            return initialShape;
        const int last = kept.last();
        AppData expected = initial;
        switch (kind) {
        // Updates replace one another, so just the last one kept shows, and the note is marked for
        // review.
        case Kind::update:
            expected.loosePrompts[0].snippets[0].content = QStringLiteral("failed %1").arg(last);
            expected.loosePrompts[0].snippets[0].needsReview = true;
            break;
        // The note ends in the list of the last move kept and, unlike after an update, gets no
        // review mark. It is copied before the first list is cleared.
        case Kind::move:
            expected.loosePrompts[last + 1].snippets = {expected.loosePrompts[0].snippets[0]};
            expected.loosePrompts[0].snippets.clear();
            break;
        case Kind::createOneSnippet: {
            // The updates can't stand without the create.
            if (kept.first() != 0)
                return initialShape;
            Snippet made;
            made.content =
                last == 0 ? QStringLiteral("made") : QStringLiteral("failed %1").arg(last);
            made.needsReview = true;
            expected.loosePrompts[0].snippets << made;
            break;
        }
        // Creates add up, so all those kept are in the list. With saves of 1+2 writes, write 0
        // made "Box" and "Fresh" and failed, yet both must be there for writes 1 and 2.
        case Kind::createIntoOneNewList: {
            Folder box;
            box.name = "Box";
            Prompt fresh{QUuid::createUuid(), "Fresh", {}, {}};
            for (const int i : kept) {
                Snippet made;
                made.content = QStringLiteral("failed %1").arg(i);
                made.needsReview = true;
                fresh.snippets << made;
            }
            box.prompts = {fresh};
            expected.folders = {box};
            break;
        }
        }
        return shapeOf(expected);
    };
    // The numbers of writes in successive saves: {1, 2} is one write in the first save and two in
    // the second.
    const auto groupings =
        std::vector<QList<int>>{{1}, {2}, {1, 1}, {3}, {1, 2}, {2, 1}, {1, 1, 1}};
    for (const Kind kind :
         {Kind::update, Kind::move, Kind::createOneSnippet, Kind::createIntoOneNewList}) {
        for (const QList<int>& grouping : groupings) {
            for (const bool lastSaveGoesThrough : {false, true}) {
                // With a single save that goes through there would be no failure to test.
                if (lastSaveGoesThrough && grouping.size() == 1)
                    continue;
                QStringList sizes;
                for (const int size : grouping)
                    sizes << QString::number(size);
                const QString name =
                    QStringLiteral("kind %1, saves of %2 writes, the last %3")
                        .arg(int(kind))
                        .arg(sizes.join('+'), lastSaveGoesThrough ? "saved" : "failed");
                QTemporaryDir folder;
                const QString dataFile = folder.filePath("data.json");
                // A folder where the file goes: every save fails.
                ASSERT_TRUE(QDir().mkpath(dataFile));
                store = std::make_unique<LibraryStore>(initial, dataFile);
                testServices().writes.setAppDataBinding(store.get());

                int writes = 0;
                for (const int size : grouping)
                    writes += size;
                std::vector<std::optional<MethodOutcome>> answers(static_cast<size_t>(writes));
                QString createdID;
                // Arguments are made just before the write is sent, because an update of the
                // created snippet needs an id that is known only after write 0.
                const auto write = [&](int i) -> std::pair<QString, QString> {
                    switch (kind) {
                    case Kind::update:
                        return {"update_snippet",
                                QStringLiteral(R"({"id":"%1","content":"failed %2"})")
                                    .arg(id())
                                    .arg(i)};
                    case Kind::move:
                        return {"move_snippet",
                                QStringLiteral(R"({"id":"%1","list_id":"%2"})")
                                    .arg(id(), uuidString(initial.loosePrompts[i + 1].id))};
                    case Kind::createOneSnippet:
                        if (i == 0)
                            return {"create_snippet", R"({"content":"made","list_name":"Notes"})"};
                        return {"update_snippet",
                                QStringLiteral(R"({"id":"%1","content":"failed %2"})")
                                    .arg(createdID)
                                    .arg(i)};
                    case Kind::createIntoOneNewList:
                        return {"create_snippet",
                                QStringLiteral(
                                    R"({"content":"failed %1","list_name":"Fresh","folder":"Box"})")
                                    .arg(i)};
                    }
                    return {};
                };
                QList<int> kept;
                // Counts on through the groups, so it is the index of a write in answers and in
                // the texts.
                int next = 0;
                for (qsizetype group = 0; group < grouping.size(); ++group) {
                    const bool last = group + 1 == grouping.size();
                    for (int k = 0; k < grouping[group]; ++k, ++next) {
                        const auto [tool, arguments] = write(next);
                        const auto params = JSONValue::object(
                            {{"name", tool},
                             {"arguments", *JSONValue::decode(arguments.toUtf8())}});
                        // next is copied into the callback, since it has moved on by the time the
                        // answer comes.
                        callTool(testTools(), params, [&answers, next](MethodOutcome o) {
                            answers[size_t(next)] = std::move(o);
                        });
                        // The new snippet is read from the store while its answer is still to
                        // come: a write is in the library at once and waits just for its save. It
                        // stands second in "Notes", behind the fixture's note.
                        if (kind == Kind::createOneSnippet && next == 0) {
                            const Prompt& list = store->value().loosePrompts[0];
                            ASSERT_EQ(list.snippets.size(), 2) << qPrintable(name);
                            createdID = uuidString(list.snippets[1].id);
                        }
                        if (last && lastSaveGoesThrough)
                            kept << next;
                    }
                    // This save fails; its failure is told later.
                    if (!(last && lastSaveGoesThrough)) {
                        // Ends the save before the next group's writes are made, which is what
                        // puts them into a save of their own. It must report a failure, as the
                        // folder still stands in the file's place.
                        ASSERT_FALSE(store->finishSavesFromAnyThread()) << qPrintable(name);
                    }
                }
                if (lastSaveGoesThrough) {
                    // The disk has room again before the failures are told:
                    // until then the writer holds the last writes' save, which
                    // then goes through.
                    ASSERT_TRUE(QDir(dataFile).removeRecursively());
                    testenv::handlePostedEvents();
                }
                store->waitForSaves();
                // With 1+2 writes kept is now 1 and 2, but both update the snippet of write 0,
                // whose save failed. They have nothing left to change, so their answers must be
                // failures too, even though the disk works again.
                if (kind == Kind::createOneSnippet && !kept.isEmpty() && kept.first() != 0)
                    kept.clear();
                for (int i = 0; i < writes; ++i) {
                    ASSERT_TRUE(answers[size_t(i)].has_value())
                        << qPrintable(name) << " write " << i;
                    const QString error = errorText(answers[size_t(i)]->value());
                    // Checks both directions: a write that stands has no error, and one that was
                    // taken back has one. Each must have been answered, which the line above makes
                    // sure of.
                    EXPECT_EQ(error.isEmpty(), kept.contains(i))
                        << qPrintable(name) << " write " << i << ' ' << qPrintable(error);
                }
                const QString expected = expectedShape(kind, kept);
                // Has to come before the restart below, which destroys the store.
                EXPECT_EQ(shapeOf(store->value()), expected) << qPrintable(name);

                const std::optional<AppData> restarted = restartedOnceTheDiskHasRoom(dataFile);
                ASSERT_TRUE(restarted) << qPrintable(name);
                EXPECT_EQ(shapeOf(*restarted), expected) << qPrintable(name);
            }
        }
    }
}

// A write still waiting for its save when the quit can wait no longer (the
// save of the user's change before it under way) is taken back unanswered,
// so that it isn't saved with nobody told: neither that save nor a later one
// holds it.
TEST_F(WriteToolsTest, AWriteWithdrawnUnansweredIsNotSaved)
{
    HeldSaves held;
    // The store gets a write function that holds each save until the test lets it go, so a save
    // can be kept under way for as long as needed.
    store = std::make_unique<LibraryStore>(store->value(), dir.filePath("data.json"), held.write());
    // Lets the saves go when the test ends, also when an ASSERT leaves it early. Declared after
    // held, it is destroyed first, while held still exists and before the fixture's store goes.
    const struct Release {
        HeldSaves& saves;
        ~Release() { saves.release(); }
    } releaseAtTheEnd{held};
    testServices().writes.setAppDataBinding(store.get());
    AppData before = store->value();
    before.loosePrompts[0].title = "Renamed";
    store->commit(before, LibraryChange::listsChanged({notes.id}), [](const SaveResult&) {});
    // Once this save has started, a write made now can't join it and must wait for the next one.
    // Without the wait the two could be merged.
    testenv::waitFor([&] { return held.started() == 1; });
    std::optional<MethodOutcome> answer;
    const auto params =
        JSONValue::object({{"name", "create_snippet"},
                           {"arguments", *JSONValue::decode(R"({"content":"unanswered"})")}});
    callTool(testTools(), params, [&](MethodOutcome o) { answer = std::move(o); });
    // Stands for the quit that can wait no longer. It comes while the first save is still held, so
    // the create has neither been saved nor answered.
    testServices().writes.endWrites();
    held.release();
    store->waitForSaves();
    // Gives an answer still in the queue its chance to arrive, so that the check for none means
    // something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(store->value(), before);
    QFile file(dir.filePath("data.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The user's rename has to be saved although the write behind it was withdrawn, so the file is
    // compared with the whole library and not just searched for the text.
    EXPECT_EQ(file.readAll(), LibraryJson::encodeDataFile(before));
}

// Covers two ways of having no library, none bound and a bound store that has been destroyed, for
// all three write tools. Each answers at once with the same message.
TEST_F(WriteToolsTest, WritesFailWithoutTheWindowsLibrary)
{
    testServices().writes.setAppDataBinding(nullptr);
    EXPECT_EQ(errorText(call("create_snippet", R"({"content":"x"})")), windowClosed);
    // A window that closed: its library is gone, and so is the handle.
    testServices().writes.setAppDataBinding(store.get());
    // Destroyed while still bound, so the coordinator has to notice by itself that the store is
    // gone. call() then has no store to wait for and relies on the answer being there when
    // callTool returns.
    store.reset();
    EXPECT_EQ(
        errorText(call("update_snippet", QStringLiteral(R"({"id":"%1","content":"x"})").arg(id()))),
        windowClosed);
    EXPECT_EQ(
        errorText(call("move_snippet", QStringLiteral(R"({"id":"%1","list_name":"x"})").arg(id()))),
        windowClosed);
}

} // namespace
