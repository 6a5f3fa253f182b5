#pragma once

#include <memory>

#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVKit/MVEnum.h"

// The curve a brush lays through the touch points of a stroke, as brush models store it. Each
// value names one of the painting engine's interpolant factory classes (linear, Catmull-Rom); the
// conversion both ways goes through one fixed table, so a brush's factory reads back as the type
// it was made from.
MV_ENUM_BEGIN(QVBrushSplineType, QVBrushSplineTypeLinear, QVBrushSplineTypeCatmullRom)
    // A new factory of the type's class; a value outside the table fails a parameter assertion.
    static std::shared_ptr<MVPolynomialInterpolantFactory> createInterpolationRoutineFactoryForType(
        const QVBrushSplineType& type);
    std::shared_ptr<MVPolynomialInterpolantFactory> createInterpolationRoutineFactory() const;
    // The type whose factory class is exactly the factory's class (no subclass, no other kind);
    // anything else, no factory included, fails an assertion.
    static QVBrushSplineType typeOfFactory(const MVPolynomialInterpolantFactory* factory);
MV_ENUM_END(QVBrushSplineType)
