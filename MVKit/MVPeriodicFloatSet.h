#pragma once

#include <cstddef>
#include <vector>

#include "MVKit/MVFloatSet.h"

// Runs of n values d apart, repeating with a gap s between the last value of one run and the first
// of the next, placed so that the pivot is the first value of a run:
// { pivot + m * P + k * d : m any integer, k = 0 ... n-1 } with the period P = (n - 1) * d + s.
class MVPeriodicFloatSet : public MVFloatSet {
public:
    // n must be positive, d and s above zero (parameter assertions, checked in that order).
    MVPeriodicFloatSet(double pivotValue, std::size_t numberOfValuesPerSequence, double valueDistance,
                       double sequenceDistance);

    double pivotValue() const { return pivotValue_; }
    std::size_t numberOfValuesPerSequence() const { return numberOfValuesPerSequence_; }
    double valueDistance() const { return valueDistance_; }
    double sequenceDistance() const { return sequenceDistance_; }
    double distanceOfFirstValues() const { return distanceOfFirstValues_; }

    // At most this many values are listed.
    static constexpr std::size_t kMaxListedValues = 1u << 24;

    // Neither end of the interval may be infinite, the set's steps must advance at the magnitude of
    // the interval's values, and the listing may hold no more than kMaxListedValues values
    // (parameter assertions): otherwise the listing would never end or could not be held.
    std::vector<double> discreteValuesInInterval(const mv::Interval<double>& interval) const override;

    // Where the walk through an interval starts: the last value of the set that is not above the
    // interval's minimum (or the last value of the run before the gap holding it), and how many
    // values of its run are left, counting itself.
    struct StartInfo {
        double value;
        std::size_t valuesLeftInSequence;
    };
    StartInfo startInfoForInterval(const mv::Interval<double>& interval) const;

private:
    double pivotValue_;
    std::size_t numberOfValuesPerSequence_;
    double valueDistance_;
    double sequenceDistance_;
    double distanceOfFirstValues_ = 0;
};
