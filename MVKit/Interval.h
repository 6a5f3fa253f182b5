#pragma once

#include <cstdint>

namespace mv {

// An interval of values; each end is open or closed. An end type of Closed (1) includes that
// endpoint, any other value excludes it.
template <class T>
struct Interval {
    enum EndPointType : std::int32_t { Open = 0, Closed = 1 };

    T minValue{};
    T maxValue{};
    std::int32_t minEndPointType = Open;
    std::int32_t maxEndPointType = Open;

    bool contains(T value) const {
        bool aboveMin = minEndPointType == Closed ? value >= minValue : value > minValue;
        bool belowMax = maxEndPointType == Closed ? value <= maxValue : value < maxValue;
        return aboveMin && belowMax;
    }
};

}  // namespace mv
