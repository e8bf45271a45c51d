// The growth check itself, on work whose cost is set on a clock of the test's
// own: linear work passes even when the larger runs are slowed as on a loaded
// machine, and work with a quadratic part fails.
#include "support/LinearGrowth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

TEST(LinearGrowthTest, PassesLinearWorkUnderLoadAndFailsQuadraticWork)
{
    // Nanoseconds one run on n items costs.
    using Cost = std::function<double(double n)>;
    const double perItem = 1000;
    // The default check's size, and its small input.
    const int size = 4096;
    const double small = size / 4;
    const struct {
        const char* name;
        Cost cost;
        bool linear;
    } cases[] = {
        {"linear", [&](double n) { return perItem * n; }, true},
        {"linear with a fixed start-up", [&](double n) { return 5'000'000 + perItem * n; }, true},
        {"n log n", [&](double n) { return perItem * n * std::log2(n) / 10; }, true},
        {"linear, the larger runs slowed 3.5 times by load",
         [&](double n) { return perItem * n * (n > size ? 3.5 : 1); }, true},
        {"quadratic", [&](double n) { return perItem * n * n / small; }, false},
        {"linear with a quadratic part half as large on the small input",
         [&](double n) { return perItem * n + perItem * n * n / small / 2; }, false},
    };
    for (const auto& c : cases) {
        qint64 now = 0;
        const auto result =
            growth::growsLinearly([&](int n) { return [&, n] { now += qint64(c.cost(n)); }; }, 4096,
                                  [&now] { return now; });
        EXPECT_EQ(bool(result), c.linear) << c.name << ": " << result.message();
    }
}
