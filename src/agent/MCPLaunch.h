// What launch_snippet works with: what a snippet still needs from the user
// before it can go out. What the tool asks of the desktop (the fill form,
// the delivery with its approval and launcher) comes in through Services,
// which the composition root connects.
#pragma once

#include "delivery/FillOutcome.h"
#include "delivery/SnippetDelivery.h"
#include "library/CustomVariable.h"
#include "library/LaunchTarget.h"
#include "library/Snippet.h"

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
    // Renders, approves, clears the review mark of what was shown and
    // launches, as every delivery does.
    std::function<void(SnippetDelivery::Request request, SnippetDelivery::Done done)> deliver;
};

} // namespace MCPLaunch
