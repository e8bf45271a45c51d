// search_snippets, get_snippet and list_folders over a small library snapshot.
#include "agent/MCPToolArguments.h"
#include "agent/MCPToolHandlers.h"
#include "library/AppData.h"
#include "support/LibraryFixtures.h"
#include "text/TextUtil.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace MCPToolHandlers;

namespace {

// The decoded result is dereferenced without a check, so the literal passed in must be valid JSON.
JSONValue args(const char* json)
{
    return *JSONValue::decode(json);
}

// Makes a snippet with a new id in a list with a new id on each call, so no two results share
// either; tests that check ids read them back from the returned value.
FlatSnippet flat(const QString& content, const QString& description = {},
                 const QString& listTitle = QStringLiteral("Replies"))
{
    Snippet s;
    s.id = QUuid::createUuid();
    s.content = content;
    s.description = description;
    // Runs once the content is set and before the snippet is passed on: GetSnippet expects
    // `{{Client Name}}` in the content to come back as the custom variable client_name.
    s.syncCustomVariables();
    return FlatSnippet(s, QUuid::createUuid(), listTitle);
}

// Gives an empty string when the tool succeeds, so a call that should have been refused fails the
// comparison with its message.
template <class F> QString errorOf(F&& f)
{
    const ToolOutcome outcome = f();
    return outcome ? QString() : outcome.error().message;
}

TEST(ReadToolsTest, SearchLimitIsReadAndClamped)
{
    // Sixty matches are more than the largest limit of 50, so each count below is set by the limit
    // and not by a shortage of snippets.
    QList<FlatSnippet> many;
    for (int i = 0; i < 60; ++i)
        many << flat(QStringLiteral("deploy step %1").arg(i));
    // An absent, null or non-numeric limit gives the default of 10 and no error. Numbers are cut
    // to a whole (2.9 gives 2) and then held between 1 and 50, so 0 and -3 give 1 and 500 gives
    // 50.
    const std::pair<const char*, qint64> cases[] = {
        {R"({"query":"deploy"})", 10},
        {R"({"query":"deploy","limit":0})", 1},
        {R"({"query":"deploy","limit":-3})", 1},
        {R"({"query":"deploy","limit":7})", 7},
        {R"({"query":"deploy","limit":2.9})", 2},
        {R"({"query":"deploy","limit":500})", 50},
        {R"({"query":"deploy","limit":"ten"})", 10},
        {R"({"query":"deploy","limit":null})", 10},
    };
    for (const auto& [json, count] : cases) {
        const JSONValue result = searchSnippets(args(json), LibrarySnapshot(many))->object;
        // The count field and the length of the array are checked separately, because a client may
        // rely on either.
        EXPECT_EQ(result.member("count")->toInt(), count) << json;
        EXPECT_EQ(qint64(result.member("results")->toArray().size()), count) << json;
    }
}

TEST(ReadToolsTest, SearchNeedsAQuery)
{
    // A missing, blank, empty or non-string query gets the same message, and gets it even with an
    // empty library.
    for (const char* json : {R"({})", R"({"query":" \n "})", R"({"query":""})", R"({"query":5})"}) {
        EXPECT_EQ(errorOf([&] { return searchSnippets(args(json), LibrarySnapshot()); }),
                  "`query` is required and must be non-empty.")
            << json;
    }
    // Finding nothing is a success with an empty array, not an error.
    const JSONValue none = searchSnippets(args(R"({"query":"zzzz"})"), LibrarySnapshot())->object;
    EXPECT_EQ(none.compactText(), R"({"count":0,"results":[]})");
}

TEST(ReadToolsTest, SearchRowShape)
{
    // The query below occurs only in the description, so this row also shows that the search looks
    // there and not just in the content.
    FlatSnippet s = flat("```bash\nls -la\n```\nline two\n\n line three", "  Lists files \n");
    s.snippet.launchTarget = LaunchTarget::terminal;
    const JSONValue result =
        searchSnippets(args(R"({"query":"Lists files"})"), LibrarySnapshot({s}))->object;
    ASSERT_EQ(result.member("count")->toInt(), 1);
    const JSONValue& row = result.member("results")->toArray()[0];
    // The size is fixed at the six fields checked below, so a field added to the row fails here
    // until the test is updated.
    EXPECT_EQ(row.toObject().size(), 6u);
    EXPECT_EQ(row.member("id")->toString(), uuidString(s.id));
    EXPECT_EQ(row.member("list_id")->toString(), uuidString(s.promptID));
    EXPECT_EQ(row.member("list_title")->toString(), "Replies");
    // The code fence lines are dropped and the remaining lines joined by spaces. The blank line
    // leaves the double space, while the space that begins the last line adds no third.
    EXPECT_EQ(row.member("preview")->toString(), "ls -la line two  line three");
    // The search row trims the description; get_snippet returns it as stored, spaces included.
    EXPECT_EQ(row.member("description")->toString(), "Lists files");
    EXPECT_EQ(row.member("launch_target")->toString(), "terminal");
}

TEST(ReadToolsTest, PreviewCutsAt120Characters)
{
    // The ellipsis comes on top of the 120 characters and only when something was cut: 120 letters
    // are shown unchanged, 200 become 120 and the ellipsis.
    EXPECT_EQ(preview(flat(QString(120, u'a'))), QString(120, u'a'));
    EXPECT_EQ(preview(flat(QString(200, u'a'))), QString(120, u'a') + QChar(0x2026));
    // A description block adds nothing to the preview, so content made only of one gives an empty
    // preview.
    EXPECT_EQ(preview(flat(":::description\nonly a description\n:::")), "");

    // Characters of several units, around where the count looks first and
    // far beyond it: as many characters as counting the whole line gives.
    const QString accented = QStringLiteral("e\u0301");
    // Eight UTF-16 units that count as one character: three surrogate pairs and two joiners. The
    // flag takes four units and the accented letter two, so a cut made by units would split them.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    for (const QString& unit : {accented, family, flag}) {
        for (const int count : {119, 120, 121, 124, 300}) {
            const QString line = unit.repeated(count);
            const QString expected = text::characterCount(line) > 120
                                         ? text::leftCharacters(line, 120) + QChar(0x2026)
                                         : line;
            EXPECT_EQ(preview(flat(line)), expected) << count << " of " << unit.size() << " units";
            // The 119 letters make the first unit the 120th character. It must be kept whole, and
            // since more repeats follow it in every case, the ellipsis is always there.
            EXPECT_EQ(preview(flat(QString(119, u'a') + line)),
                      QString(119, u'a') + unit + QChar(0x2026));
        }
    }
    // The 120th character runs past where the count looks first.
    const QString longMark = QStringLiteral("e") + QString(200, QChar(0x0301));
    // The base letter and its 200 marks are one character of 201 units, so the preview keeps 119 +
    // 201 units before the ellipsis.
    EXPECT_EQ(preview(flat(QString(119, u'a') + longMark + QStringLiteral(" tail"))),
              QString(119, u'a') + longMark + QChar(0x2026));

    // A long text in a script without spaces: only its start is read for characters.
    const FlatSnippet thai = flat(fixtures::longThaiLines());
    // The counter keeps running, so the difference is what matters. It is read after the snippet
    // is built, which leaves only the work of preview() in the measurement.
    const quint64 before = text::characterUnitsRead();
    const QString shown = preview(thai);
    EXPECT_LT(text::characterUnitsRead() - before, 10'000u);
    // Chopping one unit takes off the ellipsis; what remains must be exactly 120 characters and
    // the unaltered start of the collapsed text.
    EXPECT_EQ(text::characterCount(shown.chopped(1)), 120);
    EXPECT_TRUE(thai.collapsedText().startsWith(shown.chopped(1)));
}

TEST(ReadToolsTest, GetSnippet)
{
    FlatSnippet s = flat("Hi {{Client Name}}, {{date(iso)}}", "  Greeting  ");
    // The wanted snippet stands second, so taking the first one would fail. Its id is sent in
    // lower case and comes back in the upper case of uuidString.
    const JSONValue result =
        getSnippet(args(qPrintable(
                       QStringLiteral(R"({"id":"%1"})").arg(s.id.toString(QUuid::WithoutBraces)))),
                   {flat("x"), s})
            ->object;
    // The whole text is compared, which fixes the alphabetical key order and shows that unset
    // values are written as null, not left out. `{{date(iso)}}` is reported as plain date, without
    // its argument.
    const QString expected =
        QStringLiteral(R"({"app_run":null,"content":"Hi {{Client Name}}, {{date(iso)}}",)"
                       R"("custom_variables":[{"key":"client_name","label":"Client Name"}],)"
                       R"("description":"  Greeting  ","id":"%1","launch_target":null,)"
                       R"("list_id":"%2","list_title":"Replies","needs_review":false,)"
                       R"("system_variables_used":["date"]})")
            .arg(uuidString(s.id), uuidString(s.promptID));
    EXPECT_EQ(result.compactText(), expected);

    // A well-formed id that matches nothing is named in its error; a missing id gets a different
    // message.
    const QUuid missing = QUuid::createUuid();
    EXPECT_EQ(
        errorOf([&] {
            return getSnippet(
                args(qPrintable(
                    QStringLiteral(R"({"id":"%1"})").arg(missing.toString(QUuid::WithoutBraces)))),
                {s});
        }),
        "No snippet found with id " + uuidString(missing) + ".");
    EXPECT_EQ(errorOf([&] { return getSnippet(args("{}"), {s}); }),
              "`id` must be a valid snippet UUID.");
}

TEST(ReadToolsTest, ListFolders)
{
    AppData library;
    // Two default snippets are enough here, as only their number reaches the result.
    Prompt loose{QUuid::createUuid(), "Loose", {Snippet{}, Snippet{}}, {}};
    Folder empty;
    empty.id = QUuid::createUuid();
    empty.name = "Empty";
    Folder parent;
    parent.id = QUuid::createUuid();
    parent.name = "Parent";
    Prompt inner{QUuid::createUuid(), "Inner", {}, {}};
    parent.prompts = {inner};
    parent.subfolders = {empty};
    library.loosePrompts = {loose};
    library.folders = {parent};
    const LibraryStructure structure = LibraryStructure::build(library);
    const QString p = uuidString(parent.id), e = uuidString(empty.id), i = uuidString(inner.id),
                  l = uuidString(loose.id);

    // A folder without lists still has an empty lists array, while one without subfolders has no
    // subfolders key.
    const QString withLists =
        QStringLiteral(R"({"folders":[{"id":"%1","lists":[{"id":"%2","snippet_count":0,)"
                       R"("title":"Inner"}],"name":"Parent","subfolders":[{"id":"%3","lists":[],)"
                       R"("name":"Empty"}]}],"loose_lists":[{"id":"%4","snippet_count":2,)"
                       R"("title":"Loose"}]})")
            .arg(p, i, e, l);
    // Without lists the lists key goes from every folder, but loose_lists stays as an empty array.
    const QString withoutLists =
        QStringLiteral(R"({"folders":[{"id":"%1","name":"Parent","subfolders":[{"id":"%2",)"
                       R"("name":"Empty"}]}],"loose_lists":[]})")
            .arg(p, e);
    // Only the boolean false leaves the lists out. The string "false", and arguments that are null
    // altogether, keep the default.
    const std::pair<const char*, QString> cases[] = {
        {"{}", withLists},
        {R"({"include_lists":true})", withLists},
        {R"({"include_lists":"false"})", withLists},
        {R"({"include_lists":false})", withoutLists},
        {"null", withLists},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(listFolders(args(json), structure).object.compactText(), expected) << json;
    // An empty library still gives both top-level arrays.
    EXPECT_EQ(listFolders(args("{}"), LibraryStructure{}).object.compactText(),
              R"({"folders":[],"loose_lists":[]})");
}

} // namespace
