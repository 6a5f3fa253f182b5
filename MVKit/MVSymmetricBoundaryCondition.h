#pragma once

#include <concepts>

#include "MVKit/MVVector.h"

// A rule that maps positions outside a signal back into it.
template <class T>
concept MVBoundaryCondition = requires(float position, float length) {
    { T::boundaryConditionForPosition(position, length) } -> std::same_as<float>;
};

// Mirrors positions at the ends of the signal: [0, L) stays, [L, 2L) maps to 2L - x, [-L, 0) to
// -x, repeating with period 2L. An odd multiple of L maps to L itself.
class MVSymmetricBoundaryCondition {
public:
    // The length must be above zero (parameter assertion). Computed in single precision.
    static float boundaryConditionForPosition(float position, float length);

    // Mirrors each coordinate that lies outside [0, size) on its axis, with that axis's size
    // (narrowed to float) as the length; coordinates inside, and NaN coordinates, stay.
    template <class Size>
    requires requires(const Size& s) {
        s.width;
        s.height;
    }
    static MVVector2 boundaryConditionForPoint(MVVector2 point, const Size& size) {
        return {mirrorCoordinate(point.x, static_cast<float>(size.width)),
                mirrorCoordinate(point.y, static_cast<float>(size.height))};
    }

private:
    static float mirrorCoordinate(float coordinate, float length) {
        bool outside = coordinate < 0 || coordinate >= length;
        return outside ? boundaryConditionForPosition(coordinate, length) : coordinate;
    }
};

static_assert(MVBoundaryCondition<MVSymmetricBoundaryCondition>);
