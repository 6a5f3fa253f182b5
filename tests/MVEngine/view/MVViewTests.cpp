#include "MVEngine/view/MVView.h"

#include <GLES3/gl3.h>
#include <dlfcn.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "MVEngine/drawers/MVGridDrawer.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVEAGLView.h"
#include "MVEngine/view/MVViewPixelGrid.h"
#include "MVKit/MVException.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/MVEngine/view/MVViewTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

// Every framebuffer invalidation of the test binary, recorded on its way to GL: the driver here
// ignores the hint, so what is asked of it is what the test can see.
namespace {
std::vector<std::vector<GLenum>> gInvalidations;
}
extern "C" GL_APICALL void GL_APIENTRY glInvalidateFramebuffer(GLenum target, GLsizei count,
                                                               const GLenum* attachments) {
    gInvalidations.emplace_back(attachments, attachments + count);
    using Function = void (*)(GLenum, GLsizei, const GLenum*);
    static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "glInvalidateFramebuffer"));
    if (real) real(target, count, attachments);
}

using namespace viewtest;

namespace {

using pf::Rect;

struct TouchRecorder : MVViewTouchDelegate {
    void mvViewAttachedToDelegate(MVView& view) override {
        events.push_back("attached");
        if (onAttach) onAttach(view);
    }
    void mvViewDetachedFromDelegate(MVView&) override { events.push_back("detached"); }
    void mvViewTouchesBegan(MVView&, const pf::TouchList&, pf::Event*) override { events.push_back("began"); }
    void mvViewTouchesEnded(MVView&, const pf::TouchList&, pf::Event*) override { events.push_back("ended"); }
    void mvViewStopTouchHandling(MVView&) override { events.push_back("stop"); }
    std::vector<std::string> events;
    std::function<void(MVView&)> onAttach;
};

struct FramebufferRecorder : MVViewFramebufferDelegate {
    void mvViewFramebufferChangedToSize(MVView&, cv::Size2d size) override { sizes.push_back(size); }
    std::vector<cv::Size2d> sizes;
};

// Where the visible content rectangle puts content pixel (0, 0) in the framebuffer.
cv::Point2d framebufferOrigin(const MVView& canvas) {
    const cv::Rect2d visible = canvas.visibleContentRect();
    const double zoom = canvas.framebufferSize().width / visible.width;
    return {-visible.x * zoom, -visible.y * zoom};
}

TEST_F(MVViewTest, DrawsTheContentAtTheFitZoomedAndPannedLikeOpenCVsWarp) {
    setUpCanvas(photo);
    EXPECT_EQ(canvas->framebufferSize(), cv::Size2d(750, 1334));
    // 200 × 150 content points fitted into 375 × 667: 1.875 pixels a content pixel, centred.
    EXPECT_NEAR(canvas->zoomScale(), 1.875, 1e-12);
    const double margin = (1334 - 300 * 1.875) / 2;
    const cv::Mat fit = screenshot("canvas_fit");
    EXPECT_EQ(qvtest::countDifferent(fit, reference(photo, 1.875, {0, 0}, {0, margin}, cv::INTER_LINEAR), 6,
                                     ~awayFromEdges({0, margin, 750, 300 * 1.875})),
              0);
    EXPECT_EQ(canvas->pixelGrid()->gridDrawer()->opacity(), 0) << "no grid at the fit";
    const cv::Mat snapshot = canvas->snapshotView()->mat();
    EXPECT_EQ(qvtest::countDifferent(snapshot, fit, 1), 0) << "the snapshot is the frame on screen";

    // Zoomed onto a rectangle: 16 pixels a content pixel (the maximum), sharp, with the pixel grid.
    canvas->navigationView()->zoomToRect({100, 80, 40, 30}, false);
    EXPECT_DOUBLE_EQ(canvas->zoomScale(), 16);
    frame();
    EXPECT_DOUBLE_EQ(canvas->pixelGrid()->gridDrawer()->opacity(), 0.5) << "past its threshold";
    const cv::Mat zoomed = screenshot("canvas_zoomed");
    const cv::Mat sharp = reference(photo, 16, {120, 95}, {375, 667}, cv::INTER_NEAREST);
    const cv::Mat away = awayFromEdges({375 - 16 * 120, 667 - 16 * 95, 16 * 400, 16 * 300}, 16, {375, 667});
    EXPECT_EQ(qvtest::countDifferent(zoomed, sharp, 1, ~away), 0);
    // The grid line of content column 121 at half the maximum opacity of its grey: 0.2 · 0.5 over
    // the content at half.
    for (int y : {200, 600, 1000}) {
        auto blended = [&](int x) {
            const cv::Vec4b c = sharp.at<cv::Vec4b>(y, x);
            return cv::Vec4b(cv::saturate_cast<uchar>(25.5 + c[0] * 0.5), cv::saturate_cast<uchar>(25.5 + c[1] * 0.5),
                             cv::saturate_cast<uchar>(25.5 + c[2] * 0.5), 255);
        };
        const int line = 375 + 16;
        EXPECT_LE(std::min(qvtest::channelDistance(zoomed.at<cv::Vec4b>(y, line - 1), blended(line - 1)),
                           qvtest::channelDistance(zoomed.at<cv::Vec4b>(y, line), blended(line))),
                  2)
            << y;
    }

    // Panned by a finger, held still before it lifts: the frame follows the visible rectangle.
    const cv::Rect2d before = canvas->visibleContentRect();
    pf::TouchSynthesizer touches(window);
    touches.touchDown(1, {200, 400});
    for (int i = 1; i <= 20; ++i) {
        frame();
        touches.touchMove(1, {200 - 2.5 * i, 400 + 1.5 * i});
    }
    advance(0.5);
    touches.touchUp(1);
    advance(1);
    for (int i = 0; i < 3; ++i) frame();
    const cv::Rect2d after = canvas->visibleContentRect();
    EXPECT_GT(after.x - before.x, 40.0 / 16) << "the content moved with the finger, to the left";
    EXPECT_LT(after.y - before.y, -20.0 / 16);
    const cv::Point2d origin = framebufferOrigin(*canvas);
    const cv::Mat panned = screenshot("canvas_panned");
    EXPECT_EQ(qvtest::countDifferent(panned, reference(photo, 16, {0, 0}, origin, cv::INTER_NEAREST), 1,
                                     ~awayFromEdges({origin.x, origin.y, 16 * 400, 16 * 300}, 16, origin)),
              0);
}

TEST_F(MVViewTest, DirtyRectanglesAreRedrawnOncePerFrameAsTheirUnion) {
    setUpCanvas(photo);
    EXPECT_TRUE(draw->updates.empty()) << "setting up marks nothing";
    draw->paint = paintRed;
    canvas->setNeedsDisplayContentInRect({10, 10, 20, 20});
    canvas->setNeedsDisplayContentInRect({50, 40, 10, 10});
    EXPECT_EQ(canvas->contentRectToUpdate(), Rect::make(10, 10, 50, 40));
    frame();
    ASSERT_EQ(draw->updates.size(), 1u);
    EXPECT_EQ(draw->updates[0], cv::Rect2d(10, 10, 50, 40));
    EXPECT_TRUE(canvas->contentRectToUpdate().isNull());
    // The update is in this frame: content pixel (30, 30) is red on screen.
    const double margin = (1334 - 300 * 1.875) / 2;
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), int(30.5 * 1.875), int(margin + 30.5 * 1.875)),
              cv::Vec4b(255, 0, 0, 255));
    frame();
    EXPECT_EQ(draw->updates.size(), 1u) << "a clean content only composes";

    // Outside the content: nothing marked, but still a redraw.
    canvas->setNeedsDisplayContentInRect({500, 500, 10, 10});
    EXPECT_TRUE(canvas->contentRectToUpdate().isNull());
    EXPECT_TRUE(canvas->eaglView()->layer()->needsDisplay());
    frame();
    EXPECT_EQ(draw->updates.size(), 1u);
    canvas->setNeedsDisplayContentInRect({390, 290, 50, 50});
    EXPECT_EQ(canvas->contentRectToUpdate(), Rect::make(390, 290, 10, 10)) << "clipped to the content";
    canvas->setNeedsDisplayContent();
    EXPECT_EQ(canvas->contentRectToUpdate(), Rect::make(0, 0, 400, 300)) << "replaced, not united";

    // Detached, the marks are dropped.
    canvas->detachFbo();
    frame();
    EXPECT_EQ(draw->updates.size(), 1u);
    EXPECT_TRUE(canvas->contentRectToUpdate().isNull());
    canvas->reattachFbo();
    canvas->setNeedsDisplayContentInRect({0, 0, 5, 5});
    frame();
    EXPECT_EQ(draw->updates.size(), 2u);
}

TEST_F(MVViewTest, MagnifiesSmoothlyUpToThreeAndSharplyAbove) {
    setUpCanvas(photo);
    canvas->setMaxZoomScale(3);
    canvas->navigationView()->zoomToRect({100, 100, 10, 10}, false);
    EXPECT_EQ(canvas->zoomScale(), 3);
    frame();
    EXPECT_EQ(texture->magFilterInterpolation(), MVTextureInterpolationLinear);
    canvas->setMaxZoomScale(16);
    canvas->navigationView()->zoomToRect({100, 100, 10, 10}, false);
    frame();
    EXPECT_EQ(texture->magFilterInterpolation(), MVTextureInterpolationNearest);
    EXPECT_EQ(canvas->pixelGrid()->maxZoomScale(), 16);

    // An alternative texture is shown instead, and has its own filter back afterwards.
    draw->alternative = MVMMTexture::makeWithImage(solid({400, 300}, {0, 255, 0, 255}));
    frame();
    canvas->setNeedsDisplay();
    frame();
    EXPECT_EQ(draw->alternative->magFilterInterpolation(), MVTextureInterpolationLinear);
    EXPECT_EQ(draw->shown.back(), draw->alternative);
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), 100, 700), cv::Vec4b(0, 255, 0, 255));
}

TEST_F(MVViewTest, TransparentContentShowsTheBackgroundOrACheckerboardFixedToTheFramebuffer) {
    cv::Mat halfTransparent = photo.clone();
    halfTransparent(cv::Rect(0, 0, 200, 300)).setTo(cv::Scalar::all(0));
    setUpCanvas(halfTransparent);
    const int margin = int(std::ceil((1334 - 300 * 1.875) / 2));
    const cv::Point inside(100, margin + 100), opaque(600, margin + 100);
    auto shot = [&] { return window->renderImage().value(); };
    EXPECT_EQ(qvtest::pixel(*shot(), inside.x, inside.y), cv::Vec4b(0, 0, 0, 255)) << "nothing under the content";
    const cv::Vec4b content = qvtest::pixel(*shot(), opaque.x, opaque.y);

    canvas->setContentTransparency(true);
    canvas->setNeedsDisplay();
    frame();
    EXPECT_EQ(qvtest::pixel(*shot(), inside.x, inside.y), cv::Vec4b(0, 0, 128, 255));
    EXPECT_EQ(qvtest::pixel(*shot(), opaque.x, opaque.y), content) << "opaque content is left alone";

    canvas->setCheckerboardPattern(true);
    canvas->setNeedsDisplay();
    frame();
    auto square = [](int x, int y) {
        const bool grey = ((x / 16) % 2) == ((y / 16) % 2);
        return grey ? cv::Vec4b(193, 193, 193, 255) : cv::Vec4b(255, 255, 255, 255);
    };
    const cv::Mat checkered = screenshot("canvas_checkerboard");
    for (int y = margin + 2; y < margin + 300; y += 7)
        for (int x = 0; x < 360; x += 5) ASSERT_EQ(checkered.at<cv::Vec4b>(y, x), square(x, y)) << x << ", " << y;

    // Panned, the content moves and the squares stay where they were on screen.
    canvas->navigationView()->zoomToRect({20, 20, 100, 100}, false);
    frame();
    const cv::Mat zoomedIn = screenshot("canvas_checkerboard_zoomed");
    const cv::Point2d origin = framebufferOrigin(*canvas);
    const double zoom = canvas->zoomScale();
    int checked = 0;
    for (int y = 0; y < 1334; y += 11)
        for (int x = 0; x < 750; x += 13) {
            const double cx = (x + 0.5 - origin.x) / zoom, cy = (y + 0.5 - origin.y) / zoom;
            if (cx < 1 || cx > 199 || cy < 1 || cy > 299) continue;
            // Away from the pixel grid's lines.
            const double gx = std::fmod(cx, 1.0), gy = std::fmod(cy, 1.0);
            if (gx < 2 / zoom || gx > 1 - 2 / zoom || gy < 2 / zoom || gy > 1 - 2 / zoom) continue;
            ++checked;
            ASSERT_EQ(zoomedIn.at<cv::Vec4b>(y, x), square(x, y)) << x << ", " << y;
        }
    EXPECT_GT(checked, 300);
}

TEST_F(MVViewTest, WithInsetsTheContentFitsBetweenThemUndistortedAndTheInsetsAreCutOff) {
    canvas = MVView::make(window->bounds());
    canvas->setBackgroundColor(pf::Color::rgba(0, 0, 0.5));
    const pf::EdgeInsets inset{300, 20, 200, 30};
    canvas->setContentInset(inset);
    window->addSubview(canvas);
    texture = MVMMTexture::makeWithImage(photo);
    canvas->setupWithContext(context, texture);
    frame();
    // 325 × 167 points between the insets: the height limits the fit.
    const double zoom = 167.0 / 150;
    EXPECT_NEAR(canvas->zoomScale(), zoom, 1e-12);
    const cv::Point2d origin(2 * 20 + (650 - 400 * zoom) / 2, 600);
    EXPECT_NEAR(framebufferOrigin(*canvas).x, origin.x, 1e-9);
    EXPECT_NEAR(framebufferOrigin(*canvas).y, origin.y, 1e-9);
    const cv::Mat shot = screenshot("canvas_insets");
    const cv::Mat expected = reference(photo, zoom, {0, 0}, origin, cv::INTER_LINEAR, inset);
    EXPECT_EQ(qvtest::countDifferent(shot, expected, 6, ~awayFromEdges({origin.x, origin.y, 400 * zoom, 300 * zoom})),
              0);
    // Zoomed in, the insets still cut the content off.
    canvas->navigationView()->zoomToRect({150, 100, 100, 100}, false);
    frame();
    const cv::Mat zoomed = screenshot("canvas_insets_zoomed");
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), 300, 590), cv::Vec4b(0, 0, 128, 255));
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), 300, 1334 - 390), cv::Vec4b(0, 0, 128, 255));
    EXPECT_NE(zoomed.at<cv::Vec4b>(610, 300), cv::Vec4b(0, 0, 128, 255));
}

TEST_F(MVViewTest, TouchesReachTheDelegateOnlyInTheModesThatForwardThem) {
    setUpCanvas(photo);
    auto touch = std::make_shared<TouchRecorder>();
    canvas->setTouchDelegate(touch);
    canvas->setForwardTouchesToDelegate(true);
    canvas->simulateTouchesOfPhase(pf::TouchPhase::Began);
    EXPECT_TRUE(touch->events.empty()) << "mode 0 forwards nothing";
    canvas->setNavigationMode(MVViewNavigationModeTwoFingers);
    canvas->simulateTouchesOfPhase(pf::TouchPhase::Began);
    canvas->simulateTouchesOfPhase(pf::TouchPhase::Stationary);
    canvas->setNavigationMode(MVViewNavigationModeNone);
    canvas->simulateTouchesOfPhase(pf::TouchPhase::Ended);
    canvas->setNavigationMode(MVViewNavigationModeFull);
    EXPECT_EQ(touch->events, (std::vector<std::string>{"attached", "began", "ended", "detached"}));

    // A mode set from inside the attach callback, while the view changes it, has no effect.
    touch->events.clear();
    touch->onAttach = [](MVView& view) { view.setNavigationMode(MVViewNavigationModeFull); };
    canvas->setNavigationMode(MVViewNavigationModeNone);
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeNone);
    EXPECT_FALSE(canvas->panGestureRecognizer()->isEnabled());
    // Another delegate while forwarding: the old one is detached, the new one attached.
    auto other = std::make_shared<TouchRecorder>();
    canvas->setTouchDelegate(other);
    canvas->setTouchDelegate(other);
    EXPECT_EQ(touch->events, (std::vector<std::string>{"attached", "detached"}));
    EXPECT_EQ(other->events, (std::vector<std::string>{"attached"}));

    // New bounds rebuild the GL view: a touch in progress is dropped, the recognizers move over.
    const auto oldView = canvas->eaglView();
    canvas->setFrame(Rect::make(0, 0, 375, 600));
    canvas->layoutIfNeeded();
    EXPECT_NE(canvas->eaglView(), oldView);
    EXPECT_EQ(other->events.back(), "stop");
    EXPECT_TRUE(oldView->gestureRecognizers().empty());
    EXPECT_EQ(canvas->eaglView()->gestureRecognizers().size(), 3u);
    EXPECT_EQ(canvas->panGestureRecognizer()->view(), canvas->eaglView());
}

TEST_F(MVViewTest, FramesTellTheFramebufferSizeDrawOverlaysAndKeepTheColourThatIsShown) {
    setUpCanvas(photo);
    auto framebuffer = std::make_shared<FramebufferRecorder>();
    canvas->setFramebufferDelegate(framebuffer);
    gInvalidations.clear();
    canvas->setNeedsDisplay();
    frame();
    EXPECT_TRUE(framebuffer->sizes.empty()) << "the first frame told the size already; it has not changed";
    // Only what is not shown is let go before presenting.
    ASSERT_FALSE(gInvalidations.empty());
    for (const auto& attachments : gInvalidations) {
        EXPECT_EQ(std::count(attachments.begin(), attachments.end(), GLenum(GL_COLOR_ATTACHMENT0)), 0);
        EXPECT_EQ(std::count(attachments.begin(), attachments.end(), GLenum(GL_DEPTH_ATTACHMENT)), 1);
        EXPECT_EQ(std::count(attachments.begin(), attachments.end(), GLenum(GL_STENCIL_ATTACHMENT)), 1);
    }
    // The overlay transform takes content pixels to framebuffer pixels.
    const pf::AffineTransform& t = draw->overlayTransforms.back();
    const pf::Point corner = t.apply({400, 300});
    EXPECT_NEAR(corner.x, 750, 1e-9);
    EXPECT_NEAR(corner.y, (1334 + 300 * 1.875) / 2, 1e-9);

    // A delegate that draws the content itself: the view draws none, the rest is drawn.
    draw->drawsContentItself = true;
    canvas->setNeedsDisplay();
    frame();
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), 375, 667), cv::Vec4b(0, 0, 128, 255));
    EXPECT_EQ(draw->shown.back(), texture);

    canvas->setFrame(Rect::make(0, 0, 300, 400));
    frame();
    EXPECT_EQ(framebuffer->sizes, (std::vector<cv::Size2d>{{600, 800}})) << "told at the next frame";
    canvas->setNeedsDisplay();
    frame();
    EXPECT_EQ(framebuffer->sizes.size(), 1u);
}

TEST_F(MVViewTest, RedrawsGoThroughANotificationWhileAnimationsRun) {
    setUpCanvas(photo);
    int posted = 0;
    auto observation = pf::NotificationCenter::defaultCenter()->addObserver(MVViewSetNeedsDisplayNotification, canvas,
                                                                            [&](const pf::Notification&) { ++posted; });
    canvas->setNeedsDisplay();
    EXPECT_EQ(posted, 0);
    auto animation = MVAnimation::animationWithBlock([](double, double) { return true; });
    canvas->eaglView()->layer()->clearNeedsDisplay();
    canvas->setNeedsDisplay();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(canvas->eaglView()->layer()->needsDisplay()) << "and it still redraws";
    animation->stopAnimation();
    frame();
}

TEST_F(MVViewTest, ContentAndNavigationMoveBetweenTexturesAndCanvases) {
    setUpCanvas(photo);
    EXPECT_THROW(canvas->replaceContentWith(nullptr), MVInvalidArgumentException);
    auto other = MVMMTexture::makeWithImage(photo);
    canvas->setupWithContext(context, other);
    EXPECT_EQ(canvas->contentTexture(), texture) << "a second setup does nothing";

    canvas->navigationView()->zoomToRect({100, 100, 50, 50}, false);
    const double zoom = canvas->zoomScale();
    canvas->replaceContentWith(other);
    EXPECT_EQ(canvas->zoomScale(), zoom) << "the same size keeps the navigation";
    canvas->replaceContentWith(MVMMTexture::makeWithImage(proctest::photoLikeImage({300, 300})));
    EXPECT_NEAR(canvas->zoomScale(), 375.0 / 150, 1e-12) << "another size returns to the fit";
    canvas->replaceContentWith(texture);

    // Another canvas of the same size takes the navigation over; one of other content does not.
    canvas->navigationView()->zoomToRect({100, 100, 50, 50}, false);
    auto second = MVView::make(window->bounds());
    second->setupWithContext(context, other);
    second->navigateToStateOfView(*canvas);
    EXPECT_EQ(second->navigationState(), canvas->navigationState());
    auto third = MVView::make(window->bounds());
    third->setupWithContext(context, MVMMTexture::makeWithImage(proctest::photoLikeImage({200, 100})));
    const auto before = third->navigationState();
    third->navigateToStateOfView(*canvas);
    EXPECT_EQ(third->navigationState(), before);
    EXPECT_FALSE(MVView::make(window->bounds())->navigationState()) << "none before setup";
    auto halved = MVView::make(window->bounds());
    halved->setMinZoomScaleFactor(0.5);
    halved->setupWithContext(context, texture);
    EXPECT_NEAR(halved->zoomScale(), 1.875 / 2, 1e-12) << "a factor set before setup applies";
    EXPECT_THROW(MVView::make(window->bounds())->setupWithContext(nullptr, texture), MVInvalidArgumentException);
}

TEST_F(MVViewTest, SnapshotsMatchTheScreenAcrossInsetsZoomAndPan) {
    struct Case {
        pf::EdgeInsets inset;
        std::optional<cv::Rect2d> zoomTo;
        cv::Point2d pan;  // content points, after the zoom
    };
    const Case cases[] = {
        {{250, 0, 0, 0}, std::nullopt, {}},
        {{250, 10, 40, 30}, std::nullopt, {}},
        {{0, 0, 180, 0}, cv::Rect2d(60, 40, 100, 80), {}},
        {{120, 35, 15, 0}, cv::Rect2d(100, 80, 40, 30), {6, -4}},
    };
    for (const Case& c : cases) {
        canvas = MVView::make(window->bounds());
        canvas->setBackgroundColor(pf::Color::rgba(0, 0, 0.5));
        canvas->setContentInset(c.inset);
        window->addSubview(canvas);
        canvas->setupWithContext(context, MVMMTexture::makeWithImage(photo));
        if (c.zoomTo) canvas->navigationView()->zoomToRect(*c.zoomTo, false);
        if (c.pan != cv::Point2d()) {
            auto scroll = canvas->navigationView()->scrollView();
            scroll->setContentOffset({scroll->contentOffset().x + c.pan.x, scroll->contentOffset().y + c.pan.y});
        }
        canvas->setNeedsDisplay();
        frame();
        const cv::Mat shown = screenshot("canvas_snapshot_screen");
        const cv::Mat snapshot = canvas->snapshotView()->mat();
        ASSERT_EQ(snapshot.size(), shown.size());
        // A pixel grid's one-pixel lines lie on pixel boundaries, where the rasteriser may fill the
        // row on either side depending on the framebuffer's orientation: they are left out.
        cv::Mat exclude;
        if (canvas->pixelGrid()->gridDrawer()->opacity() > 0) {
            const cv::Point2d origin = framebufferOrigin(*canvas);
            const double zoom = canvas->zoomScale();
            exclude = ~awayFromEdges({origin.x, origin.y, 400 * zoom, 300 * zoom}, zoom, origin);
        }
        EXPECT_EQ(qvtest::countDifferent(snapshot, shown, 1, exclude), 0)
            << "inset top " << c.inset.top << " bottom " << c.inset.bottom << (c.zoomTo ? ", zoomed" : "");
        canvas->removeFromSuperview();
    }
}

// Above a zoom of 3 content pixels are sampled without smoothing, where a sample that falls on a
// texel's edge in one framebuffer orientation and not in the other picks a neighbour. On a real
// photograph, whose neighbouring pixels differ, the snapshot must still be the screen.
TEST_F(MVViewTest, SnapshotsOfAPhotoMatchTheScreenAtZoomsWithoutSmoothing) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty());
    cv::Mat resized, building;
    cv::resize(bgr, resized, {801, 601}, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, building, cv::COLOR_BGR2RGBA);
    // At zooms of a whole number and a half, with the content on whole pixels, the centres of
    // every few rows and columns fall exactly on texel edges; at other zooms between them.
    struct Case {
        double zoom;
        cv::Point2d corner;  // the content pixel at the top left of the view, roughly
        bool onTexelEdges;
    };
    const Case cases[] = {
        {3.5, {100, 80}, true},
        {4.5, {150, 20}, true},
        {7.5, {20, 150}, true},
        {3.7, {60, 40}, false},
    };
    for (const Case& c : cases) {
        canvas = MVView::make(window->bounds());
        canvas->setBackgroundColor(pf::Color::rgba(0, 0, 0.5));
        window->addSubview(canvas);
        canvas->setupWithContext(context, MVMMTexture::makeWithImage(building));
        // No pixel grid: its lines lie on the texel edges this is about.
        canvas->pixelGrid()->setMaxOpacity(0);
        canvas->navigationView()->zoomToRect({c.corner.x, c.corner.y, 750 / c.zoom, 1334 / c.zoom}, false);
        canvas->setNeedsDisplay();
        frame();
        const double zoom = canvas->zoomScale();
        ASSERT_GT(zoom, 3);
        if (c.onTexelEdges) {
            ASSERT_NEAR(zoom, c.zoom, 1e-9);
            const cv::Point2d origin = framebufferOrigin(*canvas);
            ASSERT_NEAR(origin.x, std::round(origin.x), 1e-6);
            ASSERT_NEAR(origin.y, std::round(origin.y), 1e-6);
        }
        const cv::Mat shown = screenshot("canvas_snapshot_photo_screen");
        const cv::Mat snapshot = canvas->snapshotView()->mat();
        ASSERT_EQ(snapshot.size(), shown.size());
        EXPECT_EQ(qvtest::countDifferent(snapshot, shown, 1), 0) << "zoom " << zoom;
        canvas->removeFromSuperview();
    }
}

TEST_F(MVViewTest, EmptyAreasKeepTheLimitsAndNonFiniteZoomsAreRefused) {
    texture = MVMMTexture::makeWithImage(photo);
    // A canvas of no size sets up and lays out; it takes the fit once it has an area.
    canvas = MVView::make(Rect::make(0, 0, 0, 0));
    window->addSubview(canvas);
    ASSERT_NO_THROW(canvas->setupWithContext(context, texture));
    ASSERT_NO_THROW(frame());
    canvas->setFrame(window->bounds());
    ASSERT_NO_THROW(frame());
    EXPECT_NEAR(canvas->zoomScale(), 1.875, 1e-12);

    // Down to no height and back: the limits wait, the fit returns.
    const double minimum = canvas->navigationView()->scrollView()->minimumZoomScale();
    canvas->setFrame(Rect::make(0, 0, 375, 0));
    ASSERT_NO_THROW(frame());
    EXPECT_EQ(canvas->navigationView()->scrollView()->minimumZoomScale(), minimum);
    canvas->setFrame(window->bounds());
    ASSERT_NO_THROW(frame());
    EXPECT_NEAR(canvas->zoomScale(), 1.875, 1e-12);

    // Insets that take the whole view, then ones that leave room again.
    ASSERT_NO_THROW(canvas->setContentInset({400, 0, 300, 0}));
    ASSERT_NO_THROW(frame());
    EXPECT_EQ(canvas->navigationView()->scrollView()->minimumZoomScale(), minimum);
    canvas->setContentInset({0, 0, 0, 0});
    EXPECT_NEAR(canvas->zoomScale(), 1.875, 1e-12);

    // Non-finite zooms are refused with a clear error and change nothing.
    const double infinity = std::numeric_limits<double>::infinity();
    for (double bad : {infinity, -infinity, std::nan("")}) {
        EXPECT_THROW(canvas->setMaxZoomScale(bad), MVInvalidArgumentException);
        EXPECT_THROW(canvas->setMinZoomScaleFactor(bad), MVInvalidArgumentException);
        EXPECT_THROW(canvas->setDoubleTapZoomFactor(bad), MVInvalidArgumentException);
    }
    EXPECT_EQ(canvas->maxZoomScale(), 16);
    EXPECT_EQ(canvas->navigationView()->scrollView()->maximumZoomScale(), 16);
    ASSERT_NO_THROW(frame());
    EXPECT_NEAR(canvas->zoomScale(), 1.875, 1e-12);

    // So are non-finite insets, on any edge: the zoom stays finite and frames draw without GL errors.
    for (double bad : {infinity, -infinity, std::nan("")}) {
        const pf::EdgeInsets cases[] = {{bad, 0, 0, 0}, {0, bad, 0, 0}, {0, 0, bad, 0}, {0, 0, 0, bad}};
        for (const pf::EdgeInsets& inset : cases) {
            EXPECT_THROW(canvas->setContentInset(inset), MVInvalidArgumentException) << bad;
        }
    }
    EXPECT_EQ(canvas->contentInset(), pf::EdgeInsets::zero());
    EXPECT_EQ(canvas->navigationView()->contentInset(), pf::EdgeInsets::zero());
    ASSERT_NO_THROW(frame());
    EXPECT_NEAR(canvas->zoomScale(), 1.875, 1e-12);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MVViewTest, ContentReplacedAndFramesAskedForBeforeSetupWaitForIt) {
    canvas = MVView::make(window->bounds());
    window->addSubview(canvas);
    auto early = MVMMTexture::makeWithImage(photo);
    ASSERT_NO_THROW(canvas->replaceContentWith(early));
    EXPECT_EQ(canvas->contentTexture(), early);
    EXPECT_EQ(canvas->contentSize(), cv::Size2d(400, 300));
    auto target = MVTexture::byteRGBATextureWithSize({64, 48});
    auto fbo = MVFbo::fboWithTexture(target);
    fbo->clearWithColor({0.25f, 0.5f, 0.75f, 1});
    ASSERT_NO_THROW(canvas->drawToFbo(fbo));
    EXPECT_EQ(qvtest::countDifferent(target->image(), solid({64, 48}, {64, 128, 191, 255}), 1), 0)
        << "nothing is drawn before setup";

    canvas->setupWithContext(context, early);
    frame();
    canvas->drawToFbo(fbo);
    EXPECT_NE(target->image().at<cv::Vec4b>(24, 32), cv::Vec4b(64, 128, 191, 255)) << "drawn after setup";
}

// The canvas laid out anew, as a screen turning between portrait and landscape: at the fit it
// shows exactly what a fresh canvas of the new size shows (the photo upright, undistorted and
// centred, as OpenCV places it); zoomed in, it keeps its zoom and stays undistorted.
TEST_F(MVViewTest, AResizedCanvasRefitsAtTheFitAndKeepsItsZoomElsewhere) {
    // Laid out through each of the frames in turn; a screen builds its canvas with an empty frame
    // and lays it out later.
    struct Case {
        const char* name;
        std::vector<pf::Rect> frames;
    };
    constexpr auto R = &pf::Rect::make;
    const Case cases[] = {
        {"portrait_to_landscape", {R(0, 0, 200, 375), R(0, 0, 375, 200)}},
        {"landscape_to_portrait", {R(0, 0, 375, 200), R(0, 0, 200, 375)}},
        {"moved_and_grown", {R(20, 40, 150, 150), R(0, 100, 375, 300)}},
        {"empty_to_landscape", {R(0, 0, 0, 0), R(0, 0, 375, 200)}},
        {"empty_to_portrait_to_landscape", {R(0, 0, 0, 0), R(0, 0, 200, 375), R(0, 0, 375, 200)}},
        // Constraints may lay a canvas out through a negative width on their way to the final one.
        {"empty_through_a_negative_width", {R(0, 0, 0, 0), R(0, 0, -123, 375), R(0, 0, 375, 200)}},
        {"through_a_negative_width", {R(0, 0, 200, 375), R(0, 0, -123, 375), R(0, 0, 375, 200)}},
    };
    auto shownIn = [&](const pf::Rect& rect, const char* name) {
        const cv::Mat shot = screenshot(name);
        return shot(cv::Rect(int(rect.minX() * 2), int(rect.minY() * 2), int(rect.width() * 2), int(rect.height() * 2)))
            .clone();
    };
    auto fitted = [&](const pf::Rect& rect) {
        auto view = MVView::make(rect);
        view->setBackgroundColor(pf::Color::rgba(0, 0, 0.5));
        window->addSubview(view);
        view->setupWithContext(context, texture);
        return view;
    };
    texture = MVMMTexture::makeWithImage(photo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pf::Rect to = c.frames.back();
        canvas = fitted(c.frames.front());
        frame();
        // Placed as constraints place a view.
        for (std::size_t i = 1; i < c.frames.size(); ++i) {
            canvas->setLayoutRect(c.frames[i]);
            frame();
        }
        const cv::Size2d size(to.width() * 2, to.height() * 2);
        ASSERT_EQ(canvas->framebufferSize(), size);
        const double zoom = std::min(size.width / 400, size.height / 300);
        EXPECT_NEAR(canvas->zoomScale(), zoom, 1e-12);
        const cv::Rect2d visible = canvas->visibleContentRect();
        EXPECT_NEAR(size.width / visible.width, size.height / visible.height, 1e-9) << "undistorted";
        const cv::Mat resized = shownIn(to, "canvas_resized");
        EXPECT_EQ(qvtest::countDifferent(canvas->snapshotView()->mat(), resized, 1), 0);
        canvas->removeFromSuperview();

        canvas = fitted(to);
        frame();
        const cv::Mat fresh = shownIn(to, "canvas_resized_fresh");
        EXPECT_EQ(qvtest::countDifferent(resized, fresh, 1), 0) << "as a fresh canvas of that size";
        // Placed by OpenCV: fitted and centred.
        const cv::Point2d origin((size.width - 400 * zoom) / 2, (size.height - 300 * zoom) / 2);
        const cv::Mat map =
            (cv::Mat_<double>(2, 3) << zoom, 0, origin.x + 0.5 * zoom - 0.5, 0, zoom, origin.y + 0.5 * zoom - 0.5);
        cv::Mat expected = solid(cv::Size(size), {0, 0, 128, 255});
        cv::warpAffine(photo, expected, map, expected.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        cv::Mat edges(expected.size(), CV_8U, cv::Scalar(0));
        cv::rectangle(edges, cv::Rect2d(origin.x, origin.y, 400 * zoom, 300 * zoom), cv::Scalar(255), 4);
        EXPECT_EQ(qvtest::countDifferent(resized, expected, 6, edges), 0) << "fitted and centred";
        canvas->removeFromSuperview();

        // Zoomed in, the zoom stays and the picture stays undistorted.
        const pf::Rect before = c.frames[c.frames.size() - 2];
        if (before.isEmpty()) continue;
        canvas = fitted(before);
        canvas->navigationView()->zoomToRect({150, 100, 40, 40}, false);
        const double zoomedIn = canvas->zoomScale();
        frame();
        canvas->setFrame(to);
        frame();
        EXPECT_DOUBLE_EQ(canvas->zoomScale(), zoomedIn);
        const cv::Rect2d shown = canvas->visibleContentRect();
        EXPECT_NEAR(size.width / shown.width, zoomedIn, 1e-9);
        EXPECT_NEAR(size.height / shown.height, zoomedIn, 1e-9);
        canvas->removeFromSuperview();
    }
}

}  // namespace
