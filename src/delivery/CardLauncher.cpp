#include "delivery/CardLauncher.h"

#include "delivery/SnippetLauncher.h"

namespace {

SnippetLauncher::Completion reportingTo(CardLauncher::Done done)
{
    return [done = std::move(done)](std::optional<SnippetLauncher::LaunchError> error) {
        if (error)
            SnippetLauncher::presentError(*error);
        if (done)
            done(!error);
    };
}

} // namespace

void SnippetCardLauncher::send(const QString& text, LaunchTarget target, Done done)
{
    SnippetLauncher::send(text, target, reportingTo(std::move(done)));
}

void SnippetCardLauncher::runInTerminal(const QString& commandLine,
                                        const QMap<QString, QString>& environment, Done done)
{
    SnippetLauncher::runInTerminal(commandLine, environment, reportingTo(std::move(done)));
}
