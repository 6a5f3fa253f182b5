#pragma once

#include <optional>

#include "platform/foundation/Value.h"

namespace pf {

// One reading of where the device was: a coordinate in degrees (north and east positive) with the
// readings that came with it. A negative accuracy, course or speed means "not known", as does an
// altitude that is not a number.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = -1;            // metres above sea level
    double horizontalAccuracy = -1;  // metres
    double verticalAccuracy = -1;    // metres
    double course = -1;              // degrees clockwise from true north
    double speed = -1;               // metres per second
    std::optional<Date> timestamp;

    bool operator==(const Location&) const = default;
};

// Which way the device pointed, in degrees clockwise from north. A negative true heading means
// the true heading is not known and only the magnetic one holds.
struct Heading {
    double trueHeading = -1;
    double magneticHeading = 0;

    bool operator==(const Heading&) const = default;
};

}  // namespace pf
