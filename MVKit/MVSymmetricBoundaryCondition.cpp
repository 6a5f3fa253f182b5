/*
 * Folds a position by its remainder and the parity of its interval: with length 4, position -1
 * gives remainder 3 and quotient -1, which is odd, so the result is 1.
 */
#include "MVKit/MVSymmetricBoundaryCondition.h"

#include <cmath>

#include "MVKit/MVAssert.h"

float MVSymmetricBoundaryCondition::boundaryConditionForPosition(float position, float length) {
    MVParameterAssert(length > 0, "Length must be positive");
    float remainder = std::fmod(position, length);
    if (remainder < 0) remainder += length;
    float quotient = std::floor(position / length);
    bool odd = std::fmod(quotient, 2.0f) != 0;
    return odd ? length - remainder : remainder;
}
