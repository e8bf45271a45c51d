// One snippet: a template text with its declared custom variables, an optional
// launch target and app-run settings. Compared by value.
#pragma once

#include "library/AppRun.h"
#include "library/BoxedOptional.h"
#include "library/CustomVariable.h"
#include "library/LaunchTarget.h"
#include "text/CompactText.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

struct Snippet {
    QUuid id;
    CompactText content;
    QList<CustomVariable> customVariables; // in order of first use
    QString description;
    std::optional<LaunchTarget> launchTarget;
    BoxedOptional<AppRun> appRun;
    // Written by an agent, or restored with a launch target, and not yet
    // marked reviewed by the user.
    bool needsReview = false;

    bool operator==(const Snippet&) const = default;

    // Rebuilds customVariables from the tokens of content: existing variables
    // keep their order and labels, new ones follow in order of first use.
    void syncCustomVariables();
    // Declares the variable named `rawKey` with `type`, or retypes it.
    void setInputType(VariableInputType type, const QString& rawKey);
    // content holds a {{port}} token (any spacing, any capitals).
    bool usesPortPlaceholder() const;
    // An app card with enough settings to be started.
    bool isRunnableApp() const;
    // The custom variables that a token of the live copied text names (any
    // letter case, with or without an input type or modifiers), in declared
    // order; system variable names never. Tokens inside static, note and
    // description blocks don't count. customVariables must be up to date.
    QList<CustomVariable> askedVariables() const;
};
