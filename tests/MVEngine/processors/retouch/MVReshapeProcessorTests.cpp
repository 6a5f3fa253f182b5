#include "MVEngine/processors/retouch/MVReshapeProcessor.h"

#include <cmath>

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
    const MVReshapeBrushParams brush{0.3, 0.4, 0.7};
    processor.reshapeWithCenter({0.5, 0.5}, {0.1, -0.2}, brush);
    EXPECT_EQ(MVVector2Value(uniform("center")), (MVVector2{0.5f, 0.25f}));
    EXPECT_EQ(MVVector2Value(uniform("direction")), (MVVector2{0.1f, -0.2f}));
    EXPECT_EQ(MVVector2Value(uniform("aspectFactor")), (MVVector2{1, 0.5f}));
    EXPECT_EQ(uniform("mode").doubleValue(), MVReshapeModeReshape);
    EXPECT_FLOAT_EQ(uniform("diameter").doubleValue(), 0.3);
    EXPECT_FLOAT_EQ(uniform("density").doubleValue(), 0.4);
    EXPECT_FLOAT_EQ(uniform("pressure").doubleValue(), 0.7);

    struct Scale {
        double given, sent;
    };
    for (Scale s : {Scale{1, 0}, Scale{2, 1}, Scale{0.5, -1}, Scale{4, 3}, Scale{0.25, -3}}) {
        SCOPED_TRACE(s.given);
        EXPECT_EQ(MVReshapeProcessor::mappedScale(s.given), s.sent);
        processor.resizeWithCenter({0.2, 0.8}, s.given, brush);
        EXPECT_EQ(uniform("scale").doubleValue(), s.sent);
        EXPECT_EQ(uniform("mode").doubleValue(), MVReshapeModeResize);
        EXPECT_EQ(MVVector2Value(uniform("center")), (MVVector2{0.2f, 0.4f}));
    }
    processor.unwarpWithCenter({1, 1}, brush);
    EXPECT_EQ(uniform("mode").doubleValue(), MVReshapeModeUnwarp);
    EXPECT_EQ(MVVector2Value(uniform("center")), (MVVector2{1, 0.5f}));
    EXPECT_EQ(MVVector2Value(uniform("direction")), (MVVector2{0.1f, -0.2f})) << "kept from the push";
}

// A 64 × 64 input has a 9 × 9 mesh, a vertex every 8 pixels (0.125); vertex (4, 4) is the middle.
TEST_P(MVReshapeProcessorTest, PushesTheMeshUnderTheBrushAlongTheDragAndAddsUpPushes) {
    MVReshapeProcessor processor(rgbaTexture({64, 64}), rgbaTexture({64, 64}));
    processor.reshapeWithCenter({0.5, 0.5}, {0.05, 0.02}, hardBrush(0.5, 0.5));
    cv::Mat field = displacements(processor);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            const double distance = std::hypot(i - 4, j - 4) * 0.125;
            if (distance < 0.24) expectDisplacement(field, i, j, {0.025f, 0.01f});
            if (distance > 0.25) expectDisplacement(field, i, j, {0, 0});
        }
    processor.reshapeWithCenter({0.5, 0.5}, {0.05, 0.02}, hardBrush(0.5, 0.5));
    expectDisplacement(displacements(processor), 4, 4, {0.05f, 0.02f});
    // GL leaves a draw that samples its own render target undefined: the pass reads another
    // texture than the one it writes.
    const auto& sources = processor.adjustmentDrawer()->singleRectDrawer()->uniformToTexture();
    EXPECT_NE(sources.at("sourceTexture"), processor.meshDisplacementTexture());
    EXPECT_EQ(sources.at("maskTexture"), processor.maskTexture());

    // A soft brush works less towards its rim than at its middle.
    MVReshapeProcessor soft(rgbaTexture({64, 64}), rgbaTexture({64, 64}));
    soft.reshapeWithCenter({0.5, 0.5}, {0.1, 0}, {0.6, 0, 1});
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
    processor.reshapeWithCenter({0.5, 0.5}, {4.0 / 64, -2.0 / 64}, hardBrush(0.5));
    processor.process();
    EXPECT_LE(maximalDifference(output->image()(cv::Rect(28, 22, 16, 16)), image(cv::Rect(24, 24, 16, 16))), 1);
}

TEST_P(MVReshapeProcessorTest, GrowsAndShrinksRoundBrushesEvenOnOblongImagesAndUndoesOneByTheOther) {
    // 128 × 64: a vertex every 8 pixels, 1/16 across and 1/8 down.
    MVReshapeProcessor processor(rgbaTexture({128, 64}), rgbaTexture({128, 64}));
    processor.resizeWithCenter({0.5, 0.5}, 2, hardBrush(0.8));
    cv::Mat field = displacements(processor);
    // The vertices 8 pixels right of and below the middle move 8 pixels further out.
    expectDisplacement(field, 9, 4, {8.0f / 128, 0});
    expectDisplacement(field, 8, 5, {0, 8.0f / 64});
    expectDisplacement(field, 8, 4, {0, 0});
    processor.resizeWithCenter({0.5, 0.5}, 0.5, hardBrush(0.8));
    field = displacements(processor);
    for (int j = 2; j <= 6; ++j)
        for (int i = 6; i <= 10; ++i) expectDisplacement(field, i, j, {0, 0});

    processor.resetMesh();
    processor.resizeWithCenter({0.5, 0.5}, 0.5, hardBrush(0.8));
    expectDisplacement(displacements(processor), 9, 4, {-4.0f / 128, 0});
}

TEST_P(MVReshapeProcessorTest, UnwarpingPullsTheMeshBackByThePressure) {
    MVReshapeProcessor processor(rgbaTexture({64, 64}), rgbaTexture({64, 64}));
    processor.reshapeWithCenter({0.5, 0.5}, {0.04, -0.02}, hardBrush(0.6));
    processor.unwarpWithCenter({0.54, 0.48}, hardBrush(0.6, 0.5));
    expectDisplacement(displacements(processor), 4, 4, {0.02f, -0.01f});
    processor.unwarpWithCenter({0.52, 0.49}, hardBrush(0.6));
    const cv::Mat field = displacements(processor);
    for (int j = 3; j <= 5; ++j)
        for (int i = 3; i <= 5; ++i) expectDisplacement(field, i, j, {0, 0});
}

TEST_P(MVReshapeProcessorTest, TheFreezeMaskAndThePinnedBorderHoldTheMesh) {
    cv::Mat maskImage(64, 64, CV_8UC1, cv::Scalar(255));
    maskImage(cv::Rect(0, 0, 32, 64)).setTo(0);
    MVReshapeProcessor masked(rgbaTexture({64, 64}), MVMMTexture::makeWithImage(maskImage), rgbaTexture({64, 64}));
    // A brush over the whole image.
    masked.reshapeWithCenter({0.5, 0.5}, {0.03, 0.03}, hardBrush(4));
    cv::Mat field = displacements(masked);
    for (int j = 1; j < 8; ++j) {
        for (int i = 1; i <= 3; ++i) expectDisplacement(field, i, j, {0, 0});
        for (int i = 5; i < 8; ++i) expectDisplacement(field, i, j, {0.03f, 0.03f});
    }

    MVReshapeProcessor free(rgbaTexture({64, 48}), rgbaTexture({64, 48}));
    EXPECT_EQ(free.maskTexture()->size(), cv::Size2d(1, 1));
    EXPECT_EQ(free.maskTexture()->pixelValue({0, 0}).x, 1);
    free.reshapeWithCenter({0, 0}, {0.03, 0.02}, hardBrush(4));
    free.resizeWithCenter({1, 1}, 3, hardBrush(4));
    field = displacements(free);
    for (int j = 0; j < field.rows; ++j)
        for (int i = 0; i < field.cols; ++i)
            if (isBorder(field, i, j)) expectDisplacement(field, i, j, {0, 0});
    EXPECT_GT(cv::norm(displacementOf(field, 4, 3)), 0.02);

    // Four vertices, all on the border: nothing moves.
    MVReshapeProcessor tiny(rgbaTexture({1, 1}), rgbaTexture({1, 1}));
    tiny.reshapeWithCenter({0.5, 0.5}, {0.3, 0.3}, hardBrush(4));
    EXPECT_EQ(cv::countNonZero(tiny.meshDisplacementTexture()->image().reshape(1)), 0);
}

TEST_P(MVReshapeProcessorTest, ReproducesTheInputUntilBrushedAndAfterAReset) {
    const cv::Mat image = photoLikeImage({80, 56}, 41);
    auto output = rgbaTexture(image.size());
    MVReshapeProcessor processor(MVMMTexture::makeWithImage(image), output);
    processor.process();
    EXPECT_LE(maximalDifference(output->image(), image), 1);
    processor.reshapeWithCenter({0.4, 0.6}, {0.1, 0.05}, {0.5, 0.3, 1});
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
TEST_P(MVReshapeProcessorTest, ProcessingClearsWhatTheMeshNoLongerCoversAndPartialProcessingDoesNot) {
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

    output->clearWithColor({0, 0, 1, 1});
    processor.processInRect({0, 0, 64, 32});
    EXPECT_EQ(maximalDifference(output->image()(strip), cv::Mat(32, 8, CV_8UC4, cv::Scalar(0, 0, 255, 255))), 0);
    EXPECT_LE(maximalDifference(output->image()(rest), image(cv::Rect(0, 0, 56, 32))), 1);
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
                processor.reshapeWithCenter({0.5, 0.5}, {0.05, 0}, hardBrush(0.5, 0.5));
                expectDisplacement(displacements(processor), 4, 4, {0.025f * push, 0});
            }
            EXPECT_TRUE(sameState(current.valuesForCurrentState(), before));
        });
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
