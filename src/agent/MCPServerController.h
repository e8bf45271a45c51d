// The one switch of the agent server, made once by the composition root:
// persists the on/off choice, reads the port, owns the running MCPHTTPServer,
// mirrors its state into `status` and counts served requests.
#pragma once

#include "agent/MCPHTTPServer.h"
#include "agent/MCPToolHandlers.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Preferences;

class MCPServerController : public QObject {
    Q_OBJECT
public:
    struct Status {
        enum class Kind { running, failed, stopped, starting };
        Kind kind = Kind::stopped;
        quint16 port = 0;
        QString message;

        static Status running(quint16 port) { return {Kind::running, port, {}}; }
        static Status failed(QString message) { return {Kind::failed, 0, std::move(message)}; }
        static Status stopped() { return {}; }
        static Status starting() { return {Kind::starting, 0, {}}; }
        friend bool operator==(const Status&, const Status&) = default;
    };

    static inline const QString enabledKey = QStringLiteral("quillory.mcp.enabled");
    static inline const QString portKey = QStringLiteral("quillory.mcp.port");
    static constexpr quint16 defaultPort = 51703;

    // Creating it starts nothing; the servers it starts answer with `tools`,
    // which must outlive it. The choice and the port are kept in `preferences`.
    MCPServerController(Preferences& preferences, const MCPToolHandlers::Context& tools,
                        QObject* parent = nullptr);
    ~MCPServerController() override;

    Status status() const { return status_; }
    bool isEnabled() const { return isEnabled_; }
    int requestCount() const { return requestCount_; }

    // Stores the choice and starts or stops the server; the current value does nothing.
    void setEnabled(bool enabled);
    void start();
    void stop();
    // Lets the requests already read be answered before the program ends:
    // the workers finish theirs, and answers still to come (a write waiting
    // for its save) are waited for, at most `answerWaitMs`, well within the
    // quit's deadline. No connection is taken from then on, and no write:
    // those whose saves outlasted the wait are taken back unanswered, and
    // those saved are answered before this returns.
    void finishRequests();
    int answerWaitMs = 2000;
    // Any thread: blocks while a request handed to the tools has not been
    // answered, until finishRequests() has ended.
    void waitForOwedAnswers() { owedAnswers_->waitUntilPaid(); }

    // "http://127.0.0.1:<port>/mcp" while running.
    std::optional<QString> endpointURL() const;

    // "quillory.mcp.port" when it lies in 1024...65535, otherwise 51703.
    quint16 configuredPort() const;

    // Adjusts each new server before it starts (tests shorten its timings).
    std::function<void(MCPHTTPServer&)> configureServer;

signals:
    void statusChanged();
    void isEnabledChanged();
    void requestCountChanged();

private:
    void setStatus(Status status);

    Preferences& preferences_;
    const MCPToolHandlers::Context& tools_;
    Status status_;
    bool isEnabled_ = false;
    int requestCount_ = 0;
    MCPHTTPServer* server_ = nullptr;
    const std::shared_ptr<MCPOwedAnswers> owedAnswers_ = std::make_shared<MCPOwedAnswers>();
};
