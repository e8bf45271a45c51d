// How the card actions send a finished text to another application and run
// an app card's command lines in a terminal window. The launcher reports once,
// on the main thread, whether the launch went through or why not; it shows
// its own failures to the user.
#pragma once

#include "delivery/SnippetLauncher.h"
#include "library/LaunchTarget.h"

#include <QMap>
#include <QString>

#include <functional>

class CardLauncher {
public:
    using Done = SnippetLauncher::Completion;

    virtual ~CardLauncher() = default;

    virtual void send(const QString& text, LaunchTarget target, Done done) = 0;
    // What the approval says about where `text` goes.
    virtual QString destinationSentence(const QString& text, LaunchTarget target) const = 0;
    // `environment` holds values the command line refers to; the terminal
    // window gets them as environment variables.
    virtual void runInTerminal(const QString& commandLine,
                               const QMap<QString, QString>& environment, Done done) = 0;
    // Shows a failure of a launch that never reached the launcher, the way
    // the launcher shows its own.
    virtual void presentError(const SnippetLauncher::LaunchError& error) = 0;
};

// The snippet launcher; a failure is shown with its alert before `done` hears of it.
class SnippetCardLauncher final : public CardLauncher {
public:
    explicit SnippetCardLauncher(SnippetLauncher& launcher) : launcher_(launcher) {}

    void send(const QString& text, LaunchTarget target, Done done) override;
    QString destinationSentence(const QString& text, LaunchTarget target) const override;
    void runInTerminal(const QString& commandLine, const QMap<QString, QString>& environment,
                       Done done) override;
    void presentError(const SnippetLauncher::LaunchError& error) override;

private:
    SnippetLauncher& launcher_;
};
