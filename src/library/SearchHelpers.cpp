/*
 * Spreads one piece of work over the calling thread and idle pool threads, counting the started
 * helpers so that the call returns only after the last one.
 */
#include "library/SearchHelpers.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

SearchHelpers::SearchHelpers()
{
    // One core is left to the caller, which takes part itself.
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

SearchHelpers::~SearchHelpers()
{
    pool_.waitForDone();
}

void SearchHelpers::together(qsizetype helpersWanted, const std::function<void()>& participate)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable allFinished;
        int running = 0;
        std::function<void()> participate;
    };
    // Shared ownership, as a helper may still be releasing the mutex when the caller returns.
    auto shared = std::make_shared<Shared>();
    shared->participate = participate;
    for (qsizetype h = 0; h < helpersWanted; ++h) {
        {
            // Counted before the start, or a quick helper would decrement first.
            std::lock_guard lock(shared->mutex);
            ++shared->running;
        }
        const bool started = pool_.tryStart([shared] {
            shared->participate();
            std::lock_guard lock(shared->mutex);
            if (--shared->running == 0)
                shared->allFinished.notify_all();
        });
        if (!started) {
            std::lock_guard lock(shared->mutex);
            --shared->running;
            break;
        }
    }
    participate();
    std::unique_lock lock(shared->mutex);
    shared->allFinished.wait(lock, [&] { return shared->running == 0; });
}
