#pragma once

// What the canvas tests share: a recorder of the canvas's drawing calls, and the fixture that puts
// a canvas in a window on the test clock.

#include <cmath>
#include <functional>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace viewtest {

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

inline cv::Mat solid(cv::Size size, cv::Scalar color) {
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

// Paints the dirty rectangle of the content red, with the content framebuffer bound.
inline void paintRed(MVView& view, const cv::Rect2d& rect) {
    static thread_local std::shared_ptr<MVRectDrawer> drawer;
    auto red = MVMMTexture::makeWithImage(solid({1, 1}, {255, 0, 0, 255}));
    drawer = MVRectDrawer::drawerWithSourceTexture(red);
    drawer->drawRectInFramebufferWithSize(rect, view.contentSize(), {0, 0, 1, 1});
}

}  // namespace viewtest
