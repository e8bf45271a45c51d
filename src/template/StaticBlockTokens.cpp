// Custom-variable tokens in snippet text: finding them and substituting the
// values typed into the fill form.
#include "template/StaticBlock.h"

#include "template/TokenScanner.h"
#include "template/VariableToken.h"
#include "text/TextCase.h"
#include "text/TextUtil.h"

#include <algorithm>

namespace StaticBlock {

// Works on the live segments of the copy variant, so tokens in static blocks are neither listed
// nor found by name. The name lookup gathers plain names in a set once and keeps the lowered texts
// for names that need a search. Substitution takes whatever text it is given and does no block
// parsing itself.
QStringList tokenBodies(const QString& text)
{
    QStringList bodies;
    for (const Segment& segment : segments(text, false)) {
        if (segment.isStatic)
            continue;
        for (const TokenMatch& match : TokenScanner::namedTokens(segment.text))
            bodies.append(segment.text.mid(match.body.location, match.body.length));
    }
    return bodies;
}

VariableTokenNames::VariableTokenNames(const QString& templateText)
{
    for (const Segment& segment : segments(templateText, false)) {
        if (segment.isStatic)
            continue;
        loweredLiveTexts_.append(segment.text.toLower());
        for (QStringView name : TokenScanner::plainTokenNames(loweredLiveTexts_.last()))
            names_.insert(name.toString());
    }
}

bool VariableTokenNames::contains(const QString& label, const QString& key) const
{
    // The label is lowered to fit the lowered texts; the key is passed on as given.
    return named(label.toLower()) || named(key);
}

bool VariableTokenNames::named(const QString& name) const
{
    if (TokenScanner::isPlainTokenName(name))
        return names_.contains(name);
    return std::any_of(
        loweredLiveTexts_.begin(), loweredLiveTexts_.end(),
        [&](const QString& text) { return TokenScanner::containsNamedToken(text, name); });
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
    QString out;
    qsizetype copiedTo = 0;
    for (const TokenMatch& match : TokenScanner::namedTokens(text)) {
        const VariableToken token = VariableToken::parse(
            text::trimmedWhitespace(text.mid(match.body.location, match.body.length)));
        // A token without a value does not move `copiedTo`, so it is copied later together with
        // the text around it.
        const auto found = values.constFind(normalizeVariableKey(token.name));
        if (found == values.constEnd())
            continue;
        QString value = *found;
        // Only the first modifier is applied; further ones are ignored.
        if (!token.modifiers.isEmpty() && !token.modifiers.first().isEmpty())
            value = applyCaseModifier(token.modifiers.first(), value);
        // In "Hi {{name}}!" with the value "Ann", this copies "Hi ", `copiedTo` becomes 11, and
        // the "!" is added after the loop.
        out += QStringView(text).sliced(copiedTo, match.range.location - copiedTo);
        out += value;
        copiedTo = match.range.end();
    }
    // A replaced token ends past position 0, so 0 means nothing was replaced.
    if (copiedTo == 0)
        return text;
    out += QStringView(text).sliced(copiedTo);
    return out;
}

} // namespace StaticBlock
