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

namespace {

using pf::Rect;

struct DrawRecorder : MVViewDrawDelegate {
    void mvViewUpdateContentInRect(MVView& view, const cv::Rect2d& rect) override {
        updates.push_back(rect);
        if (paint) paint(view, rect);
    }
    void mvViewDrawOverlayAboveContentWithTransform(MVView&, const pf::AffineTransform& transform) override {
        overlayTransforms.push_back(transform);
    }
    std::shared_ptr<MVTexture> alternativeContentTexture() override { return alternative; }
    bool mvViewDrawProcessedContent(MVView&, const std::shared_ptr<MVTexture>& texture, const cv::Rect2d&) override {
        shown.push_back(texture);
        return drawsContentItself;
    }
    std::vector<cv::Rect2d> updates;
    std::vector<pf::AffineTransform> overlayTransforms;
    std::vector<std::shared_ptr<MVTexture>> shown;
    std::function<void(MVView&, const cv::Rect2d&)> paint;
    std::shared_ptr<MVTexture> alternative;
    bool drawsContentItself = false;
};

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

cv::Mat solid(cv::Size size, cv::Scalar color) {
    return cv::Mat(size, CV_8UC4, color);
}

// The canvas over a whole window of 375 × 667 points at two pixels a point, on the test clock,
// with a context of the toolkit's sharegroup.
class MVViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        window->makeKeyAndVisible();
        ASSERT_EQ(window->contentScaleFactor(), 2);
        photo = proctest::photoLikeImage({400, 300}, 12);
    }
    void TearDown() override {
        if (canvas) canvas->removeFromSuperview();
        canvas.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    void setUpCanvas(const cv::Mat& content) {
        canvas = MVView::make(window->bounds());
        canvas->setBackgroundColor(pf::Color::rgba(0, 0, 0.5));
        canvas->setDrawDelegate(draw);
        window->addSubview(canvas);
        texture = MVMMTexture::makeWithImage(content);
        canvas->setupWithContext(context, texture);
        frame();
    }
    void frame() { advance(1.0 / 60); }
    cv::Mat screenshot(const char* name) {
        auto shot = window->renderImage();
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return {};
        qvtest::saveScreenshot((*shot)->mat(), name);
        return (*shot)->mat().clone();
    }
    // The screen as a whole frame from a fresh texture of the content's pixels shows it: what the
    // reduced copy drawn in full shows.
    cv::Mat drawnInFull(const char* name) {
        const std::shared_ptr<MVTexture> shown = canvas->contentTexture();
        canvas->replaceContentWith(MVMMTexture::makeWithImage(shown->image()));
        canvas->setNeedsDisplay();
        frame();
        const cv::Mat full = screenshot(name);
        canvas->replaceContentWith(shown);
        canvas->setNeedsDisplay();
        frame();
        return full;
    }
    // The content placed by x' = zoom (x - cx) + fx, y' = zoom (y - cy) + fy onto the
    // background, as OpenCV warps it (pixel centres at +0.5 on both sides).
    cv::Mat reference(const cv::Mat& content, double zoom, cv::Point2d content0, cv::Point2d framebuffer0,
                      int interpolation, const pf::EdgeInsets& inset = {}) const {
        const cv::Mat map = (cv::Mat_<double>(2, 3) << zoom, 0, framebuffer0.x - zoom * content0.x + 0.5 * zoom - 0.5,
                             0, zoom, framebuffer0.y - zoom * content0.y + 0.5 * zoom - 0.5);
        cv::Mat out = solid({750, 1334}, {0, 0, 128, 255});
        cv::Mat inside = solid({750, 1334}, {0, 0, 0, 0});
        cv::warpAffine(content, out, map, out.size(), interpolation, cv::BORDER_TRANSPARENT);
        // The insets are cut off.
        const cv::Rect kept(int(inset.left * 2), int(inset.top * 2), int(750 - (inset.left + inset.right) * 2),
                            int(1334 - (inset.top + inset.bottom) * 2));
        cv::Mat cut = solid({750, 1334}, {0, 0, 128, 255});
        out(kept).copyTo(cut(kept));
        return cut;
    }
    // Pixels at least a pixel away from the content's edges on screen (and from the lines of a
    // pixel grid of the given spacing, when one is drawn).
    static cv::Mat awayFromEdges(const cv::Rect2d& onScreen, double gridSpacing = 0, cv::Point2d gridOrigin = {}) {
        cv::Mat mask(1334, 750, CV_8U, cv::Scalar(255));
        for (int y = 0; y < mask.rows; ++y)
            for (int x = 0; x < mask.cols; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                auto near = [](double p, double edge) { return std::abs(p - edge) < 1.5; };
                bool edge = near(px, onScreen.x) || near(px, onScreen.br().x) || near(py, onScreen.y) ||
                            near(py, onScreen.br().y);
                if (gridSpacing > 0) {
                    const double gx = std::fmod(px - gridOrigin.x + 1e6 * gridSpacing, gridSpacing);
                    const double gy = std::fmod(py - gridOrigin.y + 1e6 * gridSpacing, gridSpacing);
                    edge = edge || gx < 1.5 || gx > gridSpacing - 1.5 || gy < 1.5 || gy > gridSpacing - 1.5;
                }
                if (edge) mask.at<std::uint8_t>(y, x) = 0;
            }
        return mask;
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<MVTexture> texture;
    std::shared_ptr<DrawRecorder> draw = std::make_shared<DrawRecorder>();
    cv::Mat photo;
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

// Paints the dirty rectangle of the content red, with the content framebuffer bound.
void paintRed(MVView& view, const cv::Rect2d& rect) {
    static thread_local std::shared_ptr<MVRectDrawer> drawer;
    auto red = MVMMTexture::makeWithImage(solid({1, 1}, {255, 0, 0, 255}));
    drawer = MVRectDrawer::drawerWithSourceTexture(red);
    drawer->drawRectInFramebufferWithSize(rect, view.contentSize(), {0, 0, 1, 1});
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

// Vertical stripes two pixels dark and one light, finer than a screen pixel at the fit.
cv::Mat stripes(cv::Size size) {
    cv::Mat image(size, CV_8UC4, cv::Scalar(30, 30, 30, 255));
    for (int x = 2; x < size.width; x += 3) image.col(x).setTo(cv::Scalar(230, 230, 230, 255));
    return image;
}

TEST_F(MVViewTest, LargeContentIsShownWithoutAliasingAndFollowsItsUpdates) {
    const cv::Mat content = stripes({4000, 3000});
    setUpCanvas(content);
    const double zoom = 750.0 / 4000;
    EXPECT_NEAR(canvas->zoomScale(), zoom, 1e-12);
    const double margin = (1334 - 3000 * zoom) / 2;
    const cv::Rect inside(8, int(std::ceil(margin)) + 8, 750 - 16, int(3000 * zoom) - 17);
    auto deviation = [](const cv::Mat& rgba) {
        cv::Mat grey, mean, stddev;
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
        cv::meanStdDev(grey, mean, stddev);
        return stddev.at<double>(0);
    };
    cv::Mat area;
    cv::resize(content, area, {750, int(std::round(3000 * zoom))}, 0, 0, cv::INTER_AREA);
    const double reference = deviation(area(cv::Rect(8, 8, inside.width, inside.height)));
    const double shown = deviation(screenshot("canvas_stripes_fit")(inside));
    EXPECT_LE(shown, 1.5 * reference) << "area average " << reference;
    const double mean = cv::mean(screenshot("canvas_stripes_fit")(inside))[0];
    EXPECT_NEAR(mean, (2 * 30 + 230) / 3.0, 4) << "the copy keeps the content's mean";

    // Redrawn content shows at the next frame.
    draw->paint = paintRed;
    canvas->setNeedsDisplayContentInRect({1000, 1000, 1000, 1000});
    frame();
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), int(1500 * zoom), int(margin + 1500 * zoom)),
              cv::Vec4b(255, 0, 0, 255));
}

void paintGreenDirectly(const std::shared_ptr<MVTexture>& texture, const cv::Rect2d& rect) {
    auto green = MVMMTexture::makeWithImage(solid({1, 1}, {0, 255, 0, 255}));
    MVRectDrawer::drawerWithSourceTexture(green)->drawRect(rect, MVFbo::fboWithTexture(texture), {0, 0, 1, 1});
}

// The largest difference of any channel between two screenshots inside a mask (all when empty).
double largestDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask = {}) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    cv::Mat channelMask(difference.size(), CV_8UC4, cv::Scalar::all(255));
    if (!mask.empty()) cv::merge(std::vector<cv::Mat>(4, mask), channelMask);
    double largest = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest, nullptr, nullptr, channelMask.reshape(1));
    return largest;
}

TEST_F(MVViewTest, TheReducedCopyFollowsRedrawnRectanglesAndRedrawsAllAfterOtherChanges) {
    const cv::Mat content = stripes({4000, 3000});
    setUpCanvas(content);
    const double zoom = 750.0 / 4000;
    const double margin = (1334 - 3000 * zoom) / 2;
    auto onScreen = [&](cv::Point2d p) { return cv::Point(int(p.x * zoom), int(margin + p.y * zoom)); };
    const cv::Mat before = screenshot("canvas_copy_before");

    // A small redrawn rectangle at odd content pixels.
    draw->paint = paintRed;
    const cv::Rect2d painted(1201, 1003, 64, 64);
    canvas->setNeedsDisplayContentInRect(painted);
    frame();
    const cv::Mat partial = screenshot("canvas_copy_rect");
    const cv::Point centre = onScreen({1233, 1035});
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), centre.x, centre.y), cv::Vec4b(255, 0, 0, 255));
    EXPECT_LE(largestDifference(partial, drawnInFull("canvas_copy_rect_full")), 1);
    // Away from the rectangle (its screen footprint grown by four pixels) nothing moved.
    cv::Mat far(partial.size(), CV_8U, cv::Scalar(255));
    const cv::Point corner = onScreen(painted.tl()), end = onScreen(painted.br());
    cv::rectangle(far, cv::Rect(corner - cv::Point(4, 4), end + cv::Point(5, 5)), cv::Scalar(0), cv::FILLED);
    EXPECT_EQ(largestDifference(partial, before, far), 0);

    // Rectangles redrawn while the copy is not shown are followed once it is again.
    canvas->navigationView()->zoomToRect({2000, 2000, 750, 1334}, false);
    frame();
    canvas->setNeedsDisplayContentInRect({3001, 401, 40, 30});
    frame();
    canvas->setNeedsDisplayContentInRect({199, 2601, 30, 20});
    frame();
    canvas->navigationView()->navigateToDefaultState();
    frame();
    ASSERT_NEAR(canvas->zoomScale(), zoom, 1e-12);
    const cv::Mat followed = screenshot("canvas_copy_rects_later");
    for (const cv::Point2d p : {cv::Point2d(3021, 416), cv::Point2d(214, 2611)})
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), onScreen(p).x, onScreen(p).y), cv::Vec4b(255, 0, 0, 255));
    EXPECT_LE(largestDifference(followed, drawnInFull("canvas_copy_rects_later_full")), 1);

    // The same, with the content also changed outside any rectangle before the copy is shown.
    canvas->navigationView()->zoomToRect({2000, 2000, 750, 1334}, false);
    frame();
    canvas->setNeedsDisplayContentInRect({2201, 1801, 40, 30});
    frame();
    paintGreenDirectly(canvas->contentTexture(), {3401, 1201, 100, 100});
    canvas->navigationView()->navigateToDefaultState();
    frame();
    const cv::Point directly = onScreen({3451, 1251});
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), directly.x, directly.y), cv::Vec4b(0, 255, 0, 255));

    // The content changed outside any redrawn rectangle, then a rectangle is redrawn: the copy
    // shows both changes.
    paintGreenDirectly(canvas->contentTexture(), {2601, 2201, 100, 100});
    canvas->setNeedsDisplayContentInRect({401, 401, 40, 40});
    frame();
    const cv::Point green = onScreen({2651, 2251});
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), green.x, green.y), cv::Vec4b(0, 255, 0, 255));
    // And without any redrawn rectangle at all.
    paintGreenDirectly(canvas->contentTexture(), {601, 2501, 100, 100});
    canvas->setNeedsDisplay();
    frame();
    const cv::Point alsoGreen = onScreen({651, 2551});
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), alsoGreen.x, alsoGreen.y), cv::Vec4b(0, 255, 0, 255));
    EXPECT_LE(largestDifference(screenshot("canvas_copy_other_changes"), drawnInFull("canvas_copy_other_full")), 1);
}

// A frame asked for by content rectangles alone redraws only the part of the screen that shows
// them: a mark left in the view's framebuffer elsewhere survives it, and every other pixel is what
// a whole frame draws, magnified or through the reduced copy. Any other request redraws it all.
TEST_F(MVViewTest, ContentRectanglesRedrawOnlyTheirPartOfTheFrame) {
    struct Case {
        const char* name;
        cv::Mat content;
        cv::Rect2d painted;
    };
    const Case cases[] = {
        {"magnified", photo, {101.5, 83, 37, 21}},
        {"reduced copy", stripes({4000, 3000}), {1201, 1003, 301, 64}},
    };
    // Bottom left on screen, over the background.
    const cv::Rect mark(0, 1334 - 40, 40, 40);
    auto leaveMark = [&] {
        canvas->eaglView()->framebuffer()->bindAndDraw([] {
            MVRenderState::replace().withScissorBox({0, 0, 40, 40}).executeInScope([] {
                MVGLContext::currentContext()->clearWithColor({1, 0, 1, 1});
            });
        });
    };
    const cv::Vec4b magenta(255, 0, 255, 255), background(0, 0, 128, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw->paint = nullptr;
        setUpCanvas(c.content);
        draw->paint = paintRed;
        leaveMark();
        canvas->setNeedsDisplayContentInRect(c.painted);
        frame();
        const cv::Mat partial = screenshot("canvas_partial_frame");
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), magenta) << "the rest of the frame is kept";
        canvas->setNeedsDisplay();
        frame();
        const cv::Mat full = screenshot("canvas_partial_frame_full");
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), background);
        cv::Mat unmarked(partial.size(), CV_8U, cv::Scalar(255));
        unmarked(mark).setTo(0);
        EXPECT_EQ(largestDifference(partial, full, unmarked), 0);
        const double zoom = canvas->zoomScale();
        const double margin = (1334 - c.content.rows * zoom) / 2;
        const cv::Point2d centre = (c.painted.tl() + c.painted.br()) * 0.5;
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), int(centre.x * zoom), int(margin + centre.y * zoom)),
                  cv::Vec4b(255, 0, 0, 255));

        // After a move of the content, or a request of the whole frame, all of it is drawn.
        canvas->navigationView()->zoomToRect({0, 0, c.content.cols / 2.0, c.content.rows / 2.0}, false);
        frame();
        leaveMark();
        canvas->setNeedsDisplayContentInRect(c.painted);
        canvas->navigationView()->navigateToDefaultState();
        frame();
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), background) << "navigated";
        leaveMark();
        canvas->setNeedsDisplayContentInRect(c.painted);
        canvas->setNeedsDisplayContent();
        frame();
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), background) << "the whole content";
        canvas->removeFromSuperview();
    }
}

// The owner of the content texture draws into it itself (as a painter does) and declares where:
// the next frame redraws only the part of the screen that shows it, and equals a frame drawn in
// full from a fresh texture of the same pixels, magnified and through the reduced copy. The draw
// delegate is not asked to redraw. A change the view saw undeclared is still drawn in full.
TEST_F(MVViewTest, DeclaredChangesOfTheContentRedrawOnlyTheirPartAndEqualAFullRedraw) {
    struct Case {
        const char* name;
        cv::Mat content;
        // Two patches drawn into the content; their union is declared.
        cv::Rect2d first, second;
        // Drawn undeclared while the copy is not shown, then a declared patch.
        cv::Rect2d undeclared, declaredLater;
    };
    const Case cases[] = {
        {"magnified", photo, {101.5, 83, 37, 21}, {121, 95.25, 30, 30}, {301, 201, 40, 40}, {21, 31, 20, 20}},
        {"reduced copy",
         stripes({4000, 3000}),
         {1201, 1003, 205, 205},
         {1333, 1101, 205, 205},
         {3001, 2201, 300, 300},
         {401, 2401, 200, 200}},
    };
    auto patch = MVMMTexture::makeWithImage(proctest::photoLikeImage({32, 32}, 5));
    auto drawPatch = [&](const cv::Rect2d& rect) {
        MVRectDrawer::drawerWithSourceTexture(patch)->drawRect(rect, MVFbo::fboWithTexture(texture), {0, 0, 1, 1});
    };
    const cv::Rect mark(0, 1334 - 40, 40, 40);
    auto leaveMark = [&] {
        canvas->eaglView()->framebuffer()->bindAndDraw([] {
            MVRenderState::replace().withScissorBox({0, 0, 40, 40}).executeInScope([] {
                MVGLContext::currentContext()->clearWithColor({1, 0, 1, 1});
            });
        });
    };
    const cv::Vec4b magenta(255, 0, 255, 255);
    cv::Mat unmarked(1334, 750, CV_8U, cv::Scalar(255));
    unmarked(mark).setTo(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw->paint = nullptr;
        setUpCanvas(c.content);
        const cv::Mat before = screenshot("canvas_declared_before");
        draw->updates.clear();
        leaveMark();
        drawPatch(c.first);
        drawPatch(c.second);
        canvas->contentDidChangeInRect(c.first | c.second);
        frame();
        const cv::Mat partial = screenshot("canvas_declared_partial");
        EXPECT_TRUE(draw->updates.empty()) << "the delegate is not asked to redraw what the owner drew";
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), magenta) << "the rest of the frame is kept";
        EXPECT_GT(largestDifference(partial, before, unmarked), 20) << "the patches show";
        EXPECT_EQ(largestDifference(partial, drawnInFull("canvas_declared_full"), unmarked), 0);

        // Drawn undeclared while the copy is not shown and seen by a frame, then a declared
        // change: back at the fit the undeclared one shows as well.
        canvas->navigationView()->zoomToRect({0, 0, 375, 667}, false);
        frame();
        drawPatch(c.undeclared);
        canvas->setNeedsDisplay();
        frame();
        drawPatch(c.declaredLater);
        canvas->contentDidChangeInRect(c.declaredLater);
        canvas->navigationView()->navigateToDefaultState();
        frame();
        const cv::Mat later = screenshot("canvas_declared_later");
        EXPECT_EQ(largestDifference(later, drawnInFull("canvas_declared_full")), 0);
        canvas->removeFromSuperview();
    }
}

// The reduced copy shown at the fit is close to OpenCV's area average of the content, and each
// level follows the changes declared while another is shown (the first between half and full
// size, the deeper ones at the fit): every screen equals a whole frame drawn afresh.
TEST_F(MVViewTest, TheReducedCopyAtTheFitIsAnAreaAverageAndEachLevelFollowsChangesMadeWhileAnotherIsShown) {
    // A photo under a fine lattice (a light texel in three along each axis, finer than a screen
    // pixel at the fit), which a reduction that skips or underweighs texels shows as beats.
    cv::Mat lattice = stripes({4000, 3000});
    lattice = cv::max(lattice, stripes({3000, 4000}).t());
    cv::Mat content;
    cv::addWeighted(proctest::photoLikeImage({4000, 3000}, 9), 0.5, lattice, 0.5, 0, content);
    setUpCanvas(content);
    const double fit = 750.0 / 4000;
    ASSERT_NEAR(canvas->zoomScale(), fit, 1e-12);
    // Content (x0, y0) at the top left of the screen at 0.6: the first level is shown.
    const cv::Point2d corner(1500, 600);
    const double half = 0.6;
    auto zoomToFirstLevel = [&] {
        canvas->navigationView()->zoomToRect({corner.x, corner.y, 750 / half, 1334 / half}, false);
        frame();
        ASSERT_NEAR(canvas->zoomScale(), half, 1e-9);
    };
    // The area average of the content at the fit, placed as the view places the content.
    const double margin = (1334 - 3000 * fit) / 2;
    cv::Mat area, difference;
    cv::resize(content, area, {}, fit, fit, cv::INTER_AREA);
    cv::absdiff(screenshot("canvas_levels_fit"), reference(area, 1, {0, 0}, {0, margin}, cv::INTER_LINEAR), difference);
    const cv::Scalar mean = cv::mean(difference, awayFromEdges({0, margin, 750, 3000 * fit}));
    // 1.4 here; taps that reach only the middle texels of a pixel's footprint give 2.3.
    EXPECT_LE((mean[0] + mean[1] + mean[2]) / 3, 1.8);

    // Declared at the fit, shown at 0.6; declared there, shown at the fit; and back.
    auto patch = MVMMTexture::makeWithImage(proctest::photoLikeImage({32, 32}, 5));
    auto drawDeclared = [&](const cv::Rect2d& rect) {
        MVRectDrawer::drawerWithSourceTexture(patch)->drawRect(rect, MVFbo::fboWithTexture(texture), {0, 0, 1, 1});
        canvas->contentDidChangeInRect(rect);
        frame();
    };
    const cv::Rect2d patches[] = {{1701, 803, 205, 205}, {2001, 1203, 301, 99}, {1601, 1501, 150, 150}};
    drawDeclared(patches[0]);
    zoomToFirstLevel();
    EXPECT_EQ(largestDifference(screenshot("canvas_levels_first_later"), drawnInFull("canvas_levels_first_full")), 0);
    drawDeclared(patches[1]);
    canvas->navigationView()->navigateToDefaultState();
    frame();
    EXPECT_EQ(largestDifference(screenshot("canvas_levels_fit_later"), drawnInFull("canvas_levels_fit_full")), 0);
    drawDeclared(patches[2]);
    zoomToFirstLevel();
    EXPECT_EQ(largestDifference(screenshot("canvas_levels_first_last"), drawnInFull("canvas_levels_first_last_full")),
              0);
}

// A change declared while a shallower level is shown reaches the deeper ones when they are shown:
// at the fit of a wide content the third level shows, at 0.2 the second.
TEST_F(MVViewTest, DeeperLevelsOfTheReducedCopyCatchUpWithChangesWhenShown) {
    setUpCanvas(stripes({8000, 1500}));
    const double fit = 750.0 / 8000;
    ASSERT_NEAR(canvas->zoomScale(), fit, 1e-12);
    canvas->navigationView()->zoomToRect({3000, 0, 3750, 1334 / 0.2}, false);
    frame();
    ASSERT_NEAR(canvas->zoomScale(), 0.2, 1e-9);
    const cv::Rect2d painted(4001, 601, 400, 300);
    paintGreenDirectly(texture, painted);
    canvas->contentDidChangeInRect(painted);
    frame();
    canvas->navigationView()->navigateToDefaultState();
    frame();
    const cv::Mat atFit = screenshot("canvas_deeper_levels_fit");
    const double margin = (1334 - 1500 * fit) / 2;
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), int(4201 * fit), int(margin + 751 * fit)),
              cv::Vec4b(0, 255, 0, 255));
    EXPECT_EQ(largestDifference(atFit, drawnInFull("canvas_deeper_levels_fit_full")), 0);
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
