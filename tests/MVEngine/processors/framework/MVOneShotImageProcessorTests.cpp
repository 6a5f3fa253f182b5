/*
 * Exercises processors that render a single pass per call, mostly through a drawer that records
 * the source, target and rectangles of its draws. The records show how the geometry was worked
 * out, and comparisons with OpenCV images check the pixels. Drawing goes to the whole output, to a
 * rectangle of it, or to a framebuffer the caller has bound as the screen. The remaining tests
 * cover plain copying, extra textures bound by uniform name, and constructor refusals.
 */
#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVVerifierProgramFactory.h"
#include "MVEngine/processors/framework/MVOneShotProcessingStrategy.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// Half the source and half the overlay.
const char* kOverlayFsh =
    "precision highp float;\n"
    "uniform sampler2D sourceTexture;\n"
    "uniform sampler2D overlayTexture;\n"
    "varying highp vec2 vTexcoord;\n"
    "void main() {\n"
    "    gl_FragColor = 0.5 * (texture2D(sourceTexture, vTexcoord) + texture2D(overlayTexture, vTexcoord));\n"
    "}\n";

cv::Mat halfway(const cv::Mat& a, const cv::Mat& b) {
    // Odd sums fall on a half, such as 10 and 13 giving 11.5, and the GPU may round them the other
    // way, so the callers allow a difference of 1.
    cv::Mat mixed;
    cv::addWeighted(a, 0.5, b, 0.5, 0, mixed);
    return mixed;
}

class MVOneShotImageProcessorTest : public GPUTest {
protected:
    // A one-shot base processor drawing with a recording passthrough drawer.
    std::shared_ptr<MVOneShotBaseImageProcessor> recordingProcessor(const std::shared_ptr<MVTexture>& input,
                                                                    const std::shared_ptr<MVTexture>& output) {
        // The processor shares this drawer, so its draws show up in the fixture. A further call
        // replaces the member with a fresh drawer and an empty record, while the earlier processor
        // keeps its own.
        drawer = std::make_shared<RecordingDrawer>(MVRectDrawer::drawerWithSourceTexture(input));
        return std::make_shared<MVOneShotBaseImageProcessor>(drawer, input, MVGPUImageProcessor::UniformToTexture{},
                                                             output);
    }
    std::shared_ptr<RecordingDrawer> drawer;
};
INSTANTIATE_GPU_TEST(MVOneShotImageProcessorTest);

TEST_P(MVOneShotImageProcessorTest, EveryCallDrawsOnePassAfresh) {
    cv::Mat image = photoLikeImage({40, 30});
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({40, 30});
    auto processor = recordingProcessor(input, output);
    EXPECT_EQ(processor->inputSize(), cv::Size2d(40, 30));
    EXPECT_EQ(processor->outputSize(), cv::Size2d(40, 30));
    auto strategy = std::dynamic_pointer_cast<MVOneShotProcessingStrategy>(processor->strategy());
    ASSERT_TRUE(strategy);
    EXPECT_FALSE(strategy->didProcess());

    processor->process();
    EXPECT_TRUE(strategy->didProcess());
    // didProcess() is already true at this point, and that must not keep a further call from
    // drawing.
    processor->process();
    ASSERT_EQ(drawer->draws().size(), 2u);
    for (const DrawRecord& draw : drawer->draws()) {
        EXPECT_EQ(draw.source, input);
        EXPECT_EQ(draw.target, output);
    }
    EXPECT_TRUE(sameImages(output->image(), image));

    // A subclass may point the drawer elsewhere between calls; each pass sets the input again.
    processor->drawer()->setSourceTexture(rgbaTexture({2, 2}));
    processor->process();
    EXPECT_EQ(drawer->draws().back().source, input);
}

TEST_P(MVOneShotImageProcessorTest, ProcessesARectangleOfTheOutput) {
    cv::Mat image = photoLikeImage({40, 30});
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({40, 30});
    auto processor = recordingProcessor(input, output);

    // Blue marks whatever the pass leaves undrawn, and the exact comparison then finds it.
    output->clearWithColor({0, 0, 1, 1});
    processor->processInRect({0, 0, 40, 30});
    EXPECT_TRUE(sameImages(output->image(), image));

    // The left half is redrawn, the right half keeps what it held.
    output->clearWithColor({0, 0, 1, 1});
    processor->processInRect({0, 0, 20, 30});
    // cv::Mat takes rows before columns, so 30, 40 matches the 40 × 30 texture. Blue sits in the
    // third channel because these images are in RGBA order.
    cv::Mat expected(30, 40, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    image(cv::Rect(0, 0, 20, 30)).copyTo(expected(cv::Rect(0, 0, 20, 30)));
    EXPECT_TRUE(sameImages(output->image(), expected));

    // Between sizes, the source rectangle is the output rectangle scaled to the source.
    auto large = MVMMTexture::makeWithImage(photoLikeImage({200, 100}));
    auto small = rgbaTexture({100, 50});
    auto scaled = recordingProcessor(large, small);
    // The source is twice the output on both axes, so (10, 10, 20, 20) of the output reads (20,
    // 20, 40, 40) of the source. The record holds one draw because the drawer is new.
    scaled->processInRect({10, 10, 20, 20});
    ASSERT_EQ(drawer->draws().size(), 1u);
    EXPECT_EQ(drawer->draws()[0].targetRect, cv::Rect2d(10, 10, 20, 20));
    EXPECT_EQ(drawer->draws()[0].sourceRect, cv::Rect2d(20, 20, 40, 40));
    EXPECT_EQ(drawer->draws()[0].target, small);
}

TEST_P(MVOneShotImageProcessorTest, DrawsIntoTheBoundFramebufferForTheScreen) {
    cv::Mat image = photoLikeImage({100, 100});
    auto input = MVMMTexture::makeWithImage(image);
    // Nearest sampling repeats texels unblended, which lets the magnified screen match
    // cv::INTER_NEAREST exactly.
    setNearest(input);
    // Random contents in the output reveal whether drawing for the screen wrote into it.
    cv::Mat untouched = randomImage(CV_8UC4, {100, 100}, 5);
    auto output = MVMMTexture::makeWithImage(untouched);
    auto processor = recordingProcessor(input, output);

    // The whole output over a 300 × 200 framebuffer.
    EXPECT_EQ(processor->targetRectForFramebufferSize({300, 200}, {0, 0, 100, 100}, {100, 100}),
              cv::Rect2d(0, 0, 300, 200));
    EXPECT_EQ(processor->sourceRectForFramebufferSize({300, 200}, {0, 0, 100, 100}, {100, 100}),
              cv::Rect2d(0, 0, 100, 100));

    // The right half of the output magnified twice over a 100 × 100 screen.
    auto screen = rgbaTexture({100, 100});
    auto fbo = MVFbo::fboWithTexture(screen);
    // Showing 50 of 100 columns across 100 pixels doubles x, while y keeps its scale. The whole
    // output therefore spans 200 × 100 and starts at -50 · 2 = -100: its left half falls outside
    // the framebuffer and is clipped, and the source rectangle stays whole.
    fbo->bindAndDrawOnScreen([&] { processor->processToFramebufferWithSize({100, 100}, {50, 0, 50, 100}); });
    ASSERT_EQ(drawer->draws().size(), 1u);
    EXPECT_EQ(drawer->draws()[0].targetRect, cv::Rect2d(-100, 0, 200, 100));
    EXPECT_EQ(drawer->draws()[0].sourceRect, cv::Rect2d(0, 0, 100, 100));
    EXPECT_FALSE(drawer->draws()[0].target);
    cv::Mat magnified, expected;
    cv::resize(image(cv::Rect(50, 0, 50, 100)), magnified, {100, 100}, 0, 0, cv::INTER_NEAREST);
    cv::flip(magnified, expected, 0);  // the screen's first row is the framebuffer's last
    EXPECT_TRUE(sameImages(screen->image(), expected));
    EXPECT_TRUE(sameImages(output->image(), untouched));

    // An output rectangle without area shows nothing.
    fbo->clearWithColor({0, 0, 0, 0});
    // A width of zero would make the magnification 100 / 0, so no draw may be issued: the count
    // stays at the 1 from before and the cleared screen stays zero.
    fbo->bindAndDrawOnScreen([&] { processor->processToFramebufferWithSize({100, 100}, {50, 0, 0, 100}); });
    EXPECT_EQ(drawer->draws().size(), 1u);
    // cv::countNonZero takes a single channel, so the four channels are laid out as one.
    EXPECT_EQ(cv::countNonZero(screen->image().reshape(1)), 0);
}

TEST_P(MVOneShotImageProcessorTest, PassthroughCopiesItsInput) {
    for (int type : {CV_8UC4, CV_16UC4, CV_8UC1}) {
        cv::Mat image = randomImage(type, {17, 9}, 8);
        // Not every context can render to half floats, so that type is skipped where the output
        // could not be drawn into.
        if (type == CV_16UC4 && !context->canRenderToHalfFloatTextures()) continue;
        auto input = MVTexture::textureWithImage(image);
        // Linear sampling at texel centres may round the last bit of a half float.
        setNearest(input);
        // The output takes its format from the input, so the comparison can be exact for the three
        // types.
        auto output = MVTexture::textureWithPropertiesOf(*input);
        auto processor = std::make_shared<MVPassthroughProcessor>(input, output);
        processor->process();
        EXPECT_TRUE(sameImages(output->image(), image)) << "type " << type;
        // A processor without settings returns a null key set, not an empty one, so code that
        // walks the keys has to test the pointer first.
        EXPECT_EQ(processor->classInputModelPropertyKeys(), nullptr);
        EXPECT_TRUE(processor->inputModel().empty());
        EXPECT_TRUE(processor->classIsPassthroughForDefaultInputModel());
        EXPECT_EQ(processor->className(), "MVPassthroughProcessor");
    }
}

TEST_P(MVOneShotImageProcessorTest, SamplesAuxiliaryTexturesUnderTheirNames) {
    cv::Mat image = photoLikeImage({24, 16}, 1), first = photoLikeImage({24, 16}, 2),
            second = photoLikeImage({24, 16}, 3);
    auto input = MVMMTexture::makeWithImage(image);
    auto overlay = MVMMTexture::makeWithImage(first);
    auto output = rgbaTexture({24, 16});
    // The dictionary key has to be the sampler's name in the fragment shader, since that is how
    // the texture finds its uniform.
    MVOneShotImageProcessor processor(MVPassthroughShaderVsh::source(), kOverlayFsh, input,
                                      {{"overlayTexture", overlay}}, output);
    processor.process();
    Difference d = difference(output->image(), halfway(image, first));
    EXPECT_LE(d.max, 1) << d;

    // An empty dictionary leaves the earlier overlay on the drawer; a new one replaces it.
    processor.setAuxiliaryTextures({});
    EXPECT_TRUE(processor.auxiliaryTextures().empty());
    processor.process();
    EXPECT_LE(difference(output->image(), halfway(image, first)).max, 1);
    // The test keeps no pointer to this new texture, so the processor's side has to hold it until
    // process() samples it.
    processor.setAuxiliaryTextures({{"overlayTexture", MVMMTexture::makeWithImage(second)}});
    processor.process();
    EXPECT_LE(difference(output->image(), halfway(image, second)).max, 1);
}

TEST_P(MVOneShotImageProcessorTest, RefusesMissingPartsAndUnfitPrograms) {
    auto texture = rgbaTexture({4, 4});
    std::string reason =
        reasonOf<MVInvalidArgumentException>([&] { MVOneShotBaseImageProcessor(nullptr, texture, {}, texture); });
    EXPECT_CONTAINS(reason, "Parameter assertion failure: drawer in ");

    EXPECT_THROW(MVPassthroughProcessor(nullptr, texture), MVInvalidArgumentException);
    reason = reasonOf<MVInternalInconsistencyException>([&] {
        MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source(), texture,
                                {{"overlayTexture", texture}}, texture);
    });
    EXPECT_CONTAINS(reason, "Given uniform 'overlayTexture' is not one of the program's uniforms");

    // A program without the drawing frame's uniforms, one that does not compile, and one that
    // lacks what the factory demands.
    const char* bareVsh =
        "attribute vec4 position; attribute vec2 texcoord; varying highp vec2 vTexcoord;"
        "void main() { vTexcoord = texcoord; gl_Position = position; }";
    // The shader is valid GLSL but declares no uniforms, so the refusal comes from the uniform
    // check and not from the compiler.
    reason = reasonOf<MVInvalidArgumentException>(
        [&] { MVOneShotImageProcessor(bareVsh, MVPassthroughShaderFsh::source(), texture, texture); });
    EXPECT_CONTAINS(reason, "At least one of the required uniforms");
    EXPECT_THROW(
        MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), "void main() { nonsense; }", texture, texture),
        MVException);
    MVVerifierProgramFactory demanding({"strength"});
    reason = reasonOf<MVInvalidArgumentException>([&] {
        MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source(), texture, texture,
                                demanding);
    });
    EXPECT_CONTAINS(reason, "Program must contain the uniform 'strength'");
}

}  // namespace
