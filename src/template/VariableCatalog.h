// The fixed vocabulary of the template language: the system variables with
// their variants, the modifier categories with their options, and the rows that
// describe each input type. Icons are symbol names kept as data; the UI maps
// them to its own icons.
#pragma once

#include "template/VariableInputType.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct VariableSubVariant {
    QString name;
    QString description;

    bool operator==(const VariableSubVariant&) const = default;
};

// Catalog entry of one system variable.
struct VariableDefinition {
    QString name;
    QString icon;
    QString description;
    QList<VariableSubVariant> subVariants;

    bool operator==(const VariableDefinition&) const = default;

    // The six system variables, in catalog order.
    static const QList<VariableDefinition>& all();
    // The entry whose name equals `name` exactly; callers lower-case first.
    static std::optional<VariableDefinition> named(const QString& name);
};

struct ModifierOption {
    QString name;
    QString description;

    bool operator==(const ModifierOption&) const = default;
};

struct ModifierCategory {
    QString name;
    QString icon;
    QString description;
    QList<ModifierOption> modifiers;

    bool operator==(const ModifierCategory&) const = default;

    static const QList<ModifierCategory>& all();
};

// How the editor's autocomplete presents one input type.
struct InputTypeRow {
    VariableInputType type;
    QString title;
    QString description;
    QString icon;
};

// One row per input type, in the order of allVariableInputTypes.
const QList<InputTypeRow>& inputTypeRows();
const InputTypeRow& inputTypeRow(VariableInputType type);
