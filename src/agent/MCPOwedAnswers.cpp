// The count of answers owed and its wait.
#include "agent/MCPOwedAnswers.h"

void MCPOwedAnswers::owe()
{
    const std::lock_guard lock(mutex_);
    ++owed_;
}

void MCPOwedAnswers::pay()
{
    {
        const std::lock_guard lock(mutex_);
        --owed_;
    }
    changed_.notify_all();
}

void MCPOwedAnswers::settle()
{
    {
        const std::lock_guard lock(mutex_);
        settled_ = true;
    }
    changed_.notify_all();
}

void MCPOwedAnswers::waitUntilPaid()
{
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so a pay or settle that came first is not missed;
    // settled_ stays true, so later waits return at once.
    changed_.wait(lock, [this] { return owed_ == 0 || settled_; });
}
