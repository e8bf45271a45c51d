// Port probes on a small worker pool; polling, nudges and the wait-and-open
// loop as delayed calls on the main thread.
#include "delivery/AppPortMonitor.h"

#include "delivery/AppRunCommands.h"

#include "platform/DesktopApps.h"
#include "platform/Preferences.h"
#include "platform/Timers.h"

#include <QMetaType>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace {
// Goes by the stored type, not by whether the value converts: the string "3000" and the double
// 3000.0 are both refused.
bool isInteger(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Reads back what storeStartedOn() writes. One value that is not an integer drops the whole map,
// while a key that is not a UUID loses only its own entry.
QHash<QUuid, int> readStartedOn(const QVariant& stored)
{
    QHash<QUuid, int> out;
    if (stored.metaType().id() != QMetaType::QVariantMap)
        return out;
    const QVariantMap map = stored.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!isInteger(it.value()))
            return {};
    }
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QUuid id = QUuid::fromString(it.key());
        if (!id.isNull())
            out.insert(id, static_cast<int>(it.value().toLongLong()));
    }
    return out;
}
} // namespace

// The two delayed calls are made once and restarted for each round. They read their generation as
// they fire; the refresh they begin keeps that number, and so can tell on its end whether it was
// overtaken.
AppPortMonitor::AppPortMonitor(Preferences& preferences, DesktopApps& desktop, PortProbe& probe,
                               Timers& timers, Timing timing, QObject* parent)
    : QObject(parent), preferences_(preferences), desktop_(desktop), probe_(probe), timers_(timers),
      timing_(std::move(timing)),
      nextPoll_(timers.delayedCall([this] { pollOnce(pollGeneration_); })),
      nextNudge_(timers.delayedCall([this] { nudgeStep(nudgeGeneration_); })),
      probes_(std::make_unique<QThreadPool>())
{
    startedOn_ = readStartedOn(preferences_.value(startedOnKey));
    probes_->setMaxThreadCount(16);
    probes_->setThreadPriority(QThread::LowPriority);
}

AppPortMonitor::AppPortMonitor(Preferences& preferences, DesktopApps& desktop, PortProbe& probe,
                               Timers& timers)
    : AppPortMonitor(preferences, desktop, probe, timers, Timing{})
{
}

// Workers use the probe and post their answers to this object, so it must outlive them. Answers
// still queued when it goes are dropped by Qt with it.
AppPortMonitor::~AppPortMonitor()
{
    probes_->waitForDone();
}

// The port recorded at the start wins over the one the card prefers; a snippet that is no app card
// has none, even with a record.
std::optional<int> AppPortMonitor::port(const Snippet& snippet) const
{
    if (!AppRunCommands::isAppCard(snippet))
        return std::nullopt;
    if (const auto it = startedOn_.constFind(snippet.id); it != startedOn_.constEnd())
        return it.value();
    return AppRunCommands::preferredPort(snippet);
}

// No port removes the record. The whole map is stored and the signal sent even when nothing
// changed.
void AppPortMonitor::setStartedPort(std::optional<int> port, const QUuid& snippetId)
{
    if (port)
        startedOn_.insert(snippetId, *port);
    else
        startedOn_.remove(snippetId);
    storeStartedOn();
    emit startedOnChanged();
}

void AppPortMonitor::storeStartedOn()
{
    QVariantMap map;
    for (auto it = startedOn_.begin(); it != startedOn_.end(); ++it)
        map.insert(it.key().toString(QUuid::WithoutBraces).toUpper(), it.value());
    preferences_.setValue(startedOnKey, map);
}

// The new generation keeps a refresh still under way from starting the timer again, so there is
// one chain of polls. The first pass goes out at once; an empty set only ends the polling.
void AppPortMonitor::runPolling(const QSet<int>& ports)
{
    const quint64 generation = ++pollGeneration_;
    nextPoll_->stop();
    watched_ = ports;
    if (!ports.isEmpty())
        pollOnce(generation);
}

// `watched_` stays as it was, so a later nudge() still probes those ports. A pass under way still
// updates `running_`, but starts no other.
void AppPortMonitor::stopPolling()
{
    ++pollGeneration_;
    nextPoll_->stop();
}

// The interval counts from the end of a pass, so slow probes delay the next poll instead of piling
// up.
void AppPortMonitor::pollOnce(quint64 generation)
{
    refresh([this, generation] {
        if (generation == pollGeneration_)
            nextPoll_->start(timing_.pollInterval);
    });
}

// Probes a copy of the watched ports side by side; the last answer to come in runs `finish`. The
// answers share `pass` without a lock because they all arrive on this object's thread.
void AppPortMonitor::refresh(std::function<void()> done)
{
    const QSet<int> ports = watched_;
    struct Pass {
        qsizetype remaining;
        QSet<int> listening;
    };
    auto pass = std::make_shared<Pass>(Pass{ports.size(), {}});
    auto finish = [this, ports, pass, done] {
        // The watched set may have changed while the probes ran. If 3000 and 5173 answered but
        // only 5173 and 8080 are watched now, just 5173 counts as running.
        const QSet<int> now = pass->listening & watched_;
        if (now != running_) {
            running_ = now;
            emit runningChanged();
        }
        // A copy, because setStartedPort() changes `startedOn_` inside the loop and its signal may
        // lead to further changes.
        const QHash<QUuid, int> records = startedOn_;
        for (auto it = records.begin(); it != records.end(); ++it) {
            // A port this pass did not ask about proves nothing: after a pass over 3000 alone, a
            // record on 8080 stays.
            if (ports.contains(it.value()) && !now.contains(it.value()))
                setStartedPort(std::nullopt, it.key());
        }
        if (done)
            done();
    };
    // With no ports no answer would ever bring the count to zero, so `finish` is posted here;
    // `done` still runs, and not before refresh() returns.
    if (ports.isEmpty()) {
        QTimer::singleShot(0, this, finish);
        return;
    }
    for (int port : ports) {
        probeAsync(port, [pass, port, finish](bool listens) {
            if (listens)
                pass->listening.insert(port);
            // Each port answers exactly once, an invalid one with false, so three ports count 3,
            // 2, 1, 0.
            if (--pass->remaining == 0)
                finish();
        });
    }
}

// Begins the row of delayed refreshes again from its first delay, apart from the polling and its
// timer.
void AppPortMonitor::nudge()
{
    ++nudgeGeneration_;
    nudgeIndex_ = 0;
    nextNudge_->stop();
    if (!timing_.nudgeDelays.empty())
        nextNudge_->start(timing_.nudgeDelays.front());
}

void AppPortMonitor::nudgeStep(quint64 generation)
{
    refresh([this, generation] {
        // A newer nudge has restarted the delays.
        if (generation != nudgeGeneration_)
            return;
        // Each delay starts when the refresh before it has ended. With two delays the index goes
        // to 1, which starts the second, then to 2, which ends the row.
        if (++nudgeIndex_ < timing_.nudgeDelays.size())
            nextNudge_->start(timing_.nudgeDelays[nudgeIndex_]);
    });
}

void AppPortMonitor::isListening(int port, std::function<void(bool)> answer)
{
    probeAsync(port, std::move(answer));
}

void AppPortMonitor::holder(int port, std::function<void(PortProbe::Holder)> answer)
{
    if (!isValidPort(port)) {
        // Posted rather than called, so that the answer comes after holder() has returned, as it
        // does from a worker.
        QTimer::singleShot(0, this, [answer] { answer(PortProbe::Holder::nobody); });
        return;
    }
    askOffThread<PortProbe::Holder>([&probe = probe_, port] { return probe.holder(port); },
                                    std::move(answer));
}

void AppPortMonitor::probeAsync(int port, std::function<void(bool)> answer)
{
    if (!isValidPort(port)) {
        QTimer::singleShot(0, this, [answer] { answer(false); });
        return;
    }
    askOffThread<bool>([&probe = probe_, port] { return probe.isListening(port); },
                       std::move(answer));
}

// Runs `question` on a worker and `answer` back on this object's thread. Up to 16 questions run at
// once, so the probe's methods must bear calls from several threads.
template <class Answer>
void AppPortMonitor::askOffThread(std::function<Answer()> question,
                                  std::function<void(Answer)> answer)
{
    probes_->start([this, question = std::move(question), answer = std::move(answer)] {
        const Answer found = question();
        QMetaObject::invokeMethod(
            this, [answer, found] { answer(found); }, Qt::QueuedConnection);
    });
}

// Tries the 50 ports above `port` one after another and answers with the first that is valid, not
// taken and not listening, or with nothing. From 3000, with 3001 taken and 3002 listening, the
// answer is 3003. If every candidate is skipped without a probe, the answer comes before this
// returns.
void AppPortMonitor::nextFreePort(int port, const QSet<int>& taken,
                                  std::function<void(std::optional<int>)> answer)
{
    struct Search {
        int next;
        int last;
        QSet<int> taken;
        std::function<void(std::optional<int>)> answer;
    };
    auto search = std::make_shared<Search>(Search{port + 1, port + 50, taken, std::move(answer)});
    // The function holds itself, which keeps the search alive between probes. Both ends of the
    // search clear it; otherwise the search and its answer would never be freed.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, search, step] {
        while (search->next <= search->last &&
               (!isValidPort(search->next) || search->taken.contains(search->next)))
            ++search->next;
        if (search->next > search->last) {
            search->answer(std::nullopt);
            *step = nullptr;
            // Clearing the function destroyed the captures this call runs on, so nothing that uses
            // them may follow.
            return;
        }
        // Moved on before the probe, so that the next step starts with the port after this one.
        const int candidate = search->next++;
        probeAsync(candidate, [search, step, candidate](bool listens) {
            if (!listens) {
                search->answer(candidate);
                *step = nullptr;
            } else {
                (*step)();
            }
        });
    };
    (*step)();
}

// The first probe comes after one interval, not at once. A second call for the same snippet
// replaces the first. When the deadline passes, the entry is dropped: no page is opened and
// `onListening` does not run.
void AppPortMonitor::openWhenListening(const QUuid& snippetId, int port,
                                       std::function<void()> onListening)
{
    const quint64 generation = ++openGeneration_;
    PendingOpen open{generation, std::move(onListening),
                     timers_.delayedCall([this, snippetId, generation, port] {
                         probeForOpen(snippetId, generation, port);
                     }),
                     timers_.delayedCall([this, snippetId, generation] {
                         if (!isCurrentOpen(snippetId, generation))
                             return;
                         // This call is still running: it goes on the next turn.
                         QMetaObject::invokeMethod(
                             this, [ended = pendingOpens_.take(snippetId)] {},
                             Qt::QueuedConnection);
                     })};
    // Started once for the whole wait, while the probe's delay starts again after each silent
    // answer.
    open.giveUp->start(timing_.openDeadline);
    open.nextProbe->start(timing_.openInterval);
    pendingOpens_.insert(snippetId, std::move(open));
}

// False once the open has ended, was cancelled or was replaced. If a second call made generation
// 2, a late answer for generation 1 finds 2 and is ignored.
bool AppPortMonitor::isCurrentOpen(const QUuid& snippetId, quint64 generation) const
{
    const auto it = pendingOpens_.constFind(snippetId);
    return it != pendingOpens_.constEnd() && it->generation == generation;
}

void AppPortMonitor::probeForOpen(const QUuid& snippetId, quint64 generation, int port)
{
    probeAsync(port, [this, snippetId, generation, port](bool listens) {
        if (!isCurrentOpen(snippetId, generation))
            return;
        if (!listens) {
            // The check above makes the lookup sound: for a missing key, operator[] would insert
            // an empty entry.
            pendingOpens_[snippetId].nextProbe->start(timing_.openInterval);
            return;
        }
        // Taken out before the callback runs, so that the callback can begin a new wait for the
        // same snippet without losing it here. Cancelling from the callback no longer stops the
        // page.
        const auto callback = pendingOpens_.take(snippetId).onListening;
        if (callback)
            callback();
        openInBrowser(port);
    });
}

// A probe already under way is not stopped; its answer finds no entry and does nothing.
void AppPortMonitor::cancelPendingOpen(const QUuid& snippetId)
{
    pendingOpens_.remove(snippetId);
}

void AppPortMonitor::openInBrowser(int port)
{
    const auto url = localURL(port);
    if (!url)
        return;
    // The end may be reported after the monitor is gone, hence the guarded pointer. Every end but
    // a hand-over is told as a page that did not open.
    desktop_.openUrl(
        *url, DesktopApps::endedWithin(timing_.pageOpenWait,
                                       [self = QPointer(this), url = *url](const OpenerEnd& end) {
                                           if (self && end.kind != OpenerEnd::Kind::handedOver)
                                               emit self->pageNotOpened(url);
                                       }));
}

std::optional<QUrl> AppPortMonitor::localURL(int port)
{
    const QUrl url(QStringLiteral("http://localhost:") + QString::number(port));
    // A port beyond 65535, such as 70000, makes the URL invalid, and openInBrowser() then does
    // nothing.
    if (!url.isValid())
        return std::nullopt;
    return url;
}
