// A custom variable a snippet declares: the key its value is stored under,
// the label the fill form shows, and the kind of field it asks for.
#pragma once

#include "template/VariableInputType.h"

#include <QString>

struct CustomVariable {
    QString key; // normalised (see normalizeVariableKey)
    QString label;
    VariableInputType inputType = VariableInputType::text;

    bool operator==(const CustomVariable&) const = default;
};
