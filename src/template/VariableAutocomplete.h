// What the snippet editor offers while the user types inside an open "{{": a
// level (which kind of list this is) and its rows, computed from the typed
// fragment and the snippet's custom variables. Pure functions.
#pragma once

#include "template/VariableCatalog.h"
#include "template/VariableInputType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <concepts>
#include <optional>

enum class SuggestionKind { system, custom, createNew, inputType };

struct AutocompleteSuggestion {
    QUuid id; // new for every row built
    QString icon;
    QString title;
    QString description;
    QString insertText;
    bool closesExpression = false; // choosing the row also closes the token with "}}"
    SuggestionKind kind = SuggestionKind::system;
};

class AutocompleteLevel {
public:
    enum class Kind {
        subVariants,
        modifierOptions,
        inputTypes,
        rootVariables,
        modifierCategories,
        complete
    };

    static AutocompleteLevel subVariants(const QString& variable)
    {
        return {Kind::subVariants, variable};
    }
    static AutocompleteLevel modifierOptions(const QString& category)
    {
        return {Kind::modifierOptions, category};
    }
    static AutocompleteLevel inputTypes(const QString& variable)
    {
        return {Kind::inputTypes, variable};
    }
    static AutocompleteLevel rootVariables() { return {Kind::rootVariables, {}}; }
    static AutocompleteLevel modifierCategories() { return {Kind::modifierCategories, {}}; }
    static AutocompleteLevel complete() { return {Kind::complete, {}}; }

    Kind kind() const { return kind_; }
    // The variable or category the level carries; empty for the levels that carry none.
    const QString& value() const { return value_; }

    bool operator==(const AutocompleteLevel&) const = default;

private:
    AutocompleteLevel(Kind kind, const QString& value) : kind_(kind), value_(value) {}

    Kind kind_;
    QString value_;
};

// The parts of a snippet's custom variable that the autocomplete reads.
struct AutocompleteVariable {
    QString key;
    QString label;
};

struct AutocompleteResult {
    AutocompleteLevel level;
    QList<AutocompleteSuggestion> suggestions;
};

struct NameAndVariant {
    QString name;                   // the text before the first "("
    std::optional<QString> variant; // after it, without one final ")"; none when empty
    bool hasParenthesis = false;
};

QList<AutocompleteSuggestion> rootSuggestions(const QList<AutocompleteVariable>& customVariables);
QList<AutocompleteSuggestion> subVariantSuggestions(const VariableDefinition& definition);
QList<AutocompleteSuggestion> modifierCategorySuggestions();
QList<AutocompleteSuggestion> modifierOptionSuggestions(const ModifierCategory& category);
AutocompleteSuggestion inputTypeSuggestion(const QString& variableName, VariableInputType type);

// The level and rows after a "|": only the last part counts.
AutocompleteResult modifierSuggestions(const QStringList& parts);
NameAndVariant splitNameAndVariant(const QString& text);

// `fragment` is the text between the opening braces and the caret.
AutocompleteResult
variableAutocompleteSuggestions(const QString& fragment,
                                const QList<AutocompleteVariable>& customVariables);

// Accepts any list of values with `key` and `label` members, such as a
// snippet's declared custom variables.
template <typename List>
requires requires(const List& list)
{
    {
        list.begin()->key
        } -> std::convertible_to<QString>;
    {
        list.begin()->label
        } -> std::convertible_to<QString>;
}
AutocompleteResult variableAutocompleteSuggestions(const QString& fragment,
                                                   const List& customVariables)
{
    QList<AutocompleteVariable> variables;
    for (const auto& v : customVariables)
        variables.append({v.key, v.label});
    return variableAutocompleteSuggestions(fragment, variables);
}
