#include "MVEngine/processors/retouch/MVReshapeProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/retouch/MVMeshProcessor.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace drawertest;
using namespace gputest;
using namespace proctest;

namespace {

// The displacements as floats, one cv::Vec4f per vertex.
cv::Mat displacements(const MVReshapeProcessor& processor) {
    cv::Mat floats;
    MVConvertMat(processor.meshDisplacementTexture()->image(), &floats, CV_32FC4);
    return floats;
}

cv::Vec2f displacementOf(const cv::Mat& field, int i, int j) {
    const cv::Vec4f d = field.at<cv::Vec4f>(j, i);
    return {d[0], d[1]};
}

bool isBorder(const cv::Mat& field, int i, int j) {
    return i == 0 || j == 0 || i == field.cols - 1 || j == field.rows - 1;
}

// Half floats near the values used keep about four decimal digits.
constexpr double kHalfTolerance = 2e-3;

void expectDisplacement(const cv::Mat& field, int i, int j, cv::Vec2f expected) {
    const cv::Vec2f d = displacementOf(field, i, j);
    EXPECT_NEAR(d[0], expected[0], kHalfTolerance) << "vertex " << i << ", " << j;
    EXPECT_NEAR(d[1], expected[1], kHalfTolerance) << "vertex " << i << ", " << j;
}

// A hard brush: full strength over its whole disc.
MVReshapeBrushParams hardBrush(double diameter, double pressure = 1) {
    return {diameter, 1, pressure};
}

class MVReshapeProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVReshapeProcessorTest);

TEST_P(MVReshapeProcessorTest, SizesItsMeshAndMeasuresByTheLongerSide) {
    struct Case {
        cv::Size input;
        cv::Size2d mesh;
        cv::Size2d aspect;
    };
    const Case cases[] = {
        {{100, 60}, {14, 9}, {1, 0.6}},   {{1, 1}, {2, 2}, {1, 1}},         {{17, 8}, {4, 2}, {1, 8.0 / 17}},
        {{200, 100}, {26, 14}, {1, 0.5}}, {{100, 200}, {14, 26}, {0.5, 1}}, {{64, 64}, {9, 9}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input);
        auto input = rgbaTexture(c.input);
        EXPECT_EQ(MVReshapeProcessor::meshTextureSizeForInput(input), c.mesh);
        MVReshapeProcessor processor(input, rgbaTexture(c.input));
        EXPECT_EQ(processor.meshDisplacementTexture()->size(), c.mesh);
        EXPECT_EQ(processor.aspectFactor(), c.aspect);
        EXPECT_EQ(processor.inputSize(), cv::Size2d(c.input));
        EXPECT_EQ(processor.outputTexture(), processor.meshProcessor()->outputTexture());
    }
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVReshapeProcessor::meshTextureSizeForInput(nullptr); }),
                    "input");
}

TEST_P(MVReshapeProcessorTest, HandsTheBrushPassItsCentreInLongerSideUnitsAndItsMappedScale) {
    MVReshapeProcessor processor(rgbaTexture({200, 100}), rgbaTexture({200, 100}));
    const auto& drawer = *processor.adjustmentDrawer();
    auto uniform = [&](const char* name) { return drawer.uniformForName(name); };
    const MVReshapeBrushParams brush{0.3, 0, 0.7};
    ASSERT_TRUE(processor.reshapeWithCenter({0.5, 0.5}, {0.02, -0.04}, brush).ok());
    EXPECT_EQ(MVVector2Value(uniform("center")), (MVVector2{0.5f, 0.25f}));
    EXPECT_EQ(MVVector2Value(uniform("direction")), (MVVector2{0.02f, -0.04f}));
    EXPECT_EQ(MVVector2Value(uniform("aspectFactor")), (MVVector2{1, 0.5f}));
    EXPECT_EQ(uniform("mode").doubleValue(), MVReshapeModeReshape);
    EXPECT_FLOAT_EQ(uniform("diameter").doubleValue(), 0.3);
    EXPECT_FLOAT_EQ(uniform("density").doubleValue(), 0);
    EXPECT_FLOAT_EQ(uniform("pressure").doubleValue(), 0.7);

    // Growing by 4 at once would fold the mesh across the rim: the pass gets the most it may.
    const double growth = processor.maximalGrowthForBrush(brush);
    EXPECT_GT(growth, 1);
    EXPECT_LT(growth, 3);
    struct Scale {
        double given, mapped, sent;
    };
    for (Scale s : {Scale{1, 0, 0}, Scale{2, 1, 1}, Scale{0.5, -1, -1}, Scale{4, 3, growth}, Scale{0.25, -3, -3},
                    Scale{0.1, -9, -processor.maximalShrinkForBrush(brush)}}) {
        SCOPED_TRACE(s.given);
        EXPECT_EQ(MVReshapeProcessor::mappedScale(s.given), s.mapped);
        ASSERT_TRUE(processor.resizeWithCenter({0.2, 0.8}, s.given, brush).ok());
        EXPECT_FLOAT_EQ(uniform("scale").doubleValue(), s.sent);
        EXPECT_EQ(uniform("mode").doubleValue(), MVReshapeModeResize);
        EXPECT_EQ(MVVector2Value(uniform("center")), (MVVector2{0.2f, 0.4f}));
    }
    ASSERT_TRUE(processor.unwarpWithCenter({1, 1}, brush).ok());
    EXPECT_EQ(uniform("mode").doubleValue(), MVReshapeModeUnwarp);
    EXPECT_EQ(MVVector2Value(uniform("center")), (MVVector2{1, 0.5f}));
    EXPECT_EQ(MVVector2Value(uniform("direction")), (MVVector2{0.02f, -0.04f})) << "kept from the push";

    // A long drag is cut to the length that keeps the pass's map unfolded, direction kept.
    const double drag = processor.maximalDragForBrush(brush);
    ASSERT_TRUE(processor.reshapeWithCenter({0.5, 0.5}, {0.5, 0}, brush).ok());
    EXPECT_NEAR(MVVector2Value(uniform("direction")).x, drag, 1e-6);
    EXPECT_EQ(MVVector2Value(uniform("direction")).y, 0);
}

// A 64 × 64 input has a 9 × 9 mesh, a vertex every 8 pixels (0.125); vertex (4, 4) is the middle.
TEST_P(MVReshapeProcessorTest, PushesTheMeshUnderTheBrushAlongTheDragAndAddsUpPushes) {
    MVReshapeProcessor processor(rgbaTexture({64, 64}), rgbaTexture({64, 64}));
    ASSERT_TRUE(processor.reshapeWithCenter({0.5, 0.5}, {0.05, 0.02}, hardBrush(0.5, 0.5)).ok());
    cv::Mat field = displacements(processor);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            const double distance = std::hypot(i - 4, j - 4) * 0.125;
            if (distance < 0.24) expectDisplacement(field, i, j, {0.025f, 0.01f});
            if (distance > 0.25) expectDisplacement(field, i, j, {0, 0});
        }
    ASSERT_TRUE(processor.reshapeWithCenter({0.5, 0.5}, {0.05, 0.02}, hardBrush(0.5, 0.5)).ok());
    expectDisplacement(displacements(processor), 4, 4, {0.05f, 0.02f});
    // GL leaves a draw that samples its own render target undefined: the pass reads another
    // texture than the one it writes.
    const auto& sources = processor.adjustmentDrawer()->singleRectDrawer()->uniformToTexture();
    EXPECT_NE(sources.at("sourceTexture"), processor.meshDisplacementTexture());
    EXPECT_EQ(sources.at("maskTexture"), processor.maskTexture());

    // A soft brush works less towards its rim than at its middle.
    MVReshapeProcessor soft(rgbaTexture({64, 64}), rgbaTexture({64, 64}));
    ASSERT_TRUE(soft.reshapeWithCenter({0.5, 0.5}, {0.1, 0}, {0.6, 0, 1}).ok());
    field = displacements(soft);
    EXPECT_GT(displacementOf(field, 4, 4)[0], displacementOf(field, 5, 4)[0]);
    EXPECT_GT(displacementOf(field, 5, 4)[0], displacementOf(field, 6, 4)[0]);
    EXPECT_GT(displacementOf(field, 6, 4)[0], 0);
}

// Every cell whose corners all lie inside a hard brush moves rigidly, so the middle of the picture
// shows the input shifted by the drag.
TEST_P(MVReshapeProcessorTest, ThePushedPictureMovesAlongTheDrag) {
    const cv::Mat image = photoLikeImage({64, 64}, 37);
    auto output = rgbaTexture({64, 64});
    MVReshapeProcessor processor(MVMMTexture::makeWithImage(image), output);
    ASSERT_TRUE(processor.reshapeWithCenter({0.5, 0.5}, {2.0 / 64, -1.0 / 64}, hardBrush(0.5)).ok());
    processor.process();
    EXPECT_LE(maximalDifference(output->image()(cv::Rect(26, 23, 16, 16)), image(cv::Rect(24, 24, 16, 16))), 1);
}

// The documented growth written out: a vertex shown at distance r from the centre (in longer-side
// units) moves to r (1 + a s(r)) for growth a, or r / (1 - a s(r)) for shrinking, where s is the
// smoothstep falloff from the dense part to the rim.
cv::Vec2f resizedDisplacement(cv::Point2d rest, cv::Point2d center, cv::Size2d aspect, double mapped,
                              const MVReshapeBrushParams& brush) {
    const cv::Point2d shown(rest.x * aspect.width, rest.y * aspect.height);
    const cv::Point2d c(center.x * aspect.width, center.y * aspect.height);
    const double radius = brush.diameter / 2, inner = std::min(brush.density, 0.999) * radius;
    const double r = std::hypot(shown.x - c.x, shown.y - c.y);
    const double t = std::clamp((r - inner) / (radius - inner), 0.0, 1.0);
    const double amount = mapped * brush.pressure * (1 - t * t * (3 - 2 * t));
    const double factor = amount >= 0 ? 1 + amount : 1 / (1 - amount);
    const cv::Point2d moved = c + (shown - c) * factor;
    return {static_cast<float>(moved.x / aspect.width - rest.x), static_cast<float>(moved.y / aspect.height - rest.y)};
}

TEST_P(MVReshapeProcessorTest, GrowsAndShrinksRoundBrushesEvenOnOblongImages) {
    // 128 × 64: a vertex every 8 pixels, 1/16 across and 1/8 down. The brush stops at the top and
    // bottom borders, which stay pinned.
    const MVReshapeBrushParams soft{0.5, 0, 1};
    for (double scale : {2.0, 0.5}) {
        SCOPED_TRACE(scale);
        MVReshapeProcessor processor(rgbaTexture({128, 64}), rgbaTexture({128, 64}));
        ASSERT_TRUE(processor.resizeWithCenter({0.5, 0.5}, scale, soft).ok());
        const cv::Mat field = displacements(processor);
        for (auto [i, j] : {std::pair{9, 4}, {8, 5}, {11, 6}, {5, 2}, {8, 4}})
            expectDisplacement(field, i, j,
                               resizedDisplacement({i / 16.0, j / 8.0}, {0.5, 0.5}, {1, 0.5},
                                                   MVReshapeProcessor::mappedScale(scale), soft));
        // Round on the oblong image: the vertices 8 pixels right of and below the middle move alike.
        EXPECT_NEAR(displacementOf(field, 9, 4)[0] * 128, displacementOf(field, 8, 5)[1] * 64, 0.3);
    }
}

TEST_P(MVReshapeProcessorTest, UnwarpingPullsTheMeshBackByThePressure) {
    MVReshapeProcessor processor(rgbaTexture({64, 64}), rgbaTexture({64, 64}));
    ASSERT_TRUE(processor.reshapeWithCenter({0.5, 0.5}, {0.03, -0.015}, hardBrush(0.6)).ok());
    ASSERT_TRUE(processor.unwarpWithCenter({0.53, 0.485}, hardBrush(0.6, 0.5)).ok());
    expectDisplacement(displacements(processor), 4, 4, {0.015f, -0.0075f});
    ASSERT_TRUE(processor.unwarpWithCenter({0.515, 0.4925}, hardBrush(0.6)).ok());
    const cv::Mat field = displacements(processor);
    for (int j = 3; j <= 5; ++j)
        for (int i = 3; i <= 5; ++i) expectDisplacement(field, i, j, {0, 0});
}

TEST_P(MVReshapeProcessorTest, TheFreezeMaskAndThePinnedBorderHoldTheMesh) {
    cv::Mat maskImage(64, 64, CV_8UC1, cv::Scalar(255));
    maskImage(cv::Rect(0, 0, 32, 64)).setTo(0);
    MVReshapeProcessor masked(rgbaTexture({64, 64}), MVMMTexture::makeWithImage(maskImage), rgbaTexture({64, 64}));
    // A brush over the whole image.
    ASSERT_TRUE(masked.reshapeWithCenter({0.5, 0.5}, {0.025, 0.025}, hardBrush(4)).ok());
    cv::Mat field = displacements(masked);
    for (int j = 1; j < 8; ++j) {
        for (int i = 1; i <= 3; ++i) expectDisplacement(field, i, j, {0, 0});
        for (int i = 5; i < 8; ++i) expectDisplacement(field, i, j, {0.025f, 0.025f});
    }

    MVReshapeProcessor free(rgbaTexture({64, 48}), rgbaTexture({64, 48}));
    EXPECT_EQ(free.maskTexture()->size(), cv::Size2d(1, 1));
    EXPECT_EQ(free.maskTexture()->pixelValue({0, 0}).x, 1);
    ASSERT_TRUE(free.reshapeWithCenter({0, 0}, {0.03, 0.02}, hardBrush(4)).ok());
    ASSERT_TRUE(free.resizeWithCenter({1, 1}, 3, hardBrush(4)).ok());
    field = displacements(free);
    for (int j = 0; j < field.rows; ++j)
        for (int i = 0; i < field.cols; ++i)
            if (isBorder(field, i, j)) expectDisplacement(field, i, j, {0, 0});
    // The push moved the middle; the growth about the far corner, cut so as not to fold the mesh
    // across the brush's hard rim, pulls it back only a little.
    EXPECT_GT(cv::norm(displacementOf(field, 4, 3)), 0.005);

    // Four vertices, all on the border: nothing moves.
    MVReshapeProcessor tiny(rgbaTexture({1, 1}), rgbaTexture({1, 1}));
    ASSERT_TRUE(tiny.reshapeWithCenter({0.5, 0.5}, {0.3, 0.3}, hardBrush(4)).ok());
    EXPECT_EQ(cv::countNonZero(tiny.meshDisplacementTexture()->image().reshape(1)), 0);
}

TEST_P(MVReshapeProcessorTest, ReproducesTheInputUntilBrushedAndAfterAReset) {
    const cv::Mat image = photoLikeImage({80, 56}, 41);
    auto output = rgbaTexture(image.size());
    MVReshapeProcessor processor(MVMMTexture::makeWithImage(image), output);
    processor.process();
    EXPECT_LE(maximalDifference(output->image(), image), 1);
    ASSERT_TRUE(processor.reshapeWithCenter({0.4, 0.6}, {0.1, 0.05}, {0.5, 0.3, 1}).ok());
    processor.process();
    EXPECT_GT(maximalDifference(output->image(), image), 30);
    processor.resetMesh();
    processor.process();
    EXPECT_LE(maximalDifference(output->image(), image), 1);

    // Drawn on screen through the mesh processor just the same.
    Target screen(image.size());
    screen.fbo->bindAndDrawOnScreen([&] {
        processor.processToFramebufferWithSize(cv::Size2d(image.size()), {0, 0, 80, 56});
    });
    EXPECT_LE(maximalDifference(screen.pictureDrawnOnScreen(), image), 1);
}

// Moving the whole mesh, border and all, uncovers a strip on the left.
TEST_P(MVReshapeProcessorTest, ProcessingClearsWhatTheMeshNoLongerCoversAndPartialProcessingWithinItsRectangle) {
    const cv::Mat image = photoLikeImage({64, 32}, 43);
    auto output = rgbaTexture(image.size());
    MVReshapeProcessor processor(MVMMTexture::makeWithImage(image), output);
    const cv::Mat shift(processor.meshDisplacementTexture()->image().size(), CV_32FC4, cv::Scalar(8.0 / 64, 0, 0, 0));
    cv::Mat halves;
    MVConvertMat(shift, &halves, CV_16UC4);
    processor.meshDisplacementTexture()->load(halves);
    const cv::Rect strip(0, 0, 8, 32), rest(8, 0, 56, 32);

    output->clearWithColor({0, 0, 1, 1});
    processor.process();
    EXPECT_EQ(cv::countNonZero(output->image()(strip).reshape(1)), 0);
    EXPECT_LE(maximalDifference(output->image()(rest), image(cv::Rect(0, 0, 56, 32))), 1);

    // Partial processing leaves its rectangle as process() does, and nothing outside it.
    output->clearWithColor({0, 0, 1, 1});
    processor.processInRect({4, 8, 40, 16});
    const cv::Mat blue(32, 64, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    cv::Mat expected = blue.clone();
    cv::Mat processed = blue.clone();
    processed(strip).setTo(0);
    image(cv::Rect(0, 0, 56, 32)).copyTo(processed(rest));
    processed(cv::Rect(4, 8, 40, 16)).copyTo(expected(cv::Rect(4, 8, 40, 16)));
    EXPECT_LE(maximalDifference(output->image(), expected), 1);
}

// The raw half floats of the mesh, for comparisons bit for bit.
cv::Mat rawMesh(const MVReshapeProcessor& processor) {
    return processor.meshDisplacementTexture()->image().clone();
}

bool allFinite(const cv::Mat& field) {
    return cv::checkRange(field);
}

// Triangles of the drawn mesh (two per cell, split along the top-left to bottom-right diagonal)
// whose corners, where their displacements put them, wind the other way round or collapse.
int foldedTriangles(const MVReshapeProcessor& processor) {
    const cv::Mat field = displacements(processor);
    const cv::Size2d input = processor.inputSize();
    auto at = [&](int i, int j) {
        const cv::Vec2f d = displacementOf(field, i, j);
        return cv::Point2d((double(i) / (field.cols - 1) + d[0]) * input.width,
                           (double(j) / (field.rows - 1) + d[1]) * input.height);
    };
    auto turn = [](cv::Point2d a, cv::Point2d b, cv::Point2d c) { return (b - a).cross(c - a); };
    int folded = 0;
    for (int j = 0; j + 1 < field.rows; ++j)
        for (int i = 0; i + 1 < field.cols; ++i) {
            if (turn(at(i, j), at(i + 1, j), at(i + 1, j + 1)) <= 0) ++folded;
            if (turn(at(i + 1, j + 1), at(i, j + 1), at(i, j)) <= 0) ++folded;
        }
    return folded;
}

// One bad value loses nothing: it is refused and the earlier warps stay bit for bit, or, when it
// is only large, it is limited and moves no vertex out of the finite or beyond the brush's reach.
TEST_P(MVReshapeProcessorTest, RefusesValuesThatAreNotFiniteAndLimitsLargeOnes) {
    MVReshapeProcessor processor(rgbaTexture({96, 64}), rgbaTexture({96, 64}));
    const MVReshapeBrushParams soft{0.3, 0.2, 0.8};
    ASSERT_TRUE(processor.reshapeWithCenter({0.3, 0.5}, {0.04, 0.01}, soft).ok());
    const cv::Mat warped = rawMesh(processor);
    const double nan = std::nan(""), inf = INFINITY;
    using Operation = std::function<pf::Status()>;
    struct Refused {
        const char* name;
        Operation operation;
    };
    const Refused refused[] = {
        {"NaN centre",
         [&] {
             return processor.reshapeWithCenter({nan, 0.5}, {0.01, 0}, soft);
         }},
        {"infinite drag",
         [&] {
             return processor.reshapeWithCenter({0.5, 0.5}, {inf, 0}, soft);
         }},
        {"NaN drag",
         [&] {
             return processor.reshapeWithCenter({0.5, 0.5}, {0, nan}, soft);
         }},
        {"NaN diameter",
         [&] {
             return processor.reshapeWithCenter({0.5, 0.5}, {0.01, 0}, {nan, 0.2, 0.8});
         }},
        {"negative diameter",
         [&] {
             return processor.unwarpWithCenter({0.5, 0.5}, {-0.2, 0.2, 0.8});
         }},
        {"infinite pressure",
         [&] {
             return processor.unwarpWithCenter({0.5, 0.5}, {0.3, 0.2, inf});
         }},
        {"NaN density",
         [&] {
             return processor.resizeWithCenter({0.5, 0.5}, 2, {0.3, nan, 0.8});
         }},
        {"scale 0",
         [&] {
             return processor.resizeWithCenter({0.5, 0.5}, 0, soft);
         }},
        {"negative scale",
         [&] {
             return processor.resizeWithCenter({0.5, 0.5}, -2, soft);
         }},
        {"NaN scale",
         [&] {
             return processor.resizeWithCenter({0.5, 0.5}, nan, soft);
         }},
        {"infinite scale",
         [&] {
             return processor.resizeWithCenter({0.5, 0.5}, inf, soft);
         }},
        {"infinite centre",
         [&] {
             return processor.resizeWithCenter({0.5, -inf}, 2, soft);
         }},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(r.operation().ok());
        EXPECT_EQ(cv::norm(rawMesh(processor), warped, cv::NORM_INF), 0);
    }

    // Far from the earlier warp, where the brush's strength is 0, texels keep their bits.
    struct Limited {
        const char* name;
        Operation operation;
    };
    const Limited limited[] = {
        {"a drag of a million",
         [&] {
             return processor.reshapeWithCenter({0.8, 0.5}, {1e6, -1e6}, soft);
         }},
        {"a scale of 1e39",
         [&] {
             return processor.resizeWithCenter({0.8, 0.5}, 1e39, soft);
         }},
        {"a scale of 1e-39",
         [&] {
             return processor.resizeWithCenter({0.8, 0.5}, 1e-39, soft);
         }},
        {"a diameter of 1e30",
         [&] {
             return processor.unwarpWithCenter({0.8, 0.5}, {1e30, 0.2, 0.8});
         }},
    };
    for (const auto& l : limited) {
        SCOPED_TRACE(l.name);
        const cv::Mat before = rawMesh(processor);
        ASSERT_TRUE(l.operation().ok());
        const cv::Mat after = displacements(processor);
        EXPECT_TRUE(allFinite(after));
        double largest = 0;
        cv::minMaxLoc(cv::abs(after.reshape(1)), nullptr, &largest);
        EXPECT_LE(largest, 1.5);
        // Columns 0 to 3 lie beyond every one of these brushes but the last.
        if (std::string(l.name) != "a diameter of 1e30") {
            EXPECT_EQ(cv::norm(rawMesh(processor)(cv::Rect(0, 0, 4, 9)), before(cv::Rect(0, 0, 4, 9)), cv::NORM_INF),
                      0);
        }
    }
    EXPECT_EQ(foldedTriangles(processor), 0);
}

// A drag that pushes again and again, and a large growth in one pass, keep every triangle of the
// mesh the right way round, so the picture never shows the same content twice.
TEST_P(MVReshapeProcessorTest, PushesAndGrowthNeverFoldTheMesh) {
    // 400 × 304: a mesh of 51 × 39 vertices, 3,800 triangles.
    MVReshapeProcessor pushed(rgbaTexture({400, 304}), rgbaTexture({400, 304}));
    cv::Point2d center(0.3, 0.5);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(pushed.reshapeWithCenter(center, {0.03, 0}, {0.12, 0.5, 1}).ok());
        center.x += 0.03;
    }
    EXPECT_EQ(foldedTriangles(pushed), 0);
    EXPECT_GT(cv::norm(displacementOf(displacements(pushed), 35, 19)), 0.05) << "the drag did push";

    for (MVReshapeBrushParams brush : {MVReshapeBrushParams{0.3, 0.5, 1}, MVReshapeBrushParams{0.3, 1, 1}}) {
        SCOPED_TRACE(brush.density);
        MVReshapeProcessor grown(rgbaTexture({400, 304}), rgbaTexture({400, 304}));
        ASSERT_TRUE(grown.resizeWithCenter({0.5, 0.5}, 4, brush).ok());
        EXPECT_EQ(foldedTriangles(grown), 0);
        EXPECT_GT(displacementOf(displacements(grown), 27, 19)[0], 0.001) << "it did grow";
    }
}

// A shrink stronger than one pass may make is cut to the strongest one that keeps the mesh
// unfolded, as a growth is: it pulls the content under the brush in, at least as far as a shrink
// by half does, down to the smallest scale.
TEST_P(MVReshapeProcessorTest, StrongShrinksAreCutToTheStrongestPassNotDropped) {
    // 400 × 304: a mesh of 51 × 39 vertices; vertex (25, 19) is near the middle, (29, 19) and
    // (25, 23) are 32 pixels right of and below it, inside every brush.
    for (MVReshapeBrushParams brush : {MVReshapeBrushParams{0.3, 0.5, 1}, MVReshapeBrushParams{0.3, 1, 1},
                                       MVReshapeBrushParams{0.3, 0, 1}, MVReshapeBrushParams{0.4, 0.5, 0.6}}) {
        SCOPED_TRACE(testing::Message() << "density " << brush.density << ", pressure " << brush.pressure);
        auto shrunk = [&](double scale) {
            MVReshapeProcessor processor(rgbaTexture({400, 304}), rgbaTexture({400, 304}));
            EXPECT_TRUE(processor.resizeWithCenter({0.5, 0.5}, scale, brush).ok());
            EXPECT_EQ(foldedTriangles(processor), 0) << scale;
            const cv::Mat field = displacements(processor);
            // Pixels moved towards the centre, across and down.
            return std::pair{-displacementOf(field, 29, 19)[0] * 400.0, -displacementOf(field, 25, 23)[1] * 304.0};
        };
        const auto [halfAcross, halfDown] = shrunk(0.5);
        ASSERT_GT(halfAcross, 4);
        ASSERT_GT(halfDown, 4);
        for (double scale : {0.3, 0.2, 0.15, 0.1, 1.0 / 16, 1e-6}) {
            SCOPED_TRACE(scale);
            const auto [across, down] = shrunk(scale);
            EXPECT_GE(across, halfAcross);
            EXPECT_GE(down, halfDown);
            // Never past the centre.
            EXPECT_LT(across, 32);
            EXPECT_LT(down, 32);
        }
    }
}

// Each pass is cut against the mesh as earlier passes left it: triangles squeezed at the rim of
// one growth are not folded by the next, nor by pushes across them.
TEST_P(MVReshapeProcessorTest, RepeatedGrowthsAndPushesNeverFoldTheMesh) {
    struct Case {
        const char* name;
        std::function<pf::Status(MVReshapeProcessor&, int)> pass;
        int passes;
    };
    const Case cases[] = {
        {"hard growths x4 about one centre",
         [](MVReshapeProcessor& p, int) {
             return p.resizeWithCenter({0.5, 0.5}, 4, hardBrush(0.3));
         },
         8},
        {"hard growths x4 about moving centres",
         [](MVReshapeProcessor& p, int i) {
             return p.resizeWithCenter({0.4 + 0.02 * i, 0.5 - 0.01 * i}, 4, hardBrush(0.25));
         },
         8},
        {"hard pushes over a grown disc",
         [](MVReshapeProcessor& p, int i) {
             if (i < 3) return p.resizeWithCenter({0.5, 0.5}, 4, hardBrush(0.3));
             return p.reshapeWithCenter({0.35 + 0.02 * i, 0.5}, {0.05, 0.01}, hardBrush(0.15));
         },
         16},
        {"soft pushes to and fro",
         [](MVReshapeProcessor& p, int i) {
             const double sign = i % 2 == 0 ? 1 : -1;
             return p.reshapeWithCenter({0.5 + 0.01 * sign, 0.5}, {0.05 * sign, 0.03}, {0.2, 0.6, 1});
         },
         20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MVReshapeProcessor processor(rgbaTexture({400, 304}), rgbaTexture({400, 304}));
        for (int i = 0; i < c.passes; ++i) ASSERT_TRUE(c.pass(processor, i).ok());
        EXPECT_EQ(foldedTriangles(processor), 0);
        EXPECT_GT(processor.displacementBound(), 0.02) << "the passes did move the mesh";
    }
}

// The brush pass writes its texels whatever blending the owner leaves on: equal pushes add up
// evenly, and the owner's state comes back.
TEST_P(MVReshapeProcessorTest, EqualPushesAddUpEvenlyUnderAnyAmbientState) {
    for (const auto& ambient : hostileAmbientStates()) {
        SCOPED_TRACE(ambient.name);
        MVReshapeProcessor processor(rgbaTexture({64, 64}), rgbaTexture({64, 64}));
        context->executeAndPreserveState([&](MVGLContext& current) {
            ambient.set(current);
            const MVGLContextValues before = current.valuesForCurrentState();
            for (int push = 1; push <= 3; ++push) {
                ASSERT_TRUE(processor.reshapeWithCenter({0.5, 0.5}, {0.05, 0}, hardBrush(0.5, 0.5)).ok());
                expectDisplacement(displacements(processor), 4, 4, {0.025f * push, 0});
            }
            EXPECT_TRUE(sameState(current.valuesForCurrentState(), before));
        });
    }
}

// A warp moves content from far away under a later brush: the brush reaches those vertices even
// though it changes only the texels within its reach.
TEST_P(MVReshapeProcessorTest, ReachesVerticesThatEarlierWarpsMovedUnderTheBrush) {
    MVReshapeProcessor processor(rgbaTexture({128, 128}), rgbaTexture({128, 128}));
    // The middle of the picture pushed 0.2 to the right with a wide, soft brush.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(processor.reshapeWithCenter({0.5, 0.5}, {0.025, 0}, {1.2, 0, 1}).ok());
    const cv::Mat before = displacements(processor);
    const cv::Vec2f moved = displacementOf(before, 8, 8);
    ASSERT_GT(moved[0], 0.1);
    // Unwarp where vertex (8, 8) now shows its content, with a brush too small to reach its rest.
    // Pulled all the way back it would land beyond its left neighbour, which the brush leaves
    // where it is: the pass is cut to what keeps the triangles between them unfolded.
    const cv::Point2d shown(0.5 + moved[0], 0.5 + moved[1]);
    ASSERT_TRUE(processor.unwarpWithCenter(shown, hardBrush(0.05)).ok());
    const cv::Mat after = displacements(processor);
    EXPECT_LT(displacementOf(after, 8, 8)[0], moved[0] - 0.02);
    EXPECT_GT(displacementOf(after, 8, 8)[0], displacementOf(after, 7, 8)[0] - 1.0 / 16);
    EXPECT_EQ(foldedTriangles(processor), 0);
}

// Partial processing draws the real result clipped to its rectangle: the same pixels as process()
// inside it, the old ones outside, for sub-rectangles anywhere.
TEST_P(MVReshapeProcessorTest, PartialProcessingMatchesProcessingInsideEverySubRectangle) {
    const cv::Mat image = photoLikeImage({96, 80}, 47);
    auto output = rgbaTexture(image.size());
    MVReshapeProcessor processor(MVMMTexture::makeWithImage(image), output);
    ASSERT_TRUE(processor.reshapeWithCenter({0.4, 0.5}, {0.08, 0.03}, {0.5, 0.2, 1}).ok());
    ASSERT_TRUE(processor.resizeWithCenter({0.7, 0.3}, 1.5, {0.4, 0, 1}).ok());
    processor.process();
    const cv::Mat whole = output->image();
    const cv::Mat old(image.size(), CV_8UC4, cv::Scalar(7, 7, 7, 7));
    for (cv::Rect rect :
         {cv::Rect(0, 0, 96, 80), cv::Rect(10, 20, 30, 25), cv::Rect(50, 5, 46, 40), cv::Rect(60, 60, 20, 20)}) {
        SCOPED_TRACE(testing::Message() << rect);
        output->load(old);
        processor.processInRect(cv::Rect2d(rect));
        cv::Mat expected = old.clone();
        whole(rect).copyTo(expected(rect));
        EXPECT_LE(maximalDifference(output->image(), expected), 1);
    }
}

TEST_P(MVReshapeProcessorTest, RefusesMissingArgumentsInOrder) {
    auto texture = rgbaTexture({16, 16});
    const std::string source = MVPassthroughShaderFsh::source();
    auto reason = [](auto make) { return reasonOf<MVInvalidArgumentException>(make); };
    EXPECT_CONTAINS(reason([&] { std::make_shared<MVReshapeProcessor>("", nullptr, nullptr, nullptr); }),
                    "fragmentSource");
    EXPECT_CONTAINS(reason([&] { std::make_shared<MVReshapeProcessor>(source, nullptr, nullptr, nullptr); }), "input");
    EXPECT_CONTAINS(reason([&] { std::make_shared<MVReshapeProcessor>(source, texture, nullptr, nullptr); }), "output");
}

}  // namespace
