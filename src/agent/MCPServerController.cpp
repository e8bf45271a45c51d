// Starting, stopping and watching the agent server.
#include "agent/MCPServerController.h"

#include "agent/MCPWriteCoordinator.h"
#include "library/LibrarySnapshotStore.h"
#include "platform/Preferences.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(agentServerLog, "io.quillory.mcp")

} // namespace

MCPServerController::MCPServerController(Preferences& preferences,
                                         const MCPToolHandlers::Context& tools, QObject* parent)
    : QObject(parent), preferences_(preferences), tools_(tools),
      isEnabled_(preferences.boolean(enabledKey, false))
{
}

MCPServerController::~MCPServerController()
{
    delete server_;
}

void MCPServerController::setEnabled(bool enabled)
{
    if (enabled == isEnabled_)
        return;
    isEnabled_ = enabled;
    preferences_.setValue(enabledKey, enabled);
    emit isEnabledChanged();
    if (enabled)
        start();
    else
        stop();
}

void MCPServerController::start()
{
    if (server_) {
        server_->stop();
        server_->deleteLater();
        server_ = nullptr;
    }
    setStatus(Status::starting());
    requestCount_ = 0;
    emit requestCountChanged();

    auto* server = new MCPHTTPServer(configuredPort(), tools_, this);
    server->owedAnswers = owedAnswers_;
    QPointer<MCPServerController> self(this);
    QPointer<MCPHTTPServer> reporter(server);
    // Reports and served requests of a server that has since been replaced
    // or stopped are dropped: they belong to no current start.
    server->onStateChange = [self, reporter](MCPHTTPServer::ServerState state) {
        if (!self || !reporter || self->server_ != reporter)
            return;
        switch (state.kind) {
        case MCPHTTPServer::ServerState::Kind::running:
            self->setStatus(Status::running(state.port));
            break;
        case MCPHTTPServer::ServerState::Kind::failed:
            self->setStatus(Status::failed(state.message));
            break;
        case MCPHTTPServer::ServerState::Kind::stopped:
            self->setStatus(Status::stopped());
            break;
        }
    };
    server->onRequestServed = [self, reporter] {
        if (!self || !reporter || self->server_ != reporter)
            return;
        ++self->requestCount_;
        emit self->requestCountChanged();
    };
    if (configureServer)
        configureServer(*server);
    server_ = server;
    server->start();
}

void MCPServerController::finishRequests()
{
    if (server_)
        server_->finishRequests(answerWaitMs);
    // A saved write is answered from here without waiting for the read tools
    // to see it: nobody reads after the quit, and the snapshot of a large
    // library, made after the save, would leave the quit's deadline time to
    // end the program between the save and its answer.
    tools_.snapshots.endWaits();
    // From here a write is answered, or in no save: one whose save outlasted
    // the wait is taken back, and one that comes later is refused.
    tools_.writes.endWrites();
    if (server_)
        server_->sendReadyAnswers();
    owedAnswers_->settle();
}

void MCPServerController::stop()
{
    if (server_) {
        server_->stop();
        server_->deleteLater();
        server_ = nullptr;
    }
    setStatus(Status::stopped());
}

std::optional<QString> MCPServerController::endpointURL() const
{
    if (status_.kind != Status::Kind::running)
        return std::nullopt;
    return QStringLiteral("http://127.0.0.1:%1/mcp").arg(status_.port);
}

quint16 MCPServerController::configuredPort() const
{
    const qint64 port = preferences_.integer(portKey, 0);
    return port >= 1024 && port <= 65535 ? quint16(port) : defaultPort;
}

void MCPServerController::setStatus(Status status)
{
    if (status == status_)
        return;
    // Held in `status` for the Integrations pane, and logged for whoever
    // runs the program without looking there.
    if (status.kind == Status::Kind::failed)
        qCWarning(agentServerLog, "The agent server could not start: %s",
                  qPrintable(status.message));
    status_ = std::move(status);
    emit statusChanged();
}
