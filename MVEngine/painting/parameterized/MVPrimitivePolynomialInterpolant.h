#pragma once

#include <memory>
#include <vector>

#include "MVEngine/painting/parameterized/MVPrimitiveParameterizedObject.h"

// A polynomial in the parametric value, coefficients from the highest power down to the constant
// term, over the range 0 to 1.
class MVPrimitivePolynomialInterpolant final : public MVPrimitiveParameterizedObject {
public:
    // At least one coefficient (parameter assertion).
    explicit MVPrimitivePolynomialInterpolant(std::vector<double> coefficients);
    static std::shared_ptr<MVPrimitivePolynomialInterpolant> withCoefficients(std::vector<double> coefficients) {
        return std::make_shared<MVPrimitivePolynomialInterpolant>(std::move(coefficients));
    }

    // Horner's rule in double precision, each product rounded before its addition.
    double floatForParametricValue(double value) const override;
    double minParametricValue() const override { return 0; }
    double maxParametricValue() const override { return 1; }
    const std::vector<double>& coefficients() const { return coefficients_; }

    // Equal to another polynomial of exactly this class with equal coefficients.
    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override { return MVHashOfDoubles(coefficients_); }

private:
    std::vector<double> coefficients_;
};
