#pragma once

#include <vector>

#include "MVKit/Interval.h"

// A discrete set of real numbers that lists its members inside an interval.
class MVFloatSet {
public:
    virtual ~MVFloatSet() = default;
    // The set's values inside the interval (honouring open and closed ends), ascending.
    virtual std::vector<double> discreteValuesInInterval(const mv::Interval<double>& interval) const = 0;
};
