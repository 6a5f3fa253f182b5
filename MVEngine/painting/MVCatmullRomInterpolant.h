#pragma once

#include <array>

#include "MVEngine/painting/MVPolynomialInterpolant.h"

// The uniform Catmull-Rom spline (tension 0.5) through four key frames, running from the second
// (key 0) to the third (key 1). Coefficients are fitted in single precision.
class MVCatmullRomInterpolant : public MVPolynomialInterpolant {
    PF_CLASS(MVCatmullRomInterpolant, MVPolynomialInterpolant)
    MV_INTERPOLANT_KIND(MVCatmullRomInterpolant, 4, 1, 2)

    // Column k holds the weights of the k-th value in the coefficients c0 (constant) to c3.
    static const std::array<std::array<float, 4>, 4>& basisMatrix();

protected:
    Coefficients calculateCoefficientsForKeyFrames(const MVKeyFrames& keyFrames) const override;
};
