// Builds the autocomplete rows and decides the level from the typed fragment.
#include "template/VariableAutocomplete.h"

#include "template/VariableToken.h"
#include "text/TextUtil.h"

#include <algorithm>

namespace {

// Each call makes a fresh id, so the same suggestion built twice has two different ids; compare
// rows by their text, not by id.
AutocompleteSuggestion row(const QString& icon, const QString& title, const QString& description,
                           const QString& insertText, bool closesExpression, SuggestionKind kind)
{
    return {QUuid::createUuid(), icon, title, description, insertText, closesExpression, kind};
}

// The title shows the braces, but the inserted text is the bare name.
AutocompleteSuggestion systemRow(const VariableDefinition& d)
{
    // Every system variable has variants, so choosing it keeps the token open.
    return row(d.icon, "{{" + d.name + "}}", d.description, d.name, false, SuggestionKind::system);
}

AutocompleteSuggestion customRow(const AutocompleteVariable& v)
{
    return row("person.fill", "{{" + v.label + "}}", "Custom variable", v.label.toLower(), true,
               SuggestionKind::custom);
}

// The title shows the label derived from the fragment, while the inserted text is the fragment
// itself, lower-cased.
AutocompleteSuggestion createRow(const QString& fragment)
{
    return row("plus.circle", "Create \"" + labelForVariableKey(fragment) + "\"",
               "New custom variable", fragment.toLower(), true, SuggestionKind::createNew);
}

// The row inserts the category's full name and leaves the token open, so the next call to
// modifierSuggestions() finds that name as its last part and can list the category's options.
AutocompleteSuggestion categoryRow(const ModifierCategory& c)
{
    return row(c.icon, c.name + "...", c.description, c.name, false, SuggestionKind::system);
}

QString withoutTrailingBraces(const QString& fragment)
{
    // Trimming comes first so that braces followed by spaces are still found at the end: "date }}
    // " becomes "date }}", then "date ", and the second trim gives "date".
    QString t = text::trimmedWhitespace(fragment);
    while (t.endsWith(u'}'))
        t.chop(1);
    return text::trimmedWhitespace(t);
}

// `part` must contain "[[", which the caller checks. For "Age[[nu]]" the variable is "Age" and the
// typed type is "nu"; closing brackets may be missing or incomplete.
AutocompleteResult inputTypeStep(const QString& part)
{
    const qsizetype open = part.indexOf("[[");
    const QString variable = text::trimmed(part.left(open));
    QString typed = part.mid(open + 2).toLower();
    while (typed.endsWith(u']'))
        typed.chop(1);
    typed = text::trimmed(typed);

    QList<AutocompleteSuggestion> rows;
    // Right after "[[" the typed text is empty, and since every string starts with an empty one,
    // all types are listed.
    for (VariableInputType type : allVariableInputTypes) {
        if (rawValue(type).startsWith(typed))
            rows.append(inputTypeSuggestion(variable, type));
    }
    // A type that matches nothing brings back the whole list instead of an empty one.
    if (rows.isEmpty()) {
        for (VariableInputType type : allVariableInputTypes)
            rows.append(inputTypeSuggestion(variable, type));
    }
    return {AutocompleteLevel::inputTypes(variable), rows};
}

AutocompleteResult systemVariantStep(const QString& typedName, const VariableDefinition& definition,
                                     const NameAndVariant& split)
{
    QList<AutocompleteSuggestion> rows = subVariantSuggestions(definition);
    // "date(is" has the variant "is", which keeps a "date(iso)" row and drops the plain "date"
    // row. With only "date(" there is no variant yet, so every row stays.
    if (split.hasParenthesis && split.variant) {
        QList<AutocompleteSuggestion> kept;
        for (const AutocompleteSuggestion& r : rows) {
            if (r.insertText.toLower().contains(*split.variant))
                kept.append(r);
        }
        // When no row matches, the unfiltered rows stay.
        if (!kept.isEmpty())
            rows = kept;
    }
    return {AutocompleteLevel::subVariants(typedName), rows};
}

// `name` is the part of `t` before any "(" and drives the filtering; the key lookup and the create
// row use the whole of `t`.
AutocompleteResult filteredRootStep(const QString& t, const QString& name,
                                    const QList<AutocompleteVariable>& customVariables)
{
    const QString q = name.toLower();
    QList<AutocompleteSuggestion> rows;
    for (const VariableDefinition& d : VariableDefinition::all()) {
        // A match anywhere in the name counts, so "tim" finds both "time" and "datetime". An empty
        // name, as from "(x", matches everything.
        if (d.name.contains(q))
            rows.append(systemRow(d));
    }
    for (const AutocompleteVariable& v : customVariables) {
        if (v.key.contains(q) || v.label.toLower().contains(q))
            rows.append(customRow(v));
    }

    const QString key = normalizeVariableKey(t);
    const auto exact = std::find_if(customVariables.begin(), customVariables.end(),
                                    [&](const AutocompleteVariable& v) { return v.key == key; });
    // Creating is offered only while no custom variable has this exact key; partial matches don't
    // prevent it. The second branch covers a key that matches only after normalization, when the
    // filter above found no row.
    if (exact == customVariables.end())
        rows.append(createRow(t));
    else if (rows.isEmpty())
        rows.append(customRow(*exact));

    if (rows.isEmpty())
        rows = rootSuggestions(customVariables);
    return {AutocompleteLevel::rootVariables(), rows};
}

} // namespace

QList<AutocompleteSuggestion> rootSuggestions(const QList<AutocompleteVariable>& customVariables)
{
    QList<AutocompleteSuggestion> rows;
    for (const VariableDefinition& d : VariableDefinition::all())
        rows.append(systemRow(d));
    for (const AutocompleteVariable& v : customVariables)
        rows.append(customRow(v));
    return rows;
}

// The first row inserts the same bare name as systemRow() but closes the expression, which lets
// the user finish without choosing a variant.
QList<AutocompleteSuggestion> subVariantSuggestions(const VariableDefinition& definition)
{
    QList<AutocompleteSuggestion> rows;
    rows.append(row(definition.icon, "{{" + definition.name + "}}", definition.description,
                    definition.name, true, SuggestionKind::system));
    for (const VariableSubVariant& v : definition.subVariants) {
        const QString call = definition.name + "(" + v.name + ")";
        rows.append(row(definition.icon, "{{" + call + "}}", v.description, call, true,
                        SuggestionKind::system));
    }
    return rows;
}

QList<AutocompleteSuggestion> modifierCategorySuggestions()
{
    QList<AutocompleteSuggestion> rows;
    for (const ModifierCategory& c : ModifierCategory::all()) {
        // Choosing a category without modifiers would lead to an empty option list, so it gets no
        // row.
        if (!c.modifiers.isEmpty())
            rows.append(categoryRow(c));
    }
    return rows;
}

QList<AutocompleteSuggestion> modifierOptionSuggestions(const ModifierCategory& category)
{
    QList<AutocompleteSuggestion> rows;
    for (const ModifierOption& o : category.modifiers)
        rows.append(
            row(category.icon, o.name, o.description, o.name, true, SuggestionKind::system));
    return rows;
}

AutocompleteSuggestion inputTypeSuggestion(const QString& variableName, VariableInputType type)
{
    const InputTypeRow& info = inputTypeRow(type);
    QString insert = variableName.toLower();
    // The text type is written as the bare name, with no "[[...]]" after it.
    if (type != VariableInputType::text)
        insert += "[[" + rawValue(type) + "]]";
    return row(info.icon, info.title, info.description, insert, true, SuggestionKind::inputType);
}

// Only the last part is looked at, and the caller has already trimmed it. In "name | " that part
// is empty, so all categories are offered.
AutocompleteResult modifierSuggestions(const QStringList& parts)
{
    const QString m = parts.isEmpty() ? QString() : parts.last();
    if (m.isEmpty())
        return {AutocompleteLevel::modifierCategories(), modifierCategorySuggestions()};

    const QString lower = m.toLower();
    QList<ModifierCategory> taken;
    for (const ModifierCategory& c : ModifierCategory::all()) {
        if (c.name.startsWith(lower))
            taken.append(c);
    }
    // Options open only once a category's full name is typed and no other category starts with it;
    // until then the matching categories are listed.
    if (taken.size() == 1 && taken.first().name.toLower() == lower)
        return {AutocompleteLevel::modifierOptions(taken.first().name),
                modifierOptionSuggestions(taken.first())};

    // This comes before the category rows below, so a fully typed option counts as complete even
    // when it is also the beginning of a category name.
    for (const ModifierCategory& c : ModifierCategory::all()) {
        for (const ModifierOption& o : c.modifiers) {
            if (o.name.toLower() == lower)
                return {AutocompleteLevel::complete(), {}};
        }
    }

    if (taken.isEmpty())
        return {AutocompleteLevel::modifierCategories(), modifierCategorySuggestions()};
    QList<AutocompleteSuggestion> rows;
    for (const ModifierCategory& c : taken)
        rows.append(categoryRow(c));
    return {AutocompleteLevel::modifierCategories(), rows};
}

// "date(iso)" and "date(iso" both give "date" and "iso"; "date(" gives no variant but still
// reports the parenthesis. The name is not trimmed, so a space before "(" stays in it.
NameAndVariant splitNameAndVariant(const QString& text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return {text, std::nullopt, false};
    QString variant = text.mid(open + 1);
    if (variant.endsWith(u')'))
        variant.chop(1);
    return {text.left(open), variant.isEmpty() ? std::nullopt : std::optional<QString>(variant),
            true};
}

AutocompleteResult
variableAutocompleteSuggestions(const QString& fragment,
                                const QList<AutocompleteVariable>& customVariables)
{
    const QString t = withoutTrailingBraces(fragment);
    if (t.isEmpty())
        return {AutocompleteLevel::rootVariables(), rootSuggestions(customVariables)};

    // The bar is tested before "[[", so in "age[[x]] | up" the modifier is completed, not the
    // input type.
    QStringList parts = t.split(u'|');
    if (parts.size() > 1) {
        for (QString& part : parts)
            part = text::trimmedWhitespace(part);
        return modifierSuggestions(parts);
    }

    const QString p = text::trimmedWhitespace(parts.first());
    if (p.contains("[["))
        return inputTypeStep(p);

    const NameAndVariant split = splitNameAndVariant(p);
    // Only a complete system name, in any letter case, goes to its variants, and it does so before
    // custom variables are considered. A partial one such as "dat" falls through to the filtered
    // list.
    if (const auto definition = VariableDefinition::named(split.name.toLower()))
        return systemVariantStep(split.name, *definition, split);
    return filteredRootStep(t, split.name, customVariables);
}
