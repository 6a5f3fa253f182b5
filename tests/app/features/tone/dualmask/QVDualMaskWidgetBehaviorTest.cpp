/*
 * Checks the mask widget's geometry twice: first as pure functions of a mask state and metrics,
 * then through a live behavior attached to a canvas in a window. The pure part feeds a table of
 * states to the static path builders and compares the stored points with sizes worked out by hand
 * in the widget's own unrotated frame. The live part changes a stub provider, calls
 * updateWithTransform, and reads the resulting paths back from the widget view. Paths reach the
 * view through that call, so a provider change shows up there after the next update of a visible
 * widget.
 */
#include "app/features/tone/dualmask/QVDualMaskWidgetBehavior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/features/tone/dualmask/QVDualMaskWidgetView.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVDualMaskWidgetBehaviorTest_ {

using W = QVDualMaskWidgetBehavior;

QVDualMaskType type(std::uint64_t v) { return QVDualMaskType(v); }

// Every point the path stores, in order (a full circle's arcs give their end points and controls).
std::vector<pf::Point> pointsOf(const pf::Path& path) {
    // The result is indexed by point, not by element: a chevron of one move and two lines gives
    // three entries, so a pair of chevrons gives six.
    std::vector<pf::Point> out;
    path.forEachElement([&](const pf::PathElement& e) { out.insert(out.end(), e.points.begin(), e.points.end()); });
    return out;
}

// The tolerance suits coordinates that come from a few exact operations; checks on arcs or on
// rotated paths use a looser 1e-6 instead.
void expectPoint(pf::Point a, pf::Point b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

// The numeric cases of the widget at two pixels a point and zoom 1: the tips of the chevrons lie
// on the y axis of the local frame, o points from the mask line.
TEST(QVDualMaskWidgetGeometryTest, PathsMatchTheHandComputedSizes) {
    // The expected radius is diameter * zoom / (2 * scale), so 200 at zoom 1 gives 200 / 4 = 50.
    // The chevron offset is 75 + 50 * spread points, which runs from 25 at spread -1 to 125 at
    // spread 1. Radial and Mirror add that offset to the radius; Linear measures it from the
    // centre line, hence 75 whatever the diameter.
    const QVDualMaskWidgetMetrics scale2{2, 1, 1000};
    const struct {
        const char* what;
        std::uint64_t type;
        double diameter, spread, zoom;
        double radius;    // of the Radial body, or the Mirror lines' distance from the centre line
        double chevron;   // tip distance from the centre line
    } cases[] = {
        {"radial, spread 0", QVDualMaskTypeRadial, 200, 0, 1, 50, 125},
        {"linear, spread 0", QVDualMaskTypeLinear, 200, 0, 1, 50, 75},
        {"linear ignores the diameter", QVDualMaskTypeLinear, 900, 0, 1, 225, 75},
        {"radial, lowest spread", QVDualMaskTypeRadial, 200, -1, 1, 50, 50 + 25},
        {"radial, highest spread", QVDualMaskTypeRadial, 200, 1, 1, 50, 50 + 125},
        {"mirror, lowest spread", QVDualMaskTypeMirror, 200, -1, 1, 50, 50 + 25},
        {"mirror, highest spread", QVDualMaskTypeMirror, 200, 1, 1, 50, 50 + 125},
        {"radial at zoom 2: radius doubles, chevrons stay 75 beyond", QVDualMaskTypeRadial, 200, 0, 2, 100, 175},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the zoom of one row from reaching the next.
        QVDualMaskWidgetMetrics m = scale2;
        m.zoomScale = c.zoom;
        const QVDualMaskState state{{0, 0}, c.diameter, c.spread, 0};
        EXPECT_DOUBLE_EQ(W::transformedWidgetRadius(state, m), c.radius) << c.what;
        auto handles = W::spreadHandlesPathFor(type(c.type), state, m, QVSpreadHandlesDirectionOutward);
        // Fatal checks guard the dereference and the fixed indices below; a failure here ends the
        // whole test, so the later rows do not run.
        ASSERT_TRUE(handles) << c.what;
        const auto p = pointsOf(*handles);
        ASSERT_EQ(p.size(), 6u) << c.what;
        // Outward: the tips lie farthest from the line, the wings 4 points nearer.
        expectPoint(p[1], {0, -c.chevron}, c.what);
        // Points 0 to 2 are the chevron on the negative y side and 3 to 5 the one on the positive
        // side, with the tips at 1 and 4. For a tip distance of 125 the first wing is at (-10,
        // -121) and the last at (10, 121).
        expectPoint(p[4], {0, c.chevron}, c.what);
        expectPoint(p[0], {-10, 4 - c.chevron}, c.what);
        expectPoint(p[5], {10, c.chevron - 4}, c.what);

        auto body = W::widgetBodyPathFor(type(c.type), state, m);
        ASSERT_TRUE(body) << c.what;
        const pf::Rect box = body->boundingBox();
        if (c.type == QVDualMaskTypeRadial) {
            EXPECT_NEAR(box.size.width, 2 * c.radius, 1e-6) << c.what;
            EXPECT_NEAR(box.origin.y, -c.radius, 1e-6) << c.what;
        } else if (c.type == QVDualMaskTypeLinear) {
            const auto b = pointsOf(*body);
            // The Linear body is two separate segments that leave a gap from -6 to 6, exactly the
            // 12 point width of the centre handle checked below.
            ASSERT_EQ(b.size(), 4u);
            expectPoint(b[0], {-1000, 0}, c.what);
            expectPoint(b[1], {-6, 0}, c.what);
            expectPoint(b[2], {6, 0}, c.what);
            expectPoint(b[3], {1000, 0}, c.what);
        } else {
            const auto b = pointsOf(*body);
            ASSERT_EQ(b.size(), 4u);
            // Mirror has one unbroken line on each side of the centre, at minus and plus the
            // radius.
            expectPoint(b[0], {-2000, -c.radius}, c.what);
            expectPoint(b[3], {2000, c.radius}, c.what);
        }
        const pf::Rect handle = W::centerHandlePathFor(type(c.type))->boundingBox();
        EXPECT_NEAR(handle.size.width, 12, 1e-6);
    }
    // Inward chevrons point toward the line.
    const auto inward = pointsOf(*W::spreadHandlesPathFor(type(QVDualMaskTypeRadial), {{0, 0}, 200, 0, 0}, scale2,
                                                          QVSpreadHandlesDirectionInward));
    // The tips stay at 125 and the wings move outside them, to 129, where the outward form has
    // them at 121.
    expectPoint(inward[0], {-10, -4 - 125}, "inward");
    expectPoint(inward[3], {-10, 125 + 4}, "inward");
    // Constant and None draw nothing.
    for (std::uint64_t t : {QVDualMaskTypeConstant, QVDualMaskTypeNone}) {
        EXPECT_FALSE(W::centerHandlePathFor(type(t)));
        EXPECT_FALSE(W::widgetBodyPathFor(type(t), {{0, 0}, 200, 0, 0}, scale2));
        EXPECT_FALSE(W::spreadHandlesPathFor(type(t), {{0, 0}, 200, 0, 0}, scale2, 0));
    }
}

class Provider : public QVDualMaskStateProvider {
public:
    // Both getters read public fields, so a test can change the mask between two updates without
    // building a new behavior.
    QVDualMaskType maskType() const override { return type; }
    QVDualMaskState maskState() const override { return state; }
    QVDualMaskType type{QVDualMaskTypeLinear};
    QVDualMaskState state{{400, 300}, 200, 0, std::numbers::pi / 2};
};

// A real canvas at two pixels a point: the widget follows the canvas transform and the angle.
class QVDualMaskWidgetBehaviorTest : public qvtest::UITest {
protected:
    // The context has to be current and the canvas in the window and set up before the behavior is
    // built on them. The image is 800 by 600, which puts the provider's mask centre of (400, 300)
    // in its middle.
    void SetUp() override {
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        window->makeKeyAndVisible();
        canvas = MVView::make(window->bounds());
        window->addSubview(canvas);
        canvas->setupWithContext(context, MVMMTexture::makeWithImage(proctest::photoLikeImage({800, 600}, 5)));
        advance(1.0 / 60);
        provider = std::make_shared<Provider>();
        behavior = std::make_unique<W>(canvas, window, provider);
    }
    // The behavior goes first, while its canvas is still in the window, and the context stays
    // current until everything else has been taken down.
    void TearDown() override {
        behavior.reset();
        canvas->removeFromSuperview();
        canvas.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<Provider> provider;
    std::unique_ptr<W> behavior;
};

TEST_F(QVDualMaskWidgetBehaviorTest, UpdatePlacesTheTurnedPathsAtTheCentreOnScreen) {
    const double s = canvas->contentScaleFactor();
    // The scale divides every expected coordinate below, so zero must stop the test.
    ASSERT_GT(s, 0);
    // A content-to-framebuffer transform of a pan by (20, 10) pixels at zoom 1.
    const pf::AffineTransform transform = pf::AffineTransform::makeTranslation(20, 10);
    behavior->updateWithTransform(transform);
    const pf::Point centre{(400 + 20) / s, (300 + 10) / s};
    expectPoint(behavior->centerOnScreenWithTransform(transform), centre, "centre");
    // The Linear body at pi/2 runs vertically through the centre; its chevrons sit left and right.
    const auto body = pointsOf(*behavior->widgetView()->widgetBodyPath());
    ASSERT_EQ(body.size(), 4u);
    // A quarter turn maps (x, y) to (-y, x): the gap's end at (-6, 0) lands 6 points above the
    // centre, and the chevron tip at (0, -o) lands to its right.
    EXPECT_NEAR(body[1].x, centre.x, 1e-6);
    EXPECT_NEAR(body[1].y, centre.y - 6, 1e-6);
    EXPECT_NEAR(body[2].y, centre.y + 6, 1e-6);
    const auto chevrons = pointsOf(*behavior->widgetView()->spreadHandlesPath());
    // The chevron offset at spread 0 is 150 pixels, which is the 75 points of the geometry table
    // when the scale is 2.
    const double o = 150 / s;
    EXPECT_NEAR(chevrons[1].x, centre.x + o, 1e-6);
    EXPECT_NEAR(chevrons[1].y, centre.y, 1e-6);
    EXPECT_NEAR(chevrons[4].x, centre.x - o, 1e-6);
    EXPECT_EQ(behavior->widgetView()->rasterizationScale(), s);

    // Hidden: nothing is read or rebuilt.
    behavior->setIsWidgetHidden(true);
    // The type reported by the behavior is the one taken at the last visible update, not a live
    // read of the provider, so it remains Linear here.
    provider->type = QVDualMaskType(QVDualMaskTypeConstant);
    behavior->updateWithTransform(transform);
    EXPECT_TRUE(behavior->widgetView()->widgetBodyPath());
    EXPECT_EQ(behavior->maskType(), QVDualMaskType(QVDualMaskTypeLinear));
    behavior->setIsWidgetHidden(false);
    // Constant has no paths, so this update must clear the old Linear ones from the view rather
    // than leave them standing.
    behavior->updateWithTransform(transform);
    EXPECT_FALSE(behavior->widgetView()->widgetBodyPath());
    EXPECT_FALSE(behavior->widgetView()->centerHandlePath());
}

TEST_F(QVDualMaskWidgetBehaviorTest, LayersAndAssertions) {
    auto& view = *behavior->widgetView();
    const auto& sub = view.layer()->sublayers();
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(sub[0], view.centerHandleLayer());
    EXPECT_EQ(sub[2], view.spreadHandlesLayer());
    EXPECT_EQ(view.centerHandleLayer()->shadowOpacity(), 1.0);
    EXPECT_EQ(view.widgetBodyLayer()->shadowOpacity(), 0.5);
    EXPECT_EQ(view.widgetBodyLayer()->strokeColor(), pf::Color::white());
    EXPECT_EQ(view.centerHandleFillColor(), pf::Color::clear());
    behavior->setCenterHandleFillColor(pf::Color{0.2, 0.4, 0.6, 1});
    // The extra parentheses keep the commas of the braced colour from splitting the macro's
    // arguments.
    EXPECT_EQ(view.centerHandleFillColor(), (pf::Color{0.2, 0.4, 0.6, 1}));
    EXPECT_THROW(behavior->setCenterHandleFillColor(std::nullopt), MVInvalidArgumentException);
    EXPECT_THROW(view.setCenterHandleFillColor(std::nullopt), MVInvalidArgumentException);
    // Touches pass through to the canvas.
    EXPECT_FALSE(view.pointInside({10, 10}, nullptr));

    EXPECT_THROW(W(nullptr, window, provider), MVInvalidArgumentException);
    EXPECT_THROW(W(canvas, nullptr, provider), MVInvalidArgumentException);
    EXPECT_THROW(W(canvas, window, nullptr), MVInvalidArgumentException);
    // No one but the argument itself owns this provider, and the behavior does not keep it alive,
    // so it is gone once the constructor returns. Construction succeeds, and the later calls that
    // need the mask state throw. The fixture holds its own provider for this reason.
    W orphan(canvas, window, std::make_shared<Provider>());
    EXPECT_THROW(orphan.widgetBodyPath(), MVInternalInconsistencyException);
    EXPECT_THROW(orphan.updateWithTransform(pf::AffineTransform::identity()), MVInternalInconsistencyException);
    orphan.widgetView()->removeFromSuperview();
}

} // namespace QVDualMaskWidgetBehaviorTest_
} // namespace
