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

} // namespace

void Snippet::setInputType(VariableInputType type, const QString& rawKey)
{
    const QString key = normalizeVariableKey(rawKey);
    if (key.isEmpty())
        return;
    for (CustomVariable& variable : customVariables) {
        if (variable.key == key) {
            variable.inputType = type;
            return;
        }
    }
    customVariables.append(CustomVariable{key, labelForVariableKey(rawKey), type});
}

void Snippet::syncCustomVariables()
{
    QList<VariableToken> tokens;
    for (const QString& body : StaticBlock::tokenBodies(content))
        tokens.append(VariableToken::parse(body));

    QHash<QString, VariableInputType> declaredTypes;
    for (const VariableToken& token : tokens) {
        if (token.inputType && *token.inputType != VariableInputType::text)
            declaredTypes.insert(normalizeVariableKey(token.name), *token.inputType);
    }

    QSet<QString> keptKeys;
    for (const VariableToken& token : tokens) {
        if (!declaresCustomVariable(token.inputType))
            continue;
        const QString key = normalizeVariableKey(token.name);
        keptKeys.insert(key);
        const QString lowered = token.name.toLower();
        if (lowered.isEmpty() || systemVariableNames().contains(lowered) ||
            lowered.contains(QLatin1Char('(')))
            continue;
        setInputType(declaredTypes.value(key, VariableInputType::text), token.name);
    }

    customVariables.removeIf([&](const CustomVariable& v) {
        return !keptKeys.contains(v.key) && !systemVariableNames().contains(v.key);
    });
}

bool Snippet::usesPortPlaceholder() const
{
    const Regex placeholder(QStringLiteral("\\{\\{\\s*port\\s*\\}\\}"), Regex::CaseInsensitive);
    return placeholder.matchesAny(content);
}

bool Snippet::isRunnableApp() const
{
    if (launchTarget != LaunchTarget::terminal || !appRun || text::isBlank(appRun->folder))
        return false;
    if (usesPortPlaceholder())
        return isValidPort(appRun->port);
    return PortDetection::detectedPort(content).has_value() || isValidPort(appRun->port) ||
           (appRun->stopCommand && !text::isBlank(*appRun->stopCommand));
}
