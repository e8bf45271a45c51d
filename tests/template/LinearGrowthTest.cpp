// The growth check itself, on work whose cost is set on a clock of the test's
// own: linear work passes even when one size, or each larger size a little,
// is slowed as by caches or a loaded machine, and work with a quadratic part
// fails.
#include "support/LinearGrowth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

TEST(LinearGrowthTest, PassesLinearWorkUnderLoadAndFailsQuadraticWork)
{
    // Nanoseconds one run on n items costs.
    using Cost = std::function<double(double n)>;
    const double perItem = 1000;
    // The default check's middle size, and its sizes below and above.
    const double middle = 4096;
    const double small = middle / 8;
    const double large = middle * 8;
    const struct {
        const char* name;
        Cost cost;
        bool linear;
    } cases[] = {
        {"linear", [&](double n) { return perItem * n; }, true},
        {"linear with a fixed start-up", [&](double n) { return 5'000'000 + perItem * n; }, true},
        {"n log n", [&](double n) { return perItem * n * std::log2(n) / 10; }, true},
        {"linear, the largest runs slowed 20 times",
         [&](double n) { return perItem * n * (n == large ? 20 : 1); }, true},
        {"linear, the two larger sizes slowed 20 times",
         [&](double n) { return perItem * n * (n > small ? 20 : 1); }, true},
        {"linear, each larger size slowed 2.5 times more",
         [&](double n) { return perItem * n * std::pow(2.5, std::log(n / small) / std::log(8)); },
         true},
        {"quadratic", [&](double n) { return perItem * n * n / small; }, false},
        {"linear with a quadratic part four times as large at the middle size",
         [&](double n) { return perItem * n + 4 * perItem * n * n / middle; }, false},
    };
    for (const auto& c : cases) {
        qint64 now = 0;
        const auto result =
            growth::growsLinearly([&](int n) { return [&, n] { now += qint64(c.cost(n)); }; },
                                  int(middle), [&now] { return now; });
        EXPECT_EQ(bool(result), c.linear) << c.name << ": " << result.message();
    }
}
