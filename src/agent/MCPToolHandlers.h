// The agent tools: the catalogue served by tools/list, the tools/call
// dispatcher that wraps what a tool produces or fails with into a tool
// result, the tools' own error and output types, and the tool handlers.
#pragma once

#include "agent/JSONValue.h"
#include "agent/MCPJSONRPC.h"
#include "agent/MCPLaunch.h"
#include "agent/MCPLibraryWrite.h"
#include "agent/MCPToolArguments.h"
#include "library/FlatSnippet.h"
#include "library/LibrarySnapshot.h"
#include "library/LibraryStructure.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class LibrarySnapshotStore;
class MCPWriteCoordinator;

namespace MCPToolHandlers {

// What the tools work with, made once by the composition root and kept for
// the run: the snapshot the reads search, the coordinator the writes go
// through, and what launches ask of the desktop.
struct Context {
    LibrarySnapshotStore& snapshots;
    MCPWriteCoordinator& writes;
    MCPLaunch::Services launch;
};

// What a tool produces when it does not fail.
struct ToolOutput {
    enum class Kind { object, text };
    Kind kind = Kind::object;
    JSONValue object; // for Kind::object, always a JSON object
    QString text;     // for Kind::text

    static ToolOutput fromObject(JSONValue v) { return {Kind::object, std::move(v), {}}; }
    static ToolOutput fromText(QString t) { return {Kind::text, {}, std::move(t)}; }
};

// A tool's output, or the error it failed with.
using ToolOutcome = ToolResult<ToolOutput>;
// Where a tool that answers later hands its outcome, exactly once.
using ToolDone = std::function<void(ToolOutcome)>;

inline constexpr int searchDefaultLimit = 10;
inline constexpr int searchMaxLimit = 50;

// The eight tool descriptors in catalogue order, built once per process.
const JSONValue& toolList();

// tools/call: reads the name and arguments from `params`, runs the tool and
// answers the tool result object; only a missing tool name is a JSON-RPC error.
void callTool(const Context& context, const std::optional<JSONValue>& params,
              std::function<void(MethodOutcome)> done);

// Runs the tool called `name` with `arguments` as given.
void dispatch(const Context& context, const QString& name, const JSONValue& arguments,
              ToolDone done);

// The tool result object for an outcome.
JSONValue toolResult(const ToolOutcome& outcome);

// The authoring reference answered by get_syntax_guide.
const QString& syntaxGuide();

// The read tools, over a snapshot of the library.
ToolOutcome searchSnippets(const JSONValue& arguments, const LibrarySnapshot& snapshot);
ToolOutcome getSnippet(const JSONValue& arguments, const FlatSnippetList& snippets);
ToolOutput listFolders(const JSONValue& arguments, const LibraryStructure& structure);
// A search row's one-line preview: card text without fences, joined, cut to 120 characters.
QString preview(const FlatSnippet& snippet);
JSONValue structureJSON(const LibraryStructure& structure, bool includeLists);

// The write tools, through the write coordinator: they answer through `done`
// at once with what is wrong with the request, else once the write's save
// has ended.
void createSnippet(const JSONValue& arguments, const Context& context, ToolDone done);
void updateSnippet(const JSONValue& arguments, const Context& context, ToolDone done);
void moveSnippet(const JSONValue& arguments, const Context& context, ToolDone done);
JSONValue writeResultJSON(const MCPLibraryWrite::WriteResult& result, const QString& action);

// launch_snippet, on the main thread: answers through `done` at once with
// what is wrong with the request, else once the fill form, the approval
// dialog or the launcher has.
void launchSnippet(const JSONValue& arguments, const Context& context, ToolDone done);

} // namespace MCPToolHandlers
