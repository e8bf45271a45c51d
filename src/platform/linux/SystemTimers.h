// Waits on QTimer, in the thread that starts them.
#pragma once

#include "platform/Timers.h"

#include <functional>
#include <memory>

class SystemTimers final : public Timers {
public:
    std::unique_ptr<DelayedCall> delayedCall(std::function<void()> action) override;
};
