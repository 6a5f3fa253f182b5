#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GLContext.h"
#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/GLLayer.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/LayerRenderer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/render/Transaction.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::Layer;
using pf::Path;
using pf::Point;
using pf::Rect;
using qvtest::saveScreenshot;

class RenderingTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // Changes in these tests show at once.
        pf::Transaction::begin();
        pf::Transaction::setDisableActions(true);
    }
    void TearDown() override {
        pf::Transaction::commit();
        UITest::TearDown();
    }

    std::shared_ptr<Layer> root(double w, double h, Color background = Color::white()) {
        auto l = Layer::make();
        l->setBounds(Rect::make(0, 0, w, h));
        l->setBackgroundColor(background);
        return l;
    }

    cv::Mat render(Layer& rootLayer, double scale = 1) {
        auto compositor = pf::RenderServer::shared().compositor();
        EXPECT_TRUE(compositor.ok()) << (compositor.ok() ? "" : compositor.error().debugDescription());
        if (!compositor) return {};
        pf::Compositor::Frame frame;
        frame.area = rootLayer.bounds();
        frame.scale = scale;
        frame.time = now();
        auto image = (*compositor)->renderImage(rootLayer, frame);
        EXPECT_TRUE(image.ok());
        return image ? (*image)->mat() : cv::Mat();
    }

    // The tree drawn by Cairo alone, through renderInContext, over the same clear pixels.
    cv::Mat renderWithCairo(Layer& rootLayer, double scale = 1) {
        cv::Mat pixels =
            cv::Mat::zeros(int(rootLayer.bounds().height() * scale), int(rootLayer.bounds().width() * scale), CV_8UC4);
        auto ctx = pf::BitmapContext::withMat(pixels);
        EXPECT_TRUE(ctx.ok());
        (*ctx)->scaleCTM(scale, scale);
        pf::LayerRenderer::renderInContext(rootLayer, **ctx);
        (*ctx)->flush();
        return pixels;
    }
};

// Signed distance from p to a rounded rect's outline (negative inside).
double roundedRectDistance(Point p, const Rect& r, double radius) {
    const double cx = r.midX(), cy = r.midY();
    const double hx = r.width() / 2 - radius, hy = r.height() / 2 - radius;
    const double qx = std::fabs(p.x - cx) - hx, qy = std::fabs(p.y - cy) - hy;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

TEST_F(RenderingTest, RoundedCornersAndBorderMatchTheirGeometry) {
    for (double scale : {1.0, 2.0}) {
        auto r = root(200, 150);
        auto box = Layer::make();
        const Rect frame = Rect::make(20, 30, 120, 80);
        box->setFrame(frame);
        box->setBackgroundColor(Color::rgba(1, 0, 0));
        box->setCornerRadius(16);
        box->setBorderWidth(4);
        box->setBorderColor(Color::rgba(0, 0, 1));
        r->addSublayer(box);
        const cv::Mat shot = render(*r, scale);
        ASSERT_EQ(shot.cols, int(200 * scale));
        saveScreenshot(shot, "rounded-border@" + std::to_string(int(scale)) + "x");

        const Rect inner = frame.insetBy(4, 4);
        int compared = 0;
        for (int y = 0; y < shot.rows; ++y)
            for (int x = 0; x < shot.cols; ++x) {
                const Point p{(x + 0.5) / scale, (y + 0.5) / scale};
                const double outer = roundedRectDistance(p, frame, 16);
                const double in = roundedRectDistance(p, inner, 12);
                // Antialiased edges are left out.
                if (std::fabs(outer) < 1.0 / scale + 0.25 || std::fabs(in) < 1.0 / scale + 0.25) continue;
                const cv::Vec4b expected = outer > 0 ? cv::Vec4b(255, 255, 255, 255)
                                           : in > 0  ? cv::Vec4b(0, 0, 255, 255)
                                                     : cv::Vec4b(255, 0, 0, 255);
                ASSERT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(y, x), expected), 1)
                    << "at " << x << "," << y << " scale " << scale;
                ++compared;
            }
        EXPECT_GT(compared, int(0.9 * shot.rows * shot.cols));
    }
}

TEST_F(RenderingTest, ShadowIsAGaussianBlurOfTheCasterAtItsOffset) {
    auto r = root(200, 160);
    auto box = Layer::make();
    const Rect frame = Rect::make(50, 40, 60, 40);
    box->setFrame(frame);
    box->setBackgroundColor(Color::black());
    box->setShadowOpacity(0.8);
    box->setShadowRadius(8);
    box->setShadowOffset({10, 12});
    r->addSublayer(box);
    const cv::Mat shot = render(*r);
    saveScreenshot(shot, "shadow");

    // A box blurred by a Gaussian of standard deviation σ = radius / 2 is a product of error
    // functions along the two axes.
    const double sigma = 4, sx = frame.minX() + 10, sy = frame.minY() + 12;
    auto coverage = [&](double x, double y) {
        const double k = 1 / (sigma * std::sqrt(2.0));
        const double ax = 0.5 * (std::erf((x - sx) * k) - std::erf((x - sx - frame.width()) * k));
        const double ay = 0.5 * (std::erf((y - sy) * k) - std::erf((y - sy - frame.height()) * k));
        return ax * ay;
    };
    int compared = 0, shaded = 0;
    for (int y = 0; y < shot.rows; ++y)
        for (int x = 0; x < shot.cols; ++x) {
            const Point p{x + 0.5, y + 0.5};
            if (frame.insetBy(-1, -1).contains(p)) continue;  // the box itself
            const double a = 0.8 * coverage(p.x, p.y);
            const double expected = 255 * (1 - a);
            const int got = shot.at<cv::Vec4b>(y, x)[0];
            ASSERT_NEAR(got, expected, 6) << "at " << x << "," << y;
            ++compared;
            shaded += a > 0.1;
        }
    EXPECT_GT(shaded, 1000);
    // The box covers its own shadow, and masksToBounds removes the shadow.
    EXPECT_EQ(shot.at<cv::Vec4b>(60, 80), cv::Vec4b(0, 0, 0, 255));
    box->setMasksToBounds(true);
    const cv::Mat clipped = render(*r);
    EXPECT_EQ(clipped.at<cv::Vec4b>(90, 100), cv::Vec4b(255, 255, 255, 255));
    EXPECT_LT(shot.at<cv::Vec4b>(90, 100)[0], 150);
}

TEST_F(RenderingTest, ShapeLayerFillRulesStrokesDashesCapsAndJoins) {
    auto r = root(300, 200);
    // A five-pointed star drawn in one stroke: its middle is inside by winding, outside by even-odd.
    Path star;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        const Point p{60 + 50 * std::cos(a), 60 + 50 * std::sin(a)};
        i == 0 ? star.moveTo(p) : star.lineTo(p);
    }
    star.closeSubpath();
    auto winding = pf::ShapeLayer::make();
    winding->setPath(star);
    winding->setFillColor(Color::rgba(1, 0, 0));
    auto evenOdd = pf::ShapeLayer::make();
    evenOdd->setPath(star);
    evenOdd->setFillColor(Color::rgba(0, 0, 1));
    evenOdd->setFillRule(pf::FillRule::EvenOdd);
    evenOdd->setPosition({120, 0});  // its zero-sized bounds sit at the position; the path may leave them
    r->addSublayer(winding);
    r->addSublayer(evenOdd);

    // A dashed line with butt caps and a solid one with round caps.
    Path line;
    line.moveTo({20, 140});
    line.lineTo({120, 140});
    auto dashed = pf::ShapeLayer::make();
    dashed->setPath(line);
    dashed->setFillColor(std::nullopt);
    dashed->setStrokeColor(Color::black());
    dashed->setLineWidth(6);
    dashed->setLineDashPattern({10, 10});
    auto capped = pf::ShapeLayer::make();
    capped->setPath(line);
    capped->setFillColor(std::nullopt);
    capped->setStrokeColor(Color::black());
    capped->setLineWidth(10);
    capped->setLineCap(pf::LineCap::Round);
    capped->setPosition({0, 30});
    r->addSublayer(dashed);
    r->addSublayer(capped);

    // A sharp corner: the miter reaches its tip, the bevel cuts it.
    Path corner;
    corner.moveTo({200, 150});
    corner.lineTo({230, 100});
    corner.lineTo({260, 150});
    for (auto join : {pf::LineJoin::Miter, pf::LineJoin::Bevel}) {
        auto s = pf::ShapeLayer::make();
        s->setPath(corner);
        s->setFillColor(std::nullopt);
        s->setStrokeColor(Color::rgba(0, 0.5, 0));
        s->setLineWidth(8);
        s->setLineJoin(join);
        s->setPosition({join == pf::LineJoin::Miter ? 0.0 : 40.0, join == pf::LineJoin::Miter ? 0.0 : -90.0});
        r->addSublayer(s);
    }
    const cv::Mat shot = render(*r);
    saveScreenshot(shot, "shapes");
    auto at = [&](double x, double y) { return shot.at<cv::Vec4b>(int(y), int(x)); };
    const cv::Vec4b white(255, 255, 255, 255);
    EXPECT_EQ(at(60, 62), cv::Vec4b(255, 0, 0, 255)) << "winding fills the middle";
    EXPECT_EQ(at(180, 62), white) << "even-odd leaves the middle out";
    EXPECT_EQ(at(180, 20), cv::Vec4b(0, 0, 255, 255)) << "a point of the even-odd star";
    // Dashes: painted 20-30, skipped 30-40, painted 40-50 ... along the line.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(at(25 + 20 * i, 140), cv::Vec4b(0, 0, 0, 255)) << "dash " << i;
        EXPECT_EQ(at(35 + 20 * i, 140), white) << "gap " << i;
    }
    EXPECT_EQ(at(17, 140), white) << "butt caps end at the end point";
    EXPECT_EQ(at(16, 170), cv::Vec4b(0, 0, 0, 255)) << "round caps reach half the width beyond it";
    EXPECT_EQ(at(123, 170), cv::Vec4b(0, 0, 0, 255));
    // The miter's tip lies w / (2 sin(θ/2)) beyond the corner (θ the angle between the lines).
    const double half = std::atan2(30, 50);
    const double tip = 4 / std::sin(half);
    EXPECT_EQ(at(230, 100 - tip + 2), cv::Vec4b(0, 128, 0, 255));
    EXPECT_EQ(at(270, 10 - tip + 2), white);
    EXPECT_EQ(at(270, 10 + 1), cv::Vec4b(0, 128, 0, 255));
}

TEST_F(RenderingTest, CompositedTreeMatchesCairoDrawingOfTheSameTree) {
    auto r = root(240, 200, Color::rgba(0.9, 0.9, 0.8));
    auto panel = Layer::make();
    panel->setFrame(Rect::make(20, 20, 160, 120));
    panel->setBackgroundColor(Color::rgba(0.2, 0.4, 0.8));
    panel->setCornerRadius(20);
    panel->setMasksToBounds(true);
    panel->setTransform(pf::AffineTransform::makeRotation(0.2));
    r->addSublayer(panel);
    auto overflow = Layer::make();  // clipped by the panel's rounded bounds
    overflow->setFrame(Rect::make(100, 60, 120, 100));
    overflow->setBackgroundColor(Color::rgba(1, 0.6, 0));
    panel->addSublayer(overflow);
    auto faded = Layer::make();
    faded->setFrame(Rect::make(10, 10, 50, 40));
    faded->setBackgroundColor(Color::rgba(0, 0.6, 0.2));
    faded->setOpacity(0.5);
    faded->setBorderWidth(3);
    faded->setBorderColor(Color::black());
    panel->addSublayer(faded);
    auto outside = Layer::make();
    outside->setFrame(Rect::make(150, 150, 70, 40));
    outside->setBackgroundColor(Color::rgba(0.5, 0, 0.5));
    outside->setTransform(pf::AffineTransform::makeScale(1.2, 0.8));
    r->addSublayer(outside);

    for (double scale : {1.0, 2.0}) {
        const cv::Mat gl = render(*r, scale);
        const cv::Mat cairo = renderWithCairo(*r, scale);
        saveScreenshot(gl, "tree-gl@" + std::to_string(int(scale)) + "x");
        saveScreenshot(cairo, "tree-cairo@" + std::to_string(int(scale)) + "x");
        // Edges differ (GL's clip edge is not antialiased): a thin fraction may differ, nothing else.
        const int differing = qvtest::countDifferent(gl, cairo, 3);
        EXPECT_LT(differing, int(0.02 * gl.rows * gl.cols)) << "scale " << scale;
        EXPECT_GT(qvtest::countDifferent(gl, cv::Mat(gl.size(), CV_8UC4, cv::Scalar(230, 230, 204, 255)), 3),
                  int(0.2 * gl.rows * gl.cols));
    }
}

TEST_F(RenderingTest, TranslucentLayerIsDrawnAsOneGroup) {
    auto r = root(100, 60);
    auto group = Layer::make();
    group->setFrame(Rect::make(0, 0, 100, 60));
    group->setOpacity(0.5);
    r->addSublayer(group);
    for (double x : {10.0, 40.0}) {  // two opaque layers overlapping between x 40 and 70
        auto part = Layer::make();
        part->setFrame(Rect::make(x, 10, 30 + (x == 10 ? 30 : 20), 40));
        part->setBackgroundColor(x == 10 ? Color::rgba(1, 0, 0) : Color::rgba(0, 0, 1));
        group->addSublayer(part);
    }
    const cv::Mat shot = render(*r);
    // Half blue over white where they overlap: the red below does not show through.
    EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(30, 55), cv::Vec4b(128, 128, 255, 255)), 1);
    EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(30, 20), cv::Vec4b(255, 128, 128, 255)), 1);
    EXPECT_EQ(shot.at<cv::Vec4b>(5, 5), cv::Vec4b(255, 255, 255, 255));
}

// A translucent group shows exactly the group drawn opaque, blended over what lies behind: its
// parts beyond its own bounds, shadows and nested groups included, and nothing else changes.
TEST_F(RenderingTest, TranslucentGroupsBlendTheirWholeDrawingOverTheBackground) {
    auto r = root(160, 120, Color::rgba(0.2, 0.6, 0.3));
    auto group = Layer::make();
    group->setFrame(Rect::make(30, 30, 60, 40));
    group->setBackgroundColor(Color::rgba(1, 1, 0));
    r->addSublayer(group);
    auto outside = Layer::make();  // reaches beyond the group's bounds, down and to the right
    outside->setFrame(Rect::make(40, 25, 50, 30));
    outside->setBackgroundColor(Color::rgba(0, 0, 1));
    group->addSublayer(outside);
    auto shadowed = Layer::make();
    shadowed->setFrame(Rect::make(-20, -15, 20, 20));
    shadowed->setBackgroundColor(Color::rgba(1, 0, 0));
    shadowed->setShadowOpacity(0.8);
    shadowed->setShadowRadius(6);
    shadowed->setShadowOffset({4, 4});
    group->addSublayer(shadowed);
    auto inner = Layer::make();  // a nested group, partly off the frame
    inner->setFrame(Rect::make(-10, 20, 30, 30));
    inner->setBackgroundColor(Color::rgba(0, 1, 1));
    inner->setOpacity(0.5);
    auto innerPart = Layer::make();
    innerPart->setFrame(Rect::make(-40, 5, 20, 10));
    innerPart->setBackgroundColor(Color::rgba(1, 0, 1));
    inner->addSublayer(innerPart);
    group->addSublayer(inner);

    group->setHidden(true);
    const cv::Mat behind = render(*r, 2).clone();
    group->setHidden(false);
    const cv::Mat whole = render(*r, 2).clone();
    group->setOpacity(0.6);
    const cv::Mat shown = render(*r, 2).clone();
    saveScreenshot(shown, "translucent_group");
    cv::Mat expected;
    cv::addWeighted(whole, 0.6, behind, 0.4, 0, expected);
    EXPECT_EQ(qvtest::countDifferent(shown, expected, 2), 0);
    EXPECT_GT(qvtest::countDifferent(whole, behind, 2), 4000) << "the group covers a good part of the frame";
}

TEST_F(RenderingTest, LayersCanBeBuiltAndDrawnOnAnotherThread) {
    runLoop();
    advance(0.1);
    ASSERT_FALSE(pf::RenderServer::shared().isFrameScheduled());
    cv::Vec4b centre, corner;
    std::thread worker([&] {
        auto l = Layer::make();
        l->setBounds(Rect::make(0, 0, 40, 40));
        l->setBackgroundColor(Color::rgba(0, 1, 0));
        l->setCornerRadius(20);
        cv::Mat pixels = cv::Mat::zeros(40, 40, CV_8UC4);
        auto ctx = pf::BitmapContext::withMat(pixels);
        pf::LayerRenderer::renderInContext(*l, **ctx);
        (*ctx)->flush();
        centre = pixels.at<cv::Vec4b>(20, 20);
        corner = pixels.at<cv::Vec4b>(1, 1);
    });
    worker.join();
    EXPECT_EQ(centre, cv::Vec4b(0, 255, 0, 255));
    EXPECT_EQ(corner, cv::Vec4b(0, 0, 0, 0));
    EXPECT_FALSE(pf::RenderServer::shared().isFrameScheduled()) << "work off the main thread schedules no frame";
}

// A layer that draws nothing itself still casts the shadow of its sublayers, as one group: the
// shadow of two overlapping squares is their union, blurred (OpenCV from the drawn squares).
TEST_F(RenderingTest, ATreeCastsTheShadowOfItsSublayers) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto r = root(80, 60, Color::rgba(0, 0, 0, 0));
        auto parent = Layer::make();
        parent->setFrame(Rect::make(0, 0, 80, 60));
        parent->setShadowColor(Color::rgba(0, 0, 1));
        parent->setShadowOpacity(0.5);
        parent->setShadowOffset(pf::Size{6, 4});
        parent->setShadowRadius(3);
        const Rect squares[] = {Rect::make(10, 10, 20, 20), Rect::make(20, 15, 20, 20)};
        for (const Rect& frame : squares) {
            auto square = Layer::make();
            square->setFrame(frame);
            square->setBackgroundColor(Color::rgba(1, 0, 0));
            parent->addSublayer(square);
        }
        r->addSublayer(parent);
        const cv::Mat shot = renderWithCairo(*r, scale);

        cv::Mat drawn = cv::Mat::zeros(shot.size(), CV_32F);
        for (const Rect& frame : squares)
            drawn(cv::Rect(int(frame.minX() * scale), int(frame.minY() * scale), int(frame.width() * scale),
                           int(frame.height() * scale)))
                .setTo(1.0f);
        cv::Mat shadow;
        const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 6 * scale, 0, 1, 4 * scale);
        cv::warpAffine(drawn, shadow, shift, drawn.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        cv::GaussianBlur(shadow, shadow, cv::Size(0, 0), 1.5 * scale, 1.5 * scale, cv::BORDER_CONSTANT);

        int compared = 0;
        for (int y = 0; y < shot.rows; ++y) {
            for (int x = 0; x < shot.cols; ++x) {
                if (drawn.at<float>(y, x) > 0) continue;  // under the squares: red
                const cv::Vec4b px = shot.at<cv::Vec4b>(y, x);  // R, G, B, A
                const double expected = 0.5 * 255 * shadow.at<float>(y, x);
                ASSERT_NEAR(px[3], expected, 4) << "alpha at " << x << "," << y;
                if (px[3] > 20) {
                    ASSERT_EQ(px, cv::Vec4b(0, 0, 255, px[3])) << "colour at " << x << "," << y;
                }
                ++compared;
            }
        }
        EXPECT_GT(compared, 1000);
        // The squares themselves, over their own shadow.
        EXPECT_EQ(shot.at<cv::Vec4b>(int(20 * scale), int(35 * scale)), cv::Vec4b(255, 0, 0, 255));
        // Far below and right of the squares' shadow's core there is shadow: (44, 36) lies in the
        // second square's shifted shadow, outside both squares.
        EXPECT_GT(shot.at<cv::Vec4b>(int(36 * scale), int(44 * scale))[3], 100);
    }
}

TEST_F(RenderingTest, UnchangedLayersAreNotDrawnAgain) {
    auto r = root(100, 100);
    auto a = Layer::make();
    a->setFrame(Rect::make(10, 10, 30, 30));
    a->setBackgroundColor(Color::rgba(1, 0, 0));
    a->setCornerRadius(5);
    auto b = Layer::make();
    b->setFrame(Rect::make(50, 50, 30, 30));
    b->setBackgroundColor(Color::rgba(0, 1, 0));  // a plain rect: filled by GL
    r->addSublayer(a);
    r->addSublayer(b);
    render(*r);
    auto* compositor = *pf::RenderServer::shared().compositor();
    EXPECT_EQ(compositor->statistics().bitmapsRendered, 1);
    render(*r);
    EXPECT_EQ(compositor->statistics().bitmapsRendered, 0);
    a->setPosition({30, 30});  // moving needs no new drawing
    render(*r);
    EXPECT_EQ(compositor->statistics().bitmapsRendered, 0);
    a->setCornerRadius(8);
    render(*r);
    EXPECT_EQ(compositor->statistics().bitmapsRendered, 1);
}

TEST_F(RenderingTest, GLLayerDrawableIsShownTheWayAWindowShowsItsFramebuffer) {
    auto group = pf::Compositor::sharegroup();
    ASSERT_TRUE(group.ok());
    auto context = pf::GLContext::withAPI(pf::GLRenderingAPI::OpenGLES2, *group);
    ASSERT_TRUE(context.ok());
    ASSERT_TRUE(pf::GLContext::setCurrentContext(*context).ok());

    auto r = root(100, 60);
    auto glLayer = pf::GLLayer::make();
    glLayer->setFrame(Rect::make(10, 10, 64, 32));
    glLayer->setOpaque(true);
    r->addSublayer(glLayer);
    EXPECT_FALSE(glLayer->allocateDrawable(0, 10).ok());
    ASSERT_TRUE(glLayer->allocateDrawable(64, 32).ok());

    // Draw as an owner would: GL's row 0 is the bottom.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glLayer->drawableTexture(), 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 64, 32);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 16);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 16, 64, 16);
    glClearColor(0, 0, 0.5f, 0);  // no alpha: an opaque layer ignores it
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    ASSERT_TRUE(glLayer->presentDrawable().ok());

    const cv::Mat shot = render(*r);
    saveScreenshot(shot, "gl-layer");
    EXPECT_EQ(pf::GLContext::currentContext(), *context) << "the caller's context is current again";
    EXPECT_EQ(shot.at<cv::Vec4b>(15, 40), cv::Vec4b(0, 0, 128, 255)) << "GL's top rows at the top";
    EXPECT_EQ(shot.at<cv::Vec4b>(38, 40), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(shot.at<cv::Vec4b>(50, 40), cv::Vec4b(255, 255, 255, 255));

    glLayer->releaseDrawable();
    EXPECT_EQ(render(*r).at<cv::Vec4b>(15, 40), cv::Vec4b(255, 255, 255, 255));
    EXPECT_TRUE(pf::GLContext::setCurrentContext(nullptr).ok());
}

TEST_F(RenderingTest, LabelTextSitsWhereItsAlignmentPutsIt) {
    auto r = root(300, 120);
    auto label = pf::Label::make(Rect::make(0, 0, 300, 60));
    label->setText("Hello");
    label->setFont(pf::Font::withName("DejaVu Sans", 30));
    r->addSublayer(label->layer());

    auto inkBox = [](const cv::Mat& shot, const Rect& area, auto isInk) {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        for (int y = int(area.minY()); y < int(area.maxY()); ++y)
            for (int x = int(area.minX()); x < int(area.maxX()); ++x)
                if (isInk(shot.at<cv::Vec4b>(y, x))) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        return Rect::make(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    };
    auto dark = [](cv::Vec4b p) { return p[0] < 128; };
    for (auto [alignment, expectedMid] : {std::pair{pf::TextAlignment::Left, 0.0},
                                          {pf::TextAlignment::Center, 150.0},
                                          {pf::TextAlignment::Right, 0.0}}) {
        label->setTextAlignment(alignment);
        const cv::Mat shot = render(*r);
        const Rect ink = inkBox(shot, Rect::make(0, 0, 300, 60), dark);
        ASSERT_GT(ink.width(), 50);
        // Vertically centred: the caps' middle near the label's middle.
        EXPECT_NEAR(ink.midY(), 30, 4);
        if (alignment == pf::TextAlignment::Center) {
            EXPECT_NEAR(ink.midX(), expectedMid, 3);
        } else if (alignment == pf::TextAlignment::Left) {
            EXPECT_LT(ink.minX(), 6);
        } else {
            EXPECT_GT(ink.maxX(), 294);
        }
    }

    // Attributed text: each run in its colour, left to right; two lines at most.
    pf::TextAttributes red, blue;
    red.font = blue.font = pf::Font::withName("DejaVu Sans", 24);
    red.color = Color::rgba(1, 0, 0);
    blue.color = Color::rgba(0, 0, 1);
    pf::AttributedString text("RED ", red);
    text.append("BLUE", blue);
    label->setAttributedText(text);
    label->setTextAlignment(pf::TextAlignment::Left);
    auto lines = pf::Label::make(Rect::make(0, 60, 120, 60));
    lines->setText("one two three four five six");
    lines->setFont(pf::Font::withName("DejaVu Sans", 16));
    lines->setNumberOfLines(2);
    r->addSublayer(lines->layer());
    const cv::Mat shot = render(*r);
    saveScreenshot(shot, "labels");
    const Rect redInk = inkBox(shot, Rect::make(0, 0, 300, 60), [](cv::Vec4b p) { return p[0] > 200 && p[1] < 80; });
    const Rect blueInk = inkBox(shot, Rect::make(0, 0, 300, 60), [](cv::Vec4b p) { return p[2] > 200 && p[0] < 80; });
    ASSERT_GT(redInk.width(), 20);
    ASSERT_GT(blueInk.width(), 20);
    EXPECT_LT(redInk.maxX(), blueInk.minX());
    const Rect twoLines = inkBox(shot, Rect::make(0, 60, 120, 60), dark);
    const double lineHeight = pf::Font::withName("DejaVu Sans", 16).lineHeight();
    EXPECT_GT(twoLines.height(), lineHeight);
    EXPECT_LT(twoLines.height(), 2 * lineHeight + 2);
    EXPECT_EQ(lines->sizeThatFits({120, 0}).height, std::ceil(2 * lineHeight));
}

// A smooth photo-like image: colour ramps and a soft alpha band, so that GL's and Cairo's filters
// agree to within a few levels wherever they sample.
std::shared_ptr<pf::Image> rampImage(int w, int h, bool translucent, pf::ImageOrientation orientation) {
    cv::Mat pixels(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.at<cv::Vec4b>(y, x) = cv::Vec4b(std::uint8_t(255 * x / (w - 1)), std::uint8_t(255 * y / (h - 1)),
                                                   std::uint8_t(128 + 100 * std::sin(x * 0.2)),
                                                   translucent ? std::uint8_t(80 + 175 * y / (h - 1)) : 255);
    return *pf::Image::withMat(pixels, 1, orientation);
}

// Contents images are drawn by GL from a texture of their own; what shows must match Cairo's
// drawing of the same tree: placement by gravity, square and rounded clipping, orientation, grey
// and translucent images, the background under and the border over the image, and a translucent
// layer composited as one.
TEST_F(RenderingTest, ContentsImagesDrawnByGLMatchCairo) {
    struct Case {
        const char* name;
        pf::ContentsGravity gravity;
        bool masks;
        double radius, border, opacity;
        bool translucent, grey;
        pf::ImageOrientation orientation;
    };
    const Case cases[] = {
        {"fill-rounded", pf::ContentsGravity::ResizeAspectFill, true, 12, 0, 1, false, false, pf::ImageOrientation::Up},
        {"fill-square", pf::ContentsGravity::ResizeAspectFill, true, 0, 3, 1, false, false, pf::ImageOrientation::Up},
        {"aspect-border", pf::ContentsGravity::ResizeAspect, false, 6, 4, 1, true, false, pf::ImageOrientation::Up},
        {"resize-translucent", pf::ContentsGravity::Resize, false, 0, 0, 0.5, true, false, pf::ImageOrientation::Right},
        {"center-grey", pf::ContentsGravity::TopLeft, false, 0, 0, 1, false, true, pf::ImageOrientation::Up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = root(120, 100);
        auto l = Layer::make();
        l->setFrame(Rect::make(10, 12, 96, 70));
        l->setBackgroundColor(Color::rgba(0.1, 0.6, 0.3));
        std::shared_ptr<pf::Image> image = rampImage(64, 40, c.translucent, c.orientation);
        if (c.grey) {
            cv::Mat grey;
            cv::cvtColor(image->mat(), grey, cv::COLOR_RGBA2GRAY);
            image = *pf::Image::withMat(grey);
        }
        l->setContents(image);
        l->setContentsGravity(c.gravity);
        l->setMasksToBounds(c.masks);
        l->setCornerRadius(c.radius);
        l->setBorderWidth(c.border);
        l->setBorderColor(Color::rgba(0.9, 0.1, 0.1, 0.8));
        l->setOpacity(c.opacity);
        r->addSublayer(l);
        const cv::Mat gl = render(*r);
        const cv::Mat cairo = renderWithCairo(*r);
        ASSERT_FALSE(gl.empty());
        saveScreenshot(gl, std::string("contents-image-") + c.name);
        auto* compositor = *pf::RenderServer::shared().compositor();
        EXPECT_EQ(compositor->statistics().imagesUploaded, 1);
        // Edges of shapes are antialiased differently by the two; compare away from them.
        cv::Mat diff;
        cv::absdiff(gl, cairo, diff);
        cv::Mat channels;
        cv::Mat maxDiff = cv::Mat::zeros(diff.size(), CV_8U);
        for (int ch = 0; ch < 4; ++ch) {
            cv::extractChannel(diff, channels, ch);
            cv::max(maxDiff, channels, maxDiff);
        }
        EXPECT_LT(cv::mean(maxDiff)[0], 1.5);
        const double allowedOff = 0.02 * double(maxDiff.total());
        EXPECT_LT(double(cv::countNonZero(maxDiff > 24)), allowedOff);
    }
}

// An image drawn at its own size is sampled texel for texel and gets no mipmaps; drawn at a quarter
// of its size it is averaged through them, not sampled between its texels: stripes one white
// column in four look a quarter grey, not black.
TEST_F(RenderingTest, ImagesGetMipmapsOnlyWhenDrawnSmallerThanTheirPixels) {
    cv::Mat stripes(64, 64, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    for (int x = 0; x < stripes.cols; x += 4) stripes.col(x).setTo(cv::Scalar(255, 255, 255, 255));
    const auto image = *pf::Image::withMat(stripes);
    auto* compositor = *pf::RenderServer::shared().compositor();

    auto r = root(64, 64);
    auto l = Layer::make();
    l->setFrame(Rect::make(0, 0, 64, 64));
    l->setContents(image);
    r->addSublayer(l);
    const cv::Mat same = render(*r);
    ASSERT_FALSE(same.empty());
    EXPECT_EQ(compositor->statistics().imagesUploaded, 1);
    EXPECT_EQ(compositor->statistics().imagesMipmapped, 0);
    cv::Mat difference;
    cv::absdiff(same, stripes, difference);
    EXPECT_EQ(cv::countNonZero(difference.reshape(1)), 0) << "drawn at its size, the image is its own pixels";

    l->setFrame(Rect::make(0, 0, 16, 16));
    const cv::Mat small = render(*r);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(compositor->statistics().imagesUploaded, 0) << "the texture is kept";
    EXPECT_EQ(compositor->statistics().imagesMipmapped, 1);
    for (int y = 2; y < 14; y += 5)
        for (int x = 2; x < 14; x += 3) {
            const cv::Vec4b p = small.at<cv::Vec4b>(y, x);
            EXPECT_NEAR(p[0], 64, 12) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
    render(*r);
    EXPECT_EQ(compositor->statistics().imagesMipmapped, 0) << "mipmaps are made once";
}

// Resizing a layer that shows a photo scales the texture: no drawing and no upload per frame,
// whether the size is animated or set, and the photo follows the animated size.
TEST_F(RenderingTest, ABoundsAnimationOfAnImageNeitherRedrawsNorUploads) {
    auto r = root(200, 200);
    auto l = Layer::make();
    l->setFrame(Rect::make(0, 0, 40, 40));
    l->setAnchorPoint({0, 0});
    l->setPosition({0, 0});
    cv::Mat pixels(300, 400, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    pixels(cv::Rect(0, 0, 200, 300)).setTo(cv::Scalar(255, 0, 0, 255));
    l->setContents(*pf::Image::withMat(pixels));
    l->setBackgroundColor(Color::black());
    r->addSublayer(l);
    render(*r);
    auto* compositor = *pf::RenderServer::shared().compositor();
    EXPECT_EQ(compositor->statistics().imagesUploaded, 1);

    auto grow = pf::BasicAnimation::withKeyPath("bounds");
    grow->setFromValue(pf::Value::fromStruct(Rect::make(0, 0, 40, 40)));
    grow->setToValue(pf::Value::fromStruct(Rect::make(0, 0, 200, 200)));
    grow->setDuration(1);
    grow->setTimingFunction(pf::TimingFunction());
    l->addAnimation(*grow, "grow");
    for (int i = 1; i <= 3; ++i) {
        advance(0.25);
        const cv::Mat shot = render(*r);
        EXPECT_EQ(compositor->statistics().bitmapsRendered, 0);
        EXPECT_EQ(compositor->statistics().imagesUploaded, 0);
        // The side now spans 40 + 160 i / 4 points; red fills its left half, blue its right.
        const int side = 40 + 40 * i;
        EXPECT_EQ(shot.at<cv::Vec4b>(side / 2, side / 4), cv::Vec4b(255, 0, 0, 255)) << i;
        EXPECT_EQ(shot.at<cv::Vec4b>(side / 2, side * 3 / 4), cv::Vec4b(0, 0, 255, 255)) << i;
        EXPECT_EQ(shot.at<cv::Vec4b>(side + 4, side + 4), cv::Vec4b(255, 255, 255, 255)) << i;
    }
    l->setBounds(Rect::make(0, 0, 120, 90));
    render(*r);
    EXPECT_EQ(compositor->statistics().imagesUploaded, 0);
    l->setContents(*pf::Image::withMat(pixels.clone()));
    render(*r);
    EXPECT_EQ(compositor->statistics().imagesUploaded, 1) << "a new image is uploaded";
}

// An image drawn far below its own size is filtered over all its texels (as an area reduction),
// not sampled at a few of them: a one-texel checkerboard shown at about an eighth of its size is an even
// grey, where sampling alone would show black, white or moire. The same image drawn at its size
// afterwards keeps its texels sharp.
TEST_F(RenderingTest, AnImageDrawnFarBelowItsSizeIsAveragedNotSampled) {
    cv::Mat checker(512, 512, CV_8UC4);
    for (int y = 0; y < checker.rows; ++y)
        for (int x = 0; x < checker.cols; ++x)
            checker.at<cv::Vec4b>(y, x) = (x + y) % 2 ? cv::Vec4b(255, 255, 255, 255) : cv::Vec4b(0, 0, 0, 255);
    auto r = root(200, 200);
    auto small = Layer::make();
    // Not an even fraction, at which linear sampling would fall between texels and average them.
    small->setFrame(Rect::make(10, 10, 60, 60));
    small->setContents(*pf::Image::withMat(checker));
    r->addSublayer(small);
    const cv::Mat shot = render(*r);
    cv::Mat reference;
    cv::resize(checker, reference, cv::Size(60, 60), 0, 0, cv::INTER_AREA);
    EXPECT_LE(qvtest::countDifferent(shot(cv::Rect(10, 10, 60, 60)), reference, 12), 60 * 60 / 100);

    small->setFrame(Rect::make(0, 0, 200, 200));
    small->setContents(*pf::Image::withMat(checker(cv::Rect(0, 0, 200, 200)).clone()));
    const cv::Mat sharp = render(*r);
    EXPECT_EQ(qvtest::countDifferent(sharp, checker(cv::Rect(0, 0, 200, 200)), 2), 0);
}

// An animation kept after it ends holds its final value: that drawing is made once and kept, until
// the model changes.
TEST_F(RenderingTest, AFinishedAnimationsHeldValueIsDrawnOnce) {
    auto r = root(100, 100);
    auto l = Layer::make();
    l->setFrame(Rect::make(10, 10, 60, 60));
    l->setBackgroundColor(Color::rgba(0.2, 0.3, 0.9));
    l->setCornerRadius(4);
    r->addSublayer(l);
    render(*r);
    auto round = pf::BasicAnimation::withKeyPath("cornerRadius");
    round->setToValue(pf::Value(20.0));
    round->setDuration(0.5);
    round->setFillMode(pf::FillMode::Forwards);
    round->setRemovedOnCompletion(false);
    l->addAnimation(*round, "round");
    auto* compositor = *pf::RenderServer::shared().compositor();
    advance(0.25);
    render(*r);
    EXPECT_EQ(compositor->statistics().bitmapsRendered, 1) << "moving: drawn each frame";
    advance(0.5);
    runLoop();
    const auto settled = l->presentationLayer()->contentVersion();
    EXPECT_NE(settled, 0u);
    EXPECT_NE(settled, l->contentVersion());
    render(*r);
    EXPECT_EQ(compositor->statistics().bitmapsRendered, 1);
    advance(0.5);
    const cv::Mat shot = render(*r);
    EXPECT_EQ(compositor->statistics().bitmapsRendered, 0) << "held: drawn once";
    EXPECT_EQ(l->presentationLayer()->contentVersion(), settled);
    EXPECT_EQ(shot.at<cv::Vec4b>(12, 12), cv::Vec4b(255, 255, 255, 255)) << "the held radius shows";
    l->setBackgroundColor(Color::rgba(0.9, 0.3, 0.2));
    render(*r);
    EXPECT_EQ(compositor->statistics().bitmapsRendered, 1);
    EXPECT_NE(l->presentationLayer()->contentVersion(), settled);
}

// A layer's drawing kept for "everything" is not reused for "under the sublayers" once sublayers
// arrive: a translucent border would be drawn twice.
TEST_F(RenderingTest, KeptDrawingIsForThePartItWasDrawnFor) {
    auto r = root(60, 60);
    auto l = Layer::make();
    l->setFrame(Rect::make(10, 10, 40, 40));
    l->setBorderWidth(4);
    l->setBorderColor(Color::rgba(1, 0, 0, 0.5));
    l->setCornerRadius(3);
    r->addSublayer(l);
    const cv::Vec4b before = render(*r).at<cv::Vec4b>(30, 11);
    auto empty = Layer::make();
    empty->setFrame(Rect::make(20, 20, 5, 5));
    l->addSublayer(empty);
    EXPECT_EQ(render(*r).at<cv::Vec4b>(30, 11), before);
}

// A GL layer that presents new frames (the canvas does, many times a second) shows its drawable
// as it is: its rounded background and border are not drawn and uploaded again.
TEST_F(RenderingTest, PresentingAGLLayerDoesNotRedrawItsBorder) {
    auto group = pf::Compositor::sharegroup();
    ASSERT_TRUE(group.ok());
    auto context = pf::GLContext::withAPI(pf::GLRenderingAPI::OpenGLES2, *group);
    ASSERT_TRUE(context.ok());
    ASSERT_TRUE(pf::GLContext::setCurrentContext(*context).ok());
    auto r = root(80, 80);
    auto glLayer = pf::GLLayer::make();
    glLayer->setFrame(Rect::make(10, 10, 60, 60));
    glLayer->setCornerRadius(6);
    glLayer->setBorderWidth(2);
    glLayer->setBackgroundColor(Color::rgba(0.5, 0.5, 0.5));
    r->addSublayer(glLayer);
    ASSERT_TRUE(glLayer->allocateDrawable(60, 60).ok());
    auto* compositor = *pf::RenderServer::shared().compositor();
    render(*r);
    EXPECT_GT(compositor->statistics().bitmapsRendered, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(glLayer->presentDrawable().ok());
        render(*r);
        EXPECT_EQ(compositor->statistics().bitmapsRendered, 0) << i;
    }
    glLayer->setBorderWidth(3);
    render(*r);
    EXPECT_GT(compositor->statistics().bitmapsRendered, 0) << "a border change still shows";
    glLayer->releaseDrawable();
    EXPECT_TRUE(pf::GLContext::setCurrentContext(nullptr).ok());
}

// Stroke start and end keep the stroked part of the path, measured along its whole length:
// across the edges of a closed rect, around a curve, and animated by key path.
TEST_F(RenderingTest, ShapeLayerStrokesThePartBetweenStrokeStartAndEnd) {
    const auto stroked = [](const Path& path, double from, double to) {
        auto s = pf::ShapeLayer::make();
        s->setPath(path);
        s->setFillColor(std::nullopt);
        s->setStrokeColor(Color::black());
        s->setLineWidth(4);
        s->setStrokeStart(from);
        s->setStrokeEnd(to);
        return s;
    };
    const auto ink = [](const cv::Mat& shot, int x, int y) { return shot.at<cv::Vec4b>(y, x)[0] < 128; };
    // A rect of perimeter 300 from (10, 10): top (100), right (50), bottom (100), left (50).
    const Path rect = Path::withRect(Rect::make(10, 10, 100, 50));
    struct Case {
        double from, to;
        std::vector<Point> inked, clear;
    };
    const Case cases[] = {
        {0, 0.5, {{60, 10}, {110, 35}}, {{60, 60}, {10, 35}}},
        {0.25, 0.75, {{95, 10}, {110, 35}, {40, 60}}, {{60, 10}, {20, 60}, {10, 35}}},
        {0.9, 1, {{10, 20}}, {{10, 45}, {60, 10}}},
        {0.6, 0.6, {}, {{60, 10}, {110, 35}, {60, 60}, {10, 35}}},
        {0.8, 0.2, {}, {{60, 10}, {10, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        auto r = root(130, 80);
        r->addSublayer(stroked(rect, c.from, c.to));
        const cv::Mat shot = render(*r);
        for (const Point& p : c.inked) EXPECT_TRUE(ink(shot, int(p.x), int(p.y))) << p.x << "," << p.y;
        for (const Point& p : c.clear) EXPECT_FALSE(ink(shot, int(p.x), int(p.y))) << p.x << "," << p.y;
    }

    // A circle starts at its right and runs through its bottom: a quarter ends at the bottom.
    auto r = root(130, 130);
    auto ring = stroked(Path::withEllipseInRect(Rect::make(15, 15, 100, 100)), 0, 0.25);
    r->addSublayer(ring);
    cv::Mat shot = render(*r);
    saveScreenshot(shot, "shape-stroke-end");
    EXPECT_TRUE(ink(shot, 115, 66));
    EXPECT_TRUE(ink(shot, 65 + 35, 65 + 35)) << "half-way along the quarter";
    EXPECT_FALSE(ink(shot, 15, 65));
    EXPECT_FALSE(ink(shot, 65 - 35, 65 + 35)) << "past the bottom";

    ring->setStrokeEnd(std::nan(""));
    EXPECT_EQ(ring->strokeEnd(), 0.25);
    ring->setStrokeEnd(3);
    EXPECT_EQ(ring->strokeEnd(), 1);
    ASSERT_TRUE(ring->valueForKeyPath("strokeStart").has_value());
    auto grow = pf::BasicAnimation::withKeyPath("strokeEnd");
    grow->setFromValue(pf::Value(0.0));
    grow->setToValue(pf::Value(0.5));
    grow->setDuration(1);
    grow->setTimingFunction(pf::TimingFunction());
    ring->addAnimation(*grow, "grow");
    advance(0.25);
    shot = render(*r);
    EXPECT_TRUE(ink(shot, 111, 84)) << "a quarter of the way: an eighth of the circle";
    EXPECT_FALSE(ink(shot, 80, 112));
    EXPECT_FALSE(ink(shot, 65, 115));
}

// A stretchable contents image keeps its caps and stretches its middle, in GL as in Cairo, also
// when the layer is smaller than its caps (they shrink together).
TEST_F(RenderingTest, ContentsCenterStretchesTheMiddleAndKeepsTheCaps) {
    // A 30-pixel image: a 10-pixel red frame around a blue middle.
    cv::Mat pixels(30, 30, CV_8UC4, cv::Scalar(255, 0, 0, 255));
    pixels(cv::Rect(10, 10, 10, 10)).setTo(cv::Scalar(0, 0, 255, 255));
    auto image = *pf::Image::withMat(pixels);
    for (const Rect& frame : {Rect::make(5, 5, 110, 70), Rect::make(5, 5, 16, 12)}) {
        SCOPED_TRACE(frame.width());
        auto r = root(120, 80);
        auto l = Layer::make();
        l->setFrame(frame);
        l->setContents(image);
        l->setContentsCenter(Rect::make(1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3));
        r->addSublayer(l);
        const cv::Mat gl = render(*r);
        const cv::Mat cairo = renderWithCairo(*r);
        saveScreenshot(gl, "contents-center-" + std::to_string(int(frame.width())));
        cv::Mat diff;
        cv::absdiff(gl, cairo, diff);
        cv::Mat grey;
        cv::cvtColor(diff, grey, cv::COLOR_RGBA2GRAY);
        EXPECT_LT(double(cv::countNonZero(grey > 40)), 0.02 * double(grey.total()));
        if (frame.width() > 100) {
            const cv::Vec4b red(255, 0, 0, 255), blue(0, 0, 255, 255);
            EXPECT_EQ(gl.at<cv::Vec4b>(10, 10), red) << "a corner keeps its 10 points";
            EXPECT_EQ(gl.at<cv::Vec4b>(40, 12), red);
            EXPECT_EQ(gl.at<cv::Vec4b>(40, 18), blue) << "the middle starts 10 points in";
            EXPECT_EQ(gl.at<cv::Vec4b>(40, 100), blue);
            EXPECT_EQ(gl.at<cv::Vec4b>(40, 109), red);
            EXPECT_EQ(gl.at<cv::Vec4b>(70, 60), red);
        }
    }
    auto l = Layer::make();
    l->setContentsCenter(Rect::make(-1, 0.5, 3, 0.25));
    EXPECT_EQ(l->contentsCenter(), Rect::make(0, 0.5, 1, 0.25)) << "clamped to the image";
    l->setContentsCenter(Rect::make(std::nan(""), 0, 1, 1));
    EXPECT_EQ(l->contentsCenter(), Rect::make(0, 0.5, 1, 0.25));
}

// A mask's alpha shows the layer and its sublayers: nothing where the mask is clear, part where
// it is translucent; GL and Cairo agree, with the layer's own opacity on top.
TEST_F(RenderingTest, AMaskShowsTheLayerThroughItsAlpha) {
    for (double opacity : {1.0, 0.5}) {
        SCOPED_TRACE(opacity);
        auto r = root(100, 100);
        auto l = Layer::make();
        l->setFrame(Rect::make(10, 10, 80, 80));
        l->setBackgroundColor(Color::rgba(1, 0, 0));
        l->setOpacity(opacity);
        auto inner = Layer::make();
        inner->setFrame(Rect::make(40, 0, 40, 80));
        inner->setBackgroundColor(Color::rgba(0, 0, 1));
        l->addSublayer(inner);
        auto mask = Layer::make();
        mask->setFrame(Rect::make(20, 20, 40, 40));
        mask->setCornerRadius(20);
        mask->setBackgroundColor(Color::black());
        auto half = Layer::make();
        half->setFrame(Rect::make(0, 40, 40, 15));            // under the circle, in the mask's coordinates
        half->setBackgroundColor(Color::rgba(0, 1, 0, 0.5));  // only the alpha counts
        mask->addSublayer(half);
        l->setMask(mask);
        r->addSublayer(l);
        const cv::Mat gl = render(*r);
        const cv::Mat cairo = renderWithCairo(*r);
        saveScreenshot(gl, "layer-mask-" + std::to_string(int(opacity * 100)));
        const auto near = [](cv::Vec4b a, cv::Vec4b b) { return qvtest::channelDistance(a, b) <= 3; };
        const auto over = [&](cv::Vec4b c, double a) {
            const auto mix = [&](int x) { return uchar(std::lround(x * a + 255 * (1 - a))); };
            return cv::Vec4b(mix(c[0]), mix(c[1]), mix(c[2]), 255);
        };
        EXPECT_TRUE(near(gl.at<cv::Vec4b>(15, 15), cv::Vec4b(255, 255, 255, 255))) << "outside the mask";
        EXPECT_TRUE(near(gl.at<cv::Vec4b>(50, 40), over({255, 0, 0, 255}, opacity))) << gl.at<cv::Vec4b>(50, 40);
        EXPECT_TRUE(near(gl.at<cv::Vec4b>(50, 60), over({0, 0, 255, 255}, opacity))) << "sublayers are masked too";
        EXPECT_TRUE(near(gl.at<cv::Vec4b>(78, 40), over({255, 0, 0, 255}, 0.5 * opacity))) << gl.at<cv::Vec4b>(78, 40);
        EXPECT_TRUE(near(gl.at<cv::Vec4b>(32, 32), cv::Vec4b(255, 255, 255, 255))) << "the rounded corner";
        for (const Point& p : {Point{15, 15}, Point{40, 50}, Point{60, 50}, Point{40, 78}, Point{32, 32}})
            EXPECT_TRUE(near(gl.at<cv::Vec4b>(int(p.y), int(p.x)), cairo.at<cv::Vec4b>(int(p.y), int(p.x))))
                << p.x << "," << p.y << " " << gl.at<cv::Vec4b>(int(p.y), int(p.x)) << " "
                << cairo.at<cv::Vec4b>(int(p.y), int(p.x));
    }
    auto l = Layer::make();
    auto child = Layer::make();
    l->addSublayer(child);
    EXPECT_THROW(l->setMask(child), std::invalid_argument) << "a mask in a tree";
    EXPECT_THROW(l->setMask(l), std::invalid_argument);
}

}  // namespace
