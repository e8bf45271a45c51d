// Waits on an injectable clock: the debounces and delays of the editor wait
// on a DelayedCall rather than on a QTimer of their own, so that tests can
// step a manual clock and decide without sleeping. The running program's are
// SystemTimers (platform/linux).
#pragma once

#include <functional>
#include <memory>

// A restartable single-shot wait and what runs when it ends.
class DelayedCall {
public:
    virtual ~DelayedCall() = default;
    // Starts the wait anew; the action runs once, `msecs` from now.
    virtual void start(int msecs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class Timers {
public:
    virtual ~Timers() = default;
    virtual std::unique_ptr<DelayedCall> delayedCall(std::function<void()> action) = 0;
};
