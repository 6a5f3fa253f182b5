#include <gtest/gtest.h>

#include "MVEngine/painting/MVRoundBrush.h"
#include "app/features/brushes/models/QVBrushTouchRadiusMapperType.h"
#include "app/features/brushes/touch/QVBrushTouchRadiusMapper.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

namespace {

class QVBrushTouchRadiusMapperBrushTests : public gputest::GPUTest3 {};

// Points as the touch screen reports them: a mouse (tolerance 0), a finger in range, and a finger
// whose radius is below its tolerance, which must paint rather than fail.
TEST_F(QVBrushTouchRadiusMapperBrushTests, ABrushSizesItsDabsByTheTouchesRadius) {
    auto brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(1));
    brush->setBaseDiameter(40);
    brush->setTouchRadiusMapper(QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeLinear).createMapper());
    const struct {
        double radius, tolerance, diameter;
    } touches[] = {{0, 0, 40}, {25, 0, 40}, {40, 5, 80}, {10, 5, 20}, {2, 5, 10}};
    for (const auto& touch : touches) {
        auto point = painttest::pointAt(10, 10);
        point->setTouchRadius(touch.radius);
        point->setTouchRadiusTolerance(touch.tolerance);
        EXPECT_DOUBLE_EQ(brush->diameterForPoint(*point), touch.diameter) << touch.radius << " / " << touch.tolerance;
    }
    EXPECT_EQ(QVBrushTouchRadiusMapperType::typeOfMapper(brush->touchRadiusMapper().get()),
              QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeLinear));
}

}  // namespace
