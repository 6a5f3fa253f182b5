/*
 * Feeds synthesized touches to a window and checks, by reading pixels back from the content
 * texture, where the painter left paint. A touch passes from the window to the canvas view, which
 * forwards it to the painter's touch delegate; the painter draws into the canvas's own content
 * texture and reports the rects to Owner. The fixture builds that chain in SetUp, and the test
 * compares view points with content pixels through contentPixel and paintedUnder.
 */
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/view/MVAnimation.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_painter_touch_tests {

struct Owner : MVPainterDelegate {
    void mvPainterDidPaintInRotatedRects(MVPainter&, const MVRotatedRects& rects) override {
        paintedRects += rects.size();
    }
    std::size_t paintedRects = 0;
};

// A finger on the canvas view paints into its content: the painter's collector is the canvas's
// touch delegate, in the two-finger navigation mode.
class MVPainterTouchTest : public qvtest::UITest {
protected:
    void SetUp() override {
        MVAnimation::reset();
        context = MVGLContext::make(*pf::Compositor::sharegroup());
        MVGLContext::setCurrentContext(context);
        context->setBlendEnabled(true);
        // With source factor one and destination factor one minus source alpha, colours count as
        // premultiplied: result = source + destination * (1 - source alpha).
        context->setBlendFunc({GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
        window->makeKeyAndVisible();
        canvas = MVView::make(window->bounds());
        window->addSubview(canvas);
        canvas->setupWithContext(context,
                                 MVMMTexture::makeWithImage(cv::Mat(300, 400, CV_8UC4, cv::Scalar(0, 0, 0, 255))));
        advance(1.0 / 60);
        painter = MVPainter::painterWithMode(1, canvas->contentTexture());
        painter->brush()->setBaseDiameter(12);
        painter->setDelegate(owner);
        canvas->setTouchDelegate(painter->touchDelegateForMVView());
        canvas->setNavigationMode(MVViewNavigationModeTwoFingers);
        canvas->setForwardTouchesToDelegate(true);
    }
    void TearDown() override {
        canvas->removeFromSuperview();
        canvas.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    // The content pixel under a point of the view.
    cv::Point contentPixel(pf::Point p) const {
        // Scales by the fraction of a 375 by 667 view, so the canvas must have that size. With
        // visible.x 0 and visible.width 400, view x 100 gives int(106.67) = 106.
        const cv::Rect2d visible = canvas->visibleContentRect();
        return {int(visible.x + p.x / 375 * visible.width), int(visible.y + p.y / 667 * visible.height)};
    }
    bool paintedUnder(pf::Point p) {
        const cv::Point pixel = contentPixel(p);
        // The content starts as opaque black, so a first channel above zero can only come from
        // paint. The point must lie over the content, as the pixel lookup does not clamp.
        return canvas->contentTexture()->image().at<cv::Vec4b>(pixel)[0] > 0;
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<MVPainter> painter;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    // Declared after window because members are initialised in declaration order and this one
    // takes the window.
    pf::TouchSynthesizer touches{window};
};

TEST_F(MVPainterTouchTest, AFingerDraggedOverTheCanvasPaintsAlongItsPathInContentPixels) {
    touches.touchDown(1, {100, 330});
    // Sixteen moves, one per frame, end at x = 260; the later check at x = 280 therefore lies 20
    // points past the last touch.
    for (double x = 110; x <= 260; x += 10) {
        advance(1.0 / 60);
        touches.touchMove(1, {x, 330});
    }
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeNone) << "a stray finger cannot pan now";
    touches.touchUp(1);
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeTwoFingers);

    ASSERT_EQ(painter->strokes().size(), 1u);
    EXPECT_GT(owner->paintedRects, 10u);
    const auto stroke = painter->lastStroke();
    const cv::Point start = contentPixel({100, 330});
    EXPECT_NEAR(stroke->startingPoint()->contentPosition().x, start.x, 1);
    EXPECT_NEAR(stroke->startingPoint()->contentPosition().y, start.y, 1);
    for (double x : {100.0, 150.0, 200.0, 240.0}) EXPECT_TRUE(paintedUnder({x, 330})) << x;
    EXPECT_FALSE(paintedUnder({180, 300}));
    EXPECT_FALSE(paintedUnder({280, 330})) << "beyond the finger";

    // A tap leaves a dab; two fingers landing together leave nothing.
    touches.tap({300, 420});
    EXPECT_TRUE(paintedUnder({300, 420}));
    // The stroke count goes from one to two through the tap alone, so the two-finger landing must
    // add no stroke.
    touches.touchesDown({{1, {100, 250}}, {2, {200, 250}}});
    touches.touchesUp({1, 2});
    EXPECT_EQ(painter->strokes().size(), 2u);
    EXPECT_FALSE(paintedUnder({100, 250}));
}

}  // namespace mv_painter_touch_tests
}  // namespace
