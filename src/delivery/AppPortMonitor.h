// Which local ports of the app cards have a listening server, and on which
// port each app card was last started. Lives on the main thread; only the
// port probes (asked of the PortProbe seam) run on worker threads.
#pragma once

#include "platform/DesktopApps.h"
#include "platform/PortProbe.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DelayedCall;
class Preferences;
class Timers;
struct Snippet;

class AppPortMonitor : public QObject {
    Q_OBJECT
public:
    // Delays in milliseconds, shortened by tests.
    struct Timing {
        int pollInterval = 3000;
        std::vector<int> nudgeDelays{600, 1500, 3000, 5000};
        int openInterval = 400;
        int openDeadline = 60000;
        // How long xdg-open may work on a page before it counts as opened.
        int pageOpenWait = DesktopApps::openerWait;
    };

    static inline const QString startedOnKey = QStringLiteral("quillory.appRun.startedOn");

    // Asks `probe` about ports; polls, nudges and waits to open on `timers`.
    AppPortMonitor(Preferences& preferences, DesktopApps& desktop, PortProbe& probe, Timers& timers,
                   Timing timing, QObject* parent = nullptr);
    AppPortMonitor(Preferences& preferences, DesktopApps& desktop, PortProbe& probe,
                   Timers& timers);
    ~AppPortMonitor() override;

    const QSet<int>& running() const { return running_; }
    const QHash<QUuid, int>& startedOn() const { return startedOn_; }
    const QSet<int>& watched() const { return watched_; }

    // An app card's port: the recorded start port, else its preferred port.
    std::optional<int> port(const Snippet& snippet) const;

    // Records the port an app card was started on; nullopt removes the record.
    void setStartedPort(std::optional<int> port, const QUuid& snippetId);

    // Polls `ports` every pollInterval until stopPolling() or another
    // runPolling() replaces it. An empty set probes nothing.
    void runPolling(const QSet<int>& ports);
    void stopPolling();

    // One probe pass over the watched ports; `done` runs after it published.
    void refresh(std::function<void()> done = {});
    // Probe passes after each of the nudge delays; a new nudge replaces the running one.
    void nudge();

    // Whether a server listens on the loopback port (IPv4, then IPv6); the
    // answer arrives on the main thread.
    void isListening(int port, std::function<void(bool)> answer);
    // Who holds the port's listener; the answer arrives on the main thread.
    void holder(int port, std::function<void(PortProbe::Holder)> answer);
    // The first of port+1 ... port+50 that is valid, not taken and not listening.
    void nextFreePort(int port, const QSet<int>& taken,
                      std::function<void(std::optional<int>)> answer);

    // Waits for the port to listen, then runs `onListening` and opens the page.
    void openWhenListening(const QUuid& snippetId, int port, std::function<void()> onListening);
    void cancelPendingOpen(const QUuid& snippetId);
    bool hasPendingOpen(const QUuid& snippetId) const { return pendingOpens_.contains(snippetId); }

    // Hands the app's page to the browser; an opener that gives up within
    // pageOpenWait is reported with pageNotOpened.
    void openInBrowser(int port);
    static std::optional<QUrl> localURL(int port);

    static bool isValidPort(qint64 port) { return PortProbe::isValidPort(port); }

signals:
    // The running app's page at `url` reached no browser.
    void pageNotOpened(const QUrl& url);
    void runningChanged();
    void startedOnChanged();

private:
    void probeAsync(int port, std::function<void(bool)> answer);
    // Runs `question` on the pool and hands its result to `answer` here.
    template <class Answer>
    void askOffThread(std::function<Answer()> question, std::function<void(Answer)> answer);
    void pollOnce(quint64 generation);
    void nudgeStep(quint64 generation);
    void probeForOpen(const QUuid& snippetId, quint64 generation, int port);
    bool isCurrentOpen(const QUuid& snippetId, quint64 generation) const;
    void storeStartedOn();

    Preferences& preferences_;
    DesktopApps& desktop_;
    PortProbe& probe_;
    Timers& timers_;
    Timing timing_;
    QSet<int> running_;
    QHash<QUuid, int> startedOn_;
    QSet<int> watched_;
    quint64 pollGeneration_ = 0;
    std::unique_ptr<DelayedCall> nextPoll_;
    quint64 nudgeGeneration_ = 0;
    size_t nudgeIndex_ = 0;
    std::unique_ptr<DelayedCall> nextNudge_;
    struct PendingOpen {
        quint64 generation;
        std::function<void()> onListening;
        std::shared_ptr<DelayedCall> nextProbe;
        // Ends the wait when the port has not listened by the deadline.
        std::shared_ptr<DelayedCall> giveUp;
    };
    QHash<QUuid, PendingOpen> pendingOpens_;
    quint64 openGeneration_ = 0;
    // Declared last so that it is destroyed first: its destructor waits for
    // the running probes, whose answers are then dropped with this object.
    std::unique_ptr<QThreadPool> probes_;
};
