// A custom-variable token's body, "name <<copy text>>[[type]] | modifiers",
// taken apart, and the key and label derived from a variable's name.
#pragma once

#include "template/VariableInputType.h"
#include "text/Regex.h"

#include <QString>
#include <QStringList>

#include <optional>

struct VariableToken {
    QString name;
    std::optional<VariableInputType> inputType;
    // What a chosen option pastes instead of its name; may be empty.
    std::optional<QString> copyText;
    // Trimmed, in written order; empty pieces are kept.
    QStringList modifiers;

    bool operator==(const VariableToken&) const = default;

    // `body` is the text between the braces.
    static VariableToken parse(const QString& body);
    // Offset of the first "|" outside a "<< >>" span.
    static std::optional<qsizetype> topLevelBarIndex(const QString& text);
    // Range of a trailing "[[type]]" that names a known input type.
    static std::optional<TextRange> typeRange(const QString& text);
};

// The key a variable's value is stored under: trimmed, lower-cased, every run
// of whitespace turned into "_".
QString normalizeVariableKey(const QString& name);
// The default label of a key: trimmed, its first character upper-cased.
QString labelForVariableKey(const QString& key);
