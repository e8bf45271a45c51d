#include "delivery/AppStartFlow.h"

#include "delivery/AppPortMonitor.h"
#include "delivery/AppRunCommands.h"
#include "library/Snippet.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(appStartLog, "quillory.apps")

// The port the card's command names, else its valid app-run port; with
// {{port}} the command names none of its own.
std::optional<int> knownPort(const Snippet& snippet)
{
    if (!AppRunCommands::isAppCard(snippet))
        return std::nullopt;
    if (!snippet.usesPortPlaceholder()) {
        if (const auto detected = AppRunCommands::detectedPort(snippet.content.toString()))
            return detected;
    }
    if (snippet.appRun->port && AppPortMonitor::isValidPort(*snippet.appRun->port))
        return static_cast<int>(*snippet.appRun->port);
    return std::nullopt;
}

} // namespace

AppStartFlow::AppStartFlow(const Snippet& snippet, std::optional<int> startedOn)
    : startedOn_(startedOn), preferred_(knownPort(snippet)),
      usesPlaceholder_(snippet.usesPortPlaceholder())
{
    if (startedOn_)
        state_ = State::checkingStartedPort;
    else
        goPastStartedPort();
}

int AppStartFlow::port() const
{
    if (state_ == State::checkingStartedPort)
        return *startedOn_;
    return preferred_.value_or(0);
}

void AppStartFlow::goPastStartedPort()
{
    state_ = preferred_ ? State::checkingPreferredPort : State::starting;
}

void AppStartFlow::startedPortAnswered(bool listening)
{
    if (state_ != State::checkingStartedPort)
        return;
    if (listening)
        state_ = State::openingRunning;
    else
        goPastStartedPort();
}

void AppStartFlow::preferredPortAnswered(PortProbe::Holder holder)
{
    if (state_ != State::checkingPreferredPort)
        return;
    if (holder == PortProbe::Holder::nobody) {
        state_ = State::starting;
        after_ = AfterStart::openPreferred;
        return;
    }
    // Another account's listener is as busy as our own; the start line can't
    // tell whose it is, so the reason is only written down here.
    if (holder == PortProbe::Holder::anotherUser)
        qCInfo(appStartLog) << "port" << *preferred_ << "is held by another user";
    // Without {{port}} the start line's own check reports the busy port in
    // the terminal, and no page is opened.
    state_ = usesPlaceholder_ ? State::findingFreePort : State::starting;
}

void AppStartFlow::freePortFound(std::optional<int> port)
{
    if (state_ != State::findingFreePort)
        return;
    alternative_ = port;
    after_ = port ? AfterStart::recordAlternative : AfterStart::nothing;
    state_ = State::starting;
}
