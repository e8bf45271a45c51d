// The clocks and the idle waits the GUI benchmarks share: CPU time of the
// process and of the calling thread, an event loop left to run, and one run
// until the window is idle.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

namespace bench {

inline double processCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double threadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the event loop for `milliseconds`, as an idle program would.
inline void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// What a window went through from the start of `start`: when it was last
// busy (`start` itself, a turn of the event loop of 50 ms or more, or `ready`
// not yet true), and its longest turn. Ends once it has stayed free for a
// second, or after a minute: a window never idle shows as busy for that long.
struct Busy {
    qint64 untilIdleMs = 0;
    qint64 longestTurnMs = 0;
};

inline Busy runUntilIdle(const std::function<void()>& start, const std::function<bool()>& ready)
{
    QElapsedTimer clock;
    clock.start();
    start();
    Busy busy;
    busy.untilIdleMs = clock.elapsed();
    busy.longestTurnMs = busy.untilIdleMs;
    for (;;) {
        const qint64 before = clock.elapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 after = clock.elapsed();
        busy.longestTurnMs = std::max(busy.longestTurnMs, after - before);
        if (after - before >= 50 || !ready())
            busy.untilIdleMs = after;
        else if (after - busy.untilIdleMs >= 1000)
            return busy;
        if (after >= 60'000)
            return busy;
        if (after - before < 5)
            QThread::msleep(1);
    }
}

} // namespace bench
