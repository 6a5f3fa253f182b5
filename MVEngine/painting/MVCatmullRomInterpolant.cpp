/*
 * Fits a cubic to each interpolated property by multiplying its values at four key frames with a
 * fixed basis matrix.
 */
#include "MVEngine/painting/MVCatmullRomInterpolant.h"

const std::array<std::array<float, 4>, 4>& MVCatmullRomInterpolant::basisMatrix() {
    // The first index picks the key frame, the second the power of the key.
    static const std::array<std::array<float, 4>, 4> matrix = {{
        {0.0f, -0.5f, 1.0f, -0.5f},
        {1.0f, 0.0f, -2.5f, 1.5f},
        {0.0f, 0.5f, 2.0f, -1.5f},
        {0.0f, 0.0f, -0.5f, 0.5f},
    }};
    return matrix;
}

MVPolynomialInterpolant::Coefficients MVCatmullRomInterpolant::calculateCoefficientsForKeyFrames(
    const MVKeyFrames& keyFrames) const {
    const auto& m = basisMatrix();
    Coefficients coefficients;
    for (const auto& name : keyFrames.front()->propertiesToInterpolate()) {
        float p[4];
        for (int k = 0; k < 4; ++k) p[k] = static_cast<float>(keyFrames[k]->valueOfInterpolatedProperty(name));
        float c[4];
        for (int i = 0; i < 4; ++i) {
            // Paired as the fit is specified, so every platform rounds the same way.
            volatile float first = p[0] * m[0][i] + p[1] * m[1][i];
            volatile float second = p[2] * m[2][i] + p[3] * m[3][i];
            c[i] = first + second;
        }
        // Highest power first, as in the linear case. Values 0, 1, 2, 3 give {0, 0, 1, 1}, that is
        // key + 1, running from 1 to 2.
        coefficients[name] = {c[3], c[2], c[1], c[0]};
    }
    return coefficients;
}
