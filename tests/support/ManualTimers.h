// A clock that moves only when a test steps it: the delayed calls made from
// it come due in the order of their times, as the steps pass them.
#pragma once

#include "platform/Timers.h"

#include <QtGlobal>

#include <optional>
#include <set>
#include <utility>

class ManualTimers final : public Timers {
public:
    std::unique_ptr<DelayedCall> delayedCall(std::function<void()> action) override
    {
        return std::make_unique<Call>(*this, std::move(action));
    }

    // Moves the clock `msecs` ahead, running each call that comes due on the
    // way at its own time (a call it starts runs too when due by the end).
    void advance(qint64 msecs)
    {
        const qint64 end = now_ + msecs;
        while (Call* next = nextDue(end)) {
            now_ = *next->due;
            next->due.reset();
            next->action();
        }
        now_ = end;
    }

    qint64 now() const { return now_; }

    // How many calls are waiting to come due.
    qsizetype waiting() const
    {
        qsizetype count = 0;
        for (const Call* call : calls_)
            count += call->due ? 1 : 0;
        return count;
    }

private:
    struct Call final : DelayedCall {
        Call(ManualTimers& timers, std::function<void()> run)
            : owner(timers), action(std::move(run))
        {
            owner.calls_.insert(this);
        }
        ~Call() override { owner.calls_.erase(this); }
        void start(int msecs) override
        {
            due = owner.now_ + msecs;
            order = owner.started_++;
        }
        void stop() override { due.reset(); }
        bool isActive() const override { return due.has_value(); }

        ManualTimers& owner;
        std::function<void()> action;
        std::optional<qint64> due;
        quint64 order = 0; // calls due at the same time run in the order they were started
    };

    Call* nextDue(qint64 end) const
    {
        Call* next = nullptr;
        for (Call* call : calls_) {
            if (call->due && *call->due <= end &&
                (!next || std::pair(*call->due, call->order) < std::pair(*next->due, next->order)))
                next = call;
        }
        return next;
    }

    qint64 now_ = 0;
    quint64 started_ = 0;
    std::set<Call*> calls_;
};
