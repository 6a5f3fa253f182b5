#include "app/features/compose/collage/QVCollageImageModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/features/compose/collage/QVCollageProcessorObjectsHandler.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace collage_cell_tests {

std::shared_ptr<MVQuad> rectQuad(double x, double y, double w, double h) {
    return MVQuad::quadFromRect(pf::Rect::make(x, y, w, h));
}

class QVCollageImageModelTest : public gputest::GPUTest3 {
protected:
    std::shared_ptr<MVTexture> textureOfSize(int width, int height) {
        return MVTexture::byteRGBATextureWithSize(cv::Size2d(width, height));
    }
};

// The aspect-fill scaling: the smaller of the two scales that give the photo a
// whole number of pixels along one axis; a new filled cell starts at it with no offset or turn.
TEST_F(QVCollageImageModelTest, AFilledCellStartsAtItsAspectFillScaling) {
    struct Case {
        cv::Size cell, texture;
        double expected;
    };
    const Case cases[] = {
        {{200, 100}, {400, 400}, 0.5},
        {{100, 100}, {333, 250}, 133.0 / 333.0},  // slightly below max(100/333, 100/250) = 0.4
        {{100, 100}, {250, 333}, 133.0 / 333.0},
        {{1000, 10}, {10, 1000}, 100.0},
    };
    for (const auto& c : cases) {
        auto cell = QVCollageImageModel::make(rectQuad(10, 20, c.cell.width, c.cell.height),
                                              textureOfSize(c.texture.width, c.texture.height), nullptr, {});
        EXPECT_DOUBLE_EQ(cell->aspectFillScaling(), c.expected) << c.cell << " " << c.texture;
        EXPECT_DOUBLE_EQ(cell->scaling(), c.expected);
        EXPECT_DOUBLE_EQ(cell->scalingInCell(), 1.0);
        EXPECT_EQ(cell->translationFromCenter(), (pf::Point{0, 0}));
        EXPECT_EQ(cell->rotation(), 0);
        EXPECT_FALSE(cell->isBlank());
    }
    EXPECT_NEAR(133.0 / 333.0, 0.3994, 1e-4);
}

// Blank cells hold a 1 × 1 texture of their colour (bytes rounded half away from zero), no asset,
// and the aspect-fill scaling of a single pixel; without a texture there is no aspect-fill scaling.
TEST_F(QVCollageImageModelTest, BlankCellsHoldAPixelOfTheirColour) {
    auto cell = QVCollageImageModel::makeBlank(rectQuad(0, 0, 300.4, 120), {1.0f, 0.5f, 0.0f, 0.2f});
    EXPECT_TRUE(cell->isBlank());
    EXPECT_FALSE(cell->imageAsset());
    ASSERT_TRUE(cell->imageTexture());
    EXPECT_EQ(cell->imageTexture()->size(), cv::Size2d(1, 1));
    cv::Mat pixel = cell->imageTexture()->image();
    EXPECT_EQ(pixel.at<cv::Vec4b>(0, 0), cv::Vec4b(255, 128, 0, 51));
    EXPECT_DOUBLE_EQ(cell->scaling(), 300.0);


    cell->setScaling(4);
    cell->setIsInSwitchingPositionsState(true);
    cell->resetToBlankWithContainingQuad(rectQuad(0, 0, 50, 50));
    EXPECT_EQ(cell->scaling(), 1);
    EXPECT_FALSE(cell->isInSwitchingPositionsState());
    EXPECT_TRUE(cell->isBlank());

    cell->setImageTexture(nullptr);
    EXPECT_EQ(cell->aspectFillScaling(), 0);
    cell->setScaling(5);
    EXPECT_EQ(cell->scalingInCell(), 0);
}

// A quad within 0.1 pixels of the present one changes nothing, even with the reset flag; one
// corner 0.2 pixels away replaces the quad and, with the flag, the placement.
TEST_F(QVCollageImageModelTest, SettingTheQuadKeepsNearlyEqualQuads) {
    auto quad = rectQuad(0, 0, 200, 100);
    auto cell = QVCollageImageModel::make(quad, textureOfSize(400, 400), nullptr, {});
    cell->translate({5, 7});
    cell->setScaling(0.8);

    auto near = quad->copyWithTranslation({0.07, 0.07});
    cell->setContainingQuad(near, true);
    EXPECT_EQ(cell->containingQuad(), quad);
    EXPECT_EQ(cell->scaling(), 0.8);

    auto corners = quad->corners();
    corners[2].x += 0.2;
    cell->setContainingQuad(std::make_shared<MVQuad>(corners), false);
    EXPECT_NE(cell->containingQuad(), quad);
    EXPECT_EQ(cell->scaling(), 0.8);
    EXPECT_EQ(cell->translationFromCenter(), (pf::Point{5, 7}));

    cell->setContainingQuad(rectQuad(0, 0, 800, 400), true);
    EXPECT_EQ(cell->scaling(), 2);
    EXPECT_EQ(cell->translationFromCenter(), (pf::Point{0, 0}));
}

// Copies share the quad, texture and asset but not the placement; the movement calls add to the
// placement and ignore their locations.
TEST_F(QVCollageImageModelTest, CopiesAreIndependentAndMovementCallsAccumulate) {
    auto asset = std::make_shared<pf::Object>();
    auto cell = QVCollageImageModel::make(rectQuad(0, 0, 200, 100), textureOfSize(400, 400), asset, {0, 0, 1, 1});
    cell->setIsInSwitchingPositionsState(true);
    cell->setNoAutomaticSelectionUponInsertion(true);
    cell->objectTranslated({3, 4}, {100, 100});
    auto copy = std::dynamic_pointer_cast<QVCollageImageModel>(cell->transformableCopy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, cell);
    EXPECT_EQ(copy->containingQuad(), cell->containingQuad());
    EXPECT_EQ(copy->imageTexture(), cell->imageTexture());
    EXPECT_EQ(copy->imageAsset(), asset);
    EXPECT_TRUE(copy->isInSwitchingPositionsState());
    EXPECT_FALSE(copy->noAutomaticSelectionUponInsertion());
    EXPECT_EQ(copy->translationFromCenter(), (pf::Point{3, 4}));

    copy->objectScaled(2, {0, 0});
    EXPECT_EQ(copy->scaling(), 1);
    EXPECT_EQ(cell->scaling(), 0.5);

    copy->rotateByAngle(std::numbers::pi / 4, {1000, 0});
    copy->rotateByAngle(std::numbers::pi / 4, {0, -50});
    EXPECT_DOUBLE_EQ(copy->rotation(), std::numbers::pi / 2);
    EXPECT_EQ(cell->rotation(), 0);
    EXPECT_TRUE(copy->containsPoint({199, 99}));
    EXPECT_FALSE(copy->containsPoint({201, 50}));
}

// The snappable angle is the negated rotation in [0, 2π); the centre, vertices and scale() are
// refused, and bounded values out of range are refused with the stored value kept.
TEST_F(QVCollageImageModelTest, AnglesOnlyAndBoundedValues) {
    auto cell = QVCollageImageModel::makeBlank(rectQuad(0, 0, 10, 10), {});
    const std::pair<double, double> angles[] = {
        {-std::numbers::pi / 2, std::numbers::pi / 2}, {0, 0}, {2 * std::numbers::pi, 0},
        {std::numbers::pi / 2, 1.5 * std::numbers::pi}, {-5 * std::numbers::pi, std::numbers::pi}};
    for (auto [rotation, expected] : angles) {
        cell->setRotation(rotation);
        EXPECT_NEAR(cell->snappableAngle(), expected, 1e-12) << rotation;
        EXPECT_GE(cell->snappableAngle(), 0);
        EXPECT_LT(cell->snappableAngle(), 2 * std::numbers::pi);
    }
    EXPECT_TRUE(cell->snappingAllowed());
    EXPECT_THROW(cell->snappableCenter(), MVInternalInconsistencyException);
    EXPECT_THROW(cell->snappableVertices(), MVInternalInconsistencyException);
    EXPECT_THROW(cell->scale(2, {0, 0}), MVInternalInconsistencyException);

    cell->setScaling(3);
    EXPECT_NE(gputest::reasonOf<MVInvalidArgumentException>([&] { cell->setScaling(-1); }).find("scaling >= self.minScaling"),
              std::string::npos);
    EXPECT_EQ(cell->scaling(), 3);
    EXPECT_THROW(cell->setRotation(-std::numeric_limits<double>::infinity()), MVInvalidArgumentException);
}

struct RecordingReplacementDelegate : QVCollageImageModelReplacementDelegate {
    void replaceImageModel(const std::shared_ptr<QVCollageImageModel>& old,
                           const std::shared_ptr<QVCollageImageModel>& updated) override {
        calls.emplace_back(old, updated);
    }
    std::vector<std::pair<std::shared_ptr<QVCollageImageModel>, std::shared_ptr<QVCollageImageModel>>> calls;
};

// The handler replaces as its base does, then hands both cells to its delegate; objects that are
// not cells are refused before anything changes.
TEST_F(QVCollageImageModelTest, TheHandlerReportsReplacementsToItsDelegate) {
    auto handler = std::make_shared<QVCollageProcessorObjectsHandler>();
    auto delegate = std::make_shared<RecordingReplacementDelegate>();
    handler->setImageModelReplacementDelegate(delegate);
    auto a = QVCollageImageModel::makeBlank(rectQuad(0, 0, 10, 10), {});
    auto b = QVCollageImageModel::makeBlank(rectQuad(10, 0, 10, 10), {});
    handler->addObject(a);
    handler->addObject(b);
    handler->useAsActiveObject(a);
    auto moved = a->copy();
    moved->translate({1, 1});
    handler->replaceObject(a, moved);
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(delegate->calls[0].first, a);
    EXPECT_EQ(delegate->calls[0].second, moved);
    EXPECT_EQ(handler->activeObject(), moved);
    EXPECT_EQ(handler->objects(), (std::vector<std::shared_ptr<pf::Object>>{b, moved}));

    EXPECT_THROW(handler->replaceObject(b, MVQuad::quadFromRect(pf::Rect::make(0, 0, 1, 1))), MVInvalidArgumentException);
    EXPECT_EQ(handler->objects().front(), b);
    EXPECT_EQ(delegate->calls.size(), 1u);

    delegate.reset();
    handler->replaceObject(b, b->copy());  // a delegate that has gone is not called
}

}  // namespace collage_cell_tests
}  // namespace
