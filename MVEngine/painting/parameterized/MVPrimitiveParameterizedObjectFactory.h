#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "MVEngine/painting/MVPolynomialInterpolant.h"
#include "MVEngine/painting/parameterized/MVPrimitivePolynomialInterpolant.h"

// Turns a fixed-size run of plain numbers into one polynomial: constant, linear or Catmull-Rom,
// the forms of the key-frame interpolants for bare numbers.
class MVPrimitiveParameterizedObjectFactory {
public:
    virtual ~MVPrimitiveParameterizedObjectFactory() = default;
    // Exactly numberOfRequiredValues() values (parameter assertion).
    virtual std::shared_ptr<MVPrimitiveParameterizedObject> primitiveParameterizedObjectsFromValues(
        const std::vector<double>& values) const = 0;
    virtual std::size_t numberOfRequiredValues() const = 0;
    // Parametric value 0 lies at values[location], 1 at values[location + length - 1].
    virtual MVRange intrinsicParametricRange() const = 0;
};

// [p0]: the same value everywhere.
class MVPrimitiveDegenerateInterpolantFactory final : public MVPrimitiveParameterizedObjectFactory {
public:
    std::shared_ptr<MVPrimitiveParameterizedObject> primitiveParameterizedObjectsFromValues(
        const std::vector<double>& values) const override;
    std::size_t numberOfRequiredValues() const override { return 1; }
    MVRange intrinsicParametricRange() const override { return {0, 1}; }
};

// [p1 - p0, p0].
class MVPrimitiveLinearInterpolantFactory final : public MVPrimitiveParameterizedObjectFactory {
public:
    std::shared_ptr<MVPrimitiveParameterizedObject> primitiveParameterizedObjectsFromValues(
        const std::vector<double>& values) const override;
    std::size_t numberOfRequiredValues() const override { return 2; }
    MVRange intrinsicParametricRange() const override { return {0, 2}; }
};

// The uniform Catmull-Rom spline from p1 (at 0) to p2 (at 1), fitted in single precision.
class MVPrimitiveCatmullRomInterpolantFactory final : public MVPrimitiveParameterizedObjectFactory {
public:
    std::shared_ptr<MVPrimitiveParameterizedObject> primitiveParameterizedObjectsFromValues(
        const std::vector<double>& values) const override;
    std::size_t numberOfRequiredValues() const override { return 4; }
    MVRange intrinsicParametricRange() const override { return {1, 2}; }
};
