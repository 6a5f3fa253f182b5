#include "MVEngine/view/MVEAGLView.h"

#include <cmath>
#include <functional>
#include <optional>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVRenderbuffer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

struct RecordingDelegate : MVEAGLViewDelegate {
    void eaglViewDrawInRect(MVEAGLView& view, const pf::Rect& rect) override {
        ++draws;
        lastRect = rect;
        if (draw) draw(view);
    }
    int draws = 0;
    pf::Rect lastRect;
    std::function<void(MVEAGLView&)> draw;
};

// A context of the toolkit's sharegroup, current on the test's thread.
class MVEAGLViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
    }
    void TearDown() override {
        qvtest::UITest::TearDown();
        MVGLContext::setCurrentContext(nullptr);
    }
    std::shared_ptr<MVEAGLView> viewWithDelegate(const pf::Rect& frame, double scale) {
        auto view = MVEAGLView::make(frame, context, scale);
        view->setDelegate(delegate);
        return view;
    }
    static void layOut(pf::View& view) {
        view.setNeedsLayout();
        view.layoutIfNeeded();
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MVEAGLViewTest, TheRenderTargetIsTheBoundsInPixelsRoundedDownAndKeptWhileItsSizeStays) {
    auto view = viewWithDelegate(pf::Rect::make(0, 0, 100.3, 50.7), 3);
    EXPECT_EQ(view->drawableSize(), cv::Size(0, 0)) << "before the first layout";
    layOut(*view);
    EXPECT_EQ(view->drawableSize(), cv::Size(300, 152));
    ASSERT_TRUE(view->renderbuffer());
    EXPECT_EQ(view->framebuffer()->size(), cv::Size2d(300, 152));

    const auto renderbuffer = view->renderbuffer();
    view->layer()->clearNeedsDisplay();
    view->setFrame(pf::Rect::make(0, 0, 100.1, 50.9));
    layOut(*view);
    EXPECT_EQ(view->renderbuffer(), renderbuffer) << "the same pixel size keeps it";
    EXPECT_TRUE(view->layer()->needsDisplay()) << "a layout still asks for a display";

    // A scale set after creation changes neither the view nor the next target.
    view->setContentScaleFactor(1);
    EXPECT_EQ(view->contentScaleFactor(), 3);
    view->setFrame(pf::Rect::make(0, 0, 10, 10));
    layOut(*view);
    EXPECT_EQ(view->drawableSize(), cv::Size(30, 30));
}

TEST_F(MVEAGLViewTest, WithoutPixelsThereIsNoTargetAndNothingIsDrawn) {
    for (const pf::Rect& frame : {pf::Rect::make(0, 0, 0, 0), pf::Rect::make(0, 0, 80, 0.2)}) {
        auto view = viewWithDelegate(frame, 2);
        layOut(*view);
        EXPECT_EQ(view->drawableSize(), cv::Size(0, 0));
        EXPECT_FALSE(view->renderbuffer());
        view->setNeedsDisplay();
        view->layer()->displayIfNeeded();
        EXPECT_EQ(delegate->draws, 0);
    }
}

TEST_F(MVEAGLViewTest, DisplaysDrawThroughTheDelegateWithTheFramebufferBound) {
    auto view = viewWithDelegate(pf::Rect::make(0, 0, 20, 10), 2);
    layOut(*view);
    bool bound = false;
    delegate->draw = [&](MVEAGLView& v) { bound = v.framebuffer()->bound(); };
    MVGLContext::setCurrentContext(nullptr);
    view->layer()->displayIfNeeded();
    EXPECT_EQ(delegate->draws, 1);
    EXPECT_TRUE(bound);
    EXPECT_EQ(delegate->lastRect, pf::Rect::make(0, 0, 20, 10));
    EXPECT_EQ(MVGLContext::currentContext(), context) << "its own context, made current for the display";
    EXPECT_FALSE(view->layer()->needsDisplay());
}

TEST_F(MVEAGLViewTest, NothingIsDrawnWhileTheApplicationIsInactiveAndOneDisplayFollows) {
    auto view = viewWithDelegate(pf::Rect::make(0, 0, 20, 10), 2);
    layOut(*view);
    view->layer()->displayIfNeeded();
    ASSERT_EQ(delegate->draws, 1);
    auto center = pf::NotificationCenter::defaultCenter();

    center->post(MVApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(view->layer()->needsDisplay()) << "active without having resigned: no request";

    center->post(MVApplicationWillResignActiveNotification);
    EXPECT_TRUE(view->drawingDisabled());
    view->setNeedsDisplay();
    view->layer()->displayIfNeeded();
    EXPECT_EQ(delegate->draws, 1);
    center->post(MVApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(view->drawingDisabled());
    EXPECT_TRUE(view->layer()->needsDisplay());
    view->layer()->displayIfNeeded();
    EXPECT_EQ(delegate->draws, 2);
}

TEST_F(MVEAGLViewTest, WhatTheDelegateDrawsOnScreenShowsUprightInTheWindow) {
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    const double scale = window->contentScaleFactor();
    auto view = viewWithDelegate(pf::Rect::make(20, 40, 100, 60), scale);
    window->addSubview(view);
    // Red, green / blue, white: the top-left quadrant red.
    cv::Mat quadrants(2, 2, CV_8UC4);
    quadrants.at<cv::Vec4b>(0, 0) = {255, 0, 0, 255};
    quadrants.at<cv::Vec4b>(0, 1) = {0, 255, 0, 255};
    quadrants.at<cv::Vec4b>(1, 0) = {0, 0, 255, 255};
    quadrants.at<cv::Vec4b>(1, 1) = {255, 255, 255, 255};
    auto texture = MVMMTexture::makeWithImage(quadrants);
    texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
    auto drawer = MVRectDrawer::drawerWithSourceTexture(texture);
    delegate->draw = [&](MVEAGLView& v) {
        const cv::Size2d size = v.framebuffer()->size();
        v.context()->executeAndPreserveState([&](MVGLContext& c) {
            c.setRenderingToScreen(true);
            drawer->drawRectInFramebufferWithSize({0, 0, size.width, size.height}, size, {0, 0, 2, 2});
        });
    };
    view->setNeedsDisplay();
    advance(1.0 / 60);
    ASSERT_EQ(delegate->draws, 1);
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "eagl_view_quadrants");
    auto at = [&](double x, double y) { return qvtest::pixel(**shot, int(x * scale), int(y * scale)); };
    EXPECT_EQ(at(40, 50), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(at(100, 50), cv::Vec4b(0, 255, 0, 255));
    EXPECT_EQ(at(40, 90), cv::Vec4b(0, 0, 255, 255));
    EXPECT_EQ(at(100, 90), cv::Vec4b(255, 255, 255, 255));
    view->removeFromSuperview();
}

// A screen fading in from nothing: the frame that starts the fade composites it at no opacity, so
// its GL view draws in the next frame, the first that shows it, and the picture it draws there is
// the one that shows. The frame is the display link's, at the clock time the fade began.
TEST_F(MVEAGLViewTest, AViewFadingInFromNothingDrawsInTheFirstFrameThatShowsIt) {
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    const double scale = window->contentScaleFactor();
    auto screen = pf::View::make(window->bounds());
    auto view = viewWithDelegate(pf::Rect::make(20, 40, 100, 60), scale);
    screen->addSubview(view);
    window->addSubview(screen);
    advance(1.0 / 60);
    delegate->draws = 0;
    delegate->draw = [](MVEAGLView& v) { v.framebuffer()->clearWithColor(MVVector4{1, 0, 0, 1}); };

    screen->setAlpha(0);
    view->setNeedsDisplay();
    pf::View::animateWithDuration(0.3, [&] { screen->setAlpha(1); });
    pf::RenderServer::shared().renderFrame();
    EXPECT_EQ(delegate->draws, 0) << "not drawn in the frame where it cannot show";
    EXPECT_TRUE(view->layer()->needsDisplay());

    advance(1.0 / 60);
    EXPECT_EQ(delegate->draws, 1) << "drawn once the fade shows it";
    EXPECT_FALSE(view->layer()->needsDisplay());
    advance(0.3);
    EXPECT_EQ(delegate->draws, 1) << "asked once, drawn once";
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(qvtest::pixel(**shot, int(70 * scale), int(70 * scale)), cv::Vec4b(255, 0, 0, 255));
    screen->removeFromSuperview();
}

// Only a fade-in waits: a view that shows, one fading out, and one left at no opacity without a
// fade (whose picture someone may read or show later) draw in the frame they are asked in.
TEST_F(MVEAGLViewTest, ViewsThatAreNotFadingInFromNothingDrawInTheFrameTheyAreAskedIn) {
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    struct Case {
        const char* name;
        double alpha;
        std::optional<double> animatedTo;
    };
    for (const Case& c : {Case{"shown", 1, std::nullopt}, Case{"fading out", 1, 0.0},
                          Case{"at no opacity, still", 0, std::nullopt}, Case{"fading in from half", 0.5, 1.0}}) {
        auto screen = pf::View::make(window->bounds());
        auto view = viewWithDelegate(pf::Rect::make(20, 40, 100, 60), window->contentScaleFactor());
        screen->addSubview(view);
        window->addSubview(screen);
        advance(1.0 / 60);
        delegate->draws = 0;
        screen->setAlpha(c.alpha);
        view->setNeedsDisplay();
        if (c.animatedTo) pf::View::animateWithDuration(0.3, [&] { screen->setAlpha(*c.animatedTo); });
        pf::RenderServer::shared().renderFrame();
        EXPECT_EQ(delegate->draws, 1) << c.name;
        advance(0.4);
        screen->removeFromSuperview();
    }
}

// A view that goes away leaves its render target to the next view of its size, which shows
// none of the last picture: until it draws, it shows what a view over fresh storage shows. A
// target made ahead on a GPU queue of the group is taken the same way and shows what is drawn.
TEST_F(MVEAGLViewTest, ARenderTargetLeftBehindOrMadeAheadIsTakenByTheNextViewOfItsSize) {
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    const double scale = window->contentScaleFactor();
    const pf::Rect frame = pf::Rect::make(20, 40, 100, 60);
    const auto shown = [&] {
        auto shot = window->renderImage();
        EXPECT_TRUE(shot.ok());
        return shot.ok() ? qvtest::pixel(**shot, int(70 * scale), int(70 * scale)) : cv::Vec4b();
    };
    const auto displayed = [&](const std::shared_ptr<MVEAGLView>& view) {
        window->addSubview(view);
        view->setNeedsDisplay();
        advance(1.0 / 60);
        return shown();
    };
    const auto red = [](MVEAGLView& v) { v.framebuffer()->clearWithColor(MVVector4{1, 0, 0, 1}); };
    const cv::Vec4b redOnScreen(255, 0, 0, 255);

    // What a view over fresh storage that draws nothing shows; its size is its own.
    cv::Vec4b fresh;
    {
        auto plain = viewWithDelegate(pf::Rect::make(20, 40, 100, 61), scale);
        fresh = displayed(plain);
        plain->removeFromSuperview();
    }
    ASSERT_NE(fresh, redOnScreen);

    unsigned leftBehind = 0;
    cv::Size size;
    {
        auto first = viewWithDelegate(frame, scale);
        delegate->draw = red;
        ASSERT_EQ(displayed(first), redOnScreen);
        leftBehind = first->renderbuffer()->name();
        size = first->drawableSize();
        first->removeFromSuperview();
    }
    ASSERT_EQ(MVGLContext::currentContext(), context);
    EXPECT_TRUE(MVEAGLView::keepsRenderTarget(size));
    delegate->draw = nullptr;
    {
        auto next = viewWithDelegate(frame, scale);
        EXPECT_EQ(displayed(next), fresh) << "nothing of the last picture shows";
        EXPECT_EQ(next->renderbuffer()->name(), leftBehind);
        EXPECT_FALSE(MVEAGLView::keepsRenderTarget(size)) << "taken";
        next->removeFromSuperview();
    }

    // Made ahead on the queue for a size no view has had, then taken and drawn into.
    const pf::Rect other = pf::Rect::make(20, 40, 80, 50);
    const cv::Size otherSize(int(std::floor(80 * scale)), int(std::floor(50 * scale)));
    auto queue = MVGPUQueue::make(context);
    MVEAGLView::reserveRenderTarget(otherSize, *queue);
    // The queue is serial: an empty block after the reservation returns once it has run.
    ASSERT_TRUE(queue->runSyncIfNotPaused([] {}));
    EXPECT_TRUE(MVEAGLView::keepsRenderTarget(otherSize));
    MVEAGLView::reserveRenderTarget(otherSize, *queue);
    ASSERT_TRUE(queue->runSyncIfNotPaused([] {}));
    {
        auto ahead = viewWithDelegate(other, scale);
        EXPECT_EQ(displayed(ahead), fresh) << "made ahead, it starts as fresh storage";
        EXPECT_FALSE(MVEAGLView::keepsRenderTarget(otherSize)) << "one was made, and taken";
        delegate->draw = red;
        EXPECT_EQ(displayed(ahead), redOnScreen);
        ahead->removeFromSuperview();
    }
}

}  // namespace
