// The eight tools as agents see them in tools/list: names, titles,
// descriptions and input schemas, word for word.
#include "agent/MCPToolHandlers.h"

namespace MCPToolHandlers {

namespace {

using O = JSONValue::Object;
using A = JSONValue::Array;

// Builds the schema of one argument. It has no slot for a default, a range or a required mark:
// defaults and limits are told to the agent in the description, and required names are handed to
// tool().
JSONValue prop(const char* type, const QString& description)
{
    return JSONValue(
        O{{QStringLiteral("type"), type}, {QStringLiteral("description"), description}});
}

// Shared by create_snippet, update_snippet and launch_snippet, so the three offer the same words.
// A new LaunchTarget needs its word here as well as in launchTargetWord, or an agent that follows
// the schema can't choose it.
JSONValue launchTargetProp(const QString& description)
{
    // The first six words are the ones launchTargetWord gives. "none" is no target of its own:
    // parseLaunchTarget reads it as nothing, which lets update_snippet clear a stored target.
    return JSONValue(
        O{{QStringLiteral("type"), "string"},
          {QStringLiteral("description"), description},
          {QStringLiteral("enum"),
           JSONValue(A{"terminal", "textedit", "claude", "cursor", "chatgpt", "codex", "none"})}});
}

// Describes the nested app settings that parseAppRun reads, for create_snippet and update_snippet.
// Rules that depend on the snippet or the library, such as when to leave the port out or that it
// must be unique, are told in the descriptions, as the schema here doesn't express them.
JSONValue appRunProp(const QString& description)
{
    // The type is a list so that an explicit null is valid too: update_snippet takes null as the
    // order to drop the settings. A required "folder" doesn't get in the way, since JSON Schema
    // applies "required" to objects alone: null passes, while an object with just a port does not.
    return JSONValue(O{
        {QStringLiteral("type"), JSONValue(A{"object", "null"})},
        {QStringLiteral("description"), description},
        {QStringLiteral("properties"),
         JSONValue(O{
             {QStringLiteral("folder"),
              prop("string", QStringLiteral("Absolute path of the project folder, or ~/…. The "
                                            "start command runs there."))},
             {QStringLiteral("port"),
              prop("integer",
                   QStringLiteral("The preferred port when the start command uses {{port}} "
                                  "(Quillory fills it in, or the next free port if it is taken). "
                                  "Leave it out when the command already names the port (--port "
                                  "5174, PORT=5174). Must be unique in the library."))},
             {QStringLiteral("stop_command"),
              prop("string", QStringLiteral("Optional. Replaces stop-by-port; required when the "
                                            "app runs in Docker (e.g. docker compose down)."))},
         })},
        {QStringLiteral("required"), JSONValue(A{"folder"})},
    });
}

// Wraps one tool's parts into the descriptor that tools/list serves. The name must match an entry
// of the dispatch table in MCPToolCalls.cpp letter for letter, because dispatch compares whole
// strings and answers "Unknown tool: " for anything else. Each name in `required` should also be a
// key of `properties`.
JSONValue tool(const char* name, const char* title, const QString& description, O properties,
               A required)
{
    // The input schema is an object even for a tool without arguments: its properties and required
    // list are then present but empty. Both containers were taken by value, so they can be moved
    // in here.
    return JSONValue(
        O{{QStringLiteral("name"), name},
          {QStringLiteral("title"), title},
          {QStringLiteral("description"), description},
          {QStringLiteral("inputSchema"),
           JSONValue(O{{QStringLiteral("type"), "object"},
                       {QStringLiteral("properties"), JSONValue(std::move(properties))},
                       {QStringLiteral("required"), JSONValue(std::move(required))}})}});
}

// Puts the catalogue together in the order agents see it: four tools that read, then the four that
// write or launch. Those last four carry the lost-answer warning and are the same four that
// dispatch runs on the main thread.
JSONValue buildToolList()
{
    // Used for the `folder` argument of both create_snippet and move_snippet, so the two describe
    // it in the same words.
    const QString listNameCreated = QStringLiteral(
        "Optional. Name of a top-level folder to create list_name inside (created if missing).");
    // A request that arrived whole is carried out even when its client gave
    // up on the answer, so an agent must look before it sends a write again.
    const QString lostAnswer = QStringLiteral(
        " A write whose answer was lost (a timeout, a closed connection) may have been carried "
        "out: read the library with search_snippets, get_snippet or list_folders before "
        "sending it again.");
    // The order of the calls below is the order of the list. Dispatch looks tools up by name, so
    // moving an entry changes what agents read first, not which handler runs.
    A tools;
    // The limits come from the constants in the header, so text and constants can't drift apart:
    // the first arg() fills %1 and the second %2, giving "default 10, max 50". Only the query is
    // required.
    tools.push_back(tool(
        "search_snippets", "Search snippets",
        QStringLiteral("Fuzzy-search the user's snippet library by content and description. "
                       "Returns the best matches with their id, owning list, a one-line preview, "
                       "and description. Use the returned id with get_snippet to read full "
                       "content."),
        O{{QStringLiteral("query"),
           prop("string", QStringLiteral("What to search for. Matched against snippet content "
                                         "and description."))},
          {QStringLiteral("limit"),
           prop("integer", QStringLiteral("Max results to return (default %1, max %2).")
                               .arg(searchDefaultLimit)
                               .arg(searchMaxLimit))}},
        A{"query"}));
    // The id is the one argument, and it has to be the 36-character hyphenated form that parseUUID
    // accepts. The needs_review flag described here is the one MCPWriteCoordinator::markReviewed
    // clears.
    tools.push_back(tool(
        "get_snippet", "Read a snippet",
        QStringLiteral("Read one snippet by id. Returns the full raw content (Quillory markers "
                       "intact), the human description, the owning list, any variables it "
                       "declares, its launch_target if one is set, app_run for app snippets, and "
                       "needs_review (true until the user has seen what an agent or import "
                       "wrote). Get the id from search_snippets or list_folders."),
        O{{QStringLiteral("id"),
           prop("string", QStringLiteral("The snippet's UUID, as returned by search_snippets."))}},
        A{"id"}));
    // Nothing is required, so a call without arguments is valid. The handler returns a plain
    // ToolOutput rather than a ToolOutcome, so it has no way to refuse an argument.
    tools.push_back(tool(
        "list_folders", "Browse folders and lists",
        QStringLiteral("Browse the library's folder/list structure (ids, names, and snippet "
                       "counts). Use a list id or name as the target when creating or moving "
                       "snippets."),
        O{{QStringLiteral("include_lists"),
           prop("boolean", QStringLiteral("Include lists inside each folder (default true). When "
                                          "false, only folder names are returned."))}},
        A{}));
    // Takes no arguments, and its handler ignores any that are sent. The answer is plain text, so
    // toolResult gives it no structuredContent. The doubled braces in the text are literal snippet
    // markers, not placeholders to fill.
    tools.push_back(tool(
        "get_syntax_guide", "Quillory snippet syntax guide",
        QStringLiteral("Return the Quillory snippet authoring reference: interactive "
                       "{{variables}}, auto-filled system variables, modifiers, literal/static "
                       "blocks, form controls, the embedded description block, never-copied "
                       ":::note blocks, and :::hide blocks (copied but kept off the card). Read "
                       "this before authoring snippets that use any of these."),
        O{}, A{}));
    // Only content is required; the rest has an order of precedence that the descriptions spell
    // out. With both list_id and list_name given, list_id wins; with neither, the snippet goes to
    // the review list. A :::description block in content beats the description argument.
    tools.push_back(tool(
        "create_snippet", "Create a snippet",
        QStringLiteral("Save a new snippet into the library. By default it lands in a review list "
                       "named \"AI Inbox\" (auto-created). Target a specific list with list_id or "
                       "list_name, optionally inside a folder. Embed a description either via the "
                       "description field or a :::description block in content. Declare "
                       "interactive inputs with {{variable_name}} — see get_syntax_guide.") +
            lostAnswer,
        O{{QStringLiteral("content"),
           prop("string",
                QStringLiteral("The snippet body. May include {{variables}}, :::static literal "
                               "blocks, a :::description block, a :::note block (never-copied "
                               "prose that reads as the card preview), and :::hide blocks "
                               "(copied, but kept off the card). Do not nest one ::: block inside "
                               "another."))},
          {QStringLiteral("description"),
           prop("string", QStringLiteral("Optional human note describing what the snippet is for. "
                                         "Never pasted. Overridden by a :::description block in "
                                         "content."))},
          {QStringLiteral("list_id"),
           prop("string", QStringLiteral("Optional. UUID of an existing list to add the snippet to "
                                         "(from list_folders)."))},
          {QStringLiteral("list_name"),
           prop("string", QStringLiteral("Optional. Name of a list to add to; created if it "
                                         "doesn't exist. Ignored when list_id is given."))},
          {QStringLiteral("folder"), prop("string", listNameCreated)},
          {QStringLiteral("launch_target"),
           launchTargetProp(QStringLiteral("Optional. Where the snippet opens when launched: "
                                           "terminal, textedit (the text editor), claude, "
                                           "cursor, chatgpt, or codex."))},
          {QStringLiteral("app_run"),
           appRunProp(QStringLiteral("Optional. Makes this a local app with Start, Stop, and "
                                     "Open: content is the start command, launch_target must be "
                                     "terminal."))}},
        A{"content"}));
    // Leaving an argument out and clearing it are different requests: an absent launch_target
    // keeps the stored one, "none" removes it, and app_run works the same way with null. The parse
    // functions give nothing in both cases, so whether the member is present has to be checked
    // apart from them.
    tools.push_back(tool(
        "update_snippet", "Update a snippet",
        QStringLiteral("Modify an existing snippet by id. Pass content, description, "
                       "launch_target, and/or app_run — whichever you provide is updated (the "
                       "rest is left unchanged). Get the id from search_snippets or get_snippet.") +
            lostAnswer,
        O{{QStringLiteral("id"), prop("string", QStringLiteral("UUID of the snippet to update."))},
          {QStringLiteral("content"),
           prop("string", QStringLiteral("Optional. New snippet body. Re-parses variables and any "
                                         ":::description, :::note, or :::hide block."))},
          {QStringLiteral("description"),
           prop("string", QStringLiteral("Optional. New human description. Ignored if content "
                                         "carries a :::description block."))},
          {QStringLiteral("launch_target"),
           launchTargetProp(QStringLiteral("Optional. Where the snippet opens when launched. Pass "
                                           "\"none\" to clear."))},
          {QStringLiteral("app_run"),
           appRunProp(QStringLiteral("Optional. Replace the app settings, or pass null to turn the "
                                     "app back into a plain snippet."))}},
        A{"id"}));
    // Only the id is listed as required because the destination can be named in either of two
    // ways, by list_id or by list_name, and a plain required list can't say "one of these". The
    // description carries that rule.
    tools.push_back(tool(
        "move_snippet", "Move a snippet",
        QStringLiteral("Move a snippet to a different list — e.g. filing an item out of the AI "
                       "Inbox into its proper list. Identify the destination by list_id, or by "
                       "list_name (created if missing, optionally inside folder).") +
            lostAnswer,
        O{{QStringLiteral("id"), prop("string", QStringLiteral("UUID of the snippet to move."))},
          {QStringLiteral("list_id"),
           prop("string", QStringLiteral("Optional. UUID of the destination list (from "
                                         "list_folders)."))},
          {QStringLiteral("list_name"),
           prop("string", QStringLiteral("Optional. Name of the destination list; created if it "
                                         "doesn't exist. Ignored when list_id is given."))},
          {QStringLiteral("folder"), prop("string", listNameCreated)}},
        A{"id"}));
    // Built ahead of its tool because prop() sets just a type and a description, and this argument
    // needs one more key. Agents pass bare names as keys: for a snippet holding {{city}}, the map
    // is {"city": "Oslo"}, without the braces.
    JSONValue values = prop(
        "object",
        QStringLiteral("Optional map of custom variable keys to the text to fill them with. Keys "
                       "match the names inside {{ }}. Supplying every variable of a snippet that "
                       "has no choice controls launches it straight away; otherwise these "
                       "pre-fill the fill window."));
    // The keys differ from snippet to snippet, so they can't be listed as properties; this
    // constrains their values instead. {"count": "3"} fits and {"count": 3} does not, in line with
    // parseValues, which takes string members. It has to be set before `values` is copied into the
    // descriptor below.
    values.objectRef()[QStringLiteral("additionalProperties")] =
        JSONValue(O{{QStringLiteral("type"), "string"}});
    // The long description is the agent's guide to the outcomes. An agent that took awaiting_input
    // for a failure would launch again while the first window is still open, and the text could be
    // sent twice. The target is optional in the schema because a stored one can stand in; "none"
    // as an override counts as no override when parsed.
    tools.push_back(tool(
        "launch_snippet", "Launch a snippet",
        QStringLiteral(
            "Send a snippet to its launch target (or an override). Claude, Cursor, ChatGPT, and "
            "Codex receive the text in the prompt that is already open — not a new chat — and "
            "nothing is sent. Terminal puts the text on the prompt line of a new window and waits "
            "for the user to press Return (where the user's login shell is not zsh, bash or "
            "fish, only one line without control characters is pasted; any other text fails "
            "with the reason and is left on the user's clipboard); Text Editor (textedit) opens a "
            "new document in the "
            "user's text editor. System variables expand. When the snippet still has unfilled "
            "{{variables}}, or carries any choice control "
            "(select / radio / checkbox), Quillory comes forward with its fill window, on the "
            "screen the launch target is on, and the user answers it — choices are never picked "
            "on their behalf. That window has no timeout, so this call waits only briefly and "
            "then returns launched false with reason awaiting_input: the window is still open and "
            "will launch on its own when the user confirms, which may be much later. Treat "
            "awaiting_input as handed off, not failed, and do not launch again. Until the user "
            "has approved a snippet, its launch shows them the exact text first; if they decline, "
            "the result has reason declined. App snippets (those with app_run) cannot be launched "
            "by an agent. If the snippet has no stored target, target is required.") +
            lostAnswer,
        O{{QStringLiteral("id"),
           prop("string", QStringLiteral("UUID of the snippet to launch, from search_snippets or "
                                         "get_snippet."))},
          {QStringLiteral("target"),
           launchTargetProp(QStringLiteral("Optional override: terminal, textedit (the text "
                                           "editor), claude, cursor, chatgpt, or codex. Defaults "
                                           "to the snippet's stored launch_target."))},
          {QStringLiteral("values"), values}},
        A{"id"}));
    // Moved so that the nested schemas aren't copied once more; the local array isn't used
    // afterwards.
    return JSONValue(std::move(tools));
}

} // namespace

// Returns a reference to the one shared list, valid until the process's static objects are
// destroyed. A caller that wants to alter an entry has to copy it first.
const JSONValue& toolList()
{
    // Built on the first call. If two threads arrive together, C++ lets one build it while the
    // other waits, and the list is const from then on, so reading it needs no lock.
    static const JSONValue list = buildToolList();
    return list;
}

} // namespace MCPToolHandlers
