// Custom-variable tokens in snippet text: finding them and substituting the
// values typed into the fill form.
#include "template/StaticBlock.h"

#include "template/VariableToken.h"
#include "text/Regex.h"
#include "text/TextCase.h"
#include "text/TextUtil.h"

namespace StaticBlock {
namespace {
const Regex& tokenPattern()
{
    static const Regex pattern(QStringLiteral("\\{\\{\\s*([^}]+?)\\s*\\}\\}"));
    return pattern;
}
} // namespace

QStringList tokenBodies(const QString& text)
{
    QStringList bodies;
    for (const Segment& segment : segments(text, false)) {
        if (segment.isStatic)
            continue;
        for (const Regex::Match& match : tokenPattern().matches(segment.text)) {
            if (match.range(1).isValid())
                bodies.append(match.captured(segment.text, 1));
        }
    }
    return bodies;
}

bool containsVariableToken(const QString& text, const QString& label, const QString& key)
{
    const QString lowered = text.toLower();
    for (const QString& name : {label.toLower(), key}) {
        const Regex pattern(QStringLiteral("\\{\\{\\s*") + Regex::escapedPattern(name) +
                            QStringLiteral("\\s*(?:\\[\\[[^\\]]*\\]\\])?\\s*(\\|[^}]*)?\\}\\}"));
        if (pattern.matchesAny(lowered))
            return true;
    }
    return false;
}

QString applyCaseModifier(const QString& modifier, const QString& value)
{
    const QString m = modifier.toLower();
    if (m == QLatin1String("upper") || m == QLatin1String("uppercase"))
        return value.toUpper();
    if (m == QLatin1String("lower") || m == QLatin1String("lowercase"))
        return value.toLower();
    if (m == QLatin1String("capitalize") || m == QLatin1String("title"))
        return text::capitalized(value);
    return value;
}

QString substituteCustomValues(const QString& text, const QHash<QString, QString>& values)
{
    const std::vector<Regex::Match> matches = tokenPattern().matches(text);
    QString out = text;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (!it->range(1).isValid())
            continue;
        const VariableToken token =
            VariableToken::parse(text::trimmedWhitespace(it->captured(text, 1)));
        const auto found = values.constFind(normalizeVariableKey(token.name));
        if (found == values.constEnd())
            continue;
        QString value = *found;
        if (!token.modifiers.isEmpty() && !token.modifiers.first().isEmpty())
            value = applyCaseModifier(token.modifiers.first(), value);
        const TextRange whole = it->range();
        out.replace(whole.location, whole.length, value);
    }
    return out;
}

} // namespace StaticBlock
