/*
 * Checks the clarity screen from outside, by comparing the pixels it renders with references
 * computed independently. Each test makes a screen over a session, and those that need drawing
 * then show it in a window, where one simulated frame must pass before views or textures are read.
 * Effect references come from a separate processor given the screen's input model and a mask of
 * ones. The tests build on each other: class lookup, rendering with an untouched mask, compositing
 * of a translucent photo, then a painted mask mixing effect and photo.
 */
#include "app/features/tone/QVClarityViewController.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/view/MVView.h"
#include "MVEngine/view/MVAnimation.h"
#include "app/feature/collections/QVFeatureBrushControlItemCollection.h"
#include "app/feature/collections/QVFeatureMaskCategory.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/feature/model/QVNavigationState.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVClarityViewControllerTests_ {

class QVClarityViewControllerTest : public qvtest::FeatureScreenTest<QVClarityViewController> {
protected:
    // Both sides are odd, so a half-size mask cannot map to the photo at exactly two to one; the
    // stroke coordinates used further down lie inside these bounds.
    cv::Size photoSize() const override { return cv::Size(203, 137); }
    // Needs screen to be assigned already, since it becomes the window's root. Layout comes before
    // the frame, so the frame is drawn with the views already sized.
    void open() {
        window = pf::Window::make(pf::Screen::mainScreen());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        advance(1.0 / 60);
    }

};

// The screen is found the way the main screen finds it: through the feature type's class name,
// made with the session and a navigation state.
TEST_F(QVClarityViewControllerTest, TheFeatureTypeMakesTheScreenByName) {
    const pf::Class* cls = QVFeatureType(QVFeatureTypeClarity).featureViewControllerClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, &QVClarityViewController::staticClass());
    EXPECT_TRUE(cls->isSubclassOf(QVFeatureViewController::staticClass()));

    auto state = QVNavigationState::navigationStateWithMVViewState(std::nullopt, nullptr);
    // The arguments go by position, session first and state second. The result has to be checked
    // with ok() before it is dereferenced.
    auto made = cls->makeWithArguments(pf::Array{pf::Value(session), pf::Value(state)});
    ASSERT_TRUE(made.ok()) << made.error().debugDescription();
    screen = std::dynamic_pointer_cast<QVClarityViewController>(*made);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->session(), session);
    EXPECT_EQ(screen->initialNavigationState(), state);
    // A wrong argument is an error, not a screen over nothing.
    EXPECT_FALSE(cls->makeWithArguments(pf::Array{pf::Value(3.0), pf::Value()}).ok());
}

// The screen renders the whole photo through the clarity processor under its mask, which starts
// at full strength everywhere; the mask category offers Apply, Wipe, Fill, Clear and the brush
// controls, all enabled.
TEST_F(QVClarityViewControllerTest, TheScreenRendersThroughAFullStrengthMaskWithTheMaskToolsEnabled) {
    screen = std::make_shared<QVClarityViewController>(session);
    open();
    auto processor = screen->featureProcessor();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(screen->model()->featureProcessorClass(), &QVClarityProcessor::staticClass());

    ASSERT_NE(screen->maskTexture(), nullptr);
    const cv::Mat mask = screen->maskTexture()->image();
    double lowest = 0;
    // reshape(1) lays the channels out as extra columns, so the minimum covers every channel of
    // every texel. A minimum of 255 in 8-bit data means that no texel is below full strength.
    cv::minMaxLoc(mask.reshape(1), &lowest, nullptr);
    EXPECT_EQ(lowest, 255);

    QVFeatureItemCollectionPtr maskCategory;
    for (const auto& category : screen->model()->categories())
        if (std::dynamic_pointer_cast<QVFeatureMaskCategory>(category)) maskCategory = category;
    ASSERT_NE(maskCategory, nullptr);
    EXPECT_FALSE(maskCategory->isDisabled());
    std::vector<std::string> keys;
    for (const auto& item : maskCategory->items()) {
        keys.push_back(item->key());
        EXPECT_FALSE(item->isDisabled()) << item->keyPath();
    }
    // Comparing whole vectors pins the order and the number of the tools as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"Apply", "Wipe", "Fill", "Clear", "Brush"}));
    EXPECT_NE(std::dynamic_pointer_cast<QVFeatureBrushControlItemCollection>(screen->model()->itemForKeyPath("Mask.Brush")),
              nullptr);
    ASSERT_TRUE(screen->maskBehavior());
    EXPECT_EQ(screen->maskBehavior()->maskTexture(), screen->maskTexture());
    EXPECT_FALSE(screen->model()->itemForKeyPath("Adjust.Clarity")->isDisabled());

    processor->setClarity(0.7);
    processor->setFineContrast(0.4);
    // Request a redraw and then let a frame pass, so that the feature texture read below is drawn
    // with the two values just set.
    screen->mvView()->setNeedsDisplayContent();
    advance(1.0 / 60);
    // The engine over the photo and a mask of ones, by itself.
    auto input = MVMMTexture::makeWithImage(photo);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    // Same dimensions as the screen's mask, so the two renders differ neither in mask values nor
    // in mask sampling.
    auto fullMask = MVTexture::textureWithImage(cv::Mat(mask.rows, mask.cols, CV_8U, cv::Scalar(255)));
    QVClarityProcessor direct(input, fullMask, output);
    direct.setInputModel(processor->inputModel());
    direct.process();
    const cv::Mat shown = screen->featureTexture()->image();
    EXPECT_LE(qvtest::largestDifference(shown, output->image()), 1);
    // Without this bound, a screen and a reference that both returned the plain photo would pass
    // the comparison above.
    EXPECT_GT(qvtest::largestDifference(shown, photo), 10) << "the values change the photo";
}

// A photo with alpha shows on the feature's canvas as its straight colour composited over the
// canvas colour, the way the main screen shows it, and not as its premultiplied colour over black:
// the canvas itself is opaque. Patch means at 3×3 points against the composite made here.
TEST_F(QVClarityViewControllerTest, ATranslucentPhotoShowsOverTheCanvasColour) {
    constexpr int kAlpha = 77;  // 30 %
    cv::Mat premultiplied(photo.size(), CV_8UC4);
    // Kept in float so that rounding does not enter the reference before it is scaled.
    cv::Mat expectedFull(photo.size(), CV_32FC3);
    // The colour the canvas is given.
    const pf::Color under = qv_mvViewBackgroundColor();
    const float a = kAlpha / 255.f;
    // OpenCV may run this in parallel; that is sound here because each call writes only the pixel
    // at its own index, row in at[0] and column in at[1]. With a = 77/255, a channel of 200 is
    // stored as 60, and over a canvas channel of 25.5 the expected value is 60.4 + 17.8 = 78.2.
    photo.forEach<cv::Vec4b>([&](const cv::Vec4b& p, const int* at) {
        cv::Vec4b& out = premultiplied.at<cv::Vec4b>(at[0], at[1]);
        for (int ch = 0; ch < 3; ++ch) out[ch] = cv::saturate_cast<uchar>(p[ch] * a);
        out[3] = kAlpha;
        expectedFull.at<cv::Vec3f>(at[0], at[1]) =
            cv::Vec3f(p[0] * a + float(under.red * 255) * (1 - a), p[1] * a + float(under.green * 255) * (1 - a),
                      p[2] * a + float(under.blue * 255) * (1 - a));
    });
    // The session is replaced before the screen is made, because the screen is constructed from
    // it.
    session = qvtest::sessionWithPhoto(premultiplied);
    screen = std::make_shared<QVClarityViewController>(session);
    open();
    auto canvas = screen->mvView();
    ASSERT_TRUE(canvas->backgroundColor());
    EXPECT_EQ(*canvas->backgroundColor(), under);
    auto snapshot = canvas->snapshotView();
    ASSERT_TRUE(snapshot);
    const cv::Mat shown = snapshot->mat();
    // The transform's a and d scale photo pixels to framebuffer pixels, and tx and ty place the
    // photo's corner. With a scale of 2 and a tx of 30, the 203 columns would cover 406
    // framebuffer columns starting at column 30.
    const pf::AffineTransform toFramebuffer = canvas->transformForVisibleContentRect(canvas->visibleContentRect());
    const cv::Size displayed(int(std::lround(photo.cols * toFramebuffer.a)), int(std::lround(photo.rows * toFramebuffer.d)));
    const cv::Point origin(int(std::lround(toFramebuffer.tx)), int(std::lround(toFramebuffer.ty)));
    cv::Mat expected;
    cv::resize(expectedFull, expected, displayed, 0, 0, cv::INTER_AREA);
    double worst = 0;
    for (double fy : {0.25, 0.5, 0.75})
        for (double fx : {0.25, 0.5, 0.75}) {
            // An 11×11 patch around the point, in coordinates of the scaled photo; adding origin
            // moves it into the framebuffer. For a displayed width of 406, fx = 0.25 gives columns
            // 96 to 106.
            const cv::Rect inPhoto(int(fx * displayed.width) - 5, int(fy * displayed.height) - 5, 11, 11);
            const cv::Rect inFramebuffer = inPhoto + origin;
            // The intersection equals the patch only when the patch lies wholly inside the
            // snapshot; taking a submatrix beyond its edge would throw.
            ASSERT_EQ(inFramebuffer & cv::Rect(0, 0, shown.cols, shown.rows), inFramebuffer);
            // Averaging 121 pixels evens out small differences between OpenCV's scaling and the
            // canvas's own sampling.
            const cv::Scalar got = cv::mean(shown(inFramebuffer)), want = cv::mean(expected(inPhoto));
            for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(got[ch] - want[ch]));
            EXPECT_NEAR(got[3], 255, 0.5) << "the canvas is drawn opaque";
        }
    EXPECT_LE(worst, 4) << "largest channel difference of a patch mean";
}

// Masked clarity: a stroke wiped across the full mask and one applied back inside it leave the
// effect where the mask holds 1 and the photograph where it holds 0. Every pixel is the clarity
// output and the photograph mixed by the half-size mask upsampled to the photo (OpenCV, bilinear
// with pixel centres, as the GPU samples it), within two levels.
TEST_F(QVClarityViewControllerTest, APaintedMaskMixesTheEffectAndThePhotoByTheUpsampledMask) {
    screen = std::make_shared<QVClarityViewController>(session);
    open();
    auto processor = screen->featureProcessor();
    processor->setClarity(0.8);
    processor->setSaturation(-0.5);
    processor->setSharpen(0.3);
    auto& mask = *screen->maskBehavior();
    ASSERT_TRUE(mask.isEnabled()) << "the values leave the passthrough state";
    auto painter = mask.canvasBehavior()->painter();
    auto collector = painter->touchDelegateForMVView();
    auto at = [](double x, double y) {
        auto point = MVPainterPoint::point();
        point->setContentPosition({x, y});
        point->setZoomScale(1);
        return point;
    };
    // Plays a stroke by calling the painter's collector callbacks in order: started with the first
    // point, collected for each later one, then finished. The brush mode is set before the stroke
    // starts, and points must not be empty because front() is read.
    auto stroke = [&](std::uint64_t mode, const std::vector<pf::Point>& points) {
        mask.setBrushMode(mode);
        painter->mvTouchCollectorStartedStrokeAt(*collector, at(points.front().x, points.front().y));
        for (std::size_t i = 1; i < points.size(); ++i)
            painter->mvTouchCollectorCollectedStrokeTouch(*collector, at(points[i].x, points[i].y));
        painter->mvTouchCollectorFinishedStroke(*collector, false);
    };
    stroke(QVMaskBehavior::WipeBrushMode, {{10, 70}, {70, 60}, {130, 80}, {195, 65}});
    stroke(3, {{20, 20}, {100, 30}, {180, 25}});
    // Crosses the first stroke at (100, 70), halfway along that stroke's middle segment, so paint
    // lands on an area already worked on.
    stroke(1, {{90, 40}, {110, 100}});
    screen->mvView()->setNeedsDisplayContent();
    advance(1.0 / 60);

    cv::Mat painted = screen->maskTexture()->image();
    // The counting and weighting below need a single channel, so the first one stands for the
    // mask.
    if (painted.channels() > 1) cv::extractChannel(painted, painted, 0);
    double lowest = 0, highest = 0;
    cv::minMaxLoc(painted, &lowest, &highest);
    ASSERT_LT(lowest, 10) << "the wipes emptied part of the mask";
    ASSERT_EQ(highest, 255);
    // Partial values must exist, or the mix would be tested only at weights 0 and 1.
    ASSERT_GT(cv::countNonZero((painted > 0) & (painted < 255)), 20) << "with soft edges";

    auto input = MVMMTexture::makeWithImage(photo);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    auto fullMask = MVTexture::textureWithImage(cv::Mat(painted.size(), CV_8U, cv::Scalar(255)));
    QVClarityProcessor direct(input, fullMask, output);
    // The input model carries the adjustment values and not the mask, so this render stays at full
    // strength everywhere.
    direct.setInputModel(processor->inputModel());
    direct.process();
    const cv::Mat effect = output->image();
    ASSERT_GT(qvtest::largestDifference(effect, photo), 20);

    cv::Mat weight;
    cv::resize(painted, weight, photo.size(), 0, 0, cv::INTER_LINEAR);
    weight.convertTo(weight, CV_32F, 1 / 255.0);
    cv::Mat weight4;
    // mul works element by element on matrices of the same type, so the weight is repeated for all
    // four channels.
    cv::merge(std::vector<cv::Mat>(4, weight), weight4);
    cv::Mat effectF, photoF, expected;
    effect.convertTo(effectF, CV_32FC4);
    photo.convertTo(photoF, CV_32FC4);
    // With photo 100, effect 140 and a mask value of 128, the weight is 0.502 and the result 120.
    expected = photoF + (effectF - photoF).mul(weight4);
    expected.convertTo(expected, CV_8UC4);
    const cv::Mat shown = screen->featureTexture()->image();
    EXPECT_LE(qvtest::largestDifference(shown, expected), 2);
    // These two bounds rule out a mask that is ignored and an effect that is missing; either could
    // otherwise go unnoticed if effect and photo were nearly alike.
    EXPECT_GT(qvtest::largestDifference(shown, effect), 20) << "the wipe shows the photograph";
    EXPECT_GT(qvtest::largestDifference(shown, photo), 20) << "the rest keeps the effect";
}

}  // namespace QVClarityViewControllerTests_
}  // namespace
