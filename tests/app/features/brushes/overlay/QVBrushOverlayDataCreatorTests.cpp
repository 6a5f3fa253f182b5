/*
 * Checks how an overlay layout, given in normalized coordinates, becomes painter points, strokes
 * and a background texture. Key frames are placed inside a stroke box centred in an area, and
 * those points then feed either smooth or straight, limited strokes. Background polygons bypass
 * the box: they are scaled to the texture size and filled in list order. Expected values come from
 * a formula written out here, from worked numbers, or from a second rendering with OpenCV. Only
 * the tests that draw textures use the GPU fixture.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "app/features/brushes/overlay/QVBrushOverlayDataCreatorImpl.h"
#include "app/features/brushes/overlay/QVBrushOverlayLayoutModel.h"
#include "app/features/brushes/strokes/QVPainterLimitedStroke.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

namespace overlaydatatest {

// The dimensions are fractions of the area and not pixels: 0.5 by 0.5 is a box half as wide and
// half as high as the area it is centred in.
std::shared_ptr<QVBrushOverlayStrokeBoxModel> box(float width, float height) {
    auto model = std::make_shared<QVBrushOverlayStrokeBoxModel>();
    model->setBoxDimensions(MVVector2{width, height});
    return model;
}

// Takes the scale first, then the area's origin and size. The area is in content coordinates, and
// the scale ends up only as the zoom of the points.
QVBrushOverlayConversionData placement(double scale, double x, double y, double width, double height) {
    return QVBrushOverlayConversionData{scale, pf::Rect{{x, y}, {width, height}}};
}

// Vertices are fractions of the texture size, with (0, 0) at the top-left. The outline closes by
// itself, so the first vertex is not repeated at the end.
std::shared_ptr<QVBrushOverlayBackgroundPolygonModel> polygon(std::vector<MVVector2> vertices, pf::Color color) {
    auto model = std::make_shared<QVBrushOverlayBackgroundPolygonModel>();
    model->setVertices(std::move(vertices));
    model->setColor(color);
    return model;
}

// An empty list still gives the layout a background model, which differs from a layout that has
// none. The test of transparent backgrounds uses both.
std::shared_ptr<QVBrushOverlayLayoutModel> layoutWithPolygons(
    std::vector<std::shared_ptr<QVBrushOverlayBackgroundPolygonModel>> polygons) {
    auto layout = std::make_shared<QVBrushOverlayLayoutModel>();
    auto background = std::make_shared<QVBrushOverlayBackgroundModel>();
    background->setPolygonModels(std::move(polygons));
    layout->setBackgroundModel(background);
    return layout;
}

// The value must hold an array, so callers check for nil themselves before they use this.
std::vector<std::shared_ptr<MVPainterStroke>> strokesOf(const pf::Value& value) {
    std::vector<std::shared_ptr<MVPainterStroke>> strokes;
    for (const auto& element : value.array()) strokes.push_back(element.objectAs<MVPainterStroke>());
    return strokes;
}

// The layout's placement rule written out: the box centred in the area, (0, 0) at its top-left.
MVVector2 placedByHand(MVVector2 n, MVVector2 b, const pf::Rect& area) {
    // Half of what the box leaves free goes on each side. For the key frame (0.25, 0.75), a box of
    // 0.8 by 0.6 and an area of 300 by 100 at (10, 20), the box is 240 by 60 with margins 30 and
    // 20, which gives x = 60 + 10 + 30 = 100 and y = 45 + 20 + 20 = 85.
    const double bw = b.x * area.size.width, bh = b.y * area.size.height;
    return MVVector2{float(n.x * bw + area.origin.x + (area.size.width - bw) / 2),
                     float(n.y * bh + area.origin.y + (area.size.height - bh) / 2)};
}

class QVBrushOverlayDataCreatorTests : public gputest::GPUTest3 {};

}  // namespace overlaydatatest

using namespace overlaydatatest;

// The worked example of the placement and a table around it: unit and partial boxes, areas that
// do not start at the origin, key frames outside the box (not clamped).
TEST(QVBrushOverlayDataCreatorPlacementTests, KeyFramesLandInTheCentredStrokeBox) {
    struct Case {
        MVVector2 keyFrame;
        MVVector2 box;
        QVBrushOverlayConversionData data;
        MVVector2 expected;
    };
    // In the first row the box is 300 by 100 inside 600 by 200, so its corner lies at (150, 50)
    // plus the origin (0, 40), that is (150, 90). The rows with scales 2 and 1.5 show that the
    // scale does not move a point. In the last row x is -150 + 150 = 0 and y is 150 + 50 + 40 =
    // 240, outside the box.
    const std::vector<Case> cases{
        {{0, 0}, {0.5f, 0.5f}, placement(1, 0, 40, 600, 200), {150, 90}},
        {{1, 1}, {0.5f, 0.5f}, placement(1, 0, 40, 600, 200), {450, 190}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, placement(1, 0, 40, 600, 200), {300, 140}},
        {{0, 0}, {1, 1}, placement(2, 0, 88, 750, 292), {0, 88}},
        {{1, 1}, {1, 1}, placement(2, 0, 88, 750, 292), {750, 380}},
        {{0.25f, 0.75f}, {0.8f, 0.6f}, placement(1.5, 10, 20, 300, 100), {10 + 30 + 60, 20 + 20 + 45}},
        {{-0.5f, 1.5f}, {0.5f, 0.5f}, placement(1, 0, 40, 600, 200), {0, 240}},
    };
    for (const Case& c : cases) {
        auto model = box(c.box.x, c.box.y);
        const MVVector2 at = QVBrushOverlayDataCreatorImpl::locationFromNormalizedLocation(c.keyFrame, model.get(), c.data);
        EXPECT_FLOAT_EQ(at.x, c.expected.x) << c.keyFrame.x << "," << c.keyFrame.y;
        EXPECT_FLOAT_EQ(at.y, c.expected.y) << c.keyFrame.x << "," << c.keyFrame.y;
        const MVVector2 byHand = placedByHand(c.keyFrame, c.box, c.data.rect);
        // The formula above works in double and is narrowed at the end, so a small tolerance
        // allows for a different order of rounding.
        EXPECT_NEAR(at.x, byHand.x, 1e-3);
        EXPECT_NEAR(at.y, byHand.y, 1e-3);
        auto point = QVBrushOverlayDataCreatorImpl::painterPointAtNormalizedLocation(c.keyFrame, model.get(), c.data);
        // The point must carry exactly the location computed before, so no tolerance is used.
        EXPECT_EQ(point->contentPosition(), (pf::Point{at.x, at.y}));
        EXPECT_EQ(point->zoomScale(), c.data.scale);
        // Nothing else of the point is set.
        EXPECT_EQ(point->diameter(), MVPainterPoint().diameter());
        EXPECT_EQ(point->distanceFromStart(), 0);
    }
    // A missing box is an error and not a request for the full area, and the reason names the
    // argument.
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([] {
                        QVBrushOverlayDataCreatorImpl::locationFromNormalizedLocation({0, 0}, nullptr,
                                                                                     placement(1, 0, 0, 10, 10));
                    }),
                    "model");
}

// Which strokes a layout makes: none without key frames, an empty list for an empty one, one
// Catmull-Rom stroke per entry through its points, straight limited strokes only for exactly two
// limits.
TEST(QVBrushOverlayDataCreatorStrokeTests, StrokesFollowTheLayoutsKeyFramesAndLimits) {
    QVBrushOverlayDataCreatorImpl creator;
    const auto data = placement(1.25, 0, 40, 600, 200);
    QVBrushOverlayLayoutModel layout;
    layout.setBoxModel(box(0.5f, 0.5f));
    // No key frames at all gives nil, while an empty list gives an empty array, so callers can
    // tell the two apart.
    EXPECT_TRUE(creator.strokesFromModel(layout, data).isNil());
    layout.setKeyFrames(std::vector<std::vector<MVVector2>>{});
    const pf::Value empty = creator.strokesFromModel(layout, data);
    ASSERT_TRUE(empty.isArray());
    EXPECT_TRUE(empty.array().empty());

    layout.setKeyFrames(std::vector<std::vector<MVVector2>>{{{0, 0}, {0.5f, 1}, {1, 0}, {1, 1}}, {{0.5f, 0.5f}}});
    // Limits that are absent, or that number one or three, must all give ordinary strokes. The
    // layout has two strokes throughout, so the choice depends on the number of limits.
    for (const auto& limits : std::vector<std::optional<std::vector<std::uint64_t>>>{
             std::nullopt, std::vector<std::uint64_t>{3}, std::vector<std::uint64_t>{3, 4, 5}}) {
        layout.setNumberOfSamplePoints(limits);
        const auto strokes = strokesOf(creator.strokesFromModel(layout, data));
        ASSERT_EQ(strokes.size(), 2u);
        for (const auto& stroke : strokes) {
            ASSERT_TRUE(stroke);
            EXPECT_EQ(dynamic_cast<QVPainterLimitedStroke*>(stroke.get()), nullptr);
            EXPECT_TRUE(dynamic_cast<MVCatmullRomInterpolantFactory*>(stroke->factory().get()));
        }
        // With the box at (150, 90) and 300 by 100 in size, the key frame (0, 0) is its corner,
        // (0.5, 1) lands at (300, 190) and (1, 1) at (450, 190).
        EXPECT_EQ(strokes[0]->startingPoint()->contentPosition(), (pf::Point{150, 90}));
        EXPECT_EQ(strokes[0]->startingPoint()->zoomScale(), 1.25);
        ASSERT_EQ(strokes[0]->controlPoints().size(), 4u);
        EXPECT_EQ(strokes[0]->controlPoints()[1]->contentPosition(), (pf::Point{300, 190}));
        EXPECT_EQ(strokes[0]->controlPoints()[3]->contentPosition(), (pf::Point{450, 190}));
        // A single key frame: the starting point and nothing to paint after it.
        EXPECT_EQ(strokes[1]->controlPoints().size(), 1u);
        EXPECT_TRUE(strokes[1]->segments().empty());
        EXPECT_EQ(strokes[1]->startingPoint()->contentPosition(), (pf::Point{300, 140}));
    }

    // Both entries now have exactly two key frames, which limited strokes require.
    layout.setKeyFrames(std::vector<std::vector<MVVector2>>{{{0, 0.5f}, {1, 0.5f}}, {{0, 1}, {1, 0}}});
    layout.setNumberOfSamplePoints(std::vector<std::uint64_t>{5, 9});
    const auto limited = strokesOf(creator.strokesFromModel(layout, data));
    ASSERT_EQ(limited.size(), 2u);
    // The limits differ so that a swap would show: the first goes with the first stroke and the
    // second with the second.
    const std::vector<std::uint64_t> caps{5, 9};
    for (std::size_t i = 0; i < 2; ++i) {
        auto stroke = std::dynamic_pointer_cast<QVPainterLimitedStroke>(limited[i]);
        ASSERT_TRUE(stroke);
        EXPECT_EQ(stroke->segment()->maximumNumberOfPoints(), caps[i]);
        EXPECT_EQ(stroke->startingPoint()->zoomScale(), 1.25);
    }
    // The second stroke runs from bottom-left to top-right, so its ends differ in both coordinates
    // and a reversed stroke would fail.
    EXPECT_EQ(limited[1]->startingPoint()->contentPosition(), (pf::Point{150, 190}));
    EXPECT_EQ(limited[1]->controlPoints().back()->contentPosition(), (pf::Point{450, 90}));
}

// Each layout is wrong in one respect only, and the text of the reason tells which check stopped
// it.
TEST(QVBrushOverlayDataCreatorStrokeTests, MalformedLayoutsFailTheirAssertions) {
    QVBrushOverlayDataCreatorImpl creator;
    const auto data = placement(1, 0, 0, 100, 100);
    QVBrushOverlayLayoutModel noBox;
    // The key frames are present because without them the result would be nil and the box would
    // never be needed.
    noBox.setKeyFrames(std::vector<std::vector<MVVector2>>{{{0, 0}, {1, 1}}});
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { creator.strokesFromModel(noBox, data); }),
                    "model");

    QVBrushOverlayLayoutModel emptyStroke;
    emptyStroke.setBoxModel(box(1, 1));
    // The first entry is valid with its single point, so the failure comes from the empty second
    // one.
    emptyStroke.setKeyFrames(std::vector<std::vector<MVVector2>>{{{0, 0}}, {}});
    EXPECT_CONTAINS(
        painttest::reasonOf<MVInternalInconsistencyException>([&] { creator.strokesFromModel(emptyStroke, data); }),
        "points.count");

    QVBrushOverlayLayoutModel longLimited;
    longLimited.setBoxModel(box(1, 1));
    // Two limits select the straight strokes, and the first entry fits them. The second has three
    // points, which a limited stroke cannot take, though an ordinary stroke could.
    longLimited.setKeyFrames(std::vector<std::vector<MVVector2>>{{{0, 0}, {1, 1}}, {{0, 0}, {0.5f, 0.5f}, {1, 1}}});
    longLimited.setNumberOfSamplePoints(std::vector<std::uint64_t>{4, 4});
    EXPECT_CONTAINS(
        painttest::reasonOf<MVInternalInconsistencyException>([&] { creator.strokesFromModel(longLimited, data); }),
        "points.count == 2");
}

// The background against OpenCV's polygon filling of the same pixel polygons, composited by hand
// (premultiplied source-over, in list order): opaque and translucent polygons, a concave one, one
// touching the texture's top-left corner. Pixels within two of any polygon edge are left out, as
// Cairo anti-aliases there and fillPoly does not.
TEST_F(QVBrushOverlayDataCreatorTests, BackgroundMatchesFilledPolygonsComposited) {
    const cv::Size size(240, 90);
    const std::vector<std::shared_ptr<QVBrushOverlayBackgroundPolygonModel>> polygons{
        polygon({{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}}, pf::Color::rgba(0.2, 0.4, 0.6, 1)),
        polygon({{0.1f, 0.2f}, {0.6f, 0.1f}, {0.3f, 0.5f}, {0.55f, 0.9f}, {0.05f, 0.85f}},
                pf::Color::rgba(1, 0.5, 0, 1)),
        polygon({{0.4f, 0.3f}, {0.95f, 0.35f}, {0.7f, 0.95f}}, pf::Color::rgba(0, 1, 0.5, 0.5)),
    };
    auto layout = layoutWithPolygons(polygons);
    QVBrushOverlayDataCreatorImpl creator;
    auto texture = creator.backgroundTextureWithSize(size, *layout);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->size(), cv::Size2d(size));
    EXPECT_EQ(texture->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    const cv::Mat drawn = texture->image();

    // The reference is kept in double and unrounded across all layers, so that rounding to eight
    // bits does not build up on this side of the comparison.
    cv::Mat expected(size, CV_64FC4, cv::Scalar(0, 0, 0, 0));
    cv::Mat edges(size, CV_8U, cv::Scalar(0));
    for (const auto& model : polygons) {
        std::vector<cv::Point> corners;
        // Corners are given to fillPoly in fixed point with eight fractional bits, so one pixel is
        // 256 units and the half-pixel shift below is 128. For example, x = 0.1 on a width of 240
        // is pixel 24, or 6144 units.
        constexpr int shift = 8;
        for (MVVector2 v : model->vertices())
            corners.emplace_back(int(std::lround(v.x * size.width * (1 << shift))),
                                 int(std::lround(v.y * size.height * (1 << shift))));
        // fillPoly covers pixels by their top-left corner; Cairo by their centre.
        for (auto& c : corners) c -= cv::Point(1 << (shift - 1), 1 << (shift - 1));
        cv::Mat mask(size, CV_8U, cv::Scalar(0));
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{corners}, cv::Scalar(255), cv::LINE_8, shift);
        // The union keeps pixels that are well inside or well outside the polygon, so its
        // complement is the band around the outline. These bands add up over all polygons, and an
        // edge later covered by another polygon stays excluded.
        cv::Mat band = drawertest::awayFromEdges(mask, 2) | drawertest::awayFromEdges(mask, -2);
        edges |= ~band;
        const pf::Color c = *model->color();
        // Colours are premultiplied before blending, as the texture's pixels are compared in that
        // form.
        const cv::Vec4d source(c.red * c.alpha, c.green * c.alpha, c.blue * c.alpha, c.alpha);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if (mask.at<std::uint8_t>(y, x)) {
                    cv::Vec4d& d = expected.at<cv::Vec4d>(y, x);
                    // Where the half-transparent third polygon lies over the first alone, (0, 0.5,
                    // 0.25, 0.5) plus half of (0.2, 0.4, 0.6, 1) gives (0.1, 0.7, 0.55, 1).
                    d = source + d * (1 - c.alpha);
                }
    }
    int compared = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            if (edges.at<std::uint8_t>(y, x)) continue;
            ++compared;
            const cv::Vec4b got = drawn.at<cv::Vec4b>(y, x);
            const cv::Vec4d want = expected.at<cv::Vec4d>(y, x) * 255;
            // The tolerance covers eight-bit rounding: a red of 0.1 is 25.5, which no stored byte
            // can match exactly.
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_LE(std::abs(got[ch] - want[ch]), 1.5) << "pixel " << x << "," << y << " channel " << ch;
        }
    // Guards the comparison itself: if the excluded bands grew to cover most of the 21600 pixels,
    // the loop would pass while checking little.
    EXPECT_GT(compared, size.area() / 2);
    // The first polygon's corner (0, 0) is the top-left pixel; the bottom-left is uncovered.
    EXPECT_EQ(drawn.at<cv::Vec4b>(0, 0), cv::Vec4b(51, 102, 153, 255));
    // The first polygon ends at half the height and no other reaches this corner, so the pixel
    // must keep zero alpha too. Matrix access takes the row first.
    EXPECT_EQ(drawn.at<cv::Vec4b>(size.height - 1, 0), cv::Vec4b(0, 0, 0, 0));
}

TEST_F(QVBrushOverlayDataCreatorTests, BackgroundWithoutPolygonsIsTransparentAndShortPolygonsFail) {
    QVBrushOverlayDataCreatorImpl creator;
    // The first layout has no background model, the second has one with an empty list. Both must
    // give a texture of the requested size, not a null one.
    for (const auto& layout : {std::make_shared<QVBrushOverlayLayoutModel>(), layoutWithPolygons({})}) {
        auto texture = creator.backgroundTextureWithSize(cv::Size(33, 17), *layout);
        ASSERT_TRUE(texture);
        // countNonZero accepts a single channel only, so the four channels are laid out as one. A
        // count of zero then covers colour and alpha alike.
        EXPECT_EQ(cv::countNonZero(texture->image().reshape(1)), 0);
    }
    // One vertex makes no line. Two are enough, as the second polygon below shows, even though
    // they enclose no area.
    auto bad = layoutWithPolygons({polygon({{0.5f, 0.5f}}, pf::Color::white())});
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [&] { creator.backgroundTextureWithSize(cv::Size(8, 8), *bad); }),
                    "polyline.size() > 1");
    const auto paths = QVBrushOverlayDataCreatorImpl::bezierPathsFromModel(
        {polygon({{0, 0}, {1, 0}, {1, 1}}, pf::Color::white()), polygon({{0, 0}, {0.5f, 1}}, pf::Color::white())},
        cv::Size(20, 10));
    ASSERT_EQ(paths.size(), 2u);
    // The triangle reaches (1, 1), which scales to the full size of 20 by 10, and its box starts
    // at the origin.
    EXPECT_EQ(paths[0].boundingBox(), (pf::Rect{{0, 0}, {20, 10}}));
}
