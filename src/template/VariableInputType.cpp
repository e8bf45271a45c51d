// Raw values of the variable input types.
#include "template/VariableInputType.h"

// Converts input types to their stored words and back. The switch is the only table of words: the
// reverse lookup calls it for each listed type and compares, so the two directions cannot drift
// apart.
QString rawValue(VariableInputType type)
{
    switch (type) {
    case VariableInputType::text:
        return QStringLiteral("text");
    case VariableInputType::textarea:
        return QStringLiteral("textarea");
    case VariableInputType::radio:
        return QStringLiteral("radio");
    case VariableInputType::select:
        return QStringLiteral("select");
    case VariableInputType::checkbox:
        return QStringLiteral("checkbox");
    case VariableInputType::toggle:
        return QStringLiteral("toggle");
    case VariableInputType::label:
        return QStringLiteral("label");
    }
    // Reached only by a value outside the enumerators, which yields a null string.
    return {};
}

std::optional<VariableInputType> variableInputTypeFromRawValue(const QString& raw)
{
    // A type left out of allVariableInputTypes would still have a raw value but could not be read
    // back from it.
    for (VariableInputType type : allVariableInputTypes) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}
