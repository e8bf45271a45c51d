// search_snippets, get_snippet and list_folders: answers built from a
// snapshot of the library, so they work without the main window.
#include "agent/MCPToolArguments.h"
#include "agent/MCPToolHandlers.h"
#include "library/SnippetSearch.h"
#include "text/LineJoin.h"
#include "text/TextUtil.h"

#include <algorithm>

namespace MCPToolHandlers {

namespace {

// The limit preview() hands to text::leftCharacters. The ellipsis is appended after the cut, so it
// is not counted in this number.
constexpr qsizetype previewLength = 120;

JSONValue listJSON(const LibraryStructure::ListNode& list)
{
    return JSONValue::object({{QStringLiteral("id"), uuidString(list.id)},
                              {QStringLiteral("title"), list.title},
                              {QStringLiteral("snippet_count"), qint64(list.snippetCount)}});
}

// Calls itself for each subfolder with the same flag, so the JSON nests as deep as the folder
// tree. A folder with no lists and no subfolders gives id, name and an empty `lists` with the flag
// on, and only id and name with it off.
JSONValue folderJSON(const LibraryStructure::FolderNode& folder, bool includeLists)
{
    JSONValue::Object out{{QStringLiteral("id"), uuidString(folder.id)},
                          {QStringLiteral("name"), folder.name}};
    // An empty `lists` array means the folder has none; a missing key means lists were not asked
    // for. Keep the two apart.
    if (includeLists) {
        JSONValue::Array lists;
        for (const auto& list : folder.lists)
            lists.push_back(listJSON(list));
        out[QStringLiteral("lists")] = JSONValue(std::move(lists));
    }
    // A leaf folder gets no `subfolders` key at all, so a reader has to take the missing key as
    // "none".
    if (!folder.subfolders.isEmpty()) {
        JSONValue::Array subfolders;
        for (const auto& sub : folder.subfolders)
            subfolders.push_back(folderJSON(sub, includeLists));
        out[QStringLiteral("subfolders")] = JSONValue(std::move(subfolders));
    }
    return JSONValue(std::move(out));
}

} // namespace

QString preview(const FlatSnippet& snippet)
{
    const QString line = LineJoin::joinedLines(snippet.fenceFreeCardText());
    const QString shown = text::leftCharacters(line, previewLength);
    // Equal sizes mean that nothing was cut off. Both are QString sizes, so the test holds
    // whatever unit leftCharacters counts in. U+2026 is the ellipsis.
    return shown.size() == line.size() ? line : shown + QChar(0x2026);
}

// Rows keep the order in which rankSnippets returns the hits. A missing or blank query is a
// failure, but a query that matches nothing succeeds with an empty `results` and a `count` of 0.
ToolOutcome searchSnippets(const JSONValue& arguments, const LibrarySnapshot& snapshot)
{
    const auto query = optionalString(arguments, QStringLiteral("query"));
    if (!query || text::isBlank(*query))
        return failure(ToolError{QStringLiteral("`query` is required and must be non-empty.")});
    // A missing or non-numeric limit takes the default, and a number out of range is pulled in
    // instead of refused: 0 and -3 become 1, and 2.9 becomes 2 because integerArgument drops the
    // fraction.
    const qint64 limit = std::clamp<qint64>(
        integerArgument(arguments.member(QStringLiteral("limit"))).value_or(searchDefaultLimit), 1,
        searchMaxLimit);
    JSONValue::Array rows;
    // Never blank here, so the recent list (main thread only) is not asked for.
    for (const FlatSnippet& hit : rankSnippets(snapshot, text::trimmed(*query), limit)) {
        rows.push_back(JSONValue::object(
            {{QStringLiteral("id"), uuidString(hit.id)},
             {QStringLiteral("list_id"), uuidString(hit.promptID)},
             {QStringLiteral("list_title"), hit.promptTitle},
             {QStringLiteral("preview"), preview(hit)},
             {QStringLiteral("description"), text::trimmed(hit.snippet.description)},
             {QStringLiteral("launch_target"), launchTargetJSON(hit.snippet.launchTarget)}}));
    }
    // Taken before `rows` is moved from in the next statement; afterwards its size could not be
    // relied on. It counts the rows returned, which `limit` may have cut short, and not every
    // match in the library.
    const qint64 count = qint64(rows.size());
    return ToolOutput::fromObject(
        JSONValue::object({{QStringLiteral("results"), JSONValue(std::move(rows))},
                           {QStringLiteral("count"), count}}));
}

// Walks the list from the front and answers with the first snippet whose id matches, so the cost
// grows with the library. A malformed id and an unknown one fail with different messages, which
// tells the agent whether to correct the id or look for another.
ToolOutcome getSnippet(const JSONValue& arguments, const FlatSnippetList& snippets)
{
    const ToolResult<QUuid> id = requireSnippetID(arguments, QStringLiteral("id"));
    if (!id)
        return failure(id.error());
    for (const FlatSnippet& flat : snippets) {
        if (flat.id != *id)
            continue;
        const Snippet& s = flat.snippet;
        // Converted once and used twice below, so `system_variables_used` is worked out from
        // exactly the text returned as `content`.
        const QString content = s.content.toString();
        // Unlike a search row, this carries the whole content, and the description as stored
        // instead of trimmed.
        return ToolOutput::fromObject(JSONValue::object({
            {QStringLiteral("id"), uuidString(flat.id)},
            {QStringLiteral("content"), content},
            {QStringLiteral("description"), s.description},
            {QStringLiteral("list_id"), uuidString(flat.promptID)},
            {QStringLiteral("list_title"), flat.promptTitle},
            {QStringLiteral("custom_variables"), customVariablesJSON(s.customVariables)},
            {QStringLiteral("system_variables_used"), systemVariablesUsed(content)},
            {QStringLiteral("launch_target"), launchTargetJSON(s.launchTarget)},
            {QStringLiteral("app_run"), appRunJSON(s.appRun)},
            {QStringLiteral("needs_review"), s.needsReview},
        }));
    }
    return failure(ToolError{QStringLiteral("No snippet found with id %1.").arg(uuidString(*id))});
}

// Both keys are present whatever the flag says: without lists, `loose_lists` is an empty array
// even when the library has loose lists. Inside folders the `lists` key is left out instead.
JSONValue structureJSON(const LibraryStructure& structure, bool includeLists)
{
    JSONValue::Array folders;
    for (const auto& folder : structure.folders)
        folders.push_back(folderJSON(folder, includeLists));
    JSONValue::Array loose;
    if (includeLists) {
        for (const auto& list : structure.looseLists)
            loose.push_back(listJSON(list));
    }
    return JSONValue::object({{QStringLiteral("folders"), JSONValue(std::move(folders))},
                              {QStringLiteral("loose_lists"), JSONValue(std::move(loose))}});
}

ToolOutput listFolders(const JSONValue& arguments, const LibraryStructure& structure)
{
    // Lists are included unless the argument is the boolean false. A missing value or one of
    // another type, such as the string "false", counts as true, so this tool has no failure to
    // report.
    const JSONValue* include = arguments.member(QStringLiteral("include_lists"));
    return ToolOutput::fromObject(
        structureJSON(structure, include && include->isBool() ? include->toBool() : true));
}

} // namespace MCPToolHandlers
