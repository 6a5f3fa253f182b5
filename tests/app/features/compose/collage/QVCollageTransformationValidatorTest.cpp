#include "app/features/compose/collage/QVCollageTransformationValidator.h"

#include <gtest/gtest.h>

#include <numbers>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace collage_validator_tests {

// A 100 × 100 cell at (100, 100) with a 200 × 200 photo: aspect-fill scaling 0.5.
class QVCollageTransformationValidatorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        original = QVCollageImageModel::make(MVQuad::quadFromRect(pf::Rect::make(100, 100, 100, 100)),
                                             MVTexture::byteRGBATextureWithSize(cv::Size2d(200, 200)), nullptr, {});
    }

    pf::Value input(std::shared_ptr<QVObjectMovementEvent> event) const {
        return pf::Value(QVObjectTransformationInputData::make(QVObjectTransformationEventState(QVObjectTransformationEventStateActive), original,
                                                               std::move(event)));
    }
    pf::Value drag() const {
        return input(QVObjectTranslationEvent::translationActiveEventWithLocation({0, 0}, {1, 0}));
    }
    pf::Value pinch() const { return input(QVObjectScalingEvent::scalingActiveEventWithAnchorPoint({0, 0}, 1.1)); }

    QVCollageTransformationValidator validator;
    std::shared_ptr<QVCollageImageModel> original;
};

// The scale in the cell is valid in [1/3, 10], both ends included (a wide photo, so that at a third
// of its scale it still covers more than a fifth of the cell).
TEST_F(QVCollageTransformationValidatorTest, ScaleInCellLimits) {
    auto wide = QVCollageImageModel::make(original->containingQuad(),
                                          MVTexture::byteRGBATextureWithSize(cv::Size2d(600, 200)), nullptr, {});
    const std::pair<double, bool> cases[] = {{1.0 / 3, true}, {10, true}, {0.33, false}, {10.01, false}, {1, true}};
    for (auto [inCell, valid] : cases) {
        auto cell = wide->copy();
        cell->setScaling(inCell * cell->aspectFillScaling());
        EXPECT_EQ(validator.isValidTransformedObject(cell, pinch()), valid) << inCell;
    }
}

// The photo's bounding box must overlap more than a fifth of the cell's: exactly a fifth is not
// enough. A blank cell is valid whatever its values.
TEST_F(QVCollageTransformationValidatorTest, OverlapOfMoreThanAFifth) {
    auto cell = original->copy();  // the photo covers the cell exactly (100 × 100)
    cell->translate({80, 0});      // 20 × 100 of the cell's 100 × 100
    EXPECT_FALSE(validator.isValidTransformedObject(cell, drag()));
    cell->translate({-0.01, 0});
    EXPECT_TRUE(validator.isValidTransformedObject(cell, drag()));
    cell->translate({500, 500});
    EXPECT_FALSE(validator.isValidTransformedObject(cell, drag()));

    auto blank = QVCollageImageModel::makeBlank(original->containingQuad(), {});
    blank->translate({1e6, 0});
    blank->setScaling(1e-9);
    EXPECT_TRUE(validator.isValidTransformedObject(blank, drag()));
    EXPECT_EQ(validator.transformedObjectForInvalidObject(blank, drag()), original);
}

// While the cell switches positions any change of scale or rotation is invalid, any move valid.
TEST_F(QVCollageTransformationValidatorTest, SwitchingPositionsFreezesScaleAndRotation) {
    original->setIsInSwitchingPositionsState(true);
    auto moved = original->copy();
    moved->translate({1000, 1000});
    EXPECT_TRUE(validator.isValidTransformedObject(moved, drag()));
    auto scaled = original->copy();
    scaled->setScaling(std::nextafter(scaled->scaling(), 1.0));
    EXPECT_FALSE(validator.isValidTransformedObject(scaled, pinch()));
    auto turned = original->copy();
    turned->setRotation(1e-12);
    auto turning = input(QVObjectRotationEvent::rotationActiveEventWithAnchorPoint({0, 0}, 1e-12));
    EXPECT_FALSE(validator.isValidTransformedObject(turned, turning));
    // The repair keeps the new rotation: it only handles scaling steps and lost contact.
    auto repaired = std::dynamic_pointer_cast<QVCollageImageModel>(validator.transformedObjectForInvalidObject(turned, turning));
    EXPECT_EQ(repaired, turned);
    EXPECT_EQ(repaired->rotation(), 1e-12);
}

// An active pinch out of range takes back the scaling before the step and keeps the rest.
TEST_F(QVCollageTransformationValidatorTest, RepairOfAPinchRestoresTheScaling) {
    original->setScaling(0.6);
    auto cell = original->copy();
    cell->setScaling(12 * cell->aspectFillScaling());
    cell->translate({3, 4});
    cell->setRotation(0.25);
    auto repaired = std::dynamic_pointer_cast<QVCollageImageModel>(validator.transformedObjectForInvalidObject(cell, pinch()));
    EXPECT_EQ(repaired, cell);
    EXPECT_EQ(repaired->scaling(), 0.6);
    EXPECT_EQ(repaired->translationFromCenter(), (pf::Point{3, 4}));
    EXPECT_EQ(repaired->rotation(), 0.25);

    // A drag does not restore a scale out of range.
    auto dragged = original->copy();
    dragged->setScaling(12 * dragged->aspectFillScaling());
    validator.transformedObjectForInvalidObject(dragged, drag());
    EXPECT_EQ(dragged->scaling(), 12 * dragged->aspectFillScaling());
}

// A photo dragged out of all contact is moved back until the outlines touch; one that still
// overlaps a little is left as it is.
TEST_F(QVCollageTransformationValidatorTest, RepairBringsBackALostPhotoUntilTheOutlinesTouch) {
    auto cell = original->copy();
    cell->translate({300, 40});
    validator.transformedObjectForInvalidObject(cell, drag());
    auto outline = QVCollageTransformationValidator::imageModelBoundingQuad(*cell)->boundingRect();
    EXPECT_NEAR(outline.origin.x, 200, 1e-6);
    EXPECT_NEAR(cell->translationFromCenter().y, 40, 1e-6);
    EXPECT_TRUE(QVCollageTransformationValidator::isImageModelInAllowedArea(*cell));
    EXPECT_FALSE(validator.isValidTransformedObject(cell, drag()));

    auto overlapping = original->copy();
    overlapping->translate({90, 0});
    validator.transformedObjectForInvalidObject(overlapping, drag());
    EXPECT_EQ(overlapping->translationFromCenter(), (pf::Point{90, 0}));

    // A turned photo's outline is the turned texture rect scaled about its centre.
    auto turned = original->copy();
    turned->setRotation(std::numbers::pi / 4);
    auto bounds = QVCollageTransformationValidator::imageModelBoundingQuad(*turned)->boundingRect();
    EXPECT_NEAR(bounds.size.width, 100 * std::numbers::sqrt2, 1e-6);
    EXPECT_NEAR(bounds.origin.x + bounds.size.width / 2, 150, 1e-6);
}

// Objects that are not cells are refused, the original first.
TEST_F(QVCollageTransformationValidatorTest, RefusesObjectsThatAreNotCells) {
    auto quad = MVQuad::quadFromRect(pf::Rect::make(0, 0, 10, 10));
    auto notACell = pf::Value(QVObjectTransformationInputData::make(
        QVObjectTransformationEventState(QVObjectTransformationEventStateActive), quad, QVObjectTranslationEvent::translationActiveEventWithLocation({0, 0}, {1, 0})));
    EXPECT_NE(gputest::reasonOf<MVInvalidArgumentException>([&] { validator.isValidTransformedObject(original, notACell); })
                  .find("originalObject isKindOfClass"),
              std::string::npos);
    EXPECT_NE(gputest::reasonOf<MVInvalidArgumentException>([&] { validator.isValidTransformedObject(quad, drag()); })
                  .find("transformedObject isKindOfClass"),
              std::string::npos);
    EXPECT_THROW(validator.transformedObjectForInvalidObject(quad, drag()), MVInvalidArgumentException);
}

}  // namespace collage_validator_tests
}  // namespace
