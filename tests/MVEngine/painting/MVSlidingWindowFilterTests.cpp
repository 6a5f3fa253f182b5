/*
 * Checks that a filter built from a list of weights returns the weighted average of its most
 * recent values, the newest one under the last weight. The first push into an empty window fills
 * every slot with that value, so the output starts at the value itself instead of climbing from
 * zero. Each later push drops the oldest value, and clearing the window makes the next push a
 * first one again.
 */
#include "MVEngine/painting/MVSlidingWindowFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The touch-radius kernel computed here from its definition: one half of a Gaussian of standard
// deviation 5 samples, peak on the newest value, normalised.
std::vector<double> halfGaussian() {
    std::vector<double> kernel;
    double sum = 0;
    for (int i = 0; i <= 10; ++i) {
        kernel.push_back(std::exp(-0.02 * (i - 10) * (i - 10)));
        sum += kernel.back();
    }
    // Weights that sum to 1 are what let a constant input of 10 come out as 10.
    for (double& w : kernel) w /= sum;
    return kernel;
}

TEST(MVSlidingWindowFilterTest, FirstValueFillsTheWindowAndLaterOnesFollowWithTheKernelsLag) {
    MVSlidingWindowFilter filter(halfGaussian());
    EXPECT_EQ(filter.weightedAverageForLastValue(), 0) << "empty window";
    EXPECT_NEAR(filter.pushValueAndFilter(10), 10, 1e-12);
    EXPECT_EQ(filter.values().size(), 11u);
    EXPECT_NEAR(filter.pushValueAndFilter(10), 10, 1e-12);
    EXPECT_NEAR(filter.pushValueAndFilter(10), 10, 1e-12);
    // Only the newest weight sees the jump.
    EXPECT_NEAR(filter.pushValueAndFilter(20), 11.527977, 1e-6);
    // The raw weights sum to 6.5446, so the two newest are 1 / 6.5446 = 0.152798 and exp(-0.02) /
    // 6.5446 = 0.149772; the other nine slots still hold 10.
    EXPECT_NEAR(filter.pushValueAndFilter(20), 10 + 10 * (0.152798 + 0.149772), 1e-5);
    EXPECT_EQ(filter.values().size(), 11u);
    EXPECT_EQ(filter.values().back(), 20);

    filter.clear();
    EXPECT_TRUE(filter.values().empty());
    EXPECT_NEAR(filter.pushValueAndFilter(3), 3, 1e-12) << "a new run starts unchanged, whatever came before";
}

TEST(MVSlidingWindowFilterTest, OldestValueTakesTheFirstWeight) {
    MVSlidingWindowFilter filter({0.5, 0.25, 0.25});
    filter.pushValueAndFilter(0);
    filter.pushValueAndFilter(4);  // window 0 0 4
    EXPECT_DOUBLE_EQ(filter.weightedAverageForLastValue(), 1);
    // The window is now 0 4 8, giving 1 + 2 = 3; a reversed kernel would give 5. The next push
    // leaves 4 8 0, giving 2 + 2 = 4.
    EXPECT_DOUBLE_EQ(filter.pushValueAndFilter(8), 0 * 0.5 + 4 * 0.25 + 8 * 0.25);
    EXPECT_DOUBLE_EQ(filter.pushValueAndFilter(0), 4 * 0.5 + 8 * 0.25);
}

}  // namespace
