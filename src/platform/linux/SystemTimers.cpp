#include "platform/linux/SystemTimers.h"

#include <QTimer>

namespace {

class TimerCall final : public DelayedCall {
public:
    explicit TimerCall(std::function<void()> action)
    {
        timer_.setSingleShot(true);
        // A coarse timer may end up to 5% early; waits such as an agent's
        // "at the latest" answer are promised in whole seconds.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(action));
    }
    void start(int msecs) override { timer_.start(msecs); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<DelayedCall> SystemTimers::delayedCall(std::function<void()> action)
{
    return std::make_unique<TimerCall>(std::move(action));
}
