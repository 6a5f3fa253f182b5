#pragma once

#include "MVEngine/painting/MVPolynomialInterpolant.h"

// A straight line from the first key frame (key 0) to the second (key 1).
class MVLinearInterpolant : public MVPolynomialInterpolant {
    PF_CLASS(MVLinearInterpolant, MVPolynomialInterpolant)
    MV_INTERPOLANT_KIND(MVLinearInterpolant, 2, 0, 2)

protected:
    Coefficients calculateCoefficientsForKeyFrames(const MVKeyFrames& keyFrames) const override;
};
