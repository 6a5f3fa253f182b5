/*
 * Checks the outline view against a live canvas: a quad goes in through setQuad, and the tests
 * read the result from the shape layer that boundingBox() returns. The expected corners come from
 * the canvas's own conversion, so the outline is compared with where the canvas really shows the
 * quad. The fixture hangs the view in the window and gives it the canvas as converter before a
 * test body runs. The tests cover defaults, limits on the settings, zoom and offsets, the layer's
 * lifetime, fill animation, and a quad that setQuad turns down.
 */
#include "app/interaction/highlighting/QVObjectHighlightingView.h"

#include "MVEngine/view/MVViewNavigationView.h"
#include "MVKit/MVQuad.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/render/Transaction.h"
#include "tests/app/interaction/InteractionTestSupport.h"

namespace {
namespace highlighting_view_tests {

using namespace interactiontest;

// The corners of the path's polygon (its move and line points), in order.
std::vector<pf::Point> pathPoints(const pf::Path& path) {
    // The points are flattened element by element, so an index here equals a corner's index only
    // while the outline is made of straight edges starting at the first corner.
    std::vector<pf::Point> out;
    for (const auto& element : path)
        for (const auto& p : element.points) out.push_back(p);
    return out;
}

class QVObjectHighlightingViewTest : public CanvasTest {
protected:
    void SetUp() override {
        // The base fixture goes first because the window and the canvas used below come from it.
        CanvasTest::SetUp();
        view = QVObjectHighlightingView::make(window->bounds());
        window->addSubview(view);
        view->setCoordinateConverter(canvas);
    }
    void TearDown() override {
        // The view leaves the window before the base fixture tears down, so the window is still
        // there to remove it from.
        view->removeFromSuperview();
        view.reset();
        CanvasTest::TearDown();
    }
    std::shared_ptr<QVObjectHighlightingView> view;
    std::shared_ptr<MVQuad> quad = MVQuad::quadFromRect(pf::Rect::make(50, 40, 200, 120));
};

TEST_F(QVObjectHighlightingViewTest, DefaultsAndBounds) {
    // With no quad set there is no layer at all, rather than an empty one.
    EXPECT_FALSE(view->boundingBox());
    ASSERT_TRUE(view->setQuad(quad));
    auto layer = view->boundingBox();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->superlayer(), view->layer());
    EXPECT_EQ(layer->lineWidth(), 1);
    EXPECT_EQ(*layer->strokeColor(), pf::Color::black());
    EXPECT_EQ(*layer->fillColor(), pf::Color::clear());
    EXPECT_EQ(layer->shadowColor(), pf::Color::grey(0, 0.25));
    EXPECT_EQ(layer->shadowOffset(), (pf::Size{0, 0}));
    EXPECT_EQ(layer->shadowRadius(), 1);
    EXPECT_EQ(layer->shadowOpacity(), 1);
    EXPECT_EQ(view->cornerRadius(), 0);
    // Sharp corners: the path runs through the converted corners themselves.
    const auto points = pathPoints(*layer->path());
    // The path may hold more than four points, for instance where it closes, so the count is a
    // lower bound and just the first four are compared.
    ASSERT_GE(points.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const pf::Point expected = convertPointFromContentToView(*canvas, quad->corners()[i]);
        EXPECT_NEAR(points[i].x, expected.x, 1e-3);
        EXPECT_NEAR(points[i].y, expected.y, 1e-3);
    }

    // The largest width used here is accepted, while 20.5 and -1 throw. The getter still answering
    // 20 afterwards shows that a refused value leaves the stored one alone.
    view->setBorderWidth(20);
    EXPECT_THROW(view->setBorderWidth(20.5), std::invalid_argument);
    EXPECT_THROW(view->setBorderWidth(-1), std::invalid_argument);
    EXPECT_EQ(view->borderWidth(), 20);
    // The axes are set one at a time, and the layer must end with both: setting y may not put x
    // back to 0.
    view->setShadowOffsetX(-10);
    view->setShadowOffsetY(10);
    EXPECT_EQ(layer->shadowOffset(), (pf::Size{-10, 10}));
    EXPECT_THROW(view->setShadowOffsetX(10.5), std::invalid_argument);
    EXPECT_THROW(view->setShadowBlurRadius(11), std::invalid_argument);
    EXPECT_THROW(view->setOffset(-1), std::invalid_argument);

    // Never a touch.
    EXPECT_EQ(view->hitTest({100, 100}, nullptr), nullptr);
    // The window's search must pass over the view too, so touches on the outline reach what lies
    // beneath it.
    EXPECT_NE(window->hitTest({100, 100}, nullptr), view);
}

TEST_F(QVObjectHighlightingViewTest, OffsetZoomAndViewOffset) {
    view->setQuad(quad);
    // The offset is in view points: the outline's box grows by it on each side.
    const pf::Rect plain = view->boundingBox()->path()->boundingBox();
    // With an offset of 8 the left edge moves 8 to the left and the bottom edge 8 down. The offset
    // goes back to 0 below so that the later corner comparison sees the bare outline.
    view->setOffset(8);
    const pf::Rect grown = view->boundingBox()->path()->boundingBox();
    EXPECT_NEAR(grown.minX(), plain.minX() - 8, 1e-3);
    EXPECT_NEAR(grown.maxY(), plain.maxY() + 8, 1e-3);
    view->setOffset(0);

    // The line width follows the zoom only when asked.
    canvas->navigationView()->zoomToRect(cv::Rect2d(50, 40, 100, 80), false);
    frame();
    const double zoom = canvas->zoomScale();
    // If the zoom stayed near 1, a line width that ignored it would pass the check below as well.
    ASSERT_GT(std::abs(zoom - 1), 0.1);
    view->setBorderWidth(5);
    view->setUpdateBorderWidthAccordingToZoomScale(true);
    view->setNeedsDisplay();
    // The layer's width is read straight after setNeedsDisplay, with no frame in between. The
    // scaled value lives on the layer alone: the view's own setting stays 5, so zooming again does
    // not multiply a width that was already scaled.
    EXPECT_NEAR(view->boundingBox()->lineWidth(), 5 * zoom, 1e-9);
    EXPECT_EQ(view->borderWidth(), 5);

    // The outline follows the canvas's conversion, less the view's own origin.
    view->setViewOffset({7, 9});
    const auto points = pathPoints(*view->boundingBox()->path());
    const pf::Point expected = convertPointFromContentToView(*canvas, quad->v2()) - pf::Point{7, 9};
    EXPECT_NEAR(points[2].x, expected.x, 1e-3);
    EXPECT_NEAR(points[2].y, expected.y, 1e-3);
}

TEST_F(QVObjectHighlightingViewTest, TheLayerLivesWithTheQuadAndKeepsTheColours) {
    view->setQuad(quad);
    // Keeping a reference to the first layer lets the test see it detached, and makes the later
    // inequality meaningful, since a layer that is still alive cannot share its address with a new
    // one.
    auto first = view->boundingBox();
    // Null is a valid argument that clears the outline, hence the true result; false is for a quad
    // the view turns down.
    ASSERT_TRUE(view->setQuad(nullptr));
    EXPECT_FALSE(view->currentBoundingBox());
    EXPECT_EQ(first->superlayer(), nullptr);
    view->setNeedsDisplay();  // nothing to draw, nothing made
    EXPECT_FALSE(view->currentBoundingBox());
    // The colours are set while no layer exists, so the view has to remember them itself and apply
    // them when the next quad makes a new layer.
    view->setBorderColor(pf::Color::rgba(1, 0, 0));
    view->setShadowColor(pf::Color::white());
    view->setFillColor(pf::Color::rgba(0, 0, 1, 0.4));
    view->setQuad(quad);
    auto second = view->boundingBox();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(*second->strokeColor(), pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(second->shadowColor(), pf::Color::white());
    EXPECT_EQ(*second->fillColor(), pf::Color::rgba(0, 0, 1, 0.4));

    // Corner circles: more path than a plain outline.
    const auto plainCount = second->path()->elementCount();
    view->setCornerRadius(6);
    view->setShowCornerCircles(true);
    EXPECT_GT(second->path()->elementCount(), plainCount);
}

TEST_F(QVObjectHighlightingViewTest, FillChangesAtOnceUnlessAnimated) {
    view->setQuad(quad);
    auto layer = view->boundingBox();
    pf::Transaction::begin();
    // The surrounding transaction asks for an animation, so passing false has to hold even inside
    // it. The second call, passing true, is the one that may leave an animation under the key.
    pf::Transaction::setAnimationDuration(0.4);
    view->setFillColor(pf::Color::rgba(0, 1, 0, 0.4), false);
    EXPECT_FALSE(layer->animationForKey("fillColor"));
    EXPECT_EQ(*layer->fillColor(), pf::Color::rgba(0, 1, 0, 0.4));
    view->setFillColor(pf::Color::clear(), true);
    pf::Transaction::commit();
    EXPECT_TRUE(layer->animationForKey("fillColor"));
    // The layer's colour is already the final one although the animation is attached: the
    // animation affects what is shown, not the stored value.
    EXPECT_EQ(*layer->fillColor(), pf::Color::clear());
    EXPECT_EQ(view->fillColor(), pf::Color::clear());
}

// A corner dragged across the opposite edge makes a valid but self-intersecting quad: the view
// refuses it and keeps its outline, where it used to store it and then fail its own check.
TEST_F(QVObjectHighlightingViewTest, ASelfIntersectingQuadIsRefusedAndTheOutlineStays) {
    auto dragged = MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(50, 40, 200, 120));
    dragged->setPerspectiveTransform(true);
    ASSERT_TRUE(view->setQuad(dragged));
    const pf::Path before = *view->boundingBox()->path();
    dragged->objectTranslationBeganAtLocation(dragged->v3());
    // The corner starts at (50, 160) and ends at (310, 120). The edge from there back to v0 at
    // (50, 40) then crosses the right side x = 250 at about y = 101.5.
    dragged->objectTranslated({260, -40}, dragged->v3());  // v3 over to the right of v1–v2
    dragged->objectTranslationEndedAtLocation(dragged->v3());
    ASSERT_TRUE(dragged->isSelfIntersecting());
    EXPECT_FALSE(view->setQuad(dragged));
    // The fixture's quad was never given to this view; it serves as a record of the starting
    // corners. Since the dragged object itself has changed, the match shows that the view's quad
    // did not follow it.
    EXPECT_EQ(view->quad()->corners(), quad->corners());
    EXPECT_TRUE(*view->boundingBox()->path() == before);
}

}  // namespace highlighting_view_tests
}  // namespace
