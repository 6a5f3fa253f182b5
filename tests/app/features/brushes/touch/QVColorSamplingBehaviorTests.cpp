/*
 * Drives the colour-sampling behaviour with synthesized touches on a real canvas and checks which
 * colours, positions and notifications come out. One recorder serves as both delegate and event
 * bus observer, so a single log shows how the two kinds of notification interleave. The fixture
 * computes the expected texture pixels on its own from the canvas's visible content rectangle,
 * without calling the behaviour's mapping. Each touch change is followed by a frame step before
 * anything is checked. The last test needs no canvas and checks the point scaling alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/features/brushes/touch/QVColorSamplingBehavior.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace colorsamplingtest {

// Every delegate call and the bus's colour-sample gestures, in order.
class ColorSamplingRecorder : public pf::Object, public QVColorSamplingBehaviorDelegate {
    PF_CLASS(ColorSamplingRecorder, pf::Object)
public:
    struct Sample {
        MVVector4 color;
        pf::Point location;
    };
    void colorSamplingBehaviorColorSampleBegan(QVColorSamplingBehavior&) override { log.push_back("began"); }
    void colorSamplingBehaviorColorSampleEnded(QVColorSamplingBehavior&) override { log.push_back("ended"); }
    void colorSamplingBehaviorColorSampled(QVColorSamplingBehavior&, MVVector4 color, pf::Point location) override {
        log.push_back("sampled");
        samples.push_back({color, location});
    }
    // The bus carries other gestures as well, which are dropped here so that they can't disturb
    // the expected order. Any colour-sample state other than Began is logged as "bus ended".
    void onGesture(const std::shared_ptr<QVGestureEvent>& e) {
        if (e->gesture() != QVGestureEvent::ColorSample) return;
        log.push_back(e->state() == QVGestureEvent::Began ? "bus began" : "bus ended");
    }
    // The bus is reached through a shared instance that outlasts a single test, so the recorder
    // takes itself off it before going away.
    ~ColorSamplingRecorder() override { QVEventBus::instance()->removeObserverForClass(this, nullptr); }

    std::vector<std::string> log;
    std::vector<Sample> samples;
};

// Supplies the interaction the switcher is created with. It keeps one object in `current`, so
// repeated calls return the same interaction.
class ColorSamplingIdleInteraction : public pf::Object, public QVFeatureInteractionProvider {
    PF_CLASS(ColorSamplingIdleInteraction, pf::Object)
public:
    std::shared_ptr<QVFeatureInteraction> interaction() const override { return current; }
    static void describe(pf::ClassDescription<ColorSamplingIdleInteraction>& d) { qv_describeInteraction(d); }
    std::shared_ptr<QVFeatureInteraction> current = QVFeatureInteraction::make(0);
};

// A canvas over the whole 375 × 667 window at two pixels a point, showing a 400 × 300 photograph;
// the behaviour samples another texture, twice the content's size, of a photograph with an alpha
// ramp in premultiplied colour.
class QVColorSamplingBehaviorTests : public qvtest::UITest {
protected:
    void SetUp() override {
        context = qvtest::makeCurrentScreenContext();
        ASSERT_TRUE(context);
        window->makeKeyAndVisible();
        canvas = MVView::make(window->bounds());
        window->addSubview(canvas);
        canvas->setupWithContext(context,
                                 MVMMTexture::makeWithImage(qvtest::fixturePhotoRGBA("photos/building.jpg", {400, 300})));
        cv::Mat sampled = qvtest::fixturePhotoRGBA("photos/building.jpg", {800, 600});
        for (int y = 0; y < sampled.rows; ++y)
            for (int x = 0; x < sampled.cols; ++x) {
                cv::Vec4b& p = sampled.at<cv::Vec4b>(y, x);
                // Alpha runs from 40 at x = 0 to 255 at x = 799, so a sample taken at the wrong
                // column tends to differ in alpha too. At x = 400 it is 40 + 86000 / 799 = 147 in
                // integer division.
                const int alpha = 40 + (x * 215) / 799;
                // Adding 127 before dividing by 255 rounds to the nearest level: a channel of 200
                // at alpha 147 gives (29400 + 127) / 255 = 115. Colour must be scaled before alpha
                // is stored, and stays at or below alpha as premultiplied colour requires.
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * alpha + 127) / 255);
                p[3] = static_cast<std::uint8_t>(alpha);
            }
        texture = MVMMTexture::makeWithImage(sampled);
        behavior = QVColorSamplingBehavior::make(texture);
        behavior->setDelegate(recorder);
        QVEventBus::instance()->observeClass(&QVGestureEvent::staticClass(), recorder, "onGesture:",
                                             &ColorSamplingRecorder::onGesture);
        switcher = QVInteractionBehavior::make(canvas, idle);
        // Making the behaviour active connects it to the canvas; the frame that follows lets this
        // settle before a test sends its first touch.
        switcher->setActiveBehavior(behavior);
        frame();
    }
    // The switcher is released first, while the canvas it was made with still exists. The current
    // context is cleared last, after the base class has finished its own teardown.
    void TearDown() override {
        switcher.reset();
        canvas->removeFromSuperview();
        canvas.reset();
        qvtest::UITest::TearDown();
        MVGLContext::setCurrentContext(nullptr);
    }
    void frame() { advance(1.0 / 60); }

    // The reference: the window point in content pixels through the visible content rectangle
    // (which fills the 750 × 1334 framebuffer), doubled onto the texture, rounded; none outside.
    std::optional<cv::Point> expectedPixel(pf::Point windowPoint) const {
        const cv::Rect2d visible = canvas->visibleContentRect();
        // The factor 2 inside turns points into framebuffer pixels, the one outside turns content
        // pixels into texture pixels. With a visible rectangle 400 wide starting at 0, x = 40.3
        // gives 40.3 * 2 * 400 / 750 = 42.99, doubled 85.97, which rounds to column 86.
        const double x = (visible.x + windowPoint.x * 2 * visible.width / 750) * 2;
        const double y = (visible.y + windowPoint.y * 2 * visible.height / 1334) * 2;
        const cv::Point p(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)));
        // The bounds are tested after rounding, so a position just inside the right edge can still
        // fall out: with the same rectangle x = 374.9 gives 799.79, which rounds to 800 and has no
        // pixel.
        if (p.x < 0 || p.y < 0 || p.x >= 800 || p.y >= 600) return std::nullopt;
        return p;
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<MVTexture> texture;
    std::shared_ptr<QVColorSamplingBehavior> behavior;
    std::shared_ptr<ColorSamplingRecorder> recorder = std::make_shared<ColorSamplingRecorder>();
    std::shared_ptr<ColorSamplingIdleInteraction> idle = std::make_shared<ColorSamplingIdleInteraction>();
    std::shared_ptr<QVInteractionBehavior> switcher;
    pf::TouchSynthesizer touches{window};
};

}  // namespace colorsamplingtest

using colorsamplingtest::QVColorSamplingBehaviorTests;

TEST_F(QVColorSamplingBehaviorTests, TheInteractionNavigatesWithTwoFingersAndForwardsTouchesToIt) {
    auto interaction = behavior->interaction();
    EXPECT_EQ(interaction->navigationMode(), 3u);
    EXPECT_TRUE(interaction->gestureRecognizers().empty());
    EXPECT_TRUE(interaction->forwardsMVViewTouches());
    // The cast yields the address of the behaviour's delegate base, which under multiple
    // inheritance can differ from the address of the object itself.
    EXPECT_EQ(interaction->touchDelegate().get(), static_cast<MVViewTouchDelegate*>(behavior.get()));
    EXPECT_EQ(behavior->interaction(), interaction);
}

// A drag samples under the finger at every move: each sample is the texture read back at the
// rounded position, premultiplied as stored; a position past the right edge gives none.
TEST_F(QVColorSamplingBehaviorTests, SamplesTheTextureUnderTheFingerAtTheRoundedPositions) {
    const std::vector<pf::Point> path = {{40.3, 300.2}, {41.1, 301.7}, {120.6, 280.4}, {250.5, 333.3},
                                         {374.9, 340.2}, {300.25, 250.75}, {10, 20}};
    touches.touchDown(1, path[0]);
    frame();
    for (std::size_t i = 1; i < path.size(); ++i) {
        touches.touchMove(1, path[i]);
        // A frame for every move keeps the moves apart; the count below expects one sample for
        // each position on the texture.
        frame();
    }
    touches.touchUp(1);
    frame();

    const cv::Mat image = texture->image();
    std::vector<cv::Point> expected;
    for (const auto& p : path)
        if (auto pixel = expectedPixel(p)) expected.push_back(*pixel);
    // The far right point and the one in the bar above the content fall outside.
    ASSERT_EQ(expected.size(), path.size() - 2);
    ASSERT_EQ(recorder->samples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& sample = recorder->samples[i];
        EXPECT_EQ(sample.location, (pf::Point{double(expected[i].x), double(expected[i].y)})) << i;
        // Indexing by point takes x as the column and y as the row. Samples hold components of 0
        // to 1, so after scaling by 255 a tolerance of half a level demands the same 8-bit value.
        const cv::Vec4b reference = image.at<cv::Vec4b>(expected[i]);
        const float components[] = {sample.color.x, sample.color.y, sample.color.z, sample.color.w};
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(components[c] * 255, reference[c], 0.5) << i << " channel " << c;
    }
    // The first touch reaches the delegate, with its sample, before the bus hears of it, and the
    // end is reported in the same order. The path finishes outside the content, so the end must be
    // reported even where no colour can be sampled.
    ASSERT_GE(recorder->log.size(), 4u);
    EXPECT_EQ(recorder->log.front(), "began");
    EXPECT_EQ(recorder->log[1], "sampled");
    EXPECT_EQ(recorder->log[2], "bus began");
    EXPECT_EQ(recorder->log[recorder->log.size() - 2], "ended");
    EXPECT_EQ(recorder->log.back(), "bus ended");
    EXPECT_FALSE(behavior->currentTouch());
}

TEST_F(QVColorSamplingBehaviorTests, TwoFingersStartNothingAndAnEndIsReportedOnce) {
    // Both fingers land in one call, so no single touch comes first that could begin a sampling.
    touches.touchesDown({{1, {100, 300}}, {2, {200, 300}}});
    frame();
    touches.touchesMove({{1, {120, 310}}, {2, {210, 320}}});
    frame();
    touches.touchesUp({1, 2});
    frame();
    EXPECT_TRUE(recorder->log.empty());

    // A second finger joining a sampling starts nothing more; the sampling ends once.
    touches.touchDown(1, {100, 300});
    frame();
    touches.touchDown(2, {200, 300});
    frame();
    touches.touchUp(2);
    frame();
    touches.touchUp(1);
    frame();
    // Only the start and the end of the log are fixed, since the number of samples in between is
    // not what is tested. Five entries are the least a complete sampling leaves.
    ASSERT_GE(recorder->log.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(recorder->log.begin(), recorder->log.begin() + 3),
              (std::vector<std::string>{"began", "sampled", "bus began"}));
    EXPECT_EQ(std::count(recorder->log.begin(), recorder->log.end(), "began"), 1);
    EXPECT_EQ(std::count(recorder->log.begin(), recorder->log.end(), "ended"), 1);
    EXPECT_EQ(recorder->log.back(), "bus ended");
}

// Any touches ending end the sampling, also when they are not the followed touch (one of two
// fingers lifting); the followed finger lifting later reports nothing more.
TEST_F(QVColorSamplingBehaviorTests, AnyEndedTouchesEndTheSampling) {
    touches.touchDown(1, {100, 300});
    frame();
    ASSERT_TRUE(behavior->currentTouch());
    // The empty set names no touch at all, which shows that the end doesn't depend on finding the
    // followed one in it.
    behavior->mvViewTouchesEnded(*canvas, {}, nullptr);
    EXPECT_FALSE(behavior->currentTouch());
    touches.touchUp(1);
    frame();
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"began", "sampled", "bus began", "ended", "bus ended"}));
}

TEST_F(QVColorSamplingBehaviorTests, OnlyAMovedTouchSamplesAndTheCanvasLettingGoEndsTheSampling) {
    touches.touchDown(1, {150, 300});
    frame();
    ASSERT_EQ(recorder->samples.size(), 1u);
    // The followed touch has not moved: a moves call samples nothing.
    behavior->mvViewTouchesMoved(*canvas, {}, nullptr);
    EXPECT_EQ(recorder->samples.size(), 1u);
    // The screen switching to another interaction detaches the behaviour from the canvas.
    switcher->setActiveBehavior(nullptr);
    frame();
    EXPECT_FALSE(behavior->currentTouch());
    // The finger is still down when the behaviour is detached. Its later lift must not add a
    // second pair of end entries to the log.
    touches.touchUp(1);
    frame();
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"began", "sampled", "bus began", "ended", "bus ended"}));
}

TEST(QVColorSamplingBehaviorMappingTests, PointsScaleFromTheContentSizeToTheTextureSize) {
    EXPECT_EQ(QVColorSamplingBehavior::transformPoint({2.5, 3.5}, {10, 10}, {10, 10}), (pf::Point{2.5, 3.5}));
    EXPECT_EQ(QVColorSamplingBehavior::transformPoint({2.5, 3.5}, {10, 10}, {20, 20}), (pf::Point{5, 7}));
    // Each axis scales by its own ratio and the result isn't rounded: 4 * 2 / 8 = 1 and 6 * 3 / 12
    // = 1.5.
    EXPECT_EQ(QVColorSamplingBehavior::transformPoint({4, 6}, {8, 12}, {2, 3}), (pf::Point{1, 1.5}));
}
