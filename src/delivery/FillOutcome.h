// How a launch handed to the floating fill form ended, as the agent that
// asked for it hears it: launched (pasted, or with the text left on the
// clipboard), failed with the error's description, still waiting for the
// user, cancelled, or refused because another form is open. A direct launch
// of the agent's is answered in the same terms.
#pragma once

#include "delivery/SnippetDelivery.h"

#include <QString>

struct FillOutcome {
    enum class Kind { launched, failed, awaitingInput, cancelled, busy };
    Kind kind = Kind::cancelled;
    bool pasted = false; // with launched: false when the text was left on the clipboard
    QString message;     // with failed

    static FillOutcome launched(bool pasted) { return {Kind::launched, pasted, {}}; }
    static FillOutcome failed(QString message) { return {Kind::failed, false, std::move(message)}; }
    static FillOutcome of(Kind kind) { return {kind, false, {}}; }
    // A delivery's end: a refused approval is a cancel, a paste that didn't
    // happen a launch with the text on the clipboard.
    static FillOutcome of(const SnippetDelivery::Outcome& outcome);

    bool operator==(const FillOutcome&) const = default;
};
