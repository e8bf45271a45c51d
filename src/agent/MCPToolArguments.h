// Reading tool arguments (snippet ids, optional strings, launch targets, app
// settings, fill values) and building the result fragments several tools
// share (declared variables, system variables used, launch target word, app
// settings).
#pragma once

#include "agent/JSONValue.h"
#include "library/AppRun.h"
#include "library/CustomVariable.h"
#include "library/LaunchTarget.h"
#include "result/Result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace MCPToolHandlers {

// A tool's refusal of its arguments; its message reaches the agent unchanged.
struct ToolError {
    QString message;
};
template <class T> using ToolResult = Result<T, ToolError>;

// Only the 36-character hyphenated form; any letter case.
std::optional<QUuid> parseUUID(const QString& text);
// Upper-case hexadecimal, hyphenated, without braces.
QString uuidString(const QUuid& id);

// The member as a snippet id, or "`<name>` must be a valid snippet UUID.".
ToolResult<QUuid> requireSnippetID(const JSONValue& arguments, const QString& name);
// The member when it is a string.
std::optional<QString> optionalString(const JSONValue& arguments, const QString& name);
// The member when it is a string holding a UUID; anything else counts as absent.
std::optional<QUuid> optionalListID(const JSONValue& arguments, const QString& name);
// Nothing for an absent, non-string, blank or "none" member; refused for an unknown word.
ToolResult<std::optional<LaunchTarget>> parseLaunchTarget(const JSONValue& arguments,
                                                          const QString& name);
// Nothing for absent, null or "none"; an AppRun for an object; refused otherwise.
ToolResult<std::optional<AppRun>> parseAppRun(const JSONValue& arguments, const QString& name);
// The string members of an object member; nothing when there are none.
std::optional<QHash<QString, QString>> parseValues(const JSONValue& arguments, const QString& name);
// An integer, or a floating-point number truncated toward zero; nothing for
// anything else, and for a number beyond 64 bits.
std::optional<qint64> integerArgument(const JSONValue* value);

// "terminal", "textedit", "claude", "cursor", "chatgpt", "codex".
QString launchTargetWord(LaunchTarget target);
JSONValue launchTargetJSON(const std::optional<LaunchTarget>& target);
JSONValue customVariablesJSON(const QList<CustomVariable>& variables);
JSONValue systemVariablesUsed(const QString& content);
JSONValue appRunJSON(const std::optional<AppRun>& appRun);

} // namespace MCPToolHandlers
