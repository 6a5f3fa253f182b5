/*
 * Evaluates, compares and hashes a polynomial held as a coefficient list.
 */
#include "MVEngine/painting/parameterized/MVPrimitivePolynomialInterpolant.h"

#include <bit>
#include <cstdint>
#include <typeinfo>

#include "MVKit/MVAssert.h"

std::size_t MVHashOfDoubles(const std::vector<double>& values) {
    std::uint64_t seed = 0;
    for (double value : values) {
        // 0.0 and -0.0 compare equal but differ in their bits, so both are mapped to 0; otherwise
        // equal polynomials could hash differently.
        const std::uint64_t h = value == 0 ? 0 : std::bit_cast<std::uint64_t>(value);
        seed ^= h + 0x9e3779b9u + (seed << 6) + (seed >> 2);
    }
    return static_cast<std::size_t>(seed);
}

MVPrimitivePolynomialInterpolant::MVPrimitivePolynomialInterpolant(std::vector<double> coefficients)
    : coefficients_(std::move(coefficients)) {
    // The member is tested, as the parameter has already been moved from.
    MVParameterAssert(coefficients_.size() > 0, "At least one coefficient must be provided.");
}

double MVPrimitivePolynomialInterpolant::floatForParametricValue(double value) const {
    double sum = 0;
    // Coefficients {4, 3} at 0.25 run 0 * 0.25 + 4 = 4, then 4 * 0.25 + 3 = 4.
    for (double c : coefficients_) {
        // Kept apart so that no fused multiply-add changes the rounding.
        volatile double product = sum * value;
        sum = product + c;
    }
    return sum;
}

bool MVPrimitivePolynomialInterpolant::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    // The exact type match is what makes the static_cast below valid.
    if (typeid(other) != typeid(*this)) return false;
    return static_cast<const MVPrimitivePolynomialInterpolant&>(other).coefficients_ == coefficients_;
}
