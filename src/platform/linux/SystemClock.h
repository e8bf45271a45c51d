// The system's wall clock, in local time.
#pragma once

#include "platform/Clock.h"

#include <QDateTime>

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
