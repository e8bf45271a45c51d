// How the card actions send a finished text to another application and run
// an app card's command lines in a terminal window. The launcher reports once,
// on the main thread, whether the launch went through; it shows its own
// failures to the user.
#pragma once

#include "library/LaunchTarget.h"

#include <QString>

#include <functional>

class CardLauncher {
public:
    using Done = std::function<void(bool launched)>;

    virtual ~CardLauncher() = default;

    virtual void send(const QString& text, LaunchTarget target, Done done) = 0;
    virtual void runInTerminal(const QString& commandLine, Done done) = 0;
};

// Stands in while this build has no launcher: every launch fails with an
// alert saying so, and nothing is sent.
class UnavailableLauncher final : public CardLauncher {
public:
    void send(const QString& text, LaunchTarget target, Done done) override;
    void runInTerminal(const QString& commandLine, Done done) override;

    static QString failureTitle(LaunchTarget target);
    static inline const QString failureText =
        QStringLiteral("Launching isn\u2019t available in this build.");
};
