// The machinery shared by the film looks, exercised through the black-and-white processor, the
// concrete film processor of the engine.
#include "MVEngine/processors/effects/MVFilmProcessor.h"
#include "MVEngine/processors/effects/MVLocalContrastDetails.h"

#include <cmath>
#include <functional>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVBWProcessor.h"
#include "MVEngine/processors/effects/MVCurve.h"
#include "MVEngine/processors/effects/MVProceduralVignetting.h"
#include "platform/foundation/RunLoop.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_film_processor_tests {

// The fixture holds the texture pair that the processor under test also holds, so a test can load
// new contents into the input or read the output without going through the processor. Several
// tests build further processors over the same pair; these draw into one output, and an earlier
// result has to be copied before the next pass.
class MVFilmProcessorTest : public GPUTest {
protected:
    // Replaces both members on each call, so input and output belong to the processor made last.
    // The output has the size of the input, which lets the tests compare results pixel for pixel.
    std::shared_ptr<MVBWProcessor> processorOfSize(cv::Size size) {
        input = MVMMTexture::makeWithImage(photoLikeImage(size));
        output = rgbaTexture(size);
        return std::make_shared<MVBWProcessor>(input, output);
    }

    std::shared_ptr<MVTexture> input, output;
};
INSTANTIATE_GPU_TEST(MVFilmProcessorTest);

MVVector2 vector2(const pf::Value& value) {
    return MVVector2Value(value);
}
MVVector3 vector3(const pf::Value& value) {
    return MVVector3Value(value);
}

// Taken from a 256 x 1 gradient texture this is a single row of 256 bytes, the same shape as the
// tone table, so the two can be compared directly.
cv::Mat alphaOf(const cv::Mat& rgba) {
    cv::Mat alpha;
    cv::extractChannel(rgba, alpha, 3);
    return alpha;
}

// The tone table by the description, in plain arithmetic on the curves' entries: each blend is
// rounded to a level, contrast before brightness, then exposure and offset, clamped to 0..255.
// Single precision and halves to even, as OpenCV's 8-bit arithmetic rounds.
std::vector<int> referenceTone(double brightness, double contrast, double exposure, double offset) {
    // The sign picks the curve and the magnitude becomes the blend weight: contrast -0.25 blends a
    // quarter of the negative curve in. Zero picks the positive curve at weight 0, which leaves
    // the level as it was.
    const cv::Mat_<uchar> contrastCurve = contrast >= 0 ? MVCurve::positiveContrast() : MVCurve::negativeContrast();
    const cv::Mat_<uchar> brightnessCurve =
        brightness >= 0 ? MVCurve::positiveBrightness() : MVCurve::negativeBrightness();
    // nearbyint under the default rounding mode sends 2.5 to 2 and 3.5 to 4, where std::round
    // would give 3 and 4. The clamp comes after the rounding and keeps the result usable as a
    // table index.
    auto level = [](float value) { return static_cast<int>(std::clamp(std::nearbyint(value), 0.0f, 255.0f)); };
    auto blend = [&](int i, int curve, double weight) {
        const auto w = static_cast<float>(std::abs(weight));
        return level(static_cast<float>(i) * (1 - w) + static_cast<float>(curve) * w);
    };
    std::vector<int> tone;
    for (int i = 0; i < 256; ++i) {
        const int c = blend(i, contrastCurve(0, i), contrast);
        // The brightness curve is read at the level that contrast produced, not at i. Since the
        // curves are not straight lines, swapping the two blends would give another table.
        const int b = blend(c, brightnessCurve(0, c), brightness);
        // Exposure counts in stops and offset in fractions of the full range, and the two share
        // one rounding. With b = 100, exposure 0.75 and offset 0.05 the value is 100 * 1.6818 +
        // 12.75 = 180.93, so the level is 181.
        tone.push_back(
            level(static_cast<float>(b) * static_cast<float>(std::exp2(exposure)) + static_cast<float>(255 * offset)));
    }
    return tone;
}

TEST_P(MVFilmProcessorTest, TheVignettingTextureIsTheInputAtMost256OnItsLongerSideAndNeverBelowOnePixel) {
    // The scale is 256 over the longer side when that side exceeds 256, and 1 otherwise. For 4000
    // x 3000 it is 0.064, giving 256 x 192; 100 x 50 is not enlarged. For 10000 x 10 the shorter
    // side comes to 0.256, which rounds to 0 and is held at 1.
    const struct {
        cv::Size2d input, vignetting;
    } cases[] = {
        {{4000, 3000}, {256, 192}}, {{100, 50}, {100, 50}},   {{10000, 10}, {256, 1}},
        {{10, 10000}, {1, 256}},    {{256, 256}, {256, 256}}, {{1000, 2}, {256, 1}},  // 0.512 rounds up to 1
        {{1000, 3}, {256, 1}},                                                        // 0.768 rounds to 1
        {{1000, 6}, {256, 2}},                                                        // 1.536 rounds to 2
    };
    for (const auto& c : cases)
        EXPECT_EQ(MVFilmProcessor::vignettingTextureSizeForInputSize(c.input), c.vignetting) << c.input;

    auto processor = processorOfSize({300, 40});
    // 40 * 256 / 300 = 34.13, rounded to 34. The mask needs one value per texel, hence the single
    // 8-bit channel.
    EXPECT_EQ(processor->auxiliaryTextures().at("vignettingTexture")->size(), cv::Size2d(256, 34));
    EXPECT_EQ(processor->auxiliaryTextures().at("vignettingTexture")->pixelFormat().value(), MVGLPixelFormatR8Unorm);
}

TEST_P(MVFilmProcessorTest, TheToneTableFollowsTheCurvesContrastFirstThenBrightnessExposureAndOffset) {
    auto processor = processorOfSize({16, 16});
    // At the defaults the table is the identity curve.
    EXPECT_TRUE(sameImages(processor->toneTable(), MVCurve::identity()));

    const struct {
        double brightness, contrast, exposure, offset;
    } cases[] = {
        {0.5, 0, 0, 0}, {-0.7, 0, 0, 0},   {0, 0.6, 0, 0},        {0, -0.25, 0, 0}, {1, 1, 0, 0},
        {-1, -1, 0, 0}, {0.3, -0.8, 0, 0}, {0.2, 0.7, 0.3, -0.1}, {0, 0, -1, 0.2},  {-0.4, 0.45, 0.75, 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "brightness " << c.brightness << ", contrast " << c.contrast << ", exposure "
                                        << c.exposure << ", offset " << c.offset);
        // The processor keeps its values from one case to the next, so the four are set each time,
        // zeros included. The table is then read without a pass in between: it follows the model,
        // not the last drawing.
        processor->setBrightness(c.brightness);
        processor->setContrast(c.contrast);
        processor->setExposure(c.exposure);
        processor->setOffset(c.offset);
        const cv::Mat_<uchar> table = processor->toneTable();
        const std::vector<int> reference = referenceTone(c.brightness, c.contrast, c.exposure, c.offset);
        // Two limits work together. A single level may be off by one, but at most 3 of the 256 may
        // be, so a systematic difference such as truncating instead of rounding does not slip
        // through the tolerance of the single level.
        int offByOne = 0;
        for (int i = 0; i < 256; ++i) {
            // A blend within a rounding error of a half may land on the other level.
            EXPECT_LE(std::abs(table(0, i) - reference[i]), 1) << "level " << i;
            offByOne += table(0, i) != reference[i];
        }
        EXPECT_LE(offByOne, 3);
    }

    // Exposure and offset alone, by hand.
    processor->resetInputModel();
    // The reset clears the brightness, contrast and offset left by the last case, which would
    // otherwise bend the table. One stop doubles the levels: 100 becomes 200, and from 128 on the
    // result is clamped to 255.
    processor->setExposure(1);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(processor->toneTable()(0, i), std::min(2 * i, 255)) << i;
    processor->setExposure(0);
    // An offset of -1 takes 255 from each level, so even 255 ends at 0; an offset of 1 lifts even
    // 0 to 255. Exposure goes back to 0 first so that the shift acts on the identity.
    processor->setOffset(-1);
    EXPECT_EQ(cv::countNonZero(processor->toneTable()), 0);
    processor->setOffset(1);
    // Comparing a matrix with a number gives a mask that is nonzero where the comparison holds, so
    // a count of zero means no entry differs from 255.
    EXPECT_EQ(cv::countNonZero(processor->toneTable() != 255), 0);
}

TEST_P(MVFilmProcessorTest, ToneUpdatesPackTheTableIntoAlphaAndAlternateBetweenTheTwoTextures) {
    auto processor = processorOfSize({32, 24});
    // Both textures are kept for the whole test, because the checks below compare by identity
    // which of them is bound.
    const auto a = processor->colorGradientTextureA(), b = processor->colorGradientTextureB();
    ASSERT_NE(a, b);
    EXPECT_EQ(a->size(), cv::Size2d(256, 1));
    EXPECT_EQ(a->pixelFormat().value(), MVGLPixelFormatRGBA8Unorm);
    // Initialisation marks the table; nothing is written before the first pass.
    EXPECT_TRUE(processor->shouldUpdateToneLUT());
    // The flag names the texture the next update will write, not the one now bound. False here
    // means that the first update goes to A.
    EXPECT_FALSE(processor->shouldUseColorGradientTextureB());

    processor->process();
    EXPECT_FALSE(processor->shouldUpdateToneLUT());
    // Writing A turned the flag over, so A is bound while the flag already points at B.
    EXPECT_TRUE(processor->shouldUseColorGradientTextureB());
    EXPECT_EQ(processor->auxiliaryTextures().at("colorGradient"), a);
    // The identity curve in alpha beside the black-to-white ramp.
    EXPECT_TRUE(sameImages(alphaOf(a->image()), MVCurve::identity()));

    // A pass with nothing marked writes nothing.
    const std::string generation = a->generationID();
    processor->process();
    // Writing the same table again would leave the same pixels, so comparing images could not show
    // a needless update. The generation ID changes with a write and therefore can.
    EXPECT_EQ(a->generationID(), generation);
    EXPECT_TRUE(processor->shouldUseColorGradientTextureB());

    processor->setContrast(0.5);
    processor->process();
    EXPECT_EQ(processor->auxiliaryTextures().at("colorGradient"), b);
    EXPECT_TRUE(sameImages(alphaOf(b->image()), processor->toneTable()));
    // The update for the new contrast went to B and left A, which the previous pass had bound,
    // untouched.
    EXPECT_EQ(a->generationID(), generation);
    EXPECT_FALSE(processor->shouldUseColorGradientTextureB());

    processor->setBrightness(-0.5);
    processor->process();
    EXPECT_EQ(processor->auxiliaryTextures().at("colorGradient"), a);
    EXPECT_TRUE(sameImages(alphaOf(a->image()), processor->toneTable()));
    // Three updates: A, B, A.
    EXPECT_TRUE(processor->shouldUseColorGradientTextureB());
}

// OpenCV's equalisation of OpenCV's luminance less that luminance, smoothed by a Gaussian of sigma
// 2, in levels.
cv::Mat localContrastReference(const cv::Mat& rgba) {
    // The luminance is 8-bit, as the equalisation works on it, but the difference is signed.
    cv::Mat gray, equalised, a, b;
    cv::cvtColor(rgba, gray, cv::COLOR_RGBA2GRAY);
    cv::createCLAHE(3.0, cv::Size(8, 8))->apply(gray, equalised);
    // Both images become floats before the subtraction. In 8 bits OpenCV saturates, and places
    // that the equalisation darkens would come out as 0 instead of a negative value.
    gray.convertTo(a, CV_32F);
    equalised.convertTo(b, CV_32F);
    cv::Mat difference = b - a;
    // An empty kernel size makes OpenCV derive the kernel from sigma.
    cv::GaussianBlur(difference, difference, cv::Size(), 2, 2, cv::BORDER_REFLECT);
    return difference;
}

TEST_P(MVFilmProcessorTest, TheDetailsTextureIsTheSmoothLocalContrastRebuiltOnlyForNewInputContents) {
    auto processor = processorOfSize({160, 120});
    // The details are built by the first pass that needs them, not when the processor is made, so
    // there is no binding yet.
    EXPECT_FALSE(processor->auxiliaryTextures().contains("detailsTexture"));
    processor->process();
    const auto details = processor->auxiliaryTextures().at("detailsTexture");
    // The local contrast has both signs and a fractional part after smoothing, which a half-float
    // channel can hold and an 8-bit one cannot.
    EXPECT_EQ(details->pixelFormat().value(), MVGLPixelFormatR16Float);
    EXPECT_EQ(details->size(), cv::Size2d(160, 120));
    // The generation ID of the input is stored beside the details. A pass compares it with the
    // current one to decide whether the details still fit.
    EXPECT_EQ(processor->detailsTextureGenerationID(), input->generationID());

    // Up to the rounding of the luminance, which the equalisation may stretch.
    const cv::Mat levels = 255 * MVLocalContrastDetails::floatImageOfTexture(*details);
    Difference d = difference(levels, localContrastReference(input->image()));
    EXPECT_LE(d.mean, 0.5) << d;
    EXPECT_LE(d.max, 4) << d;

    // Neither a whole nor a partial pass rebuilds anything while the input is unchanged: the
    // binding is still the same object, not merely an equal one.
    processor->process();
    processor->processInRect({0, 0, 16, 16});
    EXPECT_EQ(processor->auxiliaryTextures().at("detailsTexture"), details);

    input->load(photoLikeImage({160, 120}, 99));
    // A pass over a 16 x 16 corner still rebuilds the details for the whole input, as the
    // comparison below covers the full image.
    processor->processInRect({0, 0, 16, 16});
    const auto rebuilt = processor->auxiliaryTextures().at("detailsTexture");
    // The old texture is still held by this test, so its address cannot have been reused and a
    // different pointer really means a new texture.
    EXPECT_NE(rebuilt, details);
    EXPECT_EQ(processor->detailsTextureGenerationID(), input->generationID());
    EXPECT_LE(
        difference(255 * MVLocalContrastDetails::floatImageOfTexture(*rebuilt), localContrastReference(input->image()))
            .mean,
        0.5);
}

// Details built in the background are the ones a pass builds itself, bit for bit. While the
// queue is held back, a screen pass draws without them (a structure of zero) and a whole pass runs
// every step on its own thread instead of waiting for blocks that cannot run.
TEST_P(MVFilmProcessorTest, DetailsBuiltInTheBackgroundEqualThoseBuiltInPlace) {
    // The ready callbacks are waited for by running the main loop from this thread, so it has to
    // be declared the main thread before the first background build.
    pf::RunLoop::declareMainThread();
    auto reference = processorOfSize({160, 120});
    reference->setStructure(0.8);
    reference->process();
    // The pictures are cloned because the same output is drawn again just below, at structure 0.
    // That second picture is what a screen pass is expected to show while the details are missing.
    const cv::Mat expectedDetails = reference->auxiliaryTextures().at("detailsTexture")->image().clone();
    const cv::Mat expectedOutput = output->image().clone();
    reference->setStructure(0);
    reference->process();
    const cv::Mat withoutStructure = output->image().clone();

    auto queue = MVGPUQueue::make(MVGLContext::currentContext());
    const cv::Rect2d whole(0, 0, 160, 120);
    {
        // Held back: nothing runs in the background.
        auto processor = std::make_shared<MVBWProcessor>(input, output);
        // The structure has to differ from 0, otherwise a pass with details and one without would
        // draw the same picture and the checks below would prove nothing.
        processor->setStructure(0.8);
        // The queue is paused before the build is requested. In the other order some steps could
        // already have run, and the processor might not be waiting any more.
        queue->pauseWhileBlocking();
        int readyCalls = 0;
        // The counter is captured by reference and lives in this block, so the block must not end
        // before the callback has come; the wait further down sees to that.
        processor->prepareDetailsInBackground(queue, [&] { ++readyCalls; });
        EXPECT_TRUE(processor->isWaitingForDetails());
        auto screen = rgbaTexture({160, 120});
        MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(
            [&] { processor->processToFramebufferWithSize({160, 120}, whole); });
        cv::Mat shown;
        // Drawing on screen turns the rows over. Flipping about the horizontal axis brings them
        // back to the order of the offscreen picture.
        cv::flip(screen->image(), shown, 0);
        EXPECT_LE(difference(shown, withoutStructure).max, 1);
        // The screen pass drew without the details but did not give them up: the request is still
        // open afterwards.
        EXPECT_TRUE(processor->isWaitingForDetails());

        // The queue is still paused here, so a pass that waited for it would hang. The processor
        // instead finishes the build in place and closes the request.
        processor->process();
        EXPECT_FALSE(processor->isWaitingForDetails());
        // NORM_INF is the largest absolute difference, so 0 demands equality in each value and not
        // just a small average.
        EXPECT_EQ(cv::norm(processor->auxiliaryTextures().at("detailsTexture")->image(), expectedDetails, cv::NORM_INF),
                  0);
        EXPECT_EQ(cv::norm(output->image(), expectedOutput, cv::NORM_INF), 0);
        // The queue has to run again before the wait, since the ready call comes from the steps
        // still queued in it.
        queue->resume();
        // The queued steps find the work done; the processor did not go, so it still hears once.
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return readyCalls > 0; }, 60)) << "no ready call";
        EXPECT_EQ(readyCalls, 1);
    }
    {
        // Running: the screen hears when the details are ready, and the next pass takes them.
        auto processor = std::make_shared<MVBWProcessor>(input, output);
        processor->setStructure(0.8);
        bool ready = false;
        processor->prepareDetailsInBackground(queue, [&] { ready = true; });
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return ready; }, 60)) << "the build never finished";
        // By the time the callback runs the processor has stopped waiting, so a screen may redraw
        // directly from it.
        EXPECT_FALSE(processor->isWaitingForDetails());
        processor->process();
        EXPECT_EQ(cv::norm(processor->auxiliaryTextures().at("detailsTexture")->image(), expectedDetails, cv::NORM_INF),
                  0);
        EXPECT_EQ(cv::norm(output->image(), expectedOutput, cv::NORM_INF), 0);
    }
}

TEST_P(MVFilmProcessorTest, GrainTexturesTileOrMatchTheOutputAndSetTheirScaling) {
    // The wrap mode is set after the texture is made and decides, together with the size, whether
    // the texture can serve as grain.
    auto tiling = [](cv::Size size, unsigned wrap) {
        auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
        texture->setWrap(wrap);
        return texture;
    };
    const unsigned repeat = MVFilmProcessor::kRepeatWrap, clamp = 0x812F;  // GL_CLAMP_TO_EDGE
    // A repeating texture may differ in size from the output, as 512 x 512 does over 300 x 200. A
    // clamped one has to match it exactly: 300 x 300 passes over 300 x 300 and fails over 1024 x
    // 1024.
    const struct {
        cv::Size output, grain;
        unsigned wrap;
        bool valid;
    } cases[] = {
        {{1024, 1024}, {512, 512}, repeat, true}, {{300, 200}, {512, 512}, repeat, true},
        {{300, 300}, {300, 300}, clamp, true},    {{1024, 1024}, {300, 300}, clamp, false},
        {{1024, 1024}, {512, 512}, clamp, false}, {{1024, 1024}, {512, 256}, repeat, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "grain " << c.grain << " over " << c.output);
        // Validity depends on the output size, so each case needs a processor of its own.
        MVBWProcessor processor(rgbaTexture(c.output), rgbaTexture(c.output));
        EXPECT_EQ(processor.isValidGrainTexture(tiling(c.grain, c.wrap)), c.valid);
    }

    auto processor = processorOfSize({1024, 768});
    // The default grain is one texel, so the scaling is the output size.
    EXPECT_EQ(vector2(processor->objectForKeyedSubscript("grainScaling")), (MVVector2{1024, 768}));
    // The scaling is the output size over the grain size, the number of tiles along each side:
    // 1024 / 256 = 4 and 768 / 256 = 3. One grain texel then covers one output pixel.
    auto grain = tiling({256, 256}, repeat);
    processor->setGrainTexture(grain);
    EXPECT_EQ(vector2(processor->objectForKeyedSubscript("grainScaling")), (MVVector2{4, 3}));
    EXPECT_EQ(processor->auxiliaryTextures().at("grainTexture"), grain);

    // Refused textures leave texture, binding and scaling as they were; none is no exception.
    for (const auto& refused : {tiling({256, 256}, clamp), std::shared_ptr<MVTexture>()}) {
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { processor->setGrainTexture(refused); }),
                        "Grain texture should be either tileable or match the output size.");
        EXPECT_EQ(processor->grainTexture(), grain);
        EXPECT_EQ(processor->auxiliaryTextures().at("grainTexture"), grain);
        EXPECT_EQ(vector2(processor->objectForKeyedSubscript("grainScaling")), (MVVector2{4, 3}));
    }
    // A clamped texture is accepted here because it has the size of the output; it covers it once,
    // hence a scaling of 1 in both directions.
    auto exact = tiling({1024, 768}, clamp);
    processor->setGrainTexture(exact);
    EXPECT_EQ(vector2(processor->objectForKeyedSubscript("grainScaling")), (MVVector2{1, 1}));
}

TEST_P(MVFilmProcessorTest, TheGrainMixerIsStoredNormalisedAndAZeroMixerStaysZero) {
    auto processor = processorOfSize({16, 16});
    EXPECT_EQ(processor->grainChannelMixer(), (MVVector3{1, 0, 0}));
    // The weights are divided by their sum: {1, 1, 0} sums to 2 and is stored as {0.5, 0.5, 0},
    // and {0.2, 0, 0} becomes {1, 0, 0}.
    const struct {
        MVVector3 given, stored;
    } cases[] = {
        {{1, 1, 1}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
        {{0.2f, 0, 0}, {1, 0, 0}},
        {{1, 1, 0}, {0.5f, 0.5f, 0}},
        {{0.25f, 0.5f, 0.25f}, {0.25f, 0.5f, 0.25f}},
        // No sum to divide by: kept, so the shader gets weights and not NaNs.
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        processor->setGrainChannelMixer(c.given);
        const MVVector3 stored = processor->grainChannelMixer(),
                        sent = vector3(processor->objectForKeyedSubscript("grainChannelMixer"));
        EXPECT_FLOAT_EQ(stored.x, c.stored.x);
        EXPECT_FLOAT_EQ(stored.y, c.stored.y);
        EXPECT_FLOAT_EQ(stored.z, c.stored.z);
        // Getter, uniform and input model have to agree on the normalised value. If the model kept
        // the given one, it would describe other weights than the shader uses.
        EXPECT_EQ(sent, stored);
        EXPECT_EQ(processor->inputModel().get("grainChannelMixer"), valueWithMVVector3(stored));
    }
    // The range applies to the components as given, before normalising. Checked afterwards, {1.5,
    // 0, 0} would already be {1, 0, 0} and {0, -0.1, 0} would be {0, 1, 0}, and both would pass.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        processor->setGrainChannelMixer({1.5f, 0, 0});
                    }),
                    "grainChannelMixer <= self.maxGrainChannelMixer");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        processor->setGrainChannelMixer({0, -0.1f, 0});
                    }),
                    "grainChannelMixer >= self.minGrainChannelMixer");
    EXPECT_EQ(processor->grainChannelMixer(), (MVVector3{0, 0, 0}));
}

TEST_P(MVFilmProcessorTest, TheFrameWidthIsOneLengthAsFractionsOfWidthAndHeight) {
    // The thickness is 0.07 of the shorter side times the width, divided by each side in turn. For
    // 400 x 300 at 0.5 that is 10.5 pixels: 10.5 / 400 = 0.02625 and 10.5 / 300 = 0.035. A
    // negative width keeps its sign in both fractions.
    const struct {
        cv::Size input;
        double width;
        MVVector2 remapped;
    } cases[] = {
        {{2000, 1000}, 1, {0.035f, 0.07f}},    {{1000, 2000}, 1, {0.07f, 0.035f}},
        {{1000, 1000}, 1, {0.07f, 0.07f}},     {{2000, 1000}, -1, {-0.035f, -0.07f}},
        {{1000, 2000}, -1, {-0.07f, -0.035f}}, {{400, 300}, 0.5, {0.02625f, 0.035f}},
    };
    for (const auto& c : cases) {
        MVBWProcessor processor(rgbaTexture(c.input), rgbaTexture(c.input));
        const MVVector2 remapped = processor.remapFrameWidth(c.width);
        EXPECT_FLOAT_EQ(remapped.x, c.remapped.x) << c.input;
        EXPECT_FLOAT_EQ(remapped.y, c.remapped.y) << c.input;
        processor.setFrameWidth(c.width);
        EXPECT_EQ(vector2(processor.objectForKeyedSubscript("frameWidth")), remapped);
    }
}

TEST_P(MVFilmProcessorTest, ParametersCheckTheirRangesAndWriteTheirUniforms) {
    auto processor = processorOfSize({16, 16});
    // The vignette uniform is (intensity + 1) / 2, so the default intensity of 0 arrives as 0.5,
    // -1 as 0 and 0.5 as 0.75. The other three are passed on unchanged.
    EXPECT_EQ(processor->objectForKeyedSubscript("vignetteIntensity").doubleValue(), 0.5);
    EXPECT_EQ(processor->objectForKeyedSubscript("grainAmplitude").doubleValue(), 1);
    EXPECT_EQ(processor->objectForKeyedSubscript("structure").doubleValue(), 0);
    EXPECT_EQ(processor->objectForKeyedSubscript("colorGradientFade").doubleValue(), 0);

    processor->setVignetteIntensity(-1);
    EXPECT_EQ(processor->objectForKeyedSubscript("vignetteIntensity").doubleValue(), 0);
    processor->setVignetteIntensity(0.5);
    EXPECT_EQ(processor->objectForKeyedSubscript("vignetteIntensity").doubleValue(), 0.75);
    processor->setStructure(-0.4);
    EXPECT_FLOAT_EQ(processor->objectForKeyedSubscript("structure").floatValue(), -0.4f);
    processor->setGrainAmplitude(0.25);
    EXPECT_EQ(processor->objectForKeyedSubscript("grainAmplitude").doubleValue(), 0.25);
    processor->setColorGradientFade(0.6);
    EXPECT_FLOAT_EQ(processor->objectForKeyedSubscript("colorGradientFade").floatValue(), 0.6f);

    // This pass clears the tone mark that initialisation set. Without it the check at the end
    // could not tell whether a refused setter had marked the table.
    processor->process();
    auto& p = *processor;
    // The NAN case depends on how the test is written: comparisons with NaN are false, so
    // requiring exposure >= min refuses it, while rejecting exposure < min would let it in.
    const struct {
        std::function<void()> set;
        const char* condition;
    } refused[] = {
        {[&] { p.setBrightness(1.5); }, "brightness <= self.maxBrightness"},
        {[&] { p.setContrast(-1.01); }, "contrast >= self.minContrast"},
        {[&] { p.setExposure(NAN); }, "exposure >= self.minExposure"},
        {[&] { p.setOffset(2); }, "offset <= self.maxOffset"},
        {[&] { p.setStructure(-2); }, "structure >= self.minStructure"},
        {[&] { p.setColorGradientFade(-0.1); }, "colorGradientFade >= self.minColorGradientFade"},
        {[&] { p.setGrainAmplitude(1.1); }, "grainAmplitude <= self.maxGrainAmplitude"},
        {[&] { p.setVignetteIntensity(1.5); }, "vignetteIntensity <= self.maxVignetteIntensity"},
        {[&] { p.setFrameWidth(-1.5); }, "frameWidth >= self.minFrameWidth"},
    };
    const pf::Dictionary before = processor->inputModel();
    for (const auto& r : refused) EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(r.set), r.condition);
    // Nothing changed, and nothing was marked for rebuilding.
    EXPECT_EQ(processor->inputModel(), before);
    EXPECT_FALSE(processor->shouldUpdateToneLUT());
    EXPECT_EQ(processor->objectForKeyedSubscript("vignetteIntensity").doubleValue(), 0.75);
}

TEST_P(MVFilmProcessorTest, TheVignetteShapeGoesToTheVignettingProcessorAndRendersOncePerChange) {
    auto processor = processorOfSize({64, 48});
    const auto vignetting = processor->auxiliaryTextures().at("vignettingTexture");
    ASSERT_TRUE(processor->vignetteProcessor());
    EXPECT_EQ(processor->vignetteProcessor()->outputTexture(), vignetting);
    const struct {
        const char* key;
        double min, max, value;
    } shapes[] = {{"vignetteSpread", 0, 100, 100}, {"vignetteCorner", 2, 16, 2}, {"vignetteTransition", 0, 1, 0}};
    const std::string suffix[] = {"Spread", "Corner", "Transition"};
    // The limits and defaults are looked up by names put together from a prefix and the suffix,
    // such as maxVignetteCorner, so these keys must stay reachable by name.
    for (int i = 0; i < 3; ++i) {
        const std::string name = suffix[i];
        EXPECT_EQ(processor->valueForKey("minVignette" + name)->doubleValue(), shapes[i].min);
        EXPECT_EQ(processor->valueForKey("maxVignette" + name)->doubleValue(), shapes[i].max);
        EXPECT_EQ(processor->valueForKey("defaultVignette" + name)->doubleValue(), shapes[i].value);
        EXPECT_EQ(processor->inputModel().get(shapes[i].key).doubleValue(), shapes[i].value);
    }

    // Initialisation marks the mask; the first pass renders it, the next renders nothing.
    EXPECT_TRUE(processor->vignetteProcessorInputChanged());
    processor->process();
    EXPECT_FALSE(processor->vignetteProcessorInputChanged());
    std::string generation = vignetting->generationID();
    processor->process();
    EXPECT_EQ(vignetting->generationID(), generation);

    // Two changes between passes: one rendering.
    processor->setVignetteSpread(40);
    // The setters hand the shape to the vignetting processor at once but leave the rendering to
    // the next pass. The unchanged generation ID below shows that none of the four calls drew the
    // mask.
    processor->setVignetteSpread(60);
    processor->setVignetteCorner(8);
    processor->setVignetteTransition(0.5);
    EXPECT_EQ(processor->vignetteProcessor()->spread(), 60);
    EXPECT_EQ(processor->vignetteProcessor()->corner(), 8);
    EXPECT_EQ(processor->vignetteProcessor()->transition(), 0.5);
    EXPECT_EQ(vignetting->generationID(), generation);
    // Even a pass over 8 x 8 pixels has to render the complete mask, because it also clears the
    // mark and the whole pass after it renders nothing.
    processor->processInRect({0, 0, 8, 8});
    EXPECT_NE(vignetting->generationID(), generation);
    generation = vignetting->generationID();
    processor->process();
    EXPECT_EQ(vignetting->generationID(), generation);

    // Out of range: the vignetting processor refuses it and nothing is marked.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { processor->setVignetteSpread(101); }),
                    "spread <= self.maxSpread");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { processor->setVignetteCorner(1); }),
                    "corner >= self.minCorner");
    // The passes above cleared the mark, so one found here could have come from the refused
    // setters alone.
    EXPECT_FALSE(processor->vignetteProcessorInputChanged());
    EXPECT_EQ(processor->vignetteSpread(), 60);
}

TEST_P(MVFilmProcessorTest, TheVignetteIntensityDarkensOrLightensByTheMask) {
    // A flat photo of the mask's own size, so that the mask maps texel to pixel.
    input = MVMMTexture::makeWithImage(cv::Mat(48, 64, CV_8UC4, cv::Scalar(200, 200, 200, 255)));
    output = rgbaTexture({64, 48});
    MVBWProcessor processor(input, output);
    // Spread and transition are chosen so that the mask holds weights near 0 as well as above 0.5,
    // which is asserted below before the intensities are compared.
    processor.setVignetteSpread(80);
    processor.setVignetteTransition(0.3);
    auto red = [&] {
        processor.process();
        cv::Mat channel;
        cv::extractChannel(output->image(), channel, 0);
        return channel;
    };
    // At the default intensity the mask has no effect and the flat 200 comes through within one
    // level, so the later differences come from the intensity.
    cv::Mat flat = red();
    double low, high;
    cv::minMaxLoc(flat, &low, &high);
    EXPECT_GE(low, 199);
    EXPECT_LE(high, 201);

    cv::Mat mask;
    processor.auxiliaryTextures().at("vignettingTexture")->image().convertTo(mask, CV_32F, 1 / 255.0);
    cv::minMaxLoc(mask, &low, &high);
    ASSERT_LT(low, 0.05);
    ASSERT_GT(high, 0.5);
    // At weight 1 the first case gives 200 / 8 = 25 and the second 200 * 2^-1.5 = 70.7. Lightening
    // instead moves linearly towards white: weight 0.5 gives 227.5 and weight 1 gives 255.
    const struct {
        double intensity;
        std::function<double(double weight)> expected;
    } cases[] = {
        // Darkening in stops, as a lens darkens: three at full weight and intensity.
        {-1, [](double w) { return 200 * std::exp2(-3 * w); }},
        {-0.5, [](double w) { return 200 * std::exp2(-1.5 * w); }},
        {1, [](double w) { return 200 + 55 * w; }},
    };
    for (const auto& c : cases) {
        processor.setVignetteIntensity(c.intensity);
        const cv::Mat result = red();
        // Every third pixel in both directions is enough for a smooth mask. The tolerance of 2
        // levels leaves room for the 8-bit rounding of mask and output.
        for (int y = 0; y < 48; y += 3)
            for (int x = 0; x < 64; x += 3)
                ASSERT_NEAR(result.at<uchar>(y, x), c.expected(mask.at<float>(y, x)), 2)
                    << "intensity " << c.intensity << " at " << x << ", " << y;
    }
}

}  // namespace mv_film_processor_tests
}  // namespace
