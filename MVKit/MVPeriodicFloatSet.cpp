/*
 * Lists the members of a periodic set of numbers that fall in an interval. startInfoForInterval
 * computes where to begin without walking from the pivot, and discreteValuesInInterval steps on
 * from there, switching between the short step within a run and the longer one across the gap.
 */
#include "MVKit/MVPeriodicFloatSet.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"

MVPeriodicFloatSet::MVPeriodicFloatSet(double pivotValue, std::size_t numberOfValuesPerSequence, double valueDistance,
                                       double sequenceDistance)
    : pivotValue_(pivotValue),
      numberOfValuesPerSequence_(numberOfValuesPerSequence),
      valueDistance_(valueDistance),
      sequenceDistance_(sequenceDistance) {
    // Checked before n - 1 is formed below, which would wrap around for an unsigned 0.
    MVParameterAssert(numberOfValuesPerSequence > 0, "Number of values per sequence must be positive");
    MVParameterAssert(valueDistance > 0, "Distance between consecutive values must be positive");
    MVParameterAssert(sequenceDistance > 0, "Distance between consecutive sequences must be positive");
    // With n = 3, d = 1 and s = 4 the period is 2 * 1 + 4 = 6.
    distanceOfFirstValues_ = static_cast<double>(numberOfValuesPerSequence - 1) * valueDistance + sequenceDistance;
}

MVPeriodicFloatSet::StartInfo MVPeriodicFloatSet::startInfoForInterval(const mv::Interval<double>& interval) const {
    const double n = static_cast<double>(numberOfValuesPerSequence_);
    const double period = distanceOfFirstValues_;
    // Floor, not truncation, so that minimums below the pivot select the run before them. With
    // pivot 0, period 6 and minimum 7.5, m is 1 and x is 1.5.
    const double m = std::floor((interval.minValue - pivotValue_) / period);
    const double x = interval.minValue - (pivotValue_ + m * period);
    // Kept in floating point until limited, so that no out-of-range or NaN quotient is converted
    // to an integer.
    double k = std::floor(x / valueDistance_);
    // In that example k = 1, giving the value 7 with 2 values left. A minimum of 9.5 lies in the
    // gap: k = 3 is limited to 2, giving 8 with 1 left.
    k = std::isnan(k) ? 0 : std::clamp(k, 0.0, n - 1);
    return {(pivotValue_ + k * valueDistance_) + m * period, numberOfValuesPerSequence_ - static_cast<std::size_t>(k)};
}

std::vector<double> MVPeriodicFloatSet::discreteValuesInInterval(const mv::Interval<double>& interval) const {
    // An infinite end would make the walk below endless.
    MVParameterAssert(!std::isinf(interval.minValue) && !std::isinf(interval.maxValue),
                      "The interval must be bounded to list its values");
    std::vector<double> values;
    // Written as a negation so that a NaN end also gives an empty list.
    if (!(interval.minValue <= interval.maxValue)) return values;
    StartInfo start = startInfoForInterval(interval);
    // Counted before walking: a step too small for the magnitude of the values would leave the
    // walk where it is, and a count too large would exhaust memory.
    const double magnitude =
        std::max({std::abs(start.value), std::abs(interval.minValue), std::abs(interval.maxValue)});
    MVParameterAssert(magnitude + sequenceDistance_ > magnitude &&
                          (numberOfValuesPerSequence_ == 1 || magnitude + valueDistance_ > magnitude),
                      "The set's spacing (%g, %g) is below the precision of values near %g", valueDistance_,
                      sequenceDistance_, magnitude);
    // An upper bound: from 7 to 13 it gives 2 periods, so 6 values, while the walk finds 7, 8, 12
    // and 13.
    const double periods = std::floor((interval.maxValue - start.value) / distanceOfFirstValues_) + 1;
    const double bound = periods * static_cast<double>(numberOfValuesPerSequence_);
    MVParameterAssert(bound <= static_cast<double>(kMaxListedValues),
                      "The interval holds about %g values of the set, more than %zu", bound, kMaxListedValues);
    values.reserve(static_cast<std::size_t>(bound));
    double value = start.value;
    std::size_t left = start.valuesLeftInSequence;
    while (value <= interval.maxValue) {
        // The start value can lie below the minimum, so it has to be tested.
        if (interval.contains(value)) values.push_back(value);
        if (left == 1) {
            value += sequenceDistance_;
            left = numberOfValuesPerSequence_;
        } else {
            value += valueDistance_;
            --left;
        }
    }
    return values;
}
