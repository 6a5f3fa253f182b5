/*
 * Fits a straight line to each property of two key frames.
 */
#include "MVEngine/painting/MVLinearInterpolant.h"

MVPolynomialInterpolant::Coefficients MVLinearInterpolant::calculateCoefficientsForKeyFrames(
    const MVKeyFrames& keyFrames) const {
    Coefficients coefficients;
    const auto& first = keyFrames.front();
    const auto& last = keyFrames.back();
    for (const auto& name : first->propertiesToInterpolate()) {
        double a = first->valueOfInterpolatedProperty(name);
        double b = last->valueOfInterpolatedProperty(name);
        // Slope first, then the value at key 0: going from 2 to 6 gives {4, 2}, so key 0.5 yields
        // 4.
        coefficients[name] = {b - a, a};
    }
    return coefficients;
}
