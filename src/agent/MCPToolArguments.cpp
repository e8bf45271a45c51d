// Argument readers and result fragments shared by the agent tools.
#include "agent/MCPToolArguments.h"

#include "agent/MCPToolHandlers.h"
#include "template/StaticBlock.h"
#include "template/SystemVariableNames.h"
#include "text/TextUtil.h"

#include <cmath>

namespace MCPToolHandlers {

// Takes only the plain form of 8-4-4-4-12 hex digits, in either case. The check comes before
// QUuid::fromString because that also reads other forms, such as one in braces.
std::optional<QUuid> parseUUID(const QString& text)
{
    // 32 hex digits and 4 hyphens. The fixed hyphen positions below rely on this length, and the
    // braced form, 38 long, is turned away here.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Each hyphen follows a group: 8 digits put the first at index 8, and three groups of 4
        // put the next at 13, 18 and 23.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        // Works both ways: a digit at index 8 is refused, and so is a hyphen at index 3.
        if (hyphen ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

// QUuid writes lower-case digits, so they are raised here to give answers one form. parseUUID
// reads either case, so an id taken from an answer can be sent back as it is.
QString uuidString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A missing member, one that is not a string and a malformed id all end in the same failure, which
// names the argument.
ToolResult<QUuid> requireSnippetID(const JSONValue& arguments, const QString& name)
{
    const JSONValue* member = arguments.member(name);
    if (member && member->isString()) {
        if (auto id = parseUUID(member->toString()))
            return *id;
    }
    return failure(ToolError{QStringLiteral("`%1` must be a valid snippet UUID.").arg(name)});
}

// A value of another type looks the same as a missing one. An empty string is returned as a value,
// so callers that need text must check for blanks themselves.
std::optional<QString> optionalString(const JSONValue& arguments, const QString& name)
{
    const JSONValue* member = arguments.member(name);
    if (member && member->isString())
        return member->toString();
    return std::nullopt;
}

// Unlike requireSnippetID this reports no error: a malformed id gives nothing, just as a missing
// one does.
std::optional<QUuid> optionalListID(const JSONValue& arguments, const QString& name)
{
    if (auto text = optionalString(arguments, name))
        return parseUUID(*text);
    return std::nullopt;
}

// Has three results: a target, success without a target, and a failure for an unknown word. A
// missing argument and `none` both give the second, so a caller that must tell "leave it" from
// "clear it" has to look at the argument itself.
ToolResult<std::optional<LaunchTarget>> parseLaunchTarget(const JSONValue& arguments,
                                                          const QString& name)
{
    const auto text = optionalString(arguments, name);
    if (!text)
        return std::optional<LaunchTarget>();
    const QString trimmed = text::trimmed(*text);
    if (trimmed.isEmpty() || trimmed.toLower() == QLatin1String("none"))
        return std::optional<LaunchTarget>();
    if (auto target = LaunchTarget::parse(trimmed))
        return target;
    // Built from allCases(), so the message names a new target without a change here.
    QStringList words;
    for (const LaunchTarget target : LaunchTarget::allCases())
        words << launchTargetWord(target);
    return failure(ToolError{QStringLiteral("`launch_target` must be one of: %1, or none.")
                                 .arg(words.join(QStringLiteral(", ")))});
}

// Doubles are accepted because a whole number may arrive as 5173.0. The fraction is dropped toward
// zero, so -2.7 gives -2. Strings are not converted: "5173" gives nothing.
std::optional<qint64> integerArgument(const JSONValue* value)
{
    if (!value)
        return std::nullopt;
    if (value->isInt())
        return value->toInt();
    if (value->isDouble()) {
        const double truncated = std::trunc(value->toDouble());
        // The bounds are -2^63 and 2^63, which a double holds exactly. The upper one is excluded
        // because 2^63 is one more than the largest qint64. NaN and the infinities fail the test
        // too, so the cast, undefined for values out of range, is not reached with them.
        if (truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)
            return qint64(truncated);
    }
    return std::nullopt;
}

// Missing, null and the word `none` all succeed without an app run. Only a value of some other
// type that is not an object is a failure.
ToolResult<std::optional<AppRun>> parseAppRun(const JSONValue& arguments, const QString& name)
{
    const JSONValue* member = arguments.member(name);
    if (!member || member->isNull())
        return std::optional<AppRun>();
    if (member->isString() && member->toString().toLower() == QLatin1String("none"))
        return std::optional<AppRun>();
    if (!member->isObject()) {
        return failure(ToolError{QStringLiteral(
            "`app_run` must be an object: {folder, port, stop_command}, or null to remove it.")});
    }
    AppRun appRun;
    // Fields that are missing or of the wrong type are not refused here: a `folder` of 5 becomes
    // an empty string, and a `port` of "5173" becomes no port.
    appRun.folder = optionalString(*member, QStringLiteral("folder")).value_or(QString());
    appRun.port = integerArgument(member->member(QStringLiteral("port")));
    appRun.stopCommand = optionalString(*member, QStringLiteral("stop_command"));
    return std::optional(appRun);
}

// Entries that are not strings are passed over without an error: from {"name": "Ann", "count": 3}
// only `name` is kept.
std::optional<QHash<QString, QString>> parseValues(const JSONValue& arguments, const QString& name)
{
    const JSONValue* member = arguments.member(name);
    if (!member || !member->isObject())
        return std::nullopt;
    QHash<QString, QString> values;
    for (const auto& [key, value] : member->toObject()) {
        if (value.isString())
            values.insert(key, value.toString());
    }
    // An empty object, or one without a single string, counts as no values, so a caller never gets
    // an empty map.
    if (values.isEmpty())
        return std::nullopt;
    return values;
}

// The error message of parseLaunchTarget and the `launch_target` of the answers both take their
// words from here, so the two agree.
QString launchTargetWord(LaunchTarget target)
{
    return target.rawValue().toLower();
}

JSONValue launchTargetJSON(const std::optional<LaunchTarget>& target)
{
    return target ? JSONValue(launchTargetWord(*target)) : JSONValue();
}

JSONValue customVariablesJSON(const QList<CustomVariable>& variables)
{
    JSONValue::Array out;
    for (const CustomVariable& variable : variables) {
        out.push_back(JSONValue::object(
            {{QStringLiteral("key"), variable.key}, {QStringLiteral("label"), variable.label}}));
    }
    return JSONValue(std::move(out));
}

// Names come out in lower case, each once, in order of first appearance. For the token body
// `Date(iso) | upper` the bracket at index 4 comes before the bar at 10, so the name is cut to
// `Date` and listed as `date`.
JSONValue systemVariablesUsed(const QString& content)
{
    QStringList names;
    for (const QString& body : StaticBlock::tokenBodies(content)) {
        // Starts at the full length, so a body without a variant or modifier is taken whole; the
        // loop then moves it back to the earliest of the three stop characters, whatever order
        // they are tried in.
        qsizetype end = body.size();
        for (const QChar stop : {u'|', u':', u'('}) {
            const qsizetype at = body.indexOf(stop);
            if (at >= 0)
                end = std::min(end, at);
        }
        // A view into `body`, so trimming copies nothing; it must not be used after this turn of
        // the loop.
        QStringView name = QStringView(body).left(end);
        while (!name.isEmpty() && (name.front() == u' ' || name.front() == u'\t'))
            name = name.mid(1);
        while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'\t'))
            name.chop(1);
        const QString lower = name.toString().toLower();
        // Custom variable names are dropped by the lookup, so `names` can grow no longer than the
        // set of system names and searching it for duplicates stays cheap.
        if (!lower.isEmpty() && systemVariableNames().contains(lower) && !names.contains(lower))
            names << lower;
    }
    JSONValue::Array out;
    for (const QString& name : names)
        out.push_back(JSONValue(name));
    return JSONValue(std::move(out));
}

// When there is an app run, all three keys are present, and a missing port or stop command is
// given as a default JSONValue.
JSONValue appRunJSON(const std::optional<AppRun>& appRun)
{
    if (!appRun)
        return JSONValue();
    JSONValue stop;
    // A stop command of only white space is reported like a missing one.
    if (appRun->stopCommand) {
        const QString trimmed = text::trimmed(*appRun->stopCommand);
        if (!trimmed.isEmpty())
            stop = JSONValue(trimmed);
    }
    return JSONValue::object(
        {{QStringLiteral("folder"), appRun->folder},
         {QStringLiteral("port"), appRun->port ? JSONValue(*appRun->port) : JSONValue()},
         {QStringLiteral("stop_command"), stop}});
}

} // namespace MCPToolHandlers
