/*
 * Draws a pattern repeated as tiles over a photo and holds the result against references worked
 * out separately: OpenCV's wrapped warp, a CPU rendering of the layer and glm's rotation matrix.
 * The usual path is to make input and output textures, hand a QVImageFrame with its angles, shift
 * and scale to the processor, run it and read the output back as an image. Tests that draw nothing
 * read the uniforms by name, since the setters update those at once. Textures handed in are shared
 * with the processor, so their wrap mode must survive a run, as must the GL state of the context.
 */
#include "app/features/common/frames/QVImageTileableFrameProcessor.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <numbers>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/app/features/common/frames/FrameTestSupport.h"

namespace {

constexpr unsigned kTileTestRepeat = 0x2901;  // GL_REPEAT

class QVImageTileableFrameProcessorTest : public gputest::GPUTest3 {
protected:
    static std::shared_ptr<MVTexture> rgba(cv::Size size) {
        return MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    }
    // One texel of 255 samples as full coverage wherever it is read, so the base alone decides the
    // pattern. A side of 1 also counts as a power of two, which setImageFrame requires.
    static std::shared_ptr<MVTexture> fullMask() {
        return MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)));
    }
    // The bundle's stripes as RGBA, decoded by OpenCV.
    static cv::Mat stripes() {
        cv::Mat bgra =
                    cv::imread((qvtest::sourceDir() / "resources/PatternStripes.png").string(), cv::IMREAD_UNCHANGED),
                rgbaImage;
        // IMREAD_UNCHANGED keeps the alpha channel, so four channels are expected here. A file
        // that could not be read gives an empty Mat, whose type is CV_8UC1, and fails at this
        // check before cvtColor rejects it.
        EXPECT_EQ(bgra.type(), CV_8UC4);
        cv::cvtColor(bgra, rgbaImage, cv::COLOR_BGRA2RGBA);
        return rgbaImage;
    }
};

// The tiled base over the whole output, against OpenCV's affine warp with wrapped borders of the
// same image under the same rotation, tile size and shift.
TEST_F(QVImageTileableFrameProcessorTest, TilesMatchOpenCVsWrappedAffineWarp) {
    const cv::Mat base = stripes();
    // One side length serves both axes in the matrix below, so that matrix holds only while the
    // stripes image is square.
    const int n = base.cols;
    struct Case {
        cv::Size output;
        double angle, additiveAngle, scalingFactor;
        MVVector2 translation;
    };
    // Wide, tall and square outputs, each with its own total angle and scale. The last case adds
    // up to pi - 3 pi / 4 = pi / 4, with each part passed through its own setter.
    const Case cases[] = {
        {{200, 120}, 0.3, -std::numbers::pi / 4, 1.0, {0, 0}},
        {{120, 200}, -2.5, 0, 1.7, {0.1f, 0.35f}},
        {{160, 160}, std::numbers::pi, -3 * std::numbers::pi / 4, 0.6, {-0.4f, 0.2f}},
    };
    auto pattern = QVPatternModels::modelForPatternName("QVFramePatternStripes");
    ASSERT_TRUE(pattern->baseTexture());
    for (const Case& c : cases) {
        const cv::Mat photo = frametest::photo(c.output);
        auto input = MVTexture::textureWithImage(photo), output = rgba(c.output);
        QVImageTileableFrameProcessor processor(input, output);
        processor.setImageFrame(std::make_shared<QVImageFrame>(pattern->baseTexture(), fullMask(), nullptr, 0), c.angle,
                                c.translation);
        processor.setAdditiveAngle(c.additiveAngle);
        processor.setScalingFactor(c.scalingFactor);
        processor.process();

        // scaling() leaves the scaling factor out, while the uniform sent to the shader includes
        // it, so the factor is multiplied in here. An output of 200 x 120 gives 3 and 1.8 tiles.
        const MVVector2 tiles = processor.scaling();
        const double sx = tiles.x * c.scalingFactor, sy = tiles.y * c.scalingFactor;
        const auto t = static_cast<float>(c.angle + c.additiveAngle);
        const double co = std::cos(t), si = std::sin(t);
        const double W = c.output.width, H = c.output.height;
        // Pixel x has its centre at (x + 0.5) / W, and taking away 0.5 makes rotation and scale
        // act about the middle of the output. With W = 200 and sx = 3, a1 is 0.015 and b1 is
        // -1.4925, so x = 0 maps to -1.4925 and x = 199 to +1.4925.
        const double a1 = sx / W, b1 = sx * (0.5 / W - 0.5), a2 = sy / H, b2 = sy * (0.5 / H - 0.5);
        // Each row rotates the centred coordinates, moves the origin back by 0.5, adds the
        // translation and multiplies by n to get texels. The final -0.5 is needed because OpenCV
        // puts texel centres at whole numbers, where GL puts them at halves.
        const cv::Matx23d m(n * co * a1, -n * si * a2, n * (co * b1 - si * b2 + 0.5 + c.translation.x) - 0.5,
                            n * si * a1, n * co * a2, n * (si * b1 + co * b2 + 0.5 + c.translation.y) - 0.5);
        cv::Mat expected;
        // The matrix already leads from output to base. Without WARP_INVERSE_MAP OpenCV would
        // invert it first, and BORDER_WRAP is its counterpart of GL_REPEAT.
        cv::warpAffine(base, expected, m, c.output, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_WRAP);
        const auto d = frametest::levelDifference(output->image(), frametest::unitFloats(expected), 4);
        EXPECT_LT(d.mean, 0.8) << c.output << ": " << d;
        EXPECT_LT(d.shareAbove, 0.01) << c.output << ": " << d;
    }
}

// The frame, the base mask and the colour act on tiles as on any layer: the CPU reference of the
// written definition with wrapped sampling.
TEST_F(QVImageTileableFrameProcessorTest, TiledLayerDrawsAsItsDefinitionSays) {
    const cv::Size size(150, 100);
    const cv::Mat source = frametest::withTranslucentThird(frametest::photo(size), 0.6);
    // Base and mask are oblong in opposite directions, so swapped axes or a size taken from the
    // wrong texture would show. All sides are still powers of two.
    const cv::Mat base = frametest::smoothField({32, 16}, 4, 21, 0.5),
                  baseMask = frametest::smoothField({8, 16}, 1, 22);
    const cv::Mat frameMask = frametest::smoothField({64, 64}, 1, 23);
    auto output = rgba(size);
    QVImageTileableFrameProcessor processor(MVTexture::textureWithImage(source), output);
    processor.setImageFrame(
        std::make_shared<QVImageFrame>(MVTexture::textureWithImage(base), MVTexture::textureWithImage(baseMask),
                                       MVTexture::textureWithImage(frameMask), 0),
        0.7, {0.2f, -0.1f});
    processor.setAdditiveAngle(-std::numbers::pi / 2);
    processor.setScalingFactor(1.4);
    processor.setColor({0.3f, 0.3f, 0.9f});
    processor.setGlobalFrameMaskAlpha(0.8);
    processor.setWidthFactor(1.3);
    processor.process();

    frametest::LayerParameters p;
    p.frameType = 0;
    p.widthFactor = 1.3;
    p.color = {0.3f, 0.3f, 0.9f};
    p.globalFrameMaskAlpha = 0.8;
    p.isTileable = true;
    const glm::mat2 r = QVImageTileableFrameProcessor::rotationMatrixForAngle(0.7 - std::numbers::pi / 2);
    // glm stores columns first, so r[0] is the first column, which holds the cosine and then the
    // sine with its plain sign. r[1][0] would give the negated sine.
    p.rotationCos = r[0][0];
    p.rotationSin = r[0][1];
    // Three tiles along the longer side times 1.4 gives 4.2 across. The shorter side gets 4.2 *
    // 100 / 150 = 2.8, which keeps the tiles square on the output.
    p.scaling = {static_cast<float>(3 * 1.4), static_cast<float>(3 * 1.4 * 100 / 150)};
    p.translation = {0.2f, -0.1f};
    const cv::Mat expected = frametest::referenceLayer(frametest::unitFloats(source), frametest::unitFloats(frameMask),
                                                       frametest::unitFloats(base), frametest::unitFloats(baseMask), p,
                                                       processor.repetitionFactor());
    const auto d = frametest::levelDifference(output->image(), expected, 3);
    EXPECT_LT(d.mean, 0.6) << d;
    EXPECT_LT(d.shareAbove, 0.01) << d;

    // A screen pass of a part of the output repeats the tiles there too.
    const cv::Rect part(37, 21, 80, 60);
    cv::Mat onScreen;  // rows upwards, as a screen framebuffer holds them
    // The framebuffer has the part's own size, 80 x 60, so each screen pixel falls on one output
    // pixel and no resampling enters the comparison. The flip brings the rows into the order
    // image() uses.
    cv::flip(proctest::drawnOnScreen(processor, part.size(), cv::Rect2d(part)), onScreen, 0);
    const auto screen = proctest::difference(onScreen, output->image()(part));
    EXPECT_LE(screen.max, 2) << screen;
}

// Blending, a scissor box and a colour mask left on around a run change nothing of what the
// layer draws, and are still there after it.
TEST_F(QVImageTileableFrameProcessorTest, AmbientGLStateDoesNotReachTheLayer) {
    const cv::Size size(96, 64);
    auto pattern = QVPatternModels::modelForPatternName("QVFramePatternDots");
    auto input = MVTexture::textureWithImage(frametest::photo(size));
    // Both runs share the input and pattern but get their own output and processor, so the ambient
    // GL state is the only difference between them.
    auto run = [&](bool hostile) {
        auto output = rgba(size);
        // The clear comes before the hostile state is set, so it covers the whole output. Its
        // strong green would then show through wherever the scissor box or colour mask held the
        // layer back, and would be added in if blending took effect.
        output->clearWithColor({0.2f, 0.9f, 0.1f, 1});
        QVImageTileableFrameProcessor processor(input, output);
        processor.setImageFrame(
            std::make_shared<QVImageFrame>(pattern->baseTexture(), pattern->baseMaskTexture(), nullptr, 0),
            pattern->angle(), pattern->translation());
        processor.setColor({0.5f, 0.5f, 0.5f});
        if (hostile) {
            context->setBlendEnabled(true);
            context->setBlendFunc({1, 1, 1, 1});  // GL_ONE everywhere: adds to what is there
            context->setScissorTestEnabled(true);
            context->setScissorBox({0, 0, 8, 8});
            context->setColorMask({true, false, true, false});
        }
        processor.process();
        // The fixture's context outlives this run, so the state is put back by hand. The blend
        // function and scissor box may stay as they are, because GL ignores them while blending
        // and the scissor test are off.
        if (hostile) {
            EXPECT_TRUE(context->blendEnabled());
            EXPECT_TRUE(context->scissorTestEnabled());
            context->setBlendEnabled(false);
            context->setScissorTestEnabled(false);
            context->setColorMask({true, true, true, true});
        }
        return output->image();
    };
    const cv::Mat clean = run(false), hostile = run(true);
    EXPECT_TRUE(gputest::sameImages(clean, hostile));
}

// The rotation uniform is glm's rotation about z by angle + additiveAngle in single precision.
TEST_F(QVImageTileableFrameProcessorTest, RotationIsGlmsRotationByBothAngles) {
    QVImageTileableFrameProcessor processor(rgba({32, 32}), rgba({32, 32}));
    // The additive angle may go far beyond a full turn, while angle itself stays within -pi to pi.
    // Near the last sum, about 125.46, neighbouring floats lie some 7.6e-6 apart, so the reference
    // rounds the double sum to float once instead of using the exact angle.
    const std::pair<double, double> cases[] = {
        {0, 0},
        {0.3, 0},
        {std::numbers::pi, 0},
        {-std::numbers::pi, -std::numbers::pi / 4},
        {1.1, -3 * std::numbers::pi / 4},
        {-0.2, 40 * std::numbers::pi},
    };
    for (const auto& [angle, additive] : cases) {
        processor.setAngle(angle);
        processor.setAdditiveAngle(additive);
        const glm::mat4 reference =
            glm::rotate(glm::mat4(1.0f), static_cast<float>(angle + additive), glm::vec3(0, 0, 1));
        const glm::mat2 sent = GLKMatrix2Value(processor.objectForKeyedSubscript("rotation"));
        // Comparing entry by entry also catches a transposed matrix, since the two sine entries
        // differ in sign.
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < 2; ++row)
                EXPECT_NEAR(sent[col][row], reference[col][row], 1e-6) << angle << " + " << additive;
    }
}

// Three tiles along the longer side at the output's proportions, times the scaling factor.
TEST_F(QVImageTileableFrameProcessorTest, TileScalingFollowsTheOutputAndTheScalingFactor) {
    struct Case {
        cv::Size output;
        float x, y;
    };
    // For 640 x 480 the longer side gets 3 tiles and the shorter 3 * 480 / 640 = 2.25.
    const Case cases[] = {{{400, 200}, 3, 1.5f}, {{200, 400}, 1.5f, 3}, {{300, 300}, 3, 3}, {{640, 480}, 3, 2.25f}};
    for (const Case& c : cases) {
        QVImageTileableFrameProcessor processor(rgba(c.output), rgba(c.output));
        EXPECT_FLOAT_EQ(processor.scaling().x, c.x) << c.output;
        EXPECT_FLOAT_EQ(processor.scaling().y, c.y) << c.output;
        MVVector2 sent = MVVector2Value(processor.objectForKeyedSubscript("scaling"));
        EXPECT_FLOAT_EQ(sent.x, c.x);
        // The uniform must follow the setter without a run in between: 640 x 480 then gives 7.5
        // and 5.625.
        processor.setScalingFactor(2.5);
        sent = MVVector2Value(processor.objectForKeyedSubscript("scaling"));
        EXPECT_FLOAT_EQ(sent.x, 2.5f * c.x) << c.output;
        EXPECT_FLOAT_EQ(sent.y, 2.5f * c.y) << c.output;
    }
}

// Repeat is switched on the shared textures for the run only; they come back as they were, also
// when the run throws, and nothing is copied.
TEST_F(QVImageTileableFrameProcessorTest, RepeatIsSetForTheRunOnlyOnTheSharedTextures) {
    auto base = MVTexture::textureWithImage(frametest::smoothField({16, 16}, 4, 2));
    auto mask = MVTexture::textureWithImage(frametest::smoothField({8, 8}, 1, 3));
    // An unusual filter on the mask shows whether a run disturbs sampling settings other than the
    // wrap mode.
    mask->setMagFilterInterpolation(MVTextureInterpolationNearest);
    const unsigned baseWrap = base->wrap(), maskWrap = mask->wrap();
    // If the texture repeated from the start, the later checks that its wrap mode came back would
    // pass without proving anything.
    ASSERT_NE(baseWrap, kTileTestRepeat);
    QVImageTileableFrameProcessor processor(rgba({40, 30}), rgba({40, 30}));
    processor.setImageFrame(std::make_shared<QVImageFrame>(base, mask, nullptr, 0));
    EXPECT_EQ(processor.auxiliaryTextures().at("baseTexture"), base);
    EXPECT_EQ(processor.auxiliaryTextures().at("baseMaskTexture"), mask);

    processor.setTexturesToRepeatAndExecute([&] {
        EXPECT_EQ(base->wrap(), kTileTestRepeat);
        EXPECT_EQ(mask->wrap(), kTileTestRepeat);
    });
    processor.process();
    proctest::drawnOnScreen(processor, {20, 15}, cv::Rect2d(0, 0, 20, 15));
    EXPECT_EQ(base->wrap(), baseWrap);
    EXPECT_EQ(mask->wrap(), maskWrap);
    EXPECT_EQ(mask->magFilterInterpolation(), MVTextureInterpolationNearest);
    // The block's own exception must reach the caller unchanged, with both wrap modes restored on
    // the way out.
    EXPECT_THROW(processor.setTexturesToRepeatAndExecute([] { throw std::runtime_error("stop"); }), std::runtime_error);
    EXPECT_EQ(base->wrap(), baseWrap);
    EXPECT_EQ(mask->wrap(), maskWrap);
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { processor.setTexturesToRepeatAndExecute({}); }),
                    "block");
}

// Powers of two instead of squares; the parameters' bounds.
TEST_F(QVImageTileableFrameProcessorTest, BasesNeedPowerOfTwoSidesAndParametersTheirBounds) {
    QVImageTileableFrameProcessor processor(rgba({64, 48}), rgba({64, 48}));
    EXPECT_TRUE(pf::Value(true) == processor.objectForKeyedSubscript("isTileable"));
    // A side of 1 is accepted as 2 to the power 0, and the two sides may differ. One wrong side in
    // either texture is enough to refuse the frame: 300 in the base, 48 or 3 in the mask.
    const std::tuple<cv::Size, cv::Size, bool> frames[] = {
        {{512, 256}, {1, 1}, true},  {{1, 1}, {16, 64}, true},    {{300, 256}, {4, 4}, false},
        {{64, 64}, {64, 48}, false}, {{256, 256}, {3, 3}, false},
    };
    for (const auto& [base, mask, accepted] : frames) {
        auto frame =
            std::make_shared<QVImageFrame>(rgba(base), MVTexture::byteRedTextureWithSize(cv::Size2d(mask)), nullptr, 0);
        if (accepted)
            EXPECT_NO_THROW(processor.setImageFrame(frame)) << base << mask;
        else
            EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { processor.setImageFrame(frame); }),
                            "MVIsPowerOfTwo(imageFrame.baseTexture.size) && MVIsPowerOfTwo(imageFrame.baseMask.size)");
    }
    // Both bounds are inclusive, so pi itself passes while 3.1416, about 7e-6 above it, is refused
    // below. The additive angle takes even -1e300.
    processor.setAngle(std::numbers::pi);
    processor.setAngle(-std::numbers::pi);
    processor.setAdditiveAngle(-1e300);
    processor.setScalingFactor(0.1);
    struct Case {
        std::function<void()> set;
        const char* failure;
    };
    const Case cases[] = {
        {[&] { processor.setAngle(3.1416); }, "angle <= self.maxAngle"},
        {[&] { processor.setAngle(-3.1416); }, "angle >= self.minAngle"},
        {[&] { processor.setScalingFactor(0.099); }, "scalingFactor >= self.minScalingFactor"},
        {[&] { processor.setWidthFactor(1.6); }, "widthFactor <= self.maxWidthFactor"},
    };
    for (const Case& c : cases) EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>(c.set), c.failure);
    // The refused 0.099 must leave the earlier 0.1 in place.
    EXPECT_EQ(processor.scalingFactor(), 0.1);
    processor.setTranslation({0.5f, 0.25f});
    EXPECT_EQ(MVVector2Value(processor.objectForKeyedSubscript("translation")).y, 0.25f);
    // The angle still stands at -pi, the scaling factor at 0.1 and the translation at (0.5, 0.25),
    // so each default checked next is a real change.
    processor.resetInputModel();
    EXPECT_EQ(processor.angle(), 0.0);
    EXPECT_EQ(processor.scalingFactor(), 1.0);
    EXPECT_EQ(processor.translation().x, 0.f);
    EXPECT_EQ(QVImageTileableFrameProcessor::inputModelPropertyKeys()->size(), 8u);
}

}  // namespace
