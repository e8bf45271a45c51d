// Checks that work grows in proportion to its input rather than with its
// square: the same operation on three inputs, each eight times the one before,
// timed in one run. Linear work takes about eight times as long at each step,
// quadratic work 64 times; the check fails only when both steps take more
// than 8^1.5 (about 22.6) times as long, a factor of 2.8 from either. A
// machine effect that sets in at one size (the larger input leaving a cache,
// a slow spell of the machine) slows one step, which linear work survives
// however large it is; linear work fails only when both steps are slowed
// 2.8 times each. Quadratic work fails once its quadratic part is about three
// times its linear part at the middle size.
//
// Time is the test thread's processor time, so other processes on a busy
// machine don't count, and each size keeps its fastest of several runs, taken
// in turns. While the check runs, the allocator keeps the memory it is given
// back: otherwise large blocks go back to the system when freed and come back
// as fresh pages that the kernel clears on first touch, a cost per page that
// differs severalfold between machines and that, on the larger inputs only,
// looked like superlinear work.
#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cmath>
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

// For its lifetime, freed memory stays in the allocator's heap (no block gets
// pages of its own, the heap's top is never given back), so that runs after
// the first reuse pages that are already there. Restores glibc's defaults.
class KeptHeap {
public:
    KeptHeap()
    {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
    ~KeptHeap()
    {
        mallopt(M_MMAP_MAX, 65536);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    }
    KeptHeap(const KeptHeap&) = delete;
    KeptHeap& operator=(const KeptHeap&) = delete;
};

// The work `prepare(n)` returns, for n = `size` / 8, `size` and 8 × `size`:
// fails when both steps take more than 8^1.5 times as long. Preparing (making
// the input) is not timed.
template <class Prepare>
::testing::AssertionResult growsLinearly(const Prepare& prepare, int size = 4096,
                                         const Clock& clock = &threadTime)
{
    const KeptHeap heap;
    const int sizes[] = {size / 8, size, size * 8};
    std::function<void()> work[3];
    qint64 times[3];
    for (int i = 0; i < 3; ++i) {
        work[i] = prepare(sizes[i]);
        // An untimed run brings code and caches in and grows the heap to what the size needs.
        work[i]();
        times[i] = std::numeric_limits<qint64>::max();
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i)
            times[i] = std::min(times[i], runTime(work[i], clock));
    }
    const double limit = std::pow(8.0, 1.5);
    const double first = double(times[1]) / double(times[0]);
    const double second = double(times[2]) / double(times[1]);
    if (first <= limit || second <= limit)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (int i = 0; i < 3; ++i)
        failure << "n=" << sizes[i] << " took " << times[i] / 1000 << " us, ";
    return failure << "the steps " << qRound(first) << " and " << qRound(second)
                   << " times as long (limit " << qRound(limit) << ")";
}

} // namespace growth
