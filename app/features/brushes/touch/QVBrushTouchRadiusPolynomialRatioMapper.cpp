#include "app/features/brushes/touch/QVBrushTouchRadiusPolynomialRatioMapper.h"

#include "MVKit/MVAssert.h"

namespace {
const std::vector<double>& checkedCoefficients(const std::vector<double>& coefficients) {
    MVParameterAssert(!coefficients.empty(), "A polynomial needs at least one coefficient");
    return coefficients;
}
}  // namespace

QVBrushTouchRadiusPolynomialRatioMapper::QVBrushTouchRadiusPolynomialRatioMapper(
    QVBrushTouchRadiusMapperType type, const std::vector<double>& coefficients)
    : type_(type), coefficients_(checkedCoefficients(coefficients)) {}

double QVBrushTouchRadiusPolynomialRatioMapper::scaleForTouchRadius(double radius, double tolerance) {
    if (tolerance == 0) return 1.0;
    // Written so that a ratio that is not a number (a radius the device did not report) also
    // counts as the smallest contact.
    const double measured = radius / tolerance;
    const double ratio = measured >= 1 ? measured : 1.0;
    double value = 0;
    for (double coefficient : coefficients_) value = value * ratio + coefficient;
    return value;
}
