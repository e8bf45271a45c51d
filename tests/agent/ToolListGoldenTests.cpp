// tools/list answers the catalogue word for word; agents read these texts
// to decide what to call.
#include "TestTools.h"
#include "agent/MCPJSONRPC.h"
#include "agent/MCPToolHandlers.h"

#include <gtest/gtest.h>

namespace {

// The catalogue as a client should decode it: eight tools, in the order the reply must list them.
// In a raw string the \" pairs reach the JSON decoder unchanged and become plain quotes there.
// Line breaks between members are free layout, but JSON allows none inside a string, so a long
// description stays on one line. Some texts occur more than once and change together: the sentence
// about a lost answer stands in create, update, move and launch, the app_run schema in create and
// update, and the launch target enum, which ends in "none", in create, update and launch.
const char* const golden = R"json({"tools": [
 {"name": "search_snippets", "title": "Search snippets",
  "description": "Fuzzy-search the user's snippet library by content and description. Returns the best matches with their id, owning list, a one-line preview, and description. Use the returned id with get_snippet to read full content.",
  "inputSchema": {"type": "object", "required": ["query"], "properties": {
    "query": {"type": "string", "description": "What to search for. Matched against snippet content and description."},
    "limit": {"type": "integer", "description": "Max results to return (default 10, max 50)."}}}},
 {"name": "get_snippet", "title": "Read a snippet",
  "description": "Read one snippet by id. Returns the full raw content (Quillory markers intact), the human description, the owning list, any variables it declares, its launch_target if one is set, app_run for app snippets, and needs_review (true until the user has seen what an agent or import wrote). Get the id from search_snippets or list_folders.",
  "inputSchema": {"type": "object", "required": ["id"], "properties": {
    "id": {"type": "string", "description": "The snippet's UUID, as returned by search_snippets."}}}},
 {"name": "list_folders", "title": "Browse folders and lists",
  "description": "Browse the library's folder/list structure (ids, names, and snippet counts). Use a list id or name as the target when creating or moving snippets.",
  "inputSchema": {"type": "object", "required": [], "properties": {
    "include_lists": {"type": "boolean", "description": "Include lists inside each folder (default true). When false, only folder names are returned."}}}},
 {"name": "get_syntax_guide", "title": "Quillory snippet syntax guide",
  "description": "Return the Quillory snippet authoring reference: interactive {{variables}}, auto-filled system variables, modifiers, literal/static blocks, form controls, the embedded description block, never-copied :::note blocks, and :::hide blocks (copied but kept off the card). Read this before authoring snippets that use any of these.",
  "inputSchema": {"type": "object", "properties": {}, "required": []}},
 {"name": "create_snippet", "title": "Create a snippet",
  "description": "Save a new snippet into the library. By default it lands in a review list named \"AI Inbox\" (auto-created). Target a specific list with list_id or list_name, optionally inside a folder. Embed a description either via the description field or a :::description block in content. Declare interactive inputs with {{variable_name}} — see get_syntax_guide. A write whose answer was lost (a timeout, a closed connection) may have been carried out: read the library with search_snippets, get_snippet or list_folders before sending it again.",
  "inputSchema": {"type": "object", "required": ["content"], "properties": {
    "content": {"type": "string", "description": "The snippet body. May include {{variables}}, :::static literal blocks, a :::description block, a :::note block (never-copied prose that reads as the card preview), and :::hide blocks (copied, but kept off the card). Do not nest one ::: block inside another."},
    "description": {"type": "string", "description": "Optional human note describing what the snippet is for. Never pasted. Overridden by a :::description block in content."},
    "list_id": {"type": "string", "description": "Optional. UUID of an existing list to add the snippet to (from list_folders)."},
    "list_name": {"type": "string", "description": "Optional. Name of a list to add to; created if it doesn't exist. Ignored when list_id is given."},
    "folder": {"type": "string", "description": "Optional. Name of a top-level folder to create list_name inside (created if missing)."},
    "launch_target": {"type": "string", "description": "Optional. Where the snippet opens when launched: terminal, textedit (the text editor), claude, cursor, chatgpt, or codex.",
      "enum": ["terminal", "textedit", "claude", "cursor", "chatgpt", "codex", "none"]},
    "app_run": {"type": ["object", "null"], "description": "Optional. Makes this a local app with Start, Stop, and Open: content is the start command, launch_target must be terminal.",
      "properties": {
        "folder": {"type": "string", "description": "Absolute path of the project folder, or ~/…. The start command runs there."},
        "port": {"type": "integer", "description": "The preferred port when the start command uses {{port}} (Quillory fills it in, or the next free port if it is taken). Leave it out when the command already names the port (--port 5174, PORT=5174). Must be unique in the library."},
        "stop_command": {"type": "string", "description": "Optional. Replaces stop-by-port; required when the app runs in Docker (e.g. docker compose down)."}},
      "required": ["folder"]}}}},
 {"name": "update_snippet", "title": "Update a snippet",
  "description": "Modify an existing snippet by id. Pass content, description, launch_target, and/or app_run — whichever you provide is updated (the rest is left unchanged). Get the id from search_snippets or get_snippet. A write whose answer was lost (a timeout, a closed connection) may have been carried out: read the library with search_snippets, get_snippet or list_folders before sending it again.",
  "inputSchema": {"type": "object", "required": ["id"], "properties": {
    "id": {"type": "string", "description": "UUID of the snippet to update."},
    "content": {"type": "string", "description": "Optional. New snippet body. Re-parses variables and any :::description, :::note, or :::hide block."},
    "description": {"type": "string", "description": "Optional. New human description. Ignored if content carries a :::description block."},
    "launch_target": {"type": "string", "description": "Optional. Where the snippet opens when launched. Pass \"none\" to clear.",
      "enum": ["terminal", "textedit", "claude", "cursor", "chatgpt", "codex", "none"]},
    "app_run": {"type": ["object", "null"], "description": "Optional. Replace the app settings, or pass null to turn the app back into a plain snippet.",
      "properties": {
        "folder": {"type": "string", "description": "Absolute path of the project folder, or ~/…. The start command runs there."},
        "port": {"type": "integer", "description": "The preferred port when the start command uses {{port}} (Quillory fills it in, or the next free port if it is taken). Leave it out when the command already names the port (--port 5174, PORT=5174). Must be unique in the library."},
        "stop_command": {"type": "string", "description": "Optional. Replaces stop-by-port; required when the app runs in Docker (e.g. docker compose down)."}},
      "required": ["folder"]}}}},
 {"name": "move_snippet", "title": "Move a snippet",
  "description": "Move a snippet to a different list — e.g. filing an item out of the AI Inbox into its proper list. Identify the destination by list_id, or by list_name (created if missing, optionally inside folder). A write whose answer was lost (a timeout, a closed connection) may have been carried out: read the library with search_snippets, get_snippet or list_folders before sending it again.",
  "inputSchema": {"type": "object", "required": ["id"], "properties": {
    "id": {"type": "string", "description": "UUID of the snippet to move."},
    "list_id": {"type": "string", "description": "Optional. UUID of the destination list (from list_folders)."},
    "list_name": {"type": "string", "description": "Optional. Name of the destination list; created if it doesn't exist. Ignored when list_id is given."},
    "folder": {"type": "string", "description": "Optional. Name of a top-level folder to create list_name inside (created if missing)."}}}},
 {"name": "launch_snippet", "title": "Launch a snippet",
  "description": "Send a snippet to its launch target (or an override). Claude, Cursor, ChatGPT, and Codex receive the text in the prompt that is already open — not a new chat — and nothing is sent. Terminal puts the text on the prompt line of a new window and waits for the user to press Return (where the user's login shell is not zsh, bash or fish, only one line without control characters is pasted; any other text fails with the reason and is left on the user's clipboard); Text Editor (textedit) opens a new document in the user's text editor. System variables expand. When the snippet still has unfilled {{variables}}, or carries any choice control (select / radio / checkbox), Quillory comes forward with its fill window, on the screen the launch target is on, and the user answers it — choices are never picked on their behalf. That window has no timeout, so this call waits only briefly and then returns launched false with reason awaiting_input: the window is still open and will launch on its own when the user confirms, which may be much later. Treat awaiting_input as handed off, not failed, and do not launch again. Until the user has approved a snippet, its launch shows them the exact text first; if they decline, the result has reason declined. App snippets (those with app_run) cannot be launched by an agent. If the snippet has no stored target, target is required. A write whose answer was lost (a timeout, a closed connection) may have been carried out: read the library with search_snippets, get_snippet or list_folders before sending it again.",
  "inputSchema": {"type": "object", "required": ["id"], "properties": {
    "id": {"type": "string", "description": "UUID of the snippet to launch, from search_snippets or get_snippet."},
    "target": {"type": "string", "description": "Optional override: terminal, textedit (the text editor), claude, cursor, chatgpt, or codex. Defaults to the snippet's stored launch_target.",
      "enum": ["terminal", "textedit", "claude", "cursor", "chatgpt", "codex", "none"]},
    "values": {"type": "object", "description": "Optional map of custom variable keys to the text to fill them with. Keys match the names inside {{ }}. Supplying every variable of a snippet that has no choice controls launches it straight away; otherwise these pre-fill the fill window.",
      "additionalProperties": {"type": "string"}}}}}
]})json";

// Sends one tools/list request through the JSON-RPC entry point and compares the decoded answer
// with the decoded golden text. Any change to a tool's name, title, description or schema
// therefore has to be made in the catalogue and in the golden text together. The request carries a
// cursor on purpose: the whole list must come back all the same, as a single page.
TEST(ToolListTest, AnswersTheCatalogueWordForWord)
{
    // Stays empty both when the callback isn't run and when it is run without a body, so the
    // single ASSERT_TRUE below catches either case.
    std::optional<QByteArray> reply;
    // No event loop runs between this call and the check of the reply, so tools/list has to answer
    // before handleBody returns. The callback holds a reference to a local of the test, which is
    // another reason why it may not run later. The resume argument is left out, as the body is one
    // request and not a batch.
    MCPJSONRPC::handleBody(
        testTools(), R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"x"}})",
        [&](std::optional<QByteArray> r) { reply = std::move(r); });
    ASSERT_TRUE(reply);
    // Decoding both sides takes layout out of the comparison: the golden text is spread over many
    // lines, while the reply may be written in any spacing. A slip made while editing the golden
    // text, such as a missing comma, stops the test at the next line with a message of its own
    // instead of showing up as a wrong catalogue.
    const auto expected = JSONValue::decode(golden);
    ASSERT_TRUE(expected) << "golden text is not JSON";
    const auto decoded = JSONValue::decode(*reply);
    // A pointer into decoded, which must therefore outlive result and what is read through it
    // below.
    const JSONValue* result = decoded->member("result");
    // A JSON-RPC error reply has an error member in place of result, so a refused request ends the
    // test here, before the null pointer is used.
    ASSERT_NE(result, nullptr);
    // Compared tool by tool so that a mismatch names the tool.
    const auto& want = expected->member("tools")->toArray();
    const auto& got = result->member("tools")->toArray();
    // This has to stop the test and not merely note a failure: the loop indexes got by the size of
    // want, so an answer with seven tools would be read past its end at index 7. An answer with
    // nine would otherwise pass with its last tool unseen.
    ASSERT_EQ(got.size(), want.size());
    // Tools are paired by position, so two tools that change places fail at both positions even
    // when their texts are right. compactText writes both sides in the same form, which leaves
    // just the content to differ. EXPECT lets the loop go on, so one run shows all the tools that
    // differ and not just the first.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i].compactText(), want[i].compactText());
    // The one member counted is tools, which was read above. A nextCursor beside it would make the
    // size 2 and tell a client to ask for another page, though the list is already whole.
    EXPECT_EQ(result->toObject().size(), 1u); // no cursor or paging member
}

} // namespace
