/*
 * Checks how a prompt library is turned into JSON and back, together with the pieces that rests
 * on: number and string output, date conversion, launch target names and UUID text. Most reader
 * tests splice a fragment of JSON into a small valid library, decode it and compare the value, the
 * error text or the list of dropped parts. Round trip tests go the other way, from structures to
 * bytes and back to both. The fixed ids and helpers in the unnamed namespace are shared, but no
 * test leaves state behind for another, so they can run in any order.
 */
#include "library/LibraryJson.h"
#include "library/JsonWriter.h"
#include "library/LibraryDate.h"

#include "LibraryTestPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Fixed ids let expected JSON be spelled out in full. They consist of digits alone, so the upper
// case form the encoder writes is the same text.
const QString listID = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString snippetID = QStringLiteral("22222222-2222-2222-2222-222222222222");

// The list goes in as raw text, not through the writer, so a test can pass JSON that is malformed
// or has the wrong types.
QByteArray libraryWithList(const QString& listJson)
{
    return QStringLiteral(R"({"folders":[],"loosePrompts":[%1]})").arg(listJson).toUtf8();
}

// The three arguments are substituted in one pass, so the spliced members are not searched for
// place markers again. The list is titled "L", which is the name the tests on dropped parts expect
// to see reported.
QByteArray libraryWithSnippet(const QString& snippetMembers)
{
    return libraryWithList(QStringLiteral(R"({"id":"%1","title":"L","snippets":[{"id":"%2",%3}]})")
                               .arg(listID, snippetID, snippetMembers));
}

// Reads back the one snippet of a library made by libraryWithSnippet. ASSERT macros need a
// function returning void, so a failure is recorded with EXPECT and a default snippet is returned.
// Its id then differs from snippetID, and the caller's comparison fails too instead of crashing.
Snippet onlySnippet(const QByteArray& bytes)
{
    const auto decoded = LibraryJson::decodeAppData(bytes);
    EXPECT_TRUE(decoded) << decoded.error.toStdString();
    // EXPECT does not stop the function, so the value and both lists must be checked before they
    // are indexed. A snippet dropped by the lenient rules leaves the list empty although decoding
    // succeeded.
    if (!decoded || decoded.value->loosePrompts.isEmpty() ||
        decoded.value->loosePrompts[0].snippets.isEmpty())
        return {};
    return decoded.value->loosePrompts[0].snippets[0];
}

// The writer returns UTF-8 bytes; converting them to QString lets tests compare with string
// literals and use endsWith.
QString compact(const JsonNode& node)
{
    return QString::fromUtf8(JsonWriter::write(node, JsonWriter::compact()));
}

// Builds a library with something in each of its folder, loose and trash lists. Several ids are
// random, so two calls give unequal libraries: a test must keep one result and compare against
// that.
AppData richLibrary()
{
    Snippet app;
    app.id = QUuid::fromString(snippetID);
    // Holds a slash, quotes, a line break and a tab, which the writer has to escape, and braces,
    // which it must leave alone. The data file test looks for the escaped form of this text.
    app.content = QStringLiteral("npm run dev -- --port {{port}} / \"quoted\"\n\tnext");
    app.customVariables = {
        {QStringLiteral("notes"), QStringLiteral("Notes"), VariableInputType::textarea},
        {QStringLiteral("name"), QStringLiteral("Name"), VariableInputType::text}};
    // The check mark lies beyond Latin-1, so this text exercises the wide form while the other
    // texts here fit in one byte a character.
    app.description = QStringLiteral("Starts the dev server ✓");
    app.launchTarget = LaunchTarget::terminal;
    app.appRun = AppRun{QStringLiteral("~/code/app"), 5173, QStringLiteral("pkill -f vite")};
    app.needsReview = true;

    // The counterpart of the snippet above: apart from id and content it keeps the defaults, so
    // the round trip also covers members that were not set.
    Snippet plain;
    plain.id = QUuid::createUuid();
    plain.content = QStringLiteral("Hello {{client_name}}");

    Prompt list;
    list.id = QUuid::fromString(listID);
    list.title = QStringLiteral("Replies");
    list.snippets = {app, plain};
    // A quarter of a second is exact both in binary and in milliseconds, so the value can pass
    // through a QDateTime and be written as 757382400.25 again.
    list.createdAt = LibraryDate::fromSecondsSinceReferenceDate(757382400.25);

    Folder sub;
    sub.id = QUuid::createUuid();
    sub.name = QStringLiteral("Sub");
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Work");
    folder.prompts = {list};
    folder.subfolders = {sub};
    folder.createdAt = LibraryDate::fromSecondsSinceReferenceDate(12.5);

    AppData library;
    library.folders = {folder};
    // A copy with an id of its own but the same title, snippets and date. The snippets keep their
    // ids, so the same snippet id occurs in several places of this library.
    Prompt loose = list;
    loose.id = QUuid::createUuid();
    library.loosePrompts = {loose};
    library.trashedFolders = {sub};
    library.trashedPrompts = {loose};
    // The date lies a second and a half before the reference date, so a negative number with a
    // fraction has to survive the round trip as well.
    library.trashedSnippets = {TrashedSnippet{plain, list.id, QStringLiteral("Replies"), 3,
                                              LibraryDate::fromSecondsSinceReferenceDate(-1.5)}};
    return library;
}

} // namespace

TEST(JsonWriterTest, CompactKeepsMemberOrderAndEscapes)
{
    JsonNode o = JsonNode::object();
    // Covers the escapes with a short form, a control character without one, and a letter outside
    // ASCII that must be written as it is. The space after \x01 ends the hex escape in the C++
    // literal.
    o.insert(QStringLiteral("z"), QStringLiteral("a/b \"c\" \\ \n\t\x01 é"));
    // The last append, with empty braces, adds a null node, which is why the expected array ends
    // in null. The whole number 1 must come out without a decimal point.
    o.insert(QStringLiteral("a"), JsonNode::array().append(1).append(2.5).append(true).append({}));
    o.insert(QStringLiteral("m"), JsonNode::object());
    // The members were inserted as z, a, m and must come out in that order; sorting belongs to the
    // archive format alone. Compact output escapes the slash.
    EXPECT_EQ(compact(o),
              QStringLiteral(R"({"z":"a\/b \"c\" \\ \n\t\u0001 é","a":[1,2.5,true,null],"m":{}})"));
}

// The members go in unsorted on both levels, so the test shows that sorting reaches nested objects
// too.
TEST(JsonWriterTest, ArchiveLayoutIsPrettySortedWithSpacedColons)
{
    JsonNode inner = JsonNode::object();
    inner.insert(QStringLiteral("b"), 1);
    inner.insert(QStringLiteral("a"), JsonNode::array().append(QStringLiteral("x")));
    JsonNode o = JsonNode::object();
    o.insert(QStringLiteral("schemaVersion"), 1);
    o.insert(QStringLiteral("data"), inner);
    o.insert(QStringLiteral("appVersion"), QStringLiteral("1.0"));
    o.insert(QStringLiteral("empty"), JsonNode::array());
    // Two spaces a level, a space on both sides of the colon, an empty array kept on one line, and
    // no line break after the last brace.
    EXPECT_EQ(QString::fromUtf8(JsonWriter::write(o, JsonWriter::archive())),
              QStringLiteral("{\n"
                             "  \"appVersion\" : \"1.0\",\n"
                             "  \"data\" : {\n"
                             "    \"a\" : [\n"
                             "      \"x\"\n"
                             "    ],\n"
                             "    \"b\" : 1\n"
                             "  },\n"
                             "  \"empty\" : [],\n"
                             "  \"schemaVersion\" : 1\n"
                             "}"));
}

TEST(JsonWriterTest, NumbersAreShortestRoundTrip)
{
    // Large whole numbers must not turn into exponent notation, and 0.1 must not show the digits
    // of its binary approximation. The first value is the distant past, which stands in files as
    // the default date.
    const std::pair<double, const char*> cases[] = {
        {-63114076800.0, "-63114076800"},
        {60.5, "60.5"},
        {757382400.123, "757382400.123"},
        {0.1, "0.1"},
    };
    for (const auto& [value, text] : cases) {
        // appendNumber adds to what the buffer already holds, so a new buffer is needed for each
        // case.
        QByteArray out;
        JsonWriter::appendNumber(out, value);
        EXPECT_EQ(out, QByteArray(text));
    }
}

// The writer copies ASCII through a fixed buffer and converts other runs on
// their own; every boundary must give the same bytes as escaping character by
// character.
TEST(JsonWriterTest, StringLiteralsMatchEscapedUtf8AcrossRunBoundaries)
{
    // Character by character: the JSON escapes, a surrogate without its
    // partner as its escape, everything else as UTF-8.
    const auto escapedUtf8 = [](const QString& s, bool escapeSlashes) {
        // A plain reference implementation to hold the fast writer against. It handles one
        // character at a time and so has no run boundaries that could go wrong.
        QByteArray out = "\"";
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            // The pair must be tested before the single surrogate, or both halves would be
            // escaped. The postfix increment takes the text from the high half and makes the loop
            // skip the low one.
            if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                out += s.mid(i++, 2).toUtf8();
            } else if (c.isSurrogate()) {
                // Surrogates lie between d800 and dfff, so the number has four hex digits without
                // padding. The digits are lower case, which the expected bytes depend on.
                out += "\\u" + QByteArray::number(c.unicode(), 16);
            } else if (c == u'"' || c == u'\\') {
                out += QByteArray("\\") + char(c.unicode());
            } else if (c == u'/') {
                out += escapeSlashes ? "\\/" : "/";
            } else if (c == u'\n') {
                out += "\\n";
            } else if (c == u'\t') {
                out += "\\t";
            } else if (c == u'\r') {
                out += "\\r";
            } else if (c == u'\b') {
                out += "\\b";
            } else if (c == u'\f') {
                // Has to follow the branches for line break, tab and the other short escapes,
                // since those characters are below 0x20 as well.
                out += "\\f";
            } else if (c.unicode() < 0x20) {
                out += "\\u00" + QByteArray::number(c.unicode(), 16).rightJustified(2, '0');
            } else {
                // 0x7F ends up here too: JSON does not require it to be escaped, so it is written
                // as the byte it is.
                out += QString(c).toUtf8();
            }
        }
        return out + "\"";
    };
    // The run of 255 letters puts the slash at index 255 and the quote at index 256, so the
    // escapes fall on both sides of a 256 character boundary. After the second run of 300 a line
    // break ends the text.
    const QString longAscii = QString(255, QLatin1Char('a')) + QStringLiteral("/\"x") +
                              QString(300, QLatin1Char('b')) + QLatin1Char('\n');
    // Some surrogates stand alone and some form pairs. In DC00 D800 D800 DC00 the first two units
    // have no partner and become escapes, while the last two form one character written as four
    // bytes of UTF-8.
    const QString cases[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("\x01\x1f\x7f \b\f\r"),
        QStringLiteral("é/ü ✓\n日本"),
        QString::fromUtf16(u"a\U0001F600b\U0001F600"),
        QString::fromUtf16(u"x") + QChar(0xD800) + QLatin1Char('y') + QChar(0xDC00),
        QString(QChar(0xDBFF)),
        QString(QChar(0xDC00)) + QChar(0xD800) + QChar(0xD800) + QChar(0xDC00),
        longAscii,
        QString(256, QLatin1Char('/')),
        QString(300, QChar(0x00E9)) + longAscii + QString(3, QChar(0x4E2D)),
    };
    QStringList texts(std::begin(cases), std::end(cases));
    // Starts at zero, so the text also contains a null character in front; lengths must come from
    // the string and not from a terminator.
    QString everyLatin1;
    for (char16_t c = 0; c < 256; ++c)
        everyLatin1 += QChar(c);
    texts << everyLatin1;
    // Each kind of character at every offset of a block of sixteen (Latin-1
    // text is copied that many at a time, UTF-16 eight) and the next.
    for (const QChar c : {QChar(u'"'), QChar(u'/'), QChar(u'\x1f'), QChar(0x7F), QChar(0xE9)}) {
        // The special character stands at offsets 0 to 32 and the filler makes up the rest, so the
        // text is 36 characters long whatever the offset.
        for (int at = 0; at < 33; ++at)
            texts << QString(at, QLatin1Char('a')) + c + QString(35 - at, QLatin1Char('b'));
    }
    for (const QString& text : texts) {
        for (const bool slashes : {true, false}) {
            const QByteArray expected = escapedUtf8(text, slashes);
            EXPECT_EQ(JsonWriter::stringLiteral(text, slashes), expected)
                << text.left(40).toStdString() << " slashes " << slashes;
            // The one-byte overload can hold only characters below 0x100; toLatin1 would replace
            // others, and the comparison would mean nothing.
            if (!QtPrivate::isLatin1(text))
                continue;
            const QByteArray latin1 = text.toLatin1();
            // The bracket already in the buffer shows that appendString adds to the contents
            // instead of overwriting them.
            QByteArray written = "[";
            JsonWriter::appendString(written, QLatin1StringView(latin1), slashes);
            EXPECT_EQ(written, "[" + expected)
                << "Latin-1 " << text.left(40).toStdString() << " slashes " << slashes;
        }
    }
}

TEST(LibraryDateTest, ReferenceSecondsAndIsoFormsDecodeToTheSameMoment)
{
    // Numbers count seconds from the start of 2001 in UTC, so 60.5 is one minute and 500
    // milliseconds into that year.
    const QDateTime expected =
        QDateTime::fromString(QStringLiteral("2001-01-01T00:01:00.500Z"), Qt::ISODateWithMs);
    EXPECT_EQ(decodeFlexibleDate(QJsonValue(60.5)), expected);
    // The digits after the point are a decimal fraction: .5 means 500 milliseconds, not 5.
    EXPECT_EQ(decodeFlexibleDate(QJsonValue(QStringLiteral("2001-01-01T00:01:00.5Z"))), expected);
    // An offset is applied, not ignored: 01:01 at one hour ahead of UTC is 00:01 in UTC, the same
    // moment as above.
    EXPECT_EQ(decodeFlexibleDate(QJsonValue(QStringLiteral("2001-01-01T01:01:00.500+01:00"))),
              expected);
    EXPECT_EQ(decodeFlexibleDate(QJsonValue(QStringLiteral("2001-01-01T00:01:00Z"))),
              expected.addMSecs(-500));
    EXPECT_EQ(decodeFlexibleDate(QJsonValue(0)),
              QDateTime::fromString(QStringLiteral("2001-01-01T00:00:00Z"), Qt::ISODate));
}

TEST(LibraryDateTest, RejectsWhatIsNoInternetDateTime)
{
    // Among the refused texts are one with a date alone, one without a time zone, one with a space
    // for the T, a day February lacks, hour 24, and a point with no digits after it.
    for (const char* text :
         {"2025-03-07", "2025-03-07T14:25:30", "2025-03-07 14:25:30Z", "2025-02-30T00:00:00Z",
          "2025-03-07T24:00:00Z", "yesterday", "2025-03-07T14:25:30.Z", ""})
        EXPECT_FALSE(decodeFlexibleDate(QJsonValue(QString::fromLatin1(text)))) << text;
    // JSON values that are neither number nor string give no date, rather than falling back to a
    // default moment.
    EXPECT_FALSE(decodeFlexibleDate(QJsonValue(QJsonObject{})));
    EXPECT_FALSE(decodeFlexibleDate(QJsonValue(true)));
}

TEST(LibraryDateTest, IsoTextsAreUtcWholeSecondsAndDistantPastIsYearOne)
{
    // Going back one day, 86400 seconds, from 15 October 1582 leads to 4 October, because the
    // calendar changes from Gregorian to Julian there. Plain Gregorian arithmetic would give the
    // 14th and disagree with the expected text.
    const struct {
        double seconds;
        const char* iso;
    } cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {763050330.75, "2025-03-07T14:25:30Z"},
        {-63114076800.0, "0001-01-01T00:00:00Z"},
        {-13197600000.0, "1582-10-15T00:00:00Z"}, // the first Gregorian day
        {-13197686400.0, "1582-10-04T00:00:00Z"}, // the Julian day before it
        {-1.5, "2000-12-31T23:59:58Z"},
    };
    for (const auto& c : cases) {
        const QDateTime date = LibraryDate::fromSecondsSinceReferenceDate(c.seconds);
        EXPECT_EQ(LibraryDate::iso8601String(date), QString::fromLatin1(c.iso)) << c.seconds;
        // Writing rounds down and not toward zero: -1.5 becomes the second at -2, 23:59:58, where
        // truncation would give 23:59:59. The text therefore reads back as the floor of the
        // number.
        EXPECT_EQ(LibraryDate::parseIso8601(QString::fromLatin1(c.iso)),
                  LibraryDate::fromSecondsSinceReferenceDate(std::floor(c.seconds)))
            << c.iso;
    }
    EXPECT_EQ(LibraryDate::distantPast(),
              LibraryDate::fromSecondsSinceReferenceDate(-63114076800.0));
}

TEST(LibraryDateTest, MomentsPastFourDigitYearsReadAsTheNearestOneArchivesHold)
{
    // 252423993600 is the first second of year 10000 and -63114076801 the last one before year 1,
    // so the clamp is tested one second past both ends as well as very far out.
    const struct {
        double seconds;
        const char* iso;
    } cases[] = {
        {7e98, "9999-12-31T23:59:59Z"},
        {252423993600.0, "9999-12-31T23:59:59Z"},
        {-1e20, "0001-01-01T00:00:00Z"},
        {-63114076801.0, "0001-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        const QString iso =
            LibraryDate::iso8601String(LibraryDate::fromSecondsSinceReferenceDate(c.seconds));
        EXPECT_EQ(iso, QString::fromLatin1(c.iso)) << c.seconds;
        // A year with five digits or a sign would not fit the form, so the clamped text must be
        // one the parser takes back.
        EXPECT_TRUE(LibraryDate::parseIso8601(iso)) << c.seconds;
    }
}

TEST(LaunchTargetTest, RawValuesGroupsAndNames)
{
    QStringList raw, names;
    for (LaunchTarget t : LaunchTarget::allCases()) {
        raw << t.rawValue();
        names << t.displayName();
    }
    // The raw values are what files contain, so changing one makes existing libraries lose that
    // target. Note that chatgpt is all lower case although the constant is chatGPT.
    EXPECT_EQ(raw.join(u','), QStringLiteral("terminal,textEdit,claude,cursor,chatgpt,codex"));
    EXPECT_EQ(names.join(u','), QStringLiteral("Terminal,Text Editor,Claude,Cursor,ChatGPT,Codex"));
    // The two groups together contain the six targets once each, in the same order as allCases.
    EXPECT_EQ(LaunchTarget::openInTargets(),
              (std::vector<LaunchTarget>{LaunchTarget::terminal, LaunchTarget::textEdit}));
    EXPECT_EQ(LaunchTarget::aiAppTargets(),
              (std::vector<LaunchTarget>{LaunchTarget::claude, LaunchTarget::cursor,
                                         LaunchTarget::chatGPT, LaunchTarget::codex}));
}

TEST(LaunchTargetTest, LenientParserAndStrictRawValues)
{
    // The lenient parser ignores letter case, surrounding white space, hyphens and underscores,
    // but not a space inside the name. The strict one takes the exact raw value, so even chatGPT
    // fails there while chatgpt passes.
    const struct {
        const char* text;
        std::optional<LaunchTarget> parsed;
        std::optional<LaunchTarget> raw;
    } cases[] = {
        {"textEdit", LaunchTarget::textEdit, LaunchTarget::textEdit},
        {"TEXTEDIT", LaunchTarget::textEdit, std::nullopt},
        {"  TextEdit \n", LaunchTarget::textEdit, std::nullopt},
        {"text_edit", LaunchTarget::textEdit, std::nullopt},
        {"text edit", std::nullopt, std::nullopt},
        {"Chat-GPT", LaunchTarget::chatGPT, std::nullopt},
        {"chatgpt", LaunchTarget::chatGPT, LaunchTarget::chatGPT},
        {"chatGPT", LaunchTarget::chatGPT, std::nullopt},
        {"chat_gpt", LaunchTarget::chatGPT, std::nullopt},
        {"Terminal", LaunchTarget::terminal, std::nullopt},
        {"codex", LaunchTarget::codex, LaunchTarget::codex},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(LaunchTarget::parse(text), c.parsed) << c.text;
        EXPECT_EQ(LaunchTarget::fromRawValue(text), c.raw) << c.text;
    }
}

TEST(LibraryJsonTest, MinimalLibraryAndRequiredMembers)
{
    const auto minimal =
        LibraryJson::decodeAppData(QByteArray(R"({"folders":[],"loosePrompts":[]})"));
    // ASSERT is needed because the lines below dereference the value, which a failed decode does
    // not have.
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal.value, AppData{});
    EXPECT_EQ(minimal.value->schemaVersion, 1);

    // Both lists are required and must be arrays, the top level must be an object, and a schema
    // version written as a string is refused instead of converted.
    for (const char* bad : {R"({"folders":[]})", R"({"loosePrompts":[]})", "[]",
                            R"({"folders":[],"loosePrompts":[],"schemaVersion":"1"})",
                            R"({"folders":{},"loosePrompts":[]})", "{", ""})
        EXPECT_FALSE(LibraryJson::decodeAppData(QByteArray(bad))) << bad;
}

TEST(LibraryJsonTest, FailuresNameWhereTheyHappened)
{
    const QString id = listID;
    // A path gives member names joined by points and array indexes from zero. A missing member is
    // named by its key followed by the object lacking it, as in folders[0].subfolders[0]; at the
    // top level there is no place to add. A value of the wrong kind is named by its own path.
    const struct {
        QString json;
        QString error;
    } cases[] = {
        {QStringLiteral(R"({"loosePrompts":[]})"),
         QStringLiteral(R"(Missing value for key "folders")")},
        {QStringLiteral(R"({"folders":{},"loosePrompts":[]})"),
         QStringLiteral("Expected an array at folders")},
        {QStringLiteral(R"({"folders":[],"loosePrompts":[{"id":"bad","title":"L"}]})"),
         QStringLiteral("Invalid UUID string at loosePrompts[0].id")},
        {QStringLiteral(R"({"folders":[{"id":"%1","name":"F","subfolders":[{"id":"%1"}]}],)"
                        R"("loosePrompts":[]})")
             .arg(id),
         QStringLiteral(R"(Missing value for key "name" at folders[0].subfolders[0])")},
        {QStringLiteral(R"({"folders":[],"loosePrompts":[{"id":"%1","title":"L"},)"
                        R"({"id":"%1","title":"L","createdAt":true}]})")
             .arg(id),
         QStringLiteral("Unrecognized date encoding at loosePrompts[1].createdAt")},
        {QStringLiteral(R"({"folders":[],"loosePrompts":[],"trashedSnippets":[)"
                        R"({"snippet":{"id":"x","content":""},"originPromptID":"%1"}]})")
             .arg(id),
         QStringLiteral("Invalid UUID string at trashedSnippets[0].snippet.id")},
        {QStringLiteral("[]"), QStringLiteral("Expected an object")},
    };
    for (const auto& c : cases) {
        const auto decoded = LibraryJson::decodeAppData(c.json.toUtf8());
        EXPECT_FALSE(decoded) << c.json.toStdString();
        EXPECT_EQ(decoded.error, c.error) << c.json.toStdString();
    }
    // Only the beginning is compared, since what follows in the parentheses depends on the syntax
    // error found.
    EXPECT_TRUE(LibraryJson::decodeAppData(QByteArray("{\"folders\":"))
                    .error.startsWith(QStringLiteral("The data isn't valid JSON (")));
}

TEST(LibraryJsonTest, StrictOutsideSnippets)
{
    // The second marker follows the last member directly, so the text put there must be empty or
    // begin with a comma.
    const QString folder =
        QStringLiteral(R"({"folders":[{"id":"%1","name":"F"%2}],"loosePrompts":[]})");
    const QString list = QStringLiteral(R"({"id":"%1","title":"L"%2})");
    // One id serves both as the snippet's id and as the list it came from; the reader does not
    // demand that such a list exists.
    const QString bin = QStringLiteral(
        R"({"folders":[],"loosePrompts":[],"trashedSnippets":[{"snippet":{"id":"%1","content":"x"},"originPromptID":"%1"%2}]})");
    // A null for an optional list or title counts as a missing member and passes. A value of the
    // wrong type fails the whole library here: a number for a title, a string for the snippets, an
    // object for the deletion date, or 1.5 for an index.
    const struct {
        QString json;
        bool ok;
    } cases[] = {
        {folder.arg(listID, QString()), true},
        {folder.arg(listID, QStringLiteral(R"(,"createdAt":"2025-03-07"))")), false},
        {folder.arg(listID, QStringLiteral(R"(,"createdAt":"2025-03-07T14:25:30Z")")), true},
        {folder.arg(listID, QStringLiteral(R"(,"prompts":null,"subfolders":null)")), true},
        {folder.arg(QStringLiteral("not-a-uuid"), QString()), false},
        {folder.arg(listID.toLower(), QString()), true},
        {QString::fromUtf8(libraryWithList(list.arg(listID, QStringLiteral(R"(,"snippets":"x")")))),
         false},
        {QString::fromUtf8(libraryWithList(QStringLiteral(R"({"id":"%1","title":3})").arg(listID))),
         false},
        {bin.arg(snippetID, QString()), true},
        {bin.arg(snippetID, QStringLiteral(R"(,"deletedAt":{})")), false},
        {bin.arg(snippetID, QStringLiteral(R"(,"originIndex":1.5)")), false},
        {bin.arg(snippetID, QStringLiteral(R"(,"originPromptTitle":null)")), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bool(LibraryJson::decodeAppData(c.json.toUtf8())), c.ok) << c.json.toStdString();
}

TEST(LibraryJsonTest, DefaultsOfMissingMembers)
{
    const auto decoded = LibraryJson::decodeAppData(
        QStringLiteral(
            R"({"folders":[{"id":"%1","name":"F"}],"loosePrompts":[],)"
            R"("trashedSnippets":[{"snippet":{"id":"%2","content":"x"},"originPromptID":"%1"}]})")
            .arg(listID, snippetID)
            .toUtf8());
    ASSERT_TRUE(decoded) << decoded.error.toStdString();
    // A missing date becomes the distant past, a fixed moment, and not the current time. Decoding
    // the same file twice therefore gives equal libraries.
    EXPECT_EQ(decoded.value->folders[0].createdAt, LibraryDate::distantPast());
    const TrashedSnippet& entry = decoded.value->trashedSnippets[0];
    EXPECT_EQ(entry.originIndex, 0);
    EXPECT_EQ(entry.originPromptTitle, QString());
    EXPECT_EQ(entry.deletedAt, LibraryDate::distantPast());
    // The default is written out as an ordinary number on the next save, so a member that was
    // missing before is then present.
    EXPECT_TRUE(compact(LibraryJson::encode(decoded.value->folders[0],
                                            LibraryJson::DateEncoding::secondsSinceReferenceDate))
                    .endsWith(QStringLiteral(R"("createdAt":-63114076800})")));
}

TEST(LibraryJsonTest, LenientInsideSnippets)
{
    // The expected snippets leave out id and content, which are the same in all cases and filled
    // in by the loop. Empty braces mean that the faulty member fell back to its default while the
    // rest of the snippet was kept.
    const struct {
        const char* members;
        Snippet expected;
    } cases[] = {
        {R"("content":"x","customVariables":[{"key":"a","label":"A","inputType":"bogus"}])", {}},
        {R"("content":"x","customVariables":[{"key":"a","label":"A","inputType":"textarea"}])",
         {.customVariables = {{QStringLiteral("a"), QStringLiteral("A"),
                               VariableInputType::textarea}}}},
        {R"("content":"x","customVariables":"nope","description":7,"needsReview":"yes")", {}},
        {R"("content":"x","launchTarget":"TextEdit")", {}},
        {R"("content":"x","launchTarget":"textEdit")", {.launchTarget = LaunchTarget::textEdit}},
        {R"("content":"x","launchTarget":5)", {}},
        {R"("content":"x","appRun":{"port":3000})", {}},
        {R"("content":"x","appRun":{"folder":"~/a","port":"3000"})", {}},
        {R"("content":"x","appRun":{"folder":"~/a","port":3000})",
         {.appRun = AppRun{QStringLiteral("~/a"), 3000, std::nullopt}}},
        {R"("content":"x","needsReview":true,"description":"D","unknown":1)",
         {.description = QStringLiteral("D"), .needsReview = true}},
    };
    for (const auto& c : cases) {
        // The table is const, so the shared members are set on a copy.
        Snippet expected = c.expected;
        expected.id = QUuid::fromString(snippetID);
        expected.content = QStringLiteral("x");
        EXPECT_EQ(onlySnippet(libraryWithSnippet(QString::fromLatin1(c.members))), expected)
            << c.members;
    }
}

TEST(LibraryJsonTest, FailingSnippetIsDroppedAndItsNeighboursSurvive)
{
    // The first snippet has no content, which is required, and is left out. Both have the same id,
    // so the survivor is recognized by its content.
    const auto decoded = LibraryJson::decodeAppData(libraryWithList(
        QStringLiteral(
            R"({"id":"%1","title":"L","snippets":[{"id":"%2"},{"id":"%2","content":"kept"}]})")
            .arg(listID, snippetID)));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded.value->loosePrompts[0].snippets.size(), 1);
    EXPECT_EQ(decoded.value->loosePrompts[0].snippets[0].content, QStringLiteral("kept"));
}

// The reader walks every value, so the text must be JSON throughout, also in
// members the library ignores; beyond that, a byte order mark is passed over
// and of a member named twice the later one counts.
TEST(LibraryJsonTest, TheWholeTextMustBeJson)
{
    // The letter x occurs once in this text, as the content. The cases below that replace x by
    // broken bytes rely on that to damage nothing else.
    const QByteArray valid = libraryWithSnippet(QStringLiteral(R"("content":"x")"));
    // The brackets sit inside the top-level object, so a depth of 1000 makes 1001 levels, which
    // must still be read. The limit lies somewhere between that and the next case of 2000.
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    // The byte C3 announces a two-byte character and the parenthesis after it cannot continue one;
    // ED A0 80 would decode to the surrogate D800, which UTF-8 forbids. An escaped lone surrogate
    // is plain ASCII in the file and therefore passes.
    const struct {
        const char* name;
        QByteArray json;
        bool ok;
    } cases[] = {
        {"as written", valid, true},
        {"byte order mark", "\xEF\xBB\xBF" + valid, true},
        {"white space after", valid + " \n\t", true},
        {"truncated", valid.left(valid.size() - 3), false},
        {"something after", valid + " {}", false},
        {"invalid UTF-8",
         libraryWithSnippet(QStringLiteral(R"("content":"x")")).replace('x', "\xC3("), false},
        {"a surrogate written as UTF-8",
         libraryWithSnippet(QStringLiteral(R"("content":"x")")).replace('x', "\xED\xA0\x80"),
         false},
        {"an unknown member that is no JSON",
         libraryWithSnippet(QStringLiteral(R"("content":"x","u":[1 2])")), false},
        {"a bad escape in an unknown member",
         libraryWithSnippet(QStringLiteral(R"("content":"x","u":"\q")")), false},
        {"a bad literal in a member whose failure is ignored",
         libraryWithSnippet(QStringLiteral(R"("content":"x","needsReview":tru)")), false},
        {"a bad number after a failure",
         libraryWithSnippet(QStringLiteral(R"("content":"x","customVariables":[{"key":1},01])")),
         false},
        {"a lone surrogate in a member's name",
         libraryWithSnippet(QStringLiteral(R"("content":"x","\ud800":1)")), true},
        {"nested 1000 deep", R"({"folders":[],"loosePrompts":[],"u":)" + nested(1000) + "}", true},
        {"nested 2000 deep", R"({"folders":[],"loosePrompts":[],"u":)" + nested(2000) + "}", false},
        {"nested 200000 deep", R"({"folders":[],"loosePrompts":[],"u":)" + nested(200000) + "}",
         false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        const auto decoded = LibraryJson::decodeAppData(c.json);
        EXPECT_EQ(bool(decoded), c.ok) << c.name << ": " << decoded.error.toStdString();
        // The shared prefix proves that the text itself was refused. Errors about the library's
        // shape name a member or path instead, so a case failing for the wrong reason would show
        // up here.
        if (!c.ok) {
            EXPECT_TRUE(decoded.error.startsWith(QStringLiteral("The data isn't valid JSON (")))
                << c.name << ": " << decoded.error.toStdString();
        }
    }
}

// The earlier value of a member named twice is left out and named, like any
// other part the reader leaves out, so that the file is kept before a save.
TEST(LibraryJsonTest, OfAMemberNamedTwiceTheLaterCounts)
{
    using LibraryJson::Dropped;
    // The second part is the title of the list that held the snippet, the third the name of the
    // repeated member.
    const Dropped repeatedContent{Dropped::What::repeatedMember, QStringLiteral("L"),
                                  QStringLiteral("content")};
    const Dropped snippet{Dropped::What::snippet, QStringLiteral("L")};
    // The later value decides even when it is unusable: null or 5 after a good content loses the
    // snippet, and then the loss of the snippet is reported without a separate entry for the
    // repeated member. An unusable earlier value does no harm when a good one follows.
    const struct {
        const char* members;
        std::optional<QString> content; // none: the snippet is dropped
        Dropped dropped;
    } cases[] = {
        {R"("content":"a","content":"b")", QStringLiteral("b"), repeatedContent},
        {R"("content":"a","content":null)", std::nullopt, snippet},
        {R"("content":5,"content":"b")", QStringLiteral("b"), repeatedContent},
        {R"("content":"a","content":5)", std::nullopt, snippet},
    };
    for (const auto& c : cases) {
        const auto decoded =
            LibraryJson::decodeAppData(libraryWithSnippet(QString::fromLatin1(c.members)));
        ASSERT_TRUE(decoded) << c.members;
        const QList<Snippet>& snippets = decoded.value->loosePrompts[0].snippets;
        EXPECT_EQ(snippets.isEmpty() ? std::optional<QString>() : snippets[0].content.toString(),
                  c.content)
            << c.members;
        EXPECT_EQ(decoded.dropped, std::vector<Dropped>{c.dropped}) << c.members;
    }
    // The first value is an object and would fail the library on its own, but the array after it
    // counts. The member belongs to no list, so the entry has no list title.
    const auto folders =
        LibraryJson::decodeAppData(QByteArray(R"({"folders":{},"loosePrompts":[],"folders":[]})"));
    EXPECT_TRUE(folders) << folders.error.toStdString();
    EXPECT_EQ(folders.dropped, (std::vector<Dropped>{{Dropped::What::repeatedMember, std::nullopt,
                                                      QStringLiteral("folders")}}));
}

// Subfolders nest two JSON levels a step: deeper than the reader goes, the
// library fails instead of the reader running out of stack.
TEST(LibraryJsonTest, DeeplyNestedFoldersFailWithoutExhaustingTheStack)
{
    // Builds a chain of folders, each the only subfolder of the one before. Depth counts folders:
    // depth minus one are opened around the innermost, and as many are closed after it.
    const auto nestedFolders = [](int depth) {
        const QByteArray open =
            QStringLiteral(R"({"id":"%1","name":"F","subfolders":[)").arg(listID).toUtf8();
        const QByteArray innermost =
            QStringLiteral(R"({"id":"%1","name":"F"})").arg(listID).toUtf8();
        return R"({"folders":[)" + open.repeated(depth - 1) + innermost +
               QByteArray("]}").repeated(depth - 1) + R"(],"loosePrompts":[]})";
    };
    // A chain of n folders makes 2n + 1 levels: the top object, its folders array and the first
    // folder, then two more for each step. 500 folders give 1001 levels, the same as the deepest
    // text accepted above, and 600 give 1201.
    EXPECT_TRUE(LibraryJson::decodeAppData(nestedFolders(500)));
    EXPECT_FALSE(LibraryJson::decodeAppData(nestedFolders(600)));
    EXPECT_FALSE(LibraryJson::decodeAppData(nestedFolders(100000)));
}

// What the lenient rules leave out is named with the list that held it, so
// that the window can say what the next save would lose.
TEST(LibraryJsonTest, DroppedPartsAreNamedWithTheirList)
{
    using What = LibraryJson::Dropped::What;
    // An empty description or a null target loses nothing and is not reported. When the snippet
    // itself is dropped, its other faults go unmentioned. The port 1e30 is a number but cannot be
    // held as a port, which costs the whole appRun.
    const struct {
        const char* members;
        std::vector<What> dropped;
    } cases[] = {
        {R"("content":"x")", {}},
        {R"("content":"x","description":"","launchTarget":null)", {}},
        {R"("content":7)", {What::snippet}},
        {R"("content":7,"description":7)", {What::snippet}},
        {R"("content":"x","customVariables":[{"key":"a","label":"A","inputType":"bogus"}])",
         {What::customVariables}},
        {R"("content":"x","appRun":{"folder":"~","port":1e30})", {What::appRun}},
        {R"("content":"x","launchTarget":"vim","description":[],"needsReview":1)",
         {What::description, What::launchTarget, What::needsReview}},
    };
    for (const auto& c : cases) {
        const auto decoded =
            LibraryJson::decodeAppData(libraryWithSnippet(QString::fromLatin1(c.members)));
        ASSERT_TRUE(decoded) << c.members;
        // The comparison includes the order. In the last case the text has launchTarget before
        // description, yet description is expected first, so the report does not follow the order
        // of the text.
        std::vector<LibraryJson::Dropped> expected;
        for (const What what : c.dropped)
            expected.push_back({what, QStringLiteral("L")});
        EXPECT_EQ(decoded.dropped, expected) << c.members;
    }

    // A snippet in the trash is in no list, so the lost part is reported without a title, even
    // though the entry names the prompt it came from.
    const auto inTheBin = LibraryJson::decodeAppData(
        QStringLiteral(R"({"folders":[],"loosePrompts":[],"trashedSnippets":[{"snippet":)"
                       R"({"id":"%1","content":"x","appRun":5},"originPromptID":"%1"}]})")
            .arg(snippetID)
            .toUtf8());
    ASSERT_TRUE(inTheBin);
    EXPECT_EQ(inTheBin.dropped, (std::vector<LibraryJson::Dropped>{{What::appRun, std::nullopt}}));
}

TEST(LibraryJsonTest, LegacySnipletsAreReadAndWrittenAsSnippets)
{
    // A null snippets member counts as missing, which lets the older spelling supply the snippets.
    // Saving then writes the current name, so the old one disappears from the file.
    const auto decoded = LibraryJson::decodeAppData(libraryWithList(
        QStringLiteral(
            R"({"id":"%1","title":"L","snippets":null,"sniplets":[{"id":"%2","content":"old"}]})")
            .arg(listID, snippetID)));
    ASSERT_TRUE(decoded);
    const QString written = compact(LibraryJson::encode(
        decoded.value->loosePrompts[0], LibraryJson::DateEncoding::secondsSinceReferenceDate));
    // An empty list of variables is still written, unlike the optional members, and the missing
    // date appears as the number for the distant past.
    EXPECT_EQ(
        written,
        QStringLiteral(
            R"({"id":"%1","title":"L","snippets":[{"id":"%2","content":"old","customVariables":[]}],"createdAt":-63114076800})")
            .arg(listID, snippetID));
}

TEST(LibraryJsonTest, EmptyMembersAreLeftOut)
{
    Snippet s;
    s.id = QUuid::fromString(snippetID);
    s.content = QStringLiteral("x");
    s.customVariables = {{QStringLiteral("a"), QStringLiteral("A"), VariableInputType::text}};
    // The input type text is the default and is left out, as are the members that were not set. A
    // reader must therefore treat a missing input type as text.
    EXPECT_EQ(
        compact(LibraryJson::encode(s)),
        QStringLiteral(R"({"id":"%1","content":"x","customVariables":[{"key":"a","label":"A"}]})")
            .arg(snippetID));
    // Within appRun the same rule holds: the port and the last member are absent, so neither is
    // written, not even as null.
    s.appRun = AppRun{QStringLiteral("~"), std::nullopt, std::nullopt};
    EXPECT_TRUE(
        compact(LibraryJson::encode(s)).endsWith(QStringLiteral(R"("appRun":{"folder":"~"}})")));
}

TEST(LibraryJsonTest, DataFileRoundTripsByteForByte)
{
    const AppData library = richLibrary();
    // The same bytes serve three checks: they decode to an equal library, encode to themselves
    // again, and contain the expected fragments below. Comparing bytes also catches changes in
    // member order that equal values would hide.
    const QByteArray bytes = LibraryJson::encodeDataFile(library);
    const auto decoded = LibraryJson::decodeAppData(bytes);
    ASSERT_TRUE(decoded) << decoded.error.toStdString();
    EXPECT_EQ(*decoded.value, library);
    EXPECT_EQ(LibraryJson::encodeDataFile(*decoded.value), bytes);
    // The schema version stands first and the id first in a folder. Member order is part of the
    // format here, since the data file is not sorted.
    EXPECT_TRUE(bytes.startsWith(R"({"schemaVersion":1,"folders":[{"id":")"));
    EXPECT_TRUE(bytes.contains(R"("createdAt":757382400.25)"));
    EXPECT_TRUE(bytes.contains(R"(--port {{port}} \/ \"quoted\"\n\tnext)"));
}

// Texts are held one byte a character when they can be; whichever form a
// text takes, the file reads into it and is written back byte for byte.
TEST(LibraryJsonTest, TextsOfEveryKindRoundTripByteForByte)
{
    // The last column says whether the text fits in one byte a character. Code points up to U+00FF
    // do, including the null character and the controls from 0x80 on; a single euro sign or
    // surrogate makes the whole text wide.
    const struct {
        const char* name;
        QString text;
        bool narrow;
    } cases[] = {
        {"empty", QString(), true},
        {"ASCII", QStringLiteral("Deploy {{service}} / \"now\"\n"), true},
        {"Latin-1 accents", QStringLiteral("Café naïve ¿qué? ÿ ß µ") + QChar(0xA0), true},
        {"control characters",
         QStringLiteral("a") + QChar(0) + QChar(0x01) + QStringLiteral("\t\b\f\r") + QChar(0x1F) +
             QChar(0x7F) + QChar(0x80) + QChar(0x9F),
         true},
        {"beyond Latin-1", QStringLiteral("café € ✓ 日本"), false},
        {"outside the BMP", QString::fromUtf16(u"ok \U0001F600"), false},
        {"a lone surrogate", QStringLiteral("a") + QChar(0xDC00), false},
        // Not a byte order mark inside a string: a character of the text.
        {"a U+FEFF first", QStringLiteral("\uFEFFname"), false},
        {"two U+FEFF first, one inside", QStringLiteral("\uFEFF\uFEFFa\uFEFFb"), false},
        {"a U+FEFF after a lone surrogate", QChar(0xDC00) + QStringLiteral("\uFEFFx"), false},
    };
    for (const auto& c : cases) {
        Snippet snippet;
        snippet.id = QUuid::fromString(snippetID);
        // The same text goes into the content, the description and, further down, the list title,
        // so more than one path through reader and writer sees it.
        snippet.content = c.text;
        snippet.description = c.text;
        AppData library;
        library.loosePrompts = {Prompt{QUuid::fromString(listID),
                                       c.text,
                                       {snippet},
                                       LibraryDate::fromSecondsSinceReferenceDate(0)}};
        // The bytes of the QString forms, through the JSON tree.
        const QByteArray bytes = JsonWriter::write(
            LibraryJson::encode(library, LibraryJson::DateEncoding::secondsSinceReferenceDate),
            JsonWriter::compact());
        // encodeDataFile and the route through the JSON tree must agree to the byte, so a change
        // to the output of one has to be made in the other.
        EXPECT_EQ(LibraryJson::encodeDataFile(library), bytes) << c.name;
        const auto decoded = LibraryJson::decodeAppData(bytes);
        ASSERT_TRUE(decoded) << c.name;
        const Snippet& read = decoded.value->loosePrompts[0].snippets[0];
        EXPECT_EQ(read.content.toString(), c.text) << c.name;
        // Equal text is not enough: the reader must also have chosen the narrow form exactly when
        // the text allows it.
        EXPECT_EQ(read.content.isLatin1(), c.narrow) << c.name;
        EXPECT_EQ(read, snippet) << c.name;
        EXPECT_EQ(LibraryJson::encodeDataFile(*decoded.value), bytes) << c.name;
    }
    // Escaped Latin-1 reads as narrow text too.
    const Snippet escaped = onlySnippet(
        libraryWithSnippet(QStringLiteral(R"("content":"caf\u00e9 \u00ff","customVariables":[])")));
    // The choice of form depends on the decoded characters and not on how the file spells them:
    // both escapes are below U+0100, so the text stays narrow.
    EXPECT_TRUE(escaped.content.isLatin1());
    EXPECT_EQ(escaped.content, QStringLiteral("café ÿ"));
}

// A surrogate without its partner can't be UTF-8; the file keeps it as the
// escape it was read from instead of changing the text.
TEST(LibraryJsonTest, LoneSurrogatesSurviveTheDataFile)
{
    // In a raw string the escapes reach the reader as backslash, u and digits. Three units stand
    // in the description: the first two pair up to one character, and the third is left alone.
    const QByteArray bytes =
        QStringLiteral(R"({"schemaVersion":1,"folders":[],"loosePrompts":[{"id":"%1",)"
                       R"("title":"\udbff","snippets":[{"id":"%2","content":"a\ud800b\udc00",)"
                       R"("customVariables":[],"description":"\ud83d\ude00\ude00"}],)"
                       R"("createdAt":0}],"trashedFolders":[],"trashedPrompts":[],)"
                       R"("trashedSnippets":[]})")
            .arg(listID, snippetID)
            .toUtf8();
    const auto decoded = LibraryJson::decodeAppData(bytes);
    ASSERT_TRUE(decoded) << decoded.error.toStdString();
    const Prompt& list = decoded.value->loosePrompts[0];
    EXPECT_EQ(list.title, QString(QChar(0xDBFF)));
    EXPECT_EQ(list.snippets[0].content,
              QStringLiteral("a") + QChar(0xD800) + QLatin1Char('b') + QChar(0xDC00));
    EXPECT_EQ(list.snippets[0].description, QString::fromUtf16(u"\U0001F600") + QChar(0xDE00));
    const QByteArray written = LibraryJson::encodeDataFile(*decoded.value);
    EXPECT_TRUE(written.contains(R"("content":"a\ud800b\udc00")")) << written.constData();
    // The pair is now written as the four UTF-8 bytes of the character, directly followed by the
    // escape for the half that remained.
    EXPECT_TRUE(written.contains("\"description\":\"\xF0\x9F\x98\x80\\ude00\""))
        << written.constData();
    // Values are compared instead of bytes, because the pair came in as two escapes and went out
    // as UTF-8.
    EXPECT_EQ(LibraryJson::decodeAppData(written).value, decoded.value);
}

TEST(LibraryJsonTest, IsoDatesDecodeLikeNumbers)
{
    const AppData library = richLibrary();
    // The archive format sorts members and adds white space, so this also shows that reading does
    // not depend on the order or layout of the data file.
    const QByteArray iso = JsonWriter::write(
        LibraryJson::encode(library, LibraryJson::DateEncoding::iso8601), JsonWriter::archive());
    const auto decoded = LibraryJson::decodeAppData(iso);
    ASSERT_TRUE(decoded) << decoded.error.toStdString();
    // ISO texts keep whole seconds only.
    EXPECT_EQ(decoded.value->folders[0].createdAt, LibraryDate::fromSecondsSinceReferenceDate(12));
    EXPECT_EQ(decoded.value->loosePrompts[0].snippets, library.loosePrompts[0].snippets);
}

TEST(LibraryJsonTest, UuidsAreCanonicalUpperCase)
{
    // Given in lower case on purpose: the text written must be upper case, while reading takes
    // either case, even mixed within one id.
    const QUuid id = QUuid::fromString(QStringLiteral("abcdef01-2345-6789-abcd-ef0123456789"));
    EXPECT_EQ(LibraryJson::uuidString(id), QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));
    EXPECT_EQ(LibraryJson::parseUuid(QStringLiteral("ABCDEF01-2345-6789-abcd-EF0123456789")), id);
    EXPECT_EQ(LibraryJson::parseUuid(QLatin1StringView("ABCDEF01-2345-6789-abcd-EF0123456789")),
              id);
    // The characters g, G and the colon come directly after f, F and 9 in ASCII, so a range check
    // that is off by one would let them pass. Braces and the form without hyphens are refused too,
    // and a plus sign does not stand in for a hyphen.
    for (const char* bad :
         {"{abcdef01-2345-6789-abcd-ef0123456789}", "abcdef0123456789abcdef0123456789",
          "abcdef01-2345-6789-abcd-ef012345678g", "abcdef01-2345-6789-abcd-ef012345678:",
          "abcdef01-2345-6789-abcd-ef012345678G", "abcdef01+2345-6789-abcd-ef0123456789",
          "abcdef01-2345-6789-abcd-ef01234567\xC3\xA9", ""}) {
        EXPECT_FALSE(LibraryJson::parseUuid(QString::fromUtf8(bad))) << bad;
        // The accented letter takes two bytes. As UTF-8 the text is 35 characters and too short,
        // but viewed as Latin-1 it is 36, the right length, so here the digits themselves must be
        // rejected.
        EXPECT_FALSE(LibraryJson::parseUuid(QLatin1StringView(bad))) << bad;
    }
}
