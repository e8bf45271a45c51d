// Checks that work grows in proportion to its input rather than with its
// square: the same operation on a small and a sixteen-times-larger input,
// timed in one run. Linear work takes about sixteen times as long on the
// larger input, quadratic work 256 times; the check's limit of 64 lies a
// factor of four from either, so a loaded machine that slows the larger runs
// fourfold still passes linear work, and work whose quadratic part is a
// quarter of its linear part on the small input still fails. Time is the
// test thread's processor time, so other processes on a busy machine don't
// count, and each size keeps its fastest of several runs, taken in turns.
#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>

#include <time.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace growth {

// Processor time the calling thread has used, in nanoseconds.
inline qint64 threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

using Clock = std::function<qint64()>;

// How long one run of `work` took, in nanoseconds of `clock`; short work is
// repeated until it has taken a millisecond, so that the clock's steps don't
// count.
inline qint64 runTime(const std::function<void()>& work, const Clock& clock)
{
    const qint64 start = clock();
    qint64 runs = 0;
    qint64 elapsed = 0;
    do {
        work();
        ++runs;
        elapsed = clock() - start;
    } while (elapsed < 1'000'000 && runs < 1000);
    return std::max<qint64>(elapsed / runs, 1);
}

// The work `prepare(n)` returns, for n = `size` / 4 and n = 4 × `size`: the
// larger may take at most 64 times as long as the smaller. Preparing (making
// the input) is not timed.
template <class Prepare>
::testing::AssertionResult growsLinearly(const Prepare& prepare, int size = 4096,
                                         const Clock& clock = &threadTime)
{
    const int small = size / 4;
    const int large = size * 4;
    const std::function<void()> smallWork = prepare(small);
    const std::function<void()> largeWork = prepare(large);
    // An untimed run brings code and caches in.
    smallWork();
    qint64 smallTime = std::numeric_limits<qint64>::max();
    qint64 largeTime = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        smallTime = std::min(smallTime, runTime(smallWork, clock));
        largeTime = std::min(largeTime, runTime(largeWork, clock));
    }
    const double ratio = double(largeTime) / double(smallTime);
    if (ratio < 64)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "n=" << small << " took " << smallTime / 1000 << " us, n=" << large << " took "
           << largeTime / 1000 << " us: " << ratio << " times as long";
}

} // namespace growth
