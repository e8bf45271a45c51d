// A clock that stands still until the test moves it.
#pragma once

#include "platform/Clock.h"

#include <utility>

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }
    void advance(qint64 msecs) { at_ = at_.addMSecs(msecs); }

private:
    QDateTime at_;
};
