/*
 * Tests the slider indicator in two steps: first the view's frames for a given style and value,
 * then the behavior that drives the view from a feature item. Attaching an item asks the provider
 * for a target object, reads the value at the item's key path and picks the bar style from the
 * value's range and the item's gradient. After that, changes on the target move the bar until
 * another item is attached or the behavior is detached. Frames are settled by layout, so the tests
 * lay the view out before they read one.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/effects/MVProceduralVignetting.h"
#include "MVKit/MVException.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/behaviors/QVFeatureItemObjectProvider.h"
#include "app/feature/behaviors/QVSliderIndicatorBehavior.h"
#include "app/feature/views/QVSliderIndicatorMarkerView.h"
#include "app/feature/views/QVSliderIndicatorView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace QVSliderIndicatorTest {

// Checks the four numbers separately, so a failure shows which one is off, and what tells which
// case of a loop it came from. The tolerance absorbs rounding in products such as 298 * 0.25.
void expectFrame(const pf::Rect& r, double x, double y, double w, double h, const std::string& what) {
    EXPECT_NEAR(r.origin.x, x, 1e-9) << what;
    EXPECT_NEAR(r.origin.y, y, 1e-9) << what;
    EXPECT_NEAR(r.size.width, w, 1e-9) << what;
    EXPECT_NEAR(r.size.height, h, 1e-9) << what;
}

// Frames of the moving part for each style, against the geometry written out per case.
TEST(QVSliderIndicatorViewTest, BarGeometryPerStyleAndClamping) {
    // Holds just x and w, because the moving part keeps y at 0 and the full height in each style.
    struct Case {
        std::uint64_t style;
        double value;
        double x, w;
    };
    const double W = 300, H = 4;
    auto view = QVSliderIndicatorView::make(pf::Rect::make(0, 0, W, H));
    // One view runs through all the cases, so a frame or border left over from the previous style
    // would show up as a failure. From the centre the bar is 298 * |value - 0.5| + 2 wide: 0.75
    // gives 76.5 starting at 149, and 0.25 gives the same width ending at 151. At 0.5 the 2 points
    // remain, so the bar doesn't vanish. The marker is 27 wide and travels 300 - 27 = 273.
    for (const Case& c :
         {Case{QVSliderIndicatorStyleLeftToRight, 0.25, 0, 75}, Case{QVSliderIndicatorStyleLeftToRight, 1.7, 0, 300},
          Case{QVSliderIndicatorStyleLeftToRight, -0.5, 0, 0}, Case{QVSliderIndicatorStyleCenterToEdges, 0.5, 149, 2},
          Case{QVSliderIndicatorStyleCenterToEdges, 1, 149, 151}, Case{QVSliderIndicatorStyleCenterToEdges, 0, 0, 151},
          Case{QVSliderIndicatorStyleCenterToEdges, 0.75, 149, 298 * 0.25 + 2},
          Case{QVSliderIndicatorStyleCenterToEdges, 0.25, 151 - (298 * 0.25 + 2), 298 * 0.25 + 2},
          Case{QVSliderIndicatorStyleMarker, 0, 0, 27}, Case{QVSliderIndicatorStyleMarker, 1, 273, 27},
          Case{QVSliderIndicatorStyleMarker, 2, 273, 27}}) {
        view->setIndicatorStyle(c.style);
        view->setValue(c.value);
        view->layoutIfNeeded();
        const std::string what = std::to_string(c.style) + " at " + std::to_string(c.value);
        expectFrame(view->indicatorView()->frame(), c.x, 0, c.w, H, what);
        // Values outside 0 to 1 are clamped in the view itself: 1.7 fills the bar like 1, and -0.5
        // empties it like 0.
        EXPECT_GE(view->value(), 0);
        EXPECT_LE(view->value(), 1);
        EXPECT_EQ(view->indicatorView()->borderWidth(), c.style == QVSliderIndicatorStyleMarker ? 1 : 0);
    }
    // The marker's layers: the marker between two borders of the border width.
    view->indicatorView()->layoutIfNeeded();
    // The 27 points split into 1 + 25 + 1, which puts the right border at 26.
    expectFrame(view->indicatorView()->markerLayer()->frame(), 1, 0, 25, H, "marker layer");
    expectFrame(view->indicatorView()->leftBorderLayer()->frame(), 0, 0, 1, H, "left border");
    expectFrame(view->indicatorView()->rightBorderLayer()->frame(), 26, 0, 1, H, "right border");
    EXPECT_EQ(view->indicatorView()->borderColor(), qv_sliderIndicatorBorderColor());

    // The setter accepts an unknown style; the exception comes from the layout that has to use it.
    view->setIndicatorStyle(7);
    EXPECT_THROW(view->layoutIfNeeded(), MVInternalInconsistencyException);
}

// Returns the same target whatever item is asked for, so a test chooses the object, or null for
// none, by setting the field before it attaches.
class Provider : public QVFeatureItemObjectProvider {
public:
    std::shared_ptr<pf::Object> target;
    std::shared_ptr<pf::Object> targetObjectForFeatureItem(const QVFeatureItem&) override { return target; }
};

// Items are looked up as category key, dot, item key, as in "Adjust.Tint". Tint alone names a
// gradient, and Plain has no value key path, which makes it the item that can't be attached.
constexpr std::string_view SliderModel = R"({
  "key": "QVSliderTestModel", "featureCategory": "QVCategoryTools",
  "categories": [
    {"key": "Adjust", "items": [
      {"key": "Brightness", "type": "QVFeatureValueItem", "targetObjectValueKeyPath": "brightness"},
      {"key": "Contrast", "type": "QVFeatureValueItem", "targetObjectValueKeyPath": "contrast"},
      {"key": "Tint", "type": "QVFeatureValueItem", "targetObjectValueKeyPath": "tint", "gradientImageName": "TintGradient"},
      {"key": "Spread", "type": "QVFeatureValueItem", "targetObjectValueKeyPath": "spread"},
      {"key": "Plain", "type": "QVFeatureItem"}]}]})";

class QVSliderBehaviorTest : public gputest::GPUTest3 {
protected:
    // The base set-up runs before any texture is made. The ASSERT checks stand before the results
    // are dereferenced, and a fatal failure here makes GoogleTest skip the test body.
    void SetUp() override {
        GPUTest3::SetUp();
        QVFeatureRegisterClasses();
        input = MVMMTexture::makeWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        output = MVMMTexture::makeWithPropertiesOf(*input);
        processor = std::make_shared<MVAdjustProcessor>(input, output);
        auto parsed = pf::Json::parse(SliderModel);
        ASSERT_TRUE(parsed.ok());
        auto loaded = QVFeature::featureFromDictionary(*parsed, "Slider.plist");
        ASSERT_TRUE(loaded.ok()) << loaded.error().debugDescription();
        model = *loaded;
        view = QVSliderIndicatorView::make(pf::Rect::make(0, 0, 200, 3));
        behavior = QVSliderIndicatorBehavior::make(view);
        provider = std::make_shared<Provider>();
        provider->target = processor;
        behavior->setDelegate(provider);
        gradient = *pf::Image::withMat(cv::Mat(1, 4, CV_8UC4, cv::Scalar(10, 20, 30, 255)));
        // The lambda reads the gradient field when it is called, so a test can clear the field
        // later to imitate a missing image. It captures the fixture, so it must not be called
        // after the fixture is gone.
        behavior->setImageLoader(
            [this](const std::string& name) { return name == "TintGradient" ? gradient : nullptr; });
    }
    void TearDown() override {
        // Lets go of the behavior while the base fixture is still set up; the other members live
        // until the fixture is destroyed.
        behavior.reset();
        GPUTest3::TearDown();
    }
    // Lays the view out first, since a changed value reaches the frame at layout; without this a
    // test would read the previous frame.
    pf::Rect bar() {
        view->layoutIfNeeded();
        return view->indicatorView()->frame();
    }
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<MVAdjustProcessor> processor;
    std::shared_ptr<QVFeature> model;
    std::shared_ptr<QVSliderIndicatorView> view;
    std::shared_ptr<QVSliderIndicatorBehavior> behavior;
    std::shared_ptr<Provider> provider;
    std::shared_ptr<pf::Image> gradient;
};

TEST_F(QVSliderBehaviorTest, SymmetricRangeGrowsFromTheCentreAndFollowsTheTarget) {
    EXPECT_EQ(view->alpha(), 0);
    behavior->attachToItem(model->itemForKeyPath("Adjust.Brightness"));
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_EQ(view->indicatorStyle(), QVSliderIndicatorStyleCenterToEdges);
    // Brightness 0 lies midway between -1 and 1, so it maps to 0.5 and leaves the 2-point bar in
    // the middle of 200 points.
    expectFrame(bar(), 99, 0, 2, 3, "centre");
    // Setting the property on the processor is enough to move the bar; nothing is called on the
    // behavior.
    processor->setBrightness(1);
    expectFrame(bar(), 99, 0, 101, 3, "maximum");
    const pf::Color category = *qv_colorForCategory(QVCategory(QVCategoryTools));
    EXPECT_EQ(view->indicatorColor(), category);
    EXPECT_EQ(view->backgroundColor(), std::optional<pf::Color>(category.withAlpha(0.3)));
    EXPECT_TRUE(view->backgroundImageView()->isHidden());
}

TEST_F(QVSliderBehaviorTest, GradientItemsUseTheMarkerEvenOnSymmetricRanges) {
    behavior->attachToItem(model->itemForKeyPath("Adjust.Tint"));
    EXPECT_EQ(view->indicatorStyle(), QVSliderIndicatorStyleMarker);
    EXPECT_EQ(view->indicatorView()->borderWidth(), 1);
    EXPECT_EQ(view->backgroundImage(), gradient);
    EXPECT_FALSE(view->backgroundImageView()->isHidden());
    // The value 0.5 is applied to the marker's travel of 200 - 27 = 173 points, giving x = 86.5.
    expectFrame(bar(), 0.5 * (200 - 27), 0, 27, 3, "marker at the centre");

    // The item still names its image, but the loader now returns null, and attaching throws
    // instead of showing a marker without its gradient.
    gradient = nullptr;
    EXPECT_THROW(behavior->attachToItem(model->itemForKeyPath("Adjust.Tint")), MVInternalInconsistencyException);
}

TEST_F(QVSliderBehaviorTest, ReattachingAndDetachingEndTheEarlierObservation) {
    behavior->attachToItem(model->itemForKeyPath("Adjust.Brightness"));
    behavior->attachToItem(model->itemForKeyPath("Adjust.Contrast"));
    EXPECT_EQ(behavior->attachedItem(), model->itemForKeyPath("Adjust.Contrast"));
    processor->setBrightness(1);
    // Had brightness still been observed, the bar would now be 101 wide; contrast is still 0, so
    // it stays at the centre.
    expectFrame(bar(), 99, 0, 2, 3, "brightness no longer moves the bar");
    processor->setContrast(-1);
    expectFrame(bar(), 0, 0, 101, 3, "contrast at its minimum");

    behavior->detach();
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_FALSE(behavior->isObserving());
    EXPECT_EQ(behavior->attachedItem(), nullptr);
    processor->setContrast(0.5);
    // Detaching hides the view but leaves its last frame. A contrast of 0.5 would map to 0.75 and
    // give x 99 and width 51.5 if it were still followed.
    expectFrame(bar(), 0, 0, 101, 3, "detached");

    // A range from 0 gives the left-to-right bar.
    auto vignetting = std::make_shared<MVProceduralVignetting>(output);
    // Set before attaching, so the frame below proves that attaching reads the current value and
    // doesn't wait for a change: a quarter of 200 points is 50.
    vignetting->setSpread(25);
    provider->target = vignetting;
    behavior->attachToItem(model->itemForKeyPath("Adjust.Spread"));
    EXPECT_EQ(view->indicatorStyle(), QVSliderIndicatorStyleLeftToRight);
    expectFrame(bar(), 0, 0, 50, 3, "spread at a quarter");
}

TEST_F(QVSliderBehaviorTest, ItemsWithoutKeyPathTargetOrGetterAreRefused) {
    EXPECT_THROW(behavior->attachToItem(model->itemForKeyPath("Adjust.Plain")), MVInvalidArgumentException);
    // Changes the loaded model, which is harmless to other tests because SetUp loads a new one for
    // each.
    model->itemForKeyPath("Adjust.Contrast")->setTargetObjectValueKeyPath(std::string("nothing"));
    EXPECT_THROW(behavior->attachToItem(model->itemForKeyPath("Adjust.Contrast")), MVInvalidArgumentException);
    provider->target = nullptr;
    EXPECT_THROW(behavior->attachToItem(model->itemForKeyPath("Adjust.Brightness")), MVInvalidArgumentException);
    // A refused attach leaves no item behind, whichever of the three reasons caused it.
    EXPECT_EQ(behavior->attachedItem(), nullptr);
}

}  // namespace QVSliderIndicatorTest
}  // namespace
