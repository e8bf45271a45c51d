/*
 * Checks the text form of a library export: what the decoder accepts, which error it gives
 * otherwise, and how the encoder lays out its bytes. Helpers build the JSON from pieces, as a bare
 * library or wrapped in an envelope, so that a case can change one piece and leave the rest valid.
 * One sample library feeds both the layout test and the round trip.
 */
#include "library/LibraryArchive.h"
#include "library/LibraryJson.h"

#include "LibraryTestPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString snippetID = QStringLiteral("22222222-2222-2222-2222-222222222222");
const QString listID = QStringLiteral("11111111-1111-1111-1111-111111111111");

// A library with one list holding one snippet, as JSON members.
QString libraryMembers(const QString& extra = {})
{
    return QStringLiteral(
               R"("folders":[],"loosePrompts":[{"id":"%1","title":"L","snippets":[{"id":"%2","content":"hello"}]}]%3)")
        .arg(listID, snippetID, extra);
}

// `members` has to be empty or end with a comma, since "data" follows it directly.
QString envelope(const QString& members, const QString& data)
{
    return QStringLiteral(R"({%1"data":%2})").arg(members, data);
}

// Tests alter this by replacing or removing exact pieces of text. If the spelling changed here but
// not there, the replacement would find nothing and the case would decode an intact envelope.
const QString fullEnvelopeMembers = QStringLiteral(
    R"("format":"com.brindlework.quillory.library","schemaVersion":1,"appVersion":"1.0","exportedAt":"2025-03-07T14:25:30Z",)");

std::optional<ImportError> errorOf(const QString& json)
{
    const auto result = decodeLibraryArchive(json.toUtf8());
    if (!result)
        return result.error();
    return std::nullopt;
}

AppData sampleLibrary()
{
    Snippet s;
    s.id = QUuid::fromString(snippetID);
    s.content = QStringLiteral("echo {{name}} > /tmp/out");
    s.customVariables = {{QStringLiteral("name"), QStringLiteral("Name"), VariableInputType::text}};
    s.launchTarget = LaunchTarget::terminal;
    Prompt list;
    list.id = QUuid::fromString(listID);
    list.title = QStringLiteral("Shell");
    list.snippets = {s};
    // The count starts at 2001-01-01 UTC: 8831 days make 762998400, and the 51930 seconds left
    // over are 14:25:30, so this is 2025-03-07T14:25:30Z, the text the layout test looks for.
    list.createdAt = LibraryDate::fromSecondsSinceReferenceDate(763050330);
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Work");
    folder.prompts = {list};
    Snippet trashed = s;
    trashed.id = QUuid::createUuid();
    AppData library;
    // Differs from the 1 that gets written, so the tests can see that the encoder doesn't take the
    // version from here.
    library.schemaVersion = 0;
    library.folders = {folder};
    library.trashedSnippets = {TrashedSnippet{trashed, list.id, list.title, 2,
                                              LibraryDate::fromSecondsSinceReferenceDate(1000)}};
    return library;
}

} // namespace

TEST(ImportErrorTest, UserMessages)
{
    const struct {
        ImportError error;
        const char* message;
    } cases[] = {
        {ImportError::newerVersion(3, 1),
         "This backup was made by a newer version of Quillory (format 3; this app supports 1). "
         "Please update Quillory and try again."},
        {ImportError::corrupt(QStringLiteral("Missing data payload")),
         "The library data is corrupt and couldn't be read. (Missing data payload)"},
        {ImportError::invalidJSON(), "This file isn't valid JSON and can't be imported."},
        {ImportError::unrecognized(), "This file isn't a Quillory library export."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.userMessage(), QString::fromUtf8(c.message));
    // Equality covers the reason and the version numbers, not just the kind, and the table of
    // errors in the next test relies on that.
    EXPECT_EQ(ImportError::corrupt(QStringLiteral("a")), ImportError::corrupt(QStringLiteral("a")));
    EXPECT_NE(ImportError::corrupt(QStringLiteral("a")), ImportError::corrupt(QStringLiteral("b")));
    EXPECT_NE(ImportError::newerVersion(3, 1), ImportError::newerVersion(2, 1));
}

// The order of checks shows where a file has two faults: an envelope of version 0 without an
// object under "data" reports the missing payload, and with an empty object there it gets as far
// as the version. A version above 1 is refused as newer, and 0 or -2 for want of a migration path.
TEST(LibraryArchiveTest, DetectionAndVersionChecks)
{
    const QString bare = QStringLiteral("{%1}").arg(libraryMembers());
    // A top-level array or number is JSON, yet gives invalidJSON because a library has to be an
    // object. A format string must match with its case, while the number 5 isn't taken as a format
    // and the file decodes as a bare library. The earlier tessary.library is accepted, and 2.0
    // reads as version 2.
    const struct {
        QString json;
        std::optional<ImportError> error; // none: decodes
    } cases[] = {
        {QStringLiteral("[1,2]"), ImportError::invalidJSON()},
        {QStringLiteral("5"), ImportError::invalidJSON()},
        {QString(), ImportError::invalidJSON()},
        {QStringLiteral("{\"folders\":"), ImportError::invalidJSON()},
        {QStringLiteral("{}"), ImportError::unrecognized()},
        {QStringLiteral(R"({"something":1})"), ImportError::unrecognized()},
        {QStringLiteral(R"({"format":"com.example.other",%1})").arg(libraryMembers()),
         ImportError::unrecognized()},
        {QStringLiteral(R"({"format":"COM.BRINDLEWORK.QUILLORY.LIBRARY",%1})")
             .arg(libraryMembers()),
         ImportError::unrecognized()},
        {QStringLiteral(R"({"format":5,%1})").arg(libraryMembers()), std::nullopt},
        {bare, std::nullopt},
        {envelope(fullEnvelopeMembers, bare), std::nullopt},
        {envelope(
             QString(fullEnvelopeMembers)
                 .replace(QStringLiteral("quillory.library"), QStringLiteral("tessary.library")),
             bare),
         std::nullopt},
        {QStringLiteral(R"({"schemaVersion":3,%1})").arg(libraryMembers()),
         ImportError::newerVersion(3, 1)},
        {envelope(QString(fullEnvelopeMembers)
                      .replace(QStringLiteral("\"schemaVersion\":1"),
                               QStringLiteral("\"schemaVersion\":2.0")),
                  bare),
         ImportError::newerVersion(2, 1)},
        {QStringLiteral(R"({"format":"com.brindlework.quillory.library","schemaVersion":0})"),
         ImportError::corrupt(QStringLiteral("Missing data payload"))},
        {QStringLiteral(
             R"({"format":"com.brindlework.quillory.library","schemaVersion":0,"data":[]})"),
         ImportError::corrupt(QStringLiteral("Missing data payload"))},
        {QStringLiteral(
             R"({"format":"com.brindlework.quillory.library","schemaVersion":0,"data":{}})"),
         ImportError::corrupt(QStringLiteral("No migration path from version 0"))},
        {QStringLiteral(R"({"schemaVersion":-2,%1})").arg(libraryMembers()),
         ImportError::corrupt(QStringLiteral("No migration path from version -2"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.json), c.error) << c.json.toStdString();
}

TEST(LibraryArchiveTest, PayloadFailuresBecomeCorruptData)
{
    const QString bare = QStringLiteral("{%1}").arg(libraryMembers());
    const QString members = fullEnvelopeMembers;
    // Each text breaks one thing: a required list, the type or presence of the version, a missing
    // appVersion or exportedAt, or a date without its time. A version written as "1" is thus a
    // payload failure, not an unknown version.
    const QString cases[] = {
        QStringLiteral(R"({"loosePrompts":[]})"),
        envelope(QString(members).replace(QStringLiteral("\"schemaVersion\":1"),
                                          QStringLiteral("\"schemaVersion\":\"1\"")),
                 bare),
        envelope(QString(members).remove(QStringLiteral("\"schemaVersion\":1,")), bare),
        envelope(QString(members).remove(QStringLiteral("\"appVersion\":\"1.0\",")), bare),
        envelope(
            QString(members).remove(QStringLiteral("\"exportedAt\":\"2025-03-07T14:25:30Z\",")),
            bare),
        envelope(QString(members).replace(QStringLiteral("2025-03-07T14:25:30Z"),
                                          QStringLiteral("2025-03-07")),
                 bare),
        envelope(members, QStringLiteral(R"({"folders":[]})")),
    };
    for (const QString& json : cases) {
        const auto error = errorOf(json);
        ASSERT_TRUE(error) << json.toStdString();
        EXPECT_EQ(error->kind(), ImportError::corruptData) << json.toStdString();
        EXPECT_FALSE(error->reason().isEmpty());
    }
}

TEST(LibraryArchiveTest, EnvelopeDataSchemaVersionIsNotTestedAndComesOutAsOne)
{
    // The envelope's version, 1, is the one tested. A bare library is refused as newer for a
    // version of 3, but the 7 inside "data" is ignored here and comes out as 1.
    const auto result = decodeLibraryArchive(
        envelope(fullEnvelopeMembers,
                 QStringLiteral("{\"schemaVersion\":7,%1}").arg(libraryMembers()))
            .toUtf8());
    ASSERT_TRUE(result.has_value());
    const AppData* library = &*result;
    EXPECT_EQ(library->schemaVersion, 1);
    EXPECT_EQ(library->loosePrompts[0].snippets[0].content, QStringLiteral("hello"));
}

TEST(LibraryArchiveTest, WrittenLayoutIsPrettySortedAndIso)
{
    // The .9 shows that fractions of a second are cut, not rounded: the time reads 14:25:30, not
    // 14:25:31.
    const QByteArray bytes =
        encodeLibraryArchive(sampleLibrary(), QStringLiteral("2.1"),
                             LibraryDate::fromSecondsSinceReferenceDate(763050330.9));
    // Keys are sorted, so appVersion and data come first and schemaVersion last. It stands on the
    // last line but one because the text ends with "}" and no line break.
    const QList<QByteArray> lines = bytes.split('\n');
    EXPECT_EQ(lines.first(), QByteArray("{"));
    EXPECT_EQ(lines[1], QByteArray(R"(  "appVersion" : "2.1",)"));
    EXPECT_EQ(lines[2], QByteArray(R"(  "data" : {)"));
    EXPECT_EQ(lines[lines.size() - 2], QByteArray(R"(  "schemaVersion" : 1)"));
    // The line break and two spaces tie a match to the top level; four spaces, as below, mean a
    // member of "data".
    EXPECT_TRUE(bytes.contains("\n  \"exportedAt\" : \"2025-03-07T14:25:30Z\",\n"));
    EXPECT_TRUE(bytes.contains("\n  \"format\" : \"com.brindlework.quillory.library\",\n"));
    EXPECT_TRUE(bytes.contains("\n    \"schemaVersion\" : 1,\n"));
    EXPECT_TRUE(bytes.contains(R"("content" : "echo {{name}} > \/tmp\/out")"));
    EXPECT_TRUE(bytes.contains(R"("createdAt" : "2025-03-07T14:25:30Z")"));
    EXPECT_TRUE(bytes.contains(R"("createdAt" : "0001-01-01T00:00:00Z")"));
}

TEST(LibraryArchiveTest, WrittenArchivesReadBackEqual)
{
    AppData library = sampleLibrary();
    // The current time goes into the envelope and isn't part of AppData, so its milliseconds can't
    // upset the comparison. The sample's own dates are whole seconds and survive the text form.
    const auto result = decodeLibraryArchive(
        encodeLibraryArchive(library, QStringLiteral("1.0"), QDateTime::currentDateTimeUtc()));
    const AppData* decoded = result ? &*result : nullptr;
    ASSERT_TRUE(decoded);
    library.schemaVersion = 1;
    EXPECT_EQ(*decoded, library);
}

TEST(LibraryArchiveTest, LibraryFileMigrationStepGivesNothing)
{
    // Without a step from these versions the result is empty, rather than the input handed back
    // unchanged.
    EXPECT_FALSE(migrateLibraryJSON(QByteArray("{}"), 0));
    EXPECT_FALSE(migrateLibraryJSON(QByteArray("{}"), -5));
}
