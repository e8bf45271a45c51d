/*
 * Keeps one clock for the whole process, a SystemClock made at the first shared() unless
 * setShared() has filled the slot.
 */
#include "platform/Clock.h"

namespace {
std::shared_ptr<Clock>& sharedSlot()
{
    static std::shared_ptr<Clock> slot;
    return slot;
}
} // namespace

Clock& Clock::shared()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<SystemClock>();
    return *slot;
}

void Clock::setShared(std::shared_ptr<Clock> clock) { sharedSlot() = std::move(clock); }
