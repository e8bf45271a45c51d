// What launch_snippet works with: what a snippet still needs from the user
// before it can go out, and how the fill form and the launcher answer. What
// the tool asks of the desktop (the fill form, the approval dialog, the
// launcher) comes in through Services, which the composition root connects.
#pragma once

#include "library/CustomVariable.h"
#include "library/LaunchTarget.h"
#include "library/Snippet.h"
#include "template/SystemVariableExpander.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace MCPLaunch {

// What a launch still needs from the user.
struct InputNeeds {
    // Variables of the copied text without a value among the agent's, in
    // the order of the snippet's customVariables.
    QList<CustomVariable> unfilled;
    // The content holds a choice control.
    bool hasChoices = false;

    bool operator==(const InputNeeds&) const = default;
};

struct InputCheck {
    // The snippet with its customVariables derived from its content again.
    Snippet working;
    // The custom variables that occur in the copied text.
    QList<CustomVariable> present;
    InputNeeds needs;
};

// A variable counts when a token names it (label lower-cased, or key) in
// the live copied text; values are matched by key exactly. Without values
// every present variable is unfilled.
InputCheck inputNeeds(const Snippet& snippet, const std::optional<QHash<QString, QString>>& values);

// How a launch handed to the fill form ended. The launcher's answer to a
// direct launch takes the same form: launched, pasted or with the text left
// on the clipboard, or failed with the error's description.
struct FillOutcome {
    enum class Kind { launched, failed, awaitingInput, cancelled, busy };
    Kind kind = Kind::cancelled;
    bool pasted = false; // with launched
    QString message;     // with failed

    static FillOutcome launched(bool pasted) { return {Kind::launched, pasted, {}}; }
    static FillOutcome failed(QString message) { return {Kind::failed, false, std::move(message)}; }
    static FillOutcome of(Kind kind) { return {kind, false, {}}; }

    bool operator==(const FillOutcome&) const = default;
};

using Answer = std::function<void(FillOutcome)>;

// What the tool asks of the desktop side. Every call is made on the main
// thread and answers there, once, possibly much later.
struct Services {
    // The floating fill form for `snippet` (whose launchTarget is `target`),
    // asking `variables` with `seed` as the starting values; it renders,
    // asks for approval, clears the review mark and launches on its own.
    std::function<void(const Snippet& snippet, LaunchTarget target,
                       const QList<CustomVariable>& variables, const QHash<QString, QString>& seed,
                       Answer answer)>
        fillAndLaunch;
    // The clipboard, time and running number a launch of the snippet
    // expands its system variables with.
    std::function<ExpansionContext(const QUuid& snippetID)> expansionContext;
    // The user approved this content for this target for good.
    std::function<bool(const Snippet& snippet)> isTrusted;
    // The approval dialog, worded for an agent, showing `text`. `approved`
    // is true for both "Always for This Snippet" (whose trust is recorded
    // before the answer) and "Just This Once".
    std::function<void(const Snippet& snippet, const QString& text,
                       std::function<void(bool approved)> answer)>
        confirm;
    std::function<void(const QString& text, LaunchTarget target, Answer answer)> launch;
};

} // namespace MCPLaunch
