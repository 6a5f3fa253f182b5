/*
 * Answers straight from its single key frame and leaves the polynomial coefficients empty.
 */
#include "MVEngine/painting/MVDegenerateInterpolant.h"

#include <algorithm>

MVPolynomialInterpolant::Coefficients MVDegenerateInterpolant::calculateCoefficientsForKeyFrames(
    const MVKeyFrames&) const {
    return {};
}

double MVDegenerateInterpolant::valueOfPropertyNamed(const std::string& name, double) const {
    const auto& frame = keyFrames().front();
    const auto& names = frame->propertiesToInterpolate();
    // A name the frame does not list reads as 0, without asking the frame for it.
    if (std::find(names.begin(), names.end(), name) == names.end()) return 0;
    return frame->valueOfInterpolatedProperty(name);
}

std::vector<double> MVDegenerateInterpolant::valuesOfPropertyNamed(const std::string& name,
                                                                   std::span<const double> keys) const {
    // The key plays no part, so one lookup serves them all; no keys give an empty list.
    return std::vector<double>(keys.size(), valueOfPropertyNamed(name, 0));
}
