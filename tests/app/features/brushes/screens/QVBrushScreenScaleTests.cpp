#include <gtest/gtest.h>

#include <algorithm>

#include "MVEngine/painting/MVRoundBrush.h"
#include "MVKit/MVException.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"
#include "app/features/brushes/screens/QVBrushScreenScale.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

// The pad scale rule as a table: the item's scale times the screen's factor, within the brush's
// scale range and clamped at its ends; a phone keeps the item's model. The item's model is left as
// it was loaded, so picking the same brush again does not grow it (1.2, 1.44, ...).
class QVBrushScreenScaleTests : public gputest::GPUTest3 {};

TEST_F(QVBrushScreenScaleTests, APadScalesANewModelWithinTheBrushRangeAndLeavesTheItemsModel) {
    auto round = MVBrush::make<MVRoundBrush>();
    const double minScale = round->minScale(), maxScale = round->maxScale();
    struct Case {
        double itemScale, factor;
        bool pad;
        double expected;
    };
    for (const Case& c : {Case{1, 1.2, true, 1.2}, Case{1, 1.8, true, 1.8}, Case{0.5, 1.2, false, 0.5},
                          Case{maxScale / 1.1, 1.2, true, maxScale}, Case{minScale, 0.5, true, minScale}}) {
        SCOPED_TRACE(testing::Message() << c.itemScale << " x " << c.factor << (c.pad ? " pad" : " phone"));
        auto item = std::make_shared<QVRoundBrushModel>();
        item->setBrushType(QVBrushType(QVBrushTypeRound));
        item->setScale(c.itemScale);
        for (int pick = 0; pick < 3; ++pick) {
            auto adjusted = qv_brushModelAdjustedToScreen(item, c.factor, c.pad);
            ASSERT_TRUE(adjusted.ok());
            EXPECT_NEAR(*(*adjusted)->scale(), std::min(std::max(c.expected, minScale), maxScale), 1e-12) << pick;
            EXPECT_EQ(*item->scale(), c.itemScale) << "the item's model stays as loaded";
            EXPECT_EQ(&(*adjusted)->objectClass(), &item->objectClass());
        }
    }
    // Without a scale of its own the brush's default is scaled.
    auto bare = std::make_shared<QVRoundBrushModel>();
    bare->setBrushType(QVBrushType(QVBrushTypeRound));
    auto adjusted = qv_brushModelAdjustedToScreen(bare, 1.2, true);
    ASSERT_TRUE(adjusted.ok());
    EXPECT_NEAR(*(*adjusted)->scale(), std::min(round->defaultScale() * 1.2, maxScale), 1e-12);
    EXPECT_FALSE(bare->scale().has_value());
    EXPECT_THROW((void)qv_brushModelAdjustedToScreen(nullptr, 1.2, true), MVInvalidArgumentException);
}
