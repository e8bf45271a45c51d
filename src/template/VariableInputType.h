// The kinds of form control a custom variable can ask for, written in a token
// as "[[type]]" and stored in the library by their raw value.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

enum class VariableInputType { text, textarea, radio, select, checkbox, toggle, label };

// Every input type, in declaration order.
inline constexpr std::array<VariableInputType, 7> allVariableInputTypes{
    VariableInputType::text,   VariableInputType::textarea, VariableInputType::radio,
    VariableInputType::select, VariableInputType::checkbox, VariableInputType::toggle,
    VariableInputType::label};

QString rawValue(VariableInputType type);
// Exact, case-sensitive: callers lower-case the word first.
std::optional<VariableInputType> variableInputTypeFromRawValue(const QString& raw);

inline size_t qHash(VariableInputType type, size_t seed = 0)
{
    return qHash(rawValue(type), seed);
}
