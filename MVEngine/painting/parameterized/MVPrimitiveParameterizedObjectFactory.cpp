/*
 * Fits a constant, a line or a Catmull-Rom cubic to a run of plain numbers, and returns each as a
 * polynomial with its highest power first. Each factory checks the count before it indexes the
 * values.
 */
#include "MVEngine/painting/parameterized/MVPrimitiveParameterizedObjectFactory.h"

#include <array>

#include "MVKit/MVAssert.h"

namespace {

void verifyCount(const std::vector<double>& values, std::size_t required) {
    MVParameterAssert(values.size() == required,
                      "Number of provided values (%lu) doesn't correspond to number of required values (%lu)",
                      static_cast<unsigned long>(values.size()), static_cast<unsigned long>(required));
}

// Column k holds the weights of p_k for c0, c1, c2 and c3 (the key-frame interpolants keep their
// own copy of the same constant).
const std::array<std::array<float, 4>, 4>& catmullRomBasis() {
    // Entry m[k][i] is the weight of p_k in c_i. Only p1 weighs on c0, so the curve starts at p1;
    // the weights of each point add up to 0, except for p2 with 1, so it ends at p2.
    static const std::array<std::array<float, 4>, 4> matrix = {{
        {0.0f, -0.5f, 1.0f, -0.5f},
        {1.0f, 0.0f, -2.5f, 1.5f},
        {0.0f, 0.5f, 2.0f, -1.5f},
        {0.0f, 0.0f, -0.5f, 0.5f},
    }};
    return matrix;
}

}  // namespace

std::shared_ptr<MVPrimitiveParameterizedObject>
MVPrimitiveDegenerateInterpolantFactory::primitiveParameterizedObjectsFromValues(
    const std::vector<double>& values) const {
    verifyCount(values, numberOfRequiredValues());
    return MVPrimitivePolynomialInterpolant::withCoefficients({values[0]});
}

std::shared_ptr<MVPrimitiveParameterizedObject>
MVPrimitiveLinearInterpolantFactory::primitiveParameterizedObjectsFromValues(const std::vector<double>& values) const {
    verifyCount(values, numberOfRequiredValues());
    // Values 3 and 7 give {4, 3}, which is 3 at 0, 4 at 0.25 and 7 at 1.
    return MVPrimitivePolynomialInterpolant::withCoefficients({values[1] - values[0], values[0]});
}

std::shared_ptr<MVPrimitiveParameterizedObject>
MVPrimitiveCatmullRomInterpolantFactory::primitiveParameterizedObjectsFromValues(
    const std::vector<double>& values) const {
    verifyCount(values, numberOfRequiredValues());
    const auto& m = catmullRomBasis();
    float p[4];
    // Narrowing happens before the fit, so a value that float cannot hold exactly is already
    // rounded in the result.
    for (int k = 0; k < 4; ++k) p[k] = static_cast<float>(values[k]);
    double c[4];
    for (int i = 0; i < 4; ++i) {
        // Paired as the fit is defined, and kept apart from fused multiply-adds.
        volatile float first = p[0] * m[0][i] + p[1] * m[1][i];
        volatile float second = p[2] * m[2][i] + p[3] * m[3][i];
        c[i] = static_cast<float>(first + second);
    }
    // The order is reversed because the polynomial wants the cubic term first. Values 0, 0, 1, 0
    // give {-1.5, 2, 0.5, 0}, which is 1 at 1.
    return MVPrimitivePolynomialInterpolant::withCoefficients({c[3], c[2], c[1], c[0]});
}
