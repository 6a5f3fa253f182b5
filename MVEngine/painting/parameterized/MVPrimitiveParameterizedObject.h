#pragma once

#include <cstddef>
#include <vector>

#include "platform/runtime/Object.h"

// A function from one parametric value to one value over a declared parametric range. Values
// outside the range are not refused: they extrapolate. Implementers are immutable, so a copy is
// the object itself (share the pointer).
class MVPrimitiveParameterizedObject : public pf::Object {
public:
    virtual double floatForParametricValue(double value) const = 0;
    virtual double minParametricValue() const = 0;
    virtual double maxParametricValue() const = 0;
};

// The hash shared by the primitive objects: a boost-style combination of the values' bit
// patterns, with both zeros hashing alike so that equal lists hash alike.
std::size_t MVHashOfDoubles(const std::vector<double>& values);
