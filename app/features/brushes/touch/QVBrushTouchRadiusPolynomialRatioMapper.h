#pragma once

#include <vector>

#include "app/features/brushes/touch/QVBrushTouchRadiusMapper.h"

// Scales a dab by a polynomial of r = radius / tolerance, the finger's contact size relative to
// the precision the touch screen reports it with. A tolerance of 0 (a mouse, or a screen that
// reports no radius) gives 1. A radius below its tolerance, which devices do report, counts as
// r = 1: the contact is no larger than the screen can tell apart.
class QVBrushTouchRadiusPolynomialRatioMapper final : public QVBrushTouchRadiusMapper {
public:
    // The mapper keeps its own copy of the coefficients, highest power first; an empty list fails
    // a parameter assertion.
    QVBrushTouchRadiusPolynomialRatioMapper(QVBrushTouchRadiusMapperType type, const std::vector<double>& coefficients);

    double scaleForTouchRadius(double radius, double tolerance) override;
    QVBrushTouchRadiusMapperType type() const override { return type_; }
    void setType(QVBrushTouchRadiusMapperType type) override { type_ = type; }
    const std::vector<double>& coefficients() const { return coefficients_; }

private:
    QVBrushTouchRadiusMapperType type_;
    const std::vector<double> coefficients_;
};
