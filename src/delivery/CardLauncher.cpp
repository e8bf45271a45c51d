/*
 * Passes each call on to the snippet launcher, wrapping the completion of the two that launch
 * something so that a failure is shown before the caller hears of it.
 */
#include "delivery/CardLauncher.h"

namespace {

SnippetLauncher::Completion reportingTo(SnippetLauncher& launcher, CardLauncher::Done done)
{
    // The launcher is captured by reference, so it must outlive the pending launch.
    return [&launcher, done = std::move(done)](const SnippetLauncher::Launched& launched) {
        if (!launched)
            launcher.presentError(launched.error());
        // Success and failure both get here; an empty callback is skipped, since calling one would
        // throw.
        if (done)
            done(launched);
    };
}

} // namespace

void SnippetCardLauncher::send(const QString& text, LaunchTarget target, Done done)
{
    launcher_.send(text, target, reportingTo(launcher_, std::move(done)));
}

QString SnippetCardLauncher::destinationSentence(const QString& text, LaunchTarget target) const
{
    return launcher_.destinationSentence(text, target);
}

void SnippetCardLauncher::runInTerminal(const QString& commandLine,
                                        const QMap<QString, QString>& environment, Done done)
{
    launcher_.runInTerminal(commandLine, environment, reportingTo(launcher_, std::move(done)));
}

void SnippetCardLauncher::presentError(const SnippetLauncher::LaunchError& error)
{
    launcher_.presentError(error);
}
