// Snippet rules: custom variables following the text, and app-card checks.
#include "library/Snippet.h"

#include "library/PortDetection.h"
#include "template/StaticBlock.h"
#include "template/SystemVariableNames.h"
#include "template/VariableToken.h"
#include "text/Regex.h"
#include "text/TextUtil.h"

#include <QHash>
#include <QSet>

namespace {

bool isValidPort(const std::optional<qint64>& port)
{
    return port && *port >= 1 && *port <= 65535;
}

// Tokens of these types are form controls; they make no variable of their own.
bool declaresCustomVariable(const std::optional<VariableInputType>& type)
{
    return !type || *type == VariableInputType::text || *type == VariableInputType::textarea;
}

bool holdsPortPlaceholder(const QString& content)
{
    // Spaces are allowed only next to the braces; a token with anything besides the name doesn't
    // match.
    const Regex placeholder(QStringLiteral("\\{\\{\\s*port\\s*\\}\\}"), Regex::CaseInsensitive);
    return placeholder.matchesAny(content);
}

} // namespace

void Snippet::setInputType(VariableInputType type, const QString& rawKey)
{
    const QString key = normalizeVariableKey(rawKey);
    if (key.isEmpty())
        return;
    // Only the first variable of that key is retyped, and its label stays; a new one takes its
    // label from the raw spelling.
    for (CustomVariable& variable : customVariables) {
        if (variable.key == key) {
            variable.inputType = type;
            return;
        }
    }
    customVariables.append(CustomVariable{key, labelForVariableKey(rawKey), type});
}

// Works in two passes over the tokens: the first collects the declared types, the second updates
// or adds variables. A type given by a later token thus also reaches a variable first named by a
// bare one.
void Snippet::syncCustomVariables()
{
    QList<VariableToken> tokens;
    QList<QString> keys;
    for (const QString& body : StaticBlock::tokenBodies(content.toString())) {
        tokens.append(VariableToken::parse(body));
        keys.append(normalizeVariableKey(tokens.last().name));
    }

    QHash<QString, VariableInputType> declaredTypes;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const VariableToken& token = tokens.at(i);
        // Plain text is not recorded, so it never overrides another type; among several other
        // types of one key the last wins.
        if (token.inputType && *token.inputType != VariableInputType::text)
            declaredTypes.insert(keys.at(i), *token.inputType);
    }

    // setInputType for each token, with the first variable of each key looked
    // up in a table rather than by walking the list, which grows as it goes.
    QHash<QString, qsizetype> variableOfKey;
    // Walked backwards because insert replaces: with duplicates of a key at 1 and 4, index 1 is
    // what remains.
    for (qsizetype v = customVariables.size() - 1; v >= 0; --v)
        variableOfKey.insert(customVariables.at(v).key, v);
    QSet<QString> keptKeys;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const VariableToken& token = tokens.at(i);
        if (!declaresCustomVariable(token.inputType))
            continue;
        const QString& key = keys.at(i);
        // Marked as kept before the checks below, so a variable that already exists under such a
        // name stays, though none would be created for it. A key named only by form controls never
        // gets here and loses its variable.
        keptKeys.insert(key);
        const QString lowered = token.name.toLower();
        if (key.isEmpty() || lowered.isEmpty() || systemVariableNames().contains(lowered) ||
            lowered.contains(QLatin1Char('(')))
            continue;
        const VariableInputType type = declaredTypes.value(key, VariableInputType::text);
        if (const auto known = variableOfKey.constFind(key); known != variableOfKey.constEnd()) {
            customVariables[*known].inputType = type;
        } else {
            // The size before the append is the new variable's index; the two lines can't be
            // swapped.
            variableOfKey.insert(key, customVariables.size());
            customVariables.append(CustomVariable{key, labelForVariableKey(token.name), type});
        }
    }

    // Comes last, since removing shifts the indices held in variableOfKey. Variables with a system
    // name stay even when no token uses them.
    customVariables.removeIf([&](const CustomVariable& v) {
        return !keptKeys.contains(v.key) && !systemVariableNames().contains(v.key);
    });
}

bool Snippet::usesPortPlaceholder() const
{
    return holdsPortPlaceholder(content.toString());
}

bool Snippet::isRunnableApp() const
{
    if (launchTarget != LaunchTarget::terminal || !appRun || text::isBlank(appRun->folder))
        return false;
    const QString text = content.toString();
    // With the placeholder only a valid port setting will do, as there is nothing else to put in
    // its place; a stop command is not enough.
    if (holdsPortPlaceholder(text))
        return isValidPort(appRun->port);
    // Otherwise one of three suffices: "npm start" with no port set is runnable only with a stop
    // command that isn't blank.
    return PortDetection::detectedPort(text).has_value() || isValidPort(appRun->port) ||
           (appRun->stopCommand && !text::isBlank(*appRun->stopCommand));
}

QList<CustomVariable> Snippet::askedVariables() const
{
    // Built once from the text and asked for each variable, which counts when either its label or
    // its key is named.
    const StaticBlock::VariableTokenNames named(content.toString());
    QList<CustomVariable> asked;
    for (const CustomVariable& variable : customVariables) {
        if (!systemVariableNames().contains(variable.key.toLower()) &&
            named.contains(variable.label, variable.key))
            asked.append(variable);
    }
    return asked;
}
