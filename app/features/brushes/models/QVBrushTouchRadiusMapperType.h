#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "MVKit/MVEnum.h"

class MVBrushTouchRadiusMapper;
class QVBrushTouchRadiusMapper;

// How a brush model lets the dab size follow the finger's contact radius: constant (no change),
// linear in the radius, or an ascending slope that stays near a quarter for small contacts and
// grows faster for large ones. Each type is a polynomial of the ratio of radius to tolerance
// (QVBrushTouchRadiusPolynomialRatioMapper).
MV_ENUM_BEGIN(QVBrushTouchRadiusMapperType, QVBrushTouchRadiusMapperTypeConstant, QVBrushTouchRadiusMapperTypeLinear,
              QVBrushTouchRadiusMapperTypeAscendingSlope)
    // A new mapper of this type.
    std::shared_ptr<QVBrushTouchRadiusMapper> createMapper() const;
    // The type's coefficients, highest power first (a new list); a value outside the fields fails
    // a parameter assertion.
    std::vector<double> coefficientsForCurrentType() const;
    // The type of an application mapper; none for any other mapper or none.
    static std::optional<QVBrushTouchRadiusMapperType> typeOfMapper(const MVBrushTouchRadiusMapper* mapper);
MV_ENUM_END(QVBrushTouchRadiusMapperType)
