/*
 * Declares the interpolant for one key frame, which overrides both value methods so that they need
 * no polynomial.
 */
#pragma once

#include "MVEngine/painting/MVPolynomialInterpolant.h"

// A constant: every key gives the single key frame's values.
class MVDegenerateInterpolant : public MVPolynomialInterpolant {
    PF_CLASS(MVDegenerateInterpolant, MVPolynomialInterpolant)
    MV_INTERPOLANT_KIND(MVDegenerateInterpolant, 1, 0, 1)

    double valueOfPropertyNamed(const std::string& name, double key) const override;
    std::vector<double> valuesOfPropertyNamed(const std::string& name, std::span<const double> keys) const override;

protected:
    // Gives an empty set, as both value methods read the frame itself.
    Coefficients calculateCoefficientsForKeyFrames(const MVKeyFrames& keyFrames) const override;
};
