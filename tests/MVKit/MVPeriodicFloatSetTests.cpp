/*
 * Checks a set of numbers that repeats without end in both directions: sequences of n values
 * spaced d apart, with a gap s between the last value of one sequence and the first of the next.
 * Listing the values in an interval begins at a start value at or below the interval's minimum and
 * steps upward from there. The remaining tests cover the derived period and the inputs that must
 * be refused, among them listings that would never end or would grow too large.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MVKit/MVAssert.h"
#include "MVKit/MVPeriodicFloatSet.h"

namespace {

using Interval = mv::Interval<double>;
constexpr auto Open = Interval::Open;
constexpr auto Closed = Interval::Closed;

TEST(MVPeriodicFloatSet, ListsTheValuesInsideAnInterval) {
    struct Case {
        MVPeriodicFloatSet set;
        Interval interval;
        std::vector<double> expected;
    };
    // Set A: p = 0, n = 3, d = 1, s = 2 (period 4): ... -4 -3 -2 | 0 1 2 | 4 5 6 | 8 ...
    // Set B: p = 0, n = 1, d = 1, s = 5 (period 5): ... 0 | 5 | 10 | 15 ...
    // Set C: p = 0.5, n = 2, d = 0.25, s = 1 (period 1.25): ... -0.75 -0.5 | 0.5 0.75 | 1.75 2 | 3 3.25 ...
    const MVPeriodicFloatSet a(0, 3, 1, 2), b(0, 1, 1, 5), c(0.5, 2, 0.25, 1);
    // Covers ends on a value, ends inside a gap, negative sequences, and empty or reversed
    // intervals. For set A, [3, 8] starts in the gap after 2 and gives 4, 5, 6, 8, while [-4, -4]
    // holds -4 only when both ends are closed.
    const Case cases[] = {
        {a, {0, 6, Closed, Closed}, {0, 1, 2, 4, 5, 6}},
        {a, {0, 6, Open, Open}, {1, 2, 4, 5}},
        {a, {2.5, 3.5, Closed, Closed}, {}},
        {a, {3, 8, Closed, Closed}, {4, 5, 6, 8}},
        {a, {-3.5, -1, Closed, Closed}, {-3, -2}},
        {a, {-4, -4, Closed, Closed}, {-4}},
        {a, {-4, -4, Closed, Open}, {}},
        {a, {6, 2, Closed, Closed}, {}},
        {b, {3, 12, Closed, Closed}, {5, 10}},
        {b, {-10, 0, Open, Closed}, {-5, 0}},
        {c, {-1, 2, Closed, Closed}, {-0.75, -0.5, 0.5, 0.75, 1.75, 2}},
        {c, {0.5, 2, Closed, Open}, {0.5, 0.75, 1.75}},
        {c, {0.5, 2, 7, 1}, {0.75, 1.75, 2}},  // any end type other than 1 is open
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.set.discreteValuesInInterval(k.interval), k.expected)
            << "pivot " << k.set.pivotValue() << ", interval [" << k.interval.minValue << ", " << k.interval.maxValue
            << "]";
}

// The start may lie below the minimum, so a listing still has to drop it if it is outside the
// interval. The count includes the start value itself.
TEST(MVPeriodicFloatSet, StartsAtTheLastValueNotAboveTheMinimum) {
    const MVPeriodicFloatSet set(0, 3, 1, 2);
    struct Case {
        double minimum;
        double value;
        std::size_t left;
    };
    // With period 4, a minimum of 3 lies in the gap after 0 1 2, so the start is 2 with one value
    // left. For -0.5 the sequence is -4 -3 -2, so the start is -2; rounding the division toward
    // zero would pick the wrong sequence.
    const Case cases[] = {
        {0, 0, 3}, {1.5, 1, 2}, {3, 2, 1}, {4.5, 4, 3}, {-3.5, -4, 3}, {-0.5, -2, 1},
    };
    for (const auto& c : cases) {
        auto start = set.startInfoForInterval({c.minimum, 100, Closed, Closed});
        EXPECT_EQ(start.value, c.value) << c.minimum;
        EXPECT_EQ(start.valuesLeftInSequence, c.left) << c.minimum;
    }
}

TEST(MVPeriodicFloatSet, StoresItsParametersAndPeriod) {
    const MVPeriodicFloatSet set(1.5, 3, 1, 2);
    EXPECT_EQ(set.pivotValue(), 1.5);
    EXPECT_EQ(set.numberOfValuesPerSequence(), 3u);
    EXPECT_EQ(set.valueDistance(), 1);
    EXPECT_EQ(set.sequenceDistance(), 2);
    // The period is (n - 1) * d + s = 2 * 1 + 2 = 4.
    EXPECT_EQ(set.distanceOfFirstValues(), 4);
    // With one value per sequence, d drops out: 0 * 3 + 0.5 = 0.5.
    EXPECT_EQ(MVPeriodicFloatSet(0, 1, 3, 0.5).distanceOfFirstValues(), 0.5);
}

TEST(MVPeriodicFloatSet, RefusesInvalidParameters) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::size_t n;
        double d, s;
        const char* message;
    };
    // The second row breaks all three rules and expects the message about the count, which fixes
    // the order of the checks. NaN compares false with everything, so the checks have to ask for
    // "> 0"; a test for "<= 0" would let it pass.
    const Case cases[] = {
        {0, 1, 1, "numberOfValuesPerSequence > 0 in "},
        {0, 0, 0, ". Number of values per sequence must be positive"},
        {3, 0, 1, ". Distance between consecutive values must be positive"},
        {3, nan, 1, ". Distance between consecutive values must be positive"},
        {3, 1, -1, ". Distance between consecutive sequences must be positive"},
        {3, 1, nan, "sequenceDistance > 0 in "},
    };
    for (const auto& c : cases) {
        try {
            MVPeriodicFloatSet(0, c.n, c.d, c.s);
            ADD_FAILURE() << "accepted " << c.n << ", " << c.d << ", " << c.s;
        } catch (const MVInvalidArgumentException& e) {
            EXPECT_NE(e.reason().find(c.message), std::string::npos) << e.reason();
        }
    }
}

TEST(MVPeriodicFloatSet, RefusesIntervalsWithAnInfiniteEnd) {
    const MVPeriodicFloatSet set(0, 3, 1, 2);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(set.discreteValuesInInterval({0, inf, Closed, Closed}), MVInvalidArgumentException);
    EXPECT_THROW(set.discreteValuesInInterval({-inf, 0, Closed, Closed}), MVInvalidArgumentException);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN end is not refused like an infinite one; no value compares as inside, so the list is
    // empty.
    EXPECT_TRUE(set.discreteValuesInInterval({nan, 5, Closed, Closed}).empty());
}

// A step lost to rounding would repeat one value forever, so such listings are refused instead of
// started.
TEST(MVPeriodicFloatSet, RefusesListingsThatCannotAdvanceOrAreTooLarge) {
    // At 1e17 the spacing between doubles is 16: a step of 1 or 5 leaves the value where it was.
    const MVPeriodicFloatSet coarse(0, 3, 1, 5);
    EXPECT_THROW(coarse.discreteValuesInInterval({1e17, 1e17 + 100, Closed, Closed}), MVInvalidArgumentException);
    const MVPeriodicFloatSet single(0, 1, 1, 1);
    EXPECT_THROW(single.discreteValuesInInterval({1e17, 1e17 + 100, Closed, Closed}), MVInvalidArgumentException);
    // 10^12 values would be listed.
    const MVPeriodicFloatSet fine(0, 4, 1e-9, 1e-9);
    // At eight bytes a value the list would take about 8 TB, so the refusal has to come before it
    // is filled.
    EXPECT_THROW(fine.discreteValuesInInterval({0, 1000, Closed, Closed}), MVInvalidArgumentException);

    // Large values whose steps still advance, and many values that are not too many, are listed.
    const MVPeriodicFloatSet far(0, 2, 1, 3);
    // The period is 1 + 3 = 4 and 1e15 is a multiple of 4, so the interval opens on the first
    // value of a sequence. Whole numbers of this size are still exact in a double.
    const auto values = far.discreteValuesInInterval({1e15, 1e15 + 8, Closed, Closed});
    const std::vector<double> expected = {1e15, 1e15 + 1, 1e15 + 4, 1e15 + 5, 1e15 + 8};
    EXPECT_EQ(values, expected);
    // 1 / 1024 is exact in binary, so repeated steps do not drift. The count is 1000 * 1024 =
    // 1024000, and the open end leaves out 1000 itself.
    const MVPeriodicFloatSet dense(0, 1, 1.0 / 1024, 1.0 / 1024);
    EXPECT_EQ(dense.discreteValuesInInterval({0, 1000, Closed, Open}).size(), 1024000u);
}

}  // namespace
