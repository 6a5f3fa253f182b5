/*
 * Tests the overlay that marks held snap lines on a canvas, from the geometry of single lines up
 * to rendered pixels. A stub geometry maps content to view coordinates, so the expected ticks and
 * crosses can be worked out by hand. Point-to-line modules can be added straight away, whereas the
 * compound must first be fed a few values until both of its lines hold. The tests then read back
 * paths, shape layers and the module list, and the last one compares the drawn pixels with the
 * same segments.
 */
#include "app/interaction/indication/QVObjectSnapIndicationOverlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/interaction/snapping/QVAngleSnapModule.h"
#include "app/interaction/snapping/QVCompoundPointToLineSnapModule.h"
#include "app/interaction/snapping/QVPointToLineSnapModule.h"
#include "app/interaction/snapping/QVScalarSnapModule.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/render/LayerRenderer.h"

namespace {
namespace snap_indication_tests {

// A canvas showing the content rectangle `visible` over a view at half a point per content pixel.
class Geometry : public MVViewCoordinateSystemInfoProvider {
public:
    pf::Size contentSize() const override { return size; }
    pf::Rect visibleContentRect() const override { return visible; }
    pf::Point convertPointFromContentToView(pf::Point p) const override {
        return {(p.x - visible.origin.x) * 0.5, (p.y - visible.origin.y) * 0.5};
    }
    pf::Size size{1000, 800};
    // Half of 600 × 400 is 300 × 200, the size of the overlay's frame in the fixture, so the edges
    // of the visible content fall on the edges of the view. The member is public and mutable so
    // that a test can pan by assigning another rectangle.
    pf::Rect visible = pf::Rect::make(100, 100, 600, 400);
};

// The points of a path's elements, subpath by subpath.
std::vector<std::vector<pf::Point>> strokes(const std::optional<pf::Path>& path) {
    // An absent path gives an empty list, just like a path without elements. The first element
    // must be a move, since points are appended to the newest subpath and there is none before it.
    std::vector<std::vector<pf::Point>> out;
    if (!path) return out;
    path->forEachElement([&](const pf::PathElement& e) {
        if (e.type == pf::PathElementType::MoveToPoint) out.emplace_back();
        for (auto p : e.points) out.back().push_back(p);
    });
    return out;
}

// The direction counts: `from` is compared with the point the stroke starts at. The size is
// asserted before indexing, but a failed ASSERT leaves this helper only, and the calling test runs
// on.
void expectStroke(const std::vector<pf::Point>& stroke, pf::Point from, pf::Point to) {
    ASSERT_EQ(stroke.size(), 2u);
    EXPECT_NEAR(stroke[0].x, from.x, 1e-9);
    EXPECT_NEAR(stroke[0].y, from.y, 1e-9);
    EXPECT_NEAR(stroke[1].x, to.x, 1e-9);
    EXPECT_NEAR(stroke[1].y, to.y, 1e-9);
}

class SnapIndicationTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the geometry must stay above the
    // overlay and both lines above the compound built from them. GoogleTest makes a new fixture
    // for each test, so no snap state carries over.
    std::shared_ptr<Geometry> geometry = std::make_shared<Geometry>();
    std::shared_ptr<QVObjectSnapIndicationOverlay> view =
        QVObjectSnapIndicationOverlay::make(pf::Rect::make(0, 0, 300, 200), geometry);
    std::shared_ptr<QVPointToLineSnapModule> vertical =
        QVPointToLineSnapModule::withLineThroughPoint({500, 0}, {500, 800}, 15, 75, 15);
    std::shared_ptr<QVPointToLineSnapModule> horizontal =
        QVPointToLineSnapModule::withLineThroughPoint({0, 400}, {1000, 400}, 15, 75, 15);
    std::shared_ptr<QVCompoundPointToLineSnapModule> compound =
        QVCompoundPointToLineSnapModule::withSnapModules({vertical, horizontal});

    // Holds the point on both lines, so that the compound requires showing.
    void snapBoth() {
        // The first point, 20 and 30 away from the lines, is outside both snap distances of 15 and
        // only primes the modules. The second moves 15 sideways to 5 from x = 500 and catches the
        // vertical line. The third moves 15 up to exactly 15 from y = 400, which still counts as
        // near, and catches the horizontal line while the vertical one stays held.
        compound->valueForValue(QVSnapValueWithPoint({520, 430}));
        compound->valueForValue(QVSnapValueWithPoint({505, 430}));
        compound->valueForValue(QVSnapValueWithPoint({505, 415}));
        ASSERT_EQ(compound->numberOfSnappedModules(), 2u);
    }
    std::size_t ownSublayers() const { return view->layer()->sublayers().size(); }
};

// Ticks where each line enters and leaves the visible content, against the hand-computed
// crossings: x = 500 meets the top edge (y = 100) and the bottom edge (y = 500); y = 400 meets the
// right edge (x = 700), then the left one (x = 100). View points are (content − (100, 100)) / 2.
TEST_F(SnapIndicationTest, TicksLieWhereEachLineCrossesTheVisibleContent) {
    const auto points = view->pointsForPoint({500, 0}, {500, 800});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], (pf::Point{200, 0}));
    EXPECT_EQ(points[1], (pf::Point{200, 200}));
    // The path is computed for a module that was never added to the overlay. A tick is 22 points
    // long and runs from the edge inwards, at a right angle to that edge.
    auto ticks = strokes(view->pathForSnapModule(vertical));
    ASSERT_EQ(ticks.size(), 2u);
    expectStroke(ticks[0], {200, 0}, {200, 22});
    expectStroke(ticks[1], {200, 200}, {200, 178});
    ticks = strokes(view->pathForSnapModule(horizontal));
    ASSERT_EQ(ticks.size(), 2u);
    expectStroke(ticks[0], {300, 150}, {278, 150});
    expectStroke(ticks[1], {0, 150}, {22, 150});

    // A slanted segment: y = 0.8 x meets the top edge (y = 100) at x = 125 and the bottom edge
    // (y = 500) at x = 625; the left edge's line it meets at y = 80, outside the area.
    const auto slanted = view->pointsForPoint({0, 0}, {1000, 800});
    // The right edge's line, x = 700, is met at y = 560 and so also outside, which leaves two
    // crossings: (125 − 100) / 2 = 12.5 and (625 − 100) / 2 = 262.5.
    ASSERT_EQ(slanted.size(), 2u);
    EXPECT_NEAR(slanted[0].x, 12.5, 1e-9);
    EXPECT_NEAR(slanted[0].y, 0, 1e-9);
    EXPECT_NEAR(slanted[1].x, 262.5, 1e-9);
    EXPECT_NEAR(slanted[1].y, 200, 1e-9);
}

TEST_F(SnapIndicationTest, SegmentsThatMissEndInsideOrTouchACornerGiveNoPoints) {
    struct Case {
        pf::Point a, b;
        const char* what;
    };
    // Two proper crossings are needed. The segment that stops at y = 300 crosses the top edge
    // alone, and a corner does not count as a crossing, so even the diagonal that spans the whole
    // area gives nothing.
    for (const auto& c : std::vector<Case>{{{900, 0}, {900, 800}, "outside the visible part"},
                                           {{500, 0}, {500, 300}, "ends inside"},
                                           {{0, 200}, {200, 0}, "touches the top-left corner only"},
                                           {{100, 100}, {700, 500}, "through two corners"}})
        EXPECT_TRUE(view->pointsForPoint(c.a, c.b).empty()) << c.what;
}

TEST_F(SnapIndicationTest, TheCompoundShowsACrossOnlyWhileBothLinesHold) {
    // Only the vertical line holds: the compound is not required, and adding it does nothing.
    compound->valueForValue(QVSnapValueWithPoint({520, 200}));
    compound->valueForValue(QVSnapValueWithPoint({505, 200}));
    ASSERT_EQ(compound->numberOfSnappedModules(), 1u);
    view->addSnapModule(compound);
    EXPECT_TRUE(view->snapModules().empty());
    EXPECT_EQ(ownSublayers(), 0u);

    // Releases the vertical line, so that the three steps of snapBoth start from unprimed modules.
    compound->resetState();
    snapBoth();
    view->addSnapModule(compound);
    ASSERT_EQ(view->snapModules().size(), 1u);
    ASSERT_EQ(view->shapeLayers().size(), 1u);
    const auto cross = strokes(view->shapeLayers()[0]->path());
    ASSERT_EQ(cross.size(), 2u);
    // The lines meet at content (500, 400), which is (200, 150) in the view. Both strokes of the
    // cross are 11 points long and centred there, so they reach 5.5 to either side.
    expectStroke(cross[0], {200, 144.5}, {200, 155.5});
    expectStroke(cross[1], {205.5, 150}, {194.5, 150});
    const auto& layer = *view->shapeLayers()[0];
    EXPECT_EQ(layer.strokeColor(), qv_snapIndicatorColor());
    EXPECT_DOUBLE_EQ(layer.lineWidth(), 1.0);
    EXPECT_DOUBLE_EQ(layer.shadowOpacity(), 0.25);
    EXPECT_DOUBLE_EQ(layer.shadowRadius(), 1.0);
    EXPECT_THROW(view->addSnapModule(compound), MVInvalidArgumentException) << "a module is shown once";
}

TEST_F(SnapIndicationTest, OtherModulesAreIgnoredAndRemovalsFollowTheList) {
    auto angles = QVAngleSnapModule::withNumberOfAngles(4, 0, 0.1, 0.2, 0.1);
    auto scalar = QVScalarSnapModule::withSnapZoneCenter(10, 1, 2, 1);
    view->addSnapModule(angles);
    view->addSnapModule(scalar);
    view->removeSnapModule(angles);
    EXPECT_TRUE(view->snapModules().empty());
    view->removeSnapModule(vertical);  // never added
    view->addSnapModule(vertical);
    view->addSnapModule(horizontal);
    // Each shown module owns one sublayer, so the count also reveals layers left behind by a
    // removal.
    EXPECT_EQ(ownSublayers(), 2u);
    view->removeSnapModule(vertical);
    ASSERT_EQ(view->snapModules().size(), 1u);
    EXPECT_EQ(view->snapModules()[0], std::static_pointer_cast<QVSnapModule>(horizontal));
    // The layer list shrinks in step with the module list: index 0 now belongs to the horizontal
    // line, and its layer is still attached.
    EXPECT_EQ(view->shapeLayers()[0]->superlayer(), view->layer());
    EXPECT_EQ(ownSublayers(), 1u);
    // A module may come back after its removal; the rule against showing it twice applies while it
    // is listed.
    view->addSnapModule(vertical);
    view->removeAllSnapModules();
    EXPECT_TRUE(view->snapModules().empty());
    EXPECT_TRUE(view->shapeLayers().empty());
    EXPECT_EQ(ownSublayers(), 0u);
    EXPECT_THROW(view->addSnapModule(nullptr), MVInvalidArgumentException);
    EXPECT_THROW(view->removeSnapModule(nullptr), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectSnapIndicationOverlay::make(pf::Rect::zero(), nullptr), MVInvalidArgumentException);
}

TEST_F(SnapIndicationTest, ALineOutsideTheVisiblePartDrawsOnceARefreshFindsItInside) {
    auto right = QVPointToLineSnapModule::withLineThroughPoint({900, 0}, {900, 800}, 15, 75, 15);
    view->addSnapModule(right);
    ASSERT_EQ(view->shapeLayers().size(), 1u) << "added with a layer";
    EXPECT_FALSE(view->shapeLayers()[0]->path().has_value()) << "that draws nothing";
    // The visible part now spans x = 400 to 1000, so the line lands at (900 − 400) / 2 = 250.
    // Assigning the rectangle notifies nobody, hence the explicit refresh.
    geometry->visible = pf::Rect::make(400, 100, 600, 400);  // panned right
    view->refreshSnapIndicatorVisualization();
    ASSERT_EQ(view->shapeLayers().size(), 1u);
    const auto ticks = strokes(view->shapeLayers()[0]->path());
    ASSERT_EQ(ticks.size(), 2u);
    expectStroke(ticks[0], {250, 0}, {250, 22});
}

// The marks as drawn by the toolkit's Cairo renderer: every painted pixel lies within a few
// pixels of one of the six hand-computed segments (four ticks and the cross), and each segment's
// middle is painted.
TEST_F(SnapIndicationTest, TheDrawnMarksLieOnTheComputedSegments) {
    // Must come before the compound is added, because a compound with fewer than two held lines is
    // ignored and the cross would be absent from the image.
    snapBoth();
    view->addSnapModule(vertical);
    view->addSnapModule(horizontal);
    view->addSnapModule(compound);
    cv::Mat pixels(200, 300, CV_8UC4, cv::Scalar::all(0));
    auto context = pf::BitmapContext::withMat(pixels);
    ASSERT_TRUE(context.ok());
    // Drawing goes through Cairo, which may hold back output, so the context is flushed before the
    // pixels are read.
    pf::LayerRenderer::renderInContext(*view->layer(), **context);
    (*context)->flush();

    const std::vector<std::pair<cv::Point2d, cv::Point2d>> segments = {
        {{200, 0}, {200, 22}},    {{200, 200}, {200, 178}},   {{300, 150}, {278, 150}},
        {{0, 150}, {22, 150}},    {{200, 144.5}, {200, 155.5}}, {{205.5, 150}, {194.5, 150}}};
    cv::Mat allowed(200, 300, CV_8UC1, cv::Scalar::all(0));
    // A thickness of 7 allows about 3 pixels on either side of a segment, room for the stroke, its
    // soft shadow and the anti-aliasing.
    for (const auto& [a, b] : segments) cv::line(allowed, a, b, cv::Scalar(255), 7);
    int outside = 0, painted = 0;
    for (int y = 0; y < pixels.rows; ++y)
        for (int x = 0; x < pixels.cols; ++x) {
            const int alpha = pixels.at<cv::Vec4b>(y, x)[3];
            if (alpha == 0) continue;
            ++painted;
            if (!allowed.at<unsigned char>(y, x)) ++outside;
        }
    // Guards the next check, which an empty image would pass. It asks for more than 48 painted
    // pixels, an average of 8 for each of the six segments.
    EXPECT_GT(painted, 6 * 8);
    EXPECT_EQ(outside, 0);
    for (const auto& [a, b] : segments) {
        const cv::Point2d m = (a + b) * 0.5;
        const int x = std::min(299, int(m.x)), y = std::min(199, int(m.y));
        int best = 0;
        // A one-point stroke centred on x = 200 covers half of column 199 and half of column 200,
        // so neither need be fully opaque. At full colour opacity half coverage gives an alpha of
        // about 127, which clears the limit of 100. Taking the best of the 3 × 3 neighbourhood
        // avoids depending on which side the renderer favours.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int yy = std::clamp(y + dy, 0, 199), xx = std::clamp(x + dx, 0, 299);
                best = std::max(best, int(pixels.at<cv::Vec4b>(yy, xx)[3]));
            }
        EXPECT_GT(best, 100) << m;
    }
}

}  // namespace snap_indication_tests
}  // namespace
