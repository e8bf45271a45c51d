/*
 * Sorts a delivery's result into the agent's terms, testing for a declined approval and a failed
 * paste before falling back to the failure's description.
 */
#include "delivery/FillOutcome.h"

FillOutcome FillOutcome::of(const SnippetDelivery::Outcome& outcome)
{
    if (outcome)
        return launched(true);
    const SnippetDelivery::Failure& failure = outcome.error();
    if (failure.kind == SnippetDelivery::Failure::Kind::declined)
        return of(Kind::cancelled);
    if (failure.launchError &&
        failure.launchError->kind() == SnippetLauncher::LaunchError::pasteFailed)
        return launched(false);
    return failed(failure.description());
}
