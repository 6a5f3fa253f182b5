/*
 * Gives each touch radius type its polynomial and wraps it in a mapper, which also receives the
 * type so that typeOfMapper can read it back.
 */
#include "app/features/brushes/models/QVBrushTouchRadiusMapperType.h"

#include "app/features/brushes/touch/QVBrushTouchRadiusPolynomialRatioMapper.h"

std::vector<double> QVBrushTouchRadiusMapperType::coefficientsForCurrentType() const {
    switch (value()) {
        case QVBrushTouchRadiusMapperTypeConstant:
            return {1.0};
        case QVBrushTouchRadiusMapperTypeLinear:
            // 0.25 × ratio + 0: the ratio 4 gives 1, the same as the constant type.
            return {0.25, 0.0};
        case QVBrushTouchRadiusMapperTypeAscendingSlope:
            // The ratio 1 gives the sum of the coefficients, about 0.269; the ratio 4 gives about
            // 1.069.
            return {0.00037005, 0.0334013, 0.09197836, 0.1432526};
        default:
            break;
    }
    // A new field needs a case above: this check accepts any value that has a field name.
    MVParameterAssert(value() < fieldNames().size(), "No touch radius mapper type %llu",
                      static_cast<unsigned long long>(value()));
    return {};
}

std::shared_ptr<QVBrushTouchRadiusMapper> QVBrushTouchRadiusMapperType::createMapper() const {
    return std::make_shared<QVBrushTouchRadiusPolynomialRatioMapper>(*this, coefficientsForCurrentType());
}

std::optional<QVBrushTouchRadiusMapperType> QVBrushTouchRadiusMapperType::typeOfMapper(
    const MVBrushTouchRadiusMapper* mapper) {
    // dynamic_cast turns a null pointer into null, so no mapper and a foreign mapper both end at
    // nullopt.
    if (const auto* own = dynamic_cast<const QVBrushTouchRadiusMapper*>(mapper)) return own->type();
    return std::nullopt;
}
