// Reading agent tool arguments and the shared result fragments.
#include "agent/MCPToolArguments.h"
#include "agent/MCPToolHandlers.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace MCPToolHandlers;

namespace {

JSONValue args(const char* json)
{
    // Dereferenced without a check: text that is not valid JSON must not be passed here.
    return *JSONValue::decode(json);
}

// The result is taken as auto because the parsers tested here return different types. Success
// gives an empty string, which matches none of the expected messages.
template <class F> QString errorOf(F&& f)
{
    const auto result = f();
    return result ? QString() : result.error().message;
}

// Names the same six words, in the same order, that Fragments expects from launchTargetWord,
// followed by none. A new launch target changes both expectations.
const QString targetMessage = QStringLiteral(
    "`launch_target` must be one of: terminal, textedit, claude, cursor, chatgpt, codex, or none.");
const QString appRunMessage = QStringLiteral(
    "`app_run` must be an object: {folder, port, stop_command}, or null to remove it.");

TEST(ToolArgumentsTest, LaunchTarget)
{
    // The last member tells whether an error is expected; the target beside it is then not looked
    // at. Case, outer spaces, dashes and underscores do not matter, so " Text-Edit " is read as
    // textedit. Blank text and values that are not strings mean no target, and only an unknown
    // word is refused.
    const std::tuple<const char*, std::optional<LaunchTarget>, bool> cases[] = {
        {R"({"t":" Text-Edit "})", LaunchTarget::textEdit, false},
        {R"({"t":"chat_gpt"})", LaunchTarget::chatGPT, false},
        {R"({"t":"TERMINAL"})", LaunchTarget::terminal, false},
        {R"({"t":"NONE"})", std::nullopt, false},
        {R"({"t":" none "})", std::nullopt, false},
        {R"({"t":""})", std::nullopt, false},
        {R"({"t":"  "})", std::nullopt, false},
        {R"({"t":42})", std::nullopt, false},
        {R"({"t":null})", std::nullopt, false},
        {R"({})", std::nullopt, false},
        {R"({"t":"vim"})", std::nullopt, true},
    };
    for (const auto& [json, expected, throws] : cases) {
        if (throws) {
            EXPECT_EQ(errorOf([&] { return parseLaunchTarget(args(json), "t"); }), targetMessage)
                << json;
        } else {
            EXPECT_EQ(parseLaunchTarget(args(json), "t").value(), expected) << json;
        }
    }
}

TEST(ToolArgumentsTest, AppRun)
{
    // An empty object is an app run with nothing filled in, which differs from null or none,
    // meaning no app run. Inside the object, values of the wrong type are dropped without an
    // error: a folder of 7 becomes empty, and a port of "5173" or 1e300 is left unset, while
    // 5174.9 is cut to 5174. Unknown keys are ignored. Anything else in place of the object is an
    // error, even the empty string that parseLaunchTarget accepts.
    const std::tuple<const char*, std::optional<AppRun>, bool> cases[] = {
        {R"({"a":"None"})", std::nullopt, false},
        {R"({"a":"none"})", std::nullopt, false},
        {R"({"a":null})", std::nullopt, false},
        {R"({})", std::nullopt, false},
        {R"({"a":{}})", AppRun{"", std::nullopt, std::nullopt}, false},
        {R"({"a":{"folder":"~/x","port":5174.9,"stop_command":"down","other":1}})",
         AppRun{"~/x", 5174, "down"}, false},
        {R"({"a":{"folder":7,"port":"5173"}})", AppRun{"", std::nullopt, std::nullopt}, false},
        {R"({"a":{"port":1e300}})", AppRun{"", std::nullopt, std::nullopt}, false},
        {R"({"a":" none"})", std::nullopt, true}, // not trimmed
        {R"({"a":""})", std::nullopt, true},
        {R"({"a":true})", std::nullopt, true},
        {R"({"a":5173})", std::nullopt, true},
        {R"({"a":[]})", std::nullopt, true},
    };
    for (const auto& [json, expected, throws] : cases) {
        if (throws) {
            EXPECT_EQ(errorOf([&] { return parseAppRun(args(json), "a"); }), appRunMessage) << json;
        } else {
            EXPECT_EQ(parseAppRun(args(json), "a").value(), expected) << json;
        }
    }
}

TEST(ToolArgumentsTest, IdsStringsAndValues)
{
    // Ids are accepted in lower case and written in upper case.
    const QString lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
    EXPECT_EQ(
        uuidString(requireSnippetID(args(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e"})"), "id")
                       .value()),
        lower.toUpper());
    // Only the dashed form without braces passes. The braced one is refused although QUuid itself
    // can read it.
    for (const char* bad : {R"({})", R"({"id":5})", R"({"id":"nope"})",
                            R"({"id":"{0f8fad5b-d9cb-469f-a165-70867728950e}"})",
                            R"({"id":"0f8fad5bd9cb469fa16570867728950e"})"}) {
        EXPECT_EQ(errorOf([&] { return requireSnippetID(args(bad), "id"); }),
                  "`id` must be a valid snippet UUID.")
            << bad;
    }
    // A malformed list id gives no value and no error, so the caller can't tell it from a missing
    // one; requireSnippetID reports both.
    EXPECT_FALSE(optionalListID(args(R"({"l":"not-a-uuid"})"), "l"));
    EXPECT_TRUE(optionalListID(args(R"({"l":"0f8fad5b-d9cb-469f-a165-70867728950e"})"), "l"));
    EXPECT_EQ(optionalString(args(R"({"s":"x"})"), "s"), "x");
    EXPECT_FALSE(optionalString(args(R"({"s":1})"), "s"));
    // The arguments are a bare JSON string here, not an object, and the member reads as absent.
    EXPECT_FALSE(optionalString(args(R"("s")"), "s"));

    // Entries that are not strings are dropped and the others kept, so n goes and name stays.
    const auto values = parseValues(args(R"({"v":{"name":"Ada","n":1}})"), "v");
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (QHash<QString, QString>{{"name", "Ada"}}));
    // When no string entry is left the result is no value, not an empty hash: {"n":1} counts the
    // same as {}.
    EXPECT_FALSE(parseValues(args(R"({"v":{}})"), "v"));
    EXPECT_FALSE(parseValues(args(R"({"v":{"n":1}})"), "v"));
    EXPECT_FALSE(parseValues(args(R"({"v":"x"})"), "v"));
}

TEST(ToolArgumentsTest, Fragments)
{
    // Modifiers, case and spaces are stripped and repeats merged, so date(iso) and DATE | upper
    // give one date, and time:short gives time. client is no system variable, and clipboard stands
    // in a static block, where placeholders are not counted.
    EXPECT_EQ(systemVariablesUsed("{{date(iso)}} and {{ DATE | upper }} for {{client}} at "
                                  "{{time:short}}\n:::static\n{{clipboard}}\n:::")
                  .compactText(),
              R"(["date","time"])");
    EXPECT_EQ(systemVariablesUsed("plain").compactText(), "[]");
    EXPECT_EQ(appRunJSON(std::nullopt).compactText(), "null");
    // A blank stop command is written as null, like an unset port. The JSON writer escapes
    // slashes, hence the backslash in the expected folder.
    EXPECT_EQ(appRunJSON(AppRun{"~/a", std::nullopt, "  "}).compactText(),
              R"({"folder":"~\/a","port":null,"stop_command":null})");
    // A stop command with text in it is trimmed at both ends.
    EXPECT_EQ(appRunJSON(AppRun{"/a", 80, " docker compose down\n"}).compactText(),
              R"({"folder":"\/a","port":80,"stop_command":"docker compose down"})");
    QStringList words;
    // Walks allCases(), so a new target shows up here without being listed, and the order of the
    // words is checked as well.
    for (const LaunchTarget t : LaunchTarget::allCases())
        words << launchTargetWord(t);
    EXPECT_EQ(words.join(','), "terminal,textedit,claude,cursor,chatgpt,codex");
    EXPECT_EQ(launchTargetJSON(std::nullopt).compactText(), "null");
    CustomVariable v;
    v.key = "client_name";
    v.label = "Client Name";
    // Only the key and the label are written out for a variable.
    EXPECT_EQ(customVariablesJSON({v}).compactText(),
              R"([{"key":"client_name","label":"Client Name"}])");
}

} // namespace
