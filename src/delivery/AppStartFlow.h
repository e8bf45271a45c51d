// The steps of starting an app card, as a small state machine: it says what
// to ask next (is the recorded port still up? who holds the preferred one?
// which port is free?) and is told the answers, so that the order of the
// steps and what follows a start can be followed without a socket or a
// timer. The card actions do the asking and the starting.
#pragma once

#include "platform/PortProbe.h"

#include <optional>

struct Snippet;

class AppStartFlow {
public:
    enum class State {
        // Is the port the card was last started on still listening?
        checkingStartedPort,
        // Does anyone listen on the card's preferred port?
        checkingPreferredPort,
        // The preferred port is busy and the command takes {{port}}: the next
        // free port after it.
        findingFreePort,
        // The app runs already: open its page; nothing is started.
        openingRunning,
        // Start, on alternativePort() when there is one, then afterStart().
        starting,
    };

    // What follows a start that went ahead.
    enum class AfterStart {
        nothing,
        // Wait for the alternative port to listen, record it as the card's
        // port and open its page.
        recordAlternative,
        // Forget the recorded port and wait for the preferred port to listen,
        // then open its page.
        openPreferred,
    };

    // `startedOn`: the port the monitor recorded for the card, if any.
    AppStartFlow(const Snippet& snippet, std::optional<int> startedOn);

    State state() const { return state_; }
    // The port the current question is about: the recorded port while
    // checking it, else the preferred port.
    int port() const;
    std::optional<int> alternativePort() const { return alternative_; }
    AfterStart afterStart() const { return after_; }

    void startedPortAnswered(bool listening);
    void preferredPortAnswered(PortProbe::Holder holder);
    void freePortFound(std::optional<int> port);

private:
    void goPastStartedPort();

    State state_ = State::starting;
    std::optional<int> startedOn_;
    std::optional<int> preferred_;
    bool usesPlaceholder_ = false;
    std::optional<int> alternative_;
    AfterStart after_ = AfterStart::nothing;
};
