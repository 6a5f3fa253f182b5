/*
 * Checks the image frame layer by drawing it on the GPU and comparing the pixels with a CPU
 * reference, with OpenCV compositing or with the processor's own unspecialised program. The
 * drawing tests build a QVImageFrame from textures, hand it to a processor with a colour and other
 * parameters, call process() and read the output texture back. The other tests mostly read
 * properties and uniforms, covering proportions, refused values, copied parameters and defaults.
 * Pixel comparisons allow a few levels or a small share of differing pixels, since GPU and CPU
 * arithmetic do not round alike.
 */
#include "app/features/common/frames/QVImageFrameProcessor.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/features/common/frames/QVImageFrameFsh.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/app/features/common/frames/FrameTestSupport.h"

namespace {

using frametest::LayerParameters;

// The helpers build textures of the formats the tests need. expectLayerAsDefined passes one set of
// LayerParameters to both the processor and the reference, so a parameter added to the layer has
// to be handed to both sides there or the two will drift apart.
class QVImageFrameProcessorTest : public gputest::GPUTest3 {
protected:
    static std::shared_ptr<MVTexture> texture(const cv::Mat& image) { return MVTexture::textureWithImage(image); }
    static std::shared_ptr<MVTexture> redTexture(cv::Size size) {
        return MVTexture::byteRedTextureWithSize(cv::Size2d(size));
    }
    static std::shared_ptr<MVTexture> rgba(cv::Size size) {
        return MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    }

    // Runs one layer with these textures and parameters over `source` and compares it with the
    // written definition.
    void expectLayerAsDefined(const cv::Mat& source, const cv::Mat& frameMask, const cv::Mat& base,
                              const cv::Mat& baseMask, const LayerParameters& p) {
        // The output takes the source's size, so reference and result can be compared pixel by
        // pixel without resampling.
        auto input = texture(source), output = rgba(source.size());
        QVImageFrameProcessor processor(input, output);
        processor.setImageFrame(std::make_shared<QVImageFrame>(texture(base), texture(baseMask), texture(frameMask),
                                                               p.frameType, p.mapBaseToFullImageSize));
        processor.setWidthFactor(p.widthFactor);
        processor.setColor({p.color[0], p.color[1], p.color[2]});
        processor.setGlobalBaseMaskAlpha(p.globalBaseMaskAlpha);
        processor.setGlobalFrameMaskAlpha(p.globalFrameMaskAlpha);
        processor.process();
        // The repetition factor comes from the processor itself, so a wrong factor would shift
        // both sides alike and go unnoticed here. RepetitionFactorFollowsTheInputsProportions
        // checks its values on their own.
        const cv::Mat expected = frametest::referenceLayer(
            frametest::unitFloats(source), frametest::unitFloats(frameMask), frametest::unitFloats(base),
            frametest::unitFloats(baseMask), p, processor.repetitionFactor());
        const auto d = frametest::levelDifference(output->image(), expected, 3);
        // Hard steps of the definition (the corner squares' edges, the repeated base's seams) may
        // fall on either side of a pixel centre on the GPU: a thin line of pixels may differ.
        EXPECT_LT(d.mean, 0.6) << "type " << p.frameType << ": " << d;
        // The mean catches a slight error spread over the whole picture, while the share catches a
        // local one that the mean would hide. For a 150x100 output, one percent is 150 of 15000
        // pixels.
        EXPECT_LT(d.shareAbove, 0.01) << "type " << p.frameType << ": " << d;
    }
};

// Every frame type, width factor, both alphas, the colour, the base laid once or repeated along
// the longer side, over a real photograph with a translucent part, against the CPU reference of
// the shader's written definition.
TEST_F(QVImageFrameProcessorTest, EveryFrameTypeDrawsAsItsDefinitionSays) {
    struct Case {
        int frameType;
        double widthFactor;
        bool mapBaseToFullImageSize;
        cv::Size output;
    };
    // Each type from 0 to 3 runs once with the base mapped to the full image and once without, on
    // outputs of differing shape. The width factors include 0.85 and 1.5, the two ends of the
    // accepted range.
    const Case cases[] = {
        {0, 1.0, false, {150, 100}}, {0, 1.4, true, {90, 160}},  {1, 1.0, true, {150, 100}},
        {1, 0.9, false, {100, 100}}, {2, 1.2, false, {160, 90}}, {2, 0.85, true, {100, 150}},
        {3, 1.0, false, {150, 100}}, {3, 1.5, true, {100, 150}},
    };
    const cv::Mat base = frametest::smoothField({32, 32}, 4, 3, 0.4);
    const cv::Mat baseMask = frametest::smoothField({32, 32}, 1, 4);
    for (const Case& c : cases) {
        // Half-transparent source pixels make the comparison sensitive to how the layer treats
        // source alpha, which an opaque photo would not show.
        const cv::Mat source = frametest::withTranslucentThird(frametest::photo(c.output), 0.5);
        // A type 3 mask must have the output's proportions, or setImageFrame throws. Types 1 and 2
        // are refused unless the mask is square, so the types other than 3 share a 64x64 one.
        const cv::Mat frameMask = frametest::smoothField(c.frameType == 3 ? c.output : cv::Size(64, 64), 1, 5);
        LayerParameters p;
        p.frameType = c.frameType;
        p.widthFactor = c.widthFactor;
        p.color = {0.9f, 0.35f, 0.1f};
        // Both global alphas stay below 1 and differ from each other, so leaving one out or
        // swapping the two would change the picture.
        p.globalBaseMaskAlpha = 0.8;
        p.globalFrameMaskAlpha = 0.7;
        p.mapBaseToFullImageSize = c.mapBaseToFullImageSize;
        expectLayerAsDefined(source, frameMask, base, baseMask, p);
    }
}

// Each pass runs the program variant of its frame type (and without base reads where the base
// cannot show), which draws what the full program draws.
TEST_F(QVImageFrameProcessorTest, SpecialisedProgramsDrawWhatTheFullProgramDraws) {
    const cv::Size size(120, 90);
    const cv::Mat source = frametest::photo(size, "photos/fruits.jpg");
    auto base = texture(frametest::smoothField({16, 16}, 4, 31, 0.5));
    auto baseMask = texture(frametest::smoothField({16, 16}, 1, 32));
    // Type 4 lies one past the highest type that has its own define. It gets a square mask like
    // types 0 to 2, yet is expected to run the type 3 variant, since min(4, 3) gives
    // QV_FRAME_TYPE_3.
    for (unsigned type = 0; type <= 4; ++type)
        for (bool withBase : {true, false}) {
            auto mask = texture(frametest::smoothField(type == 3 ? size : cv::Size(32, 32), 1, 33 + type));
            // Without a base the base mask is still passed, so the missing base alone must be what
            // selects QV_NO_BASE.
            auto frame = std::make_shared<QVImageFrame>(withBase ? base : nullptr, baseMask, mask, type);
            auto specialisedOutput = rgba(size), fullOutput = rgba(size);
            QVImageFrameProcessor specialised(texture(source), specialisedOutput), full(texture(source), fullOutput);
            // Has to be set before process(), so that this processor draws with the general
            // program and can serve as the yardstick for the specialised one.
            full.setSpecializesProgram(false);
            for (QVImageFrameProcessor* p : {&specialised, &full}) {
                p->setImageFrame(frame);
                p->setColor({0.7f, 0.2f, 0.5f});
                p->setWidthFactor(1.2);
                p->process();
            }
            // The vectors are compared element by element, so order counts: the frame type define
            // comes first and QV_NO_BASE follows it.
            const std::vector<std::string> expectedDefines =
                withBase
                    ? std::vector<std::string>{"QV_FRAME_TYPE_" + std::to_string(std::min(type, 3u))}
                    : std::vector<std::string>{"QV_FRAME_TYPE_" + std::to_string(std::min(type, 3u)), "QV_NO_BASE"};
            EXPECT_EQ(specialised.programDefines(), expectedDefines);
            // One process() call with one frame should build exactly one variant. A higher count
            // would mean that setting the parameters had caused extra programs to be built.
            EXPECT_EQ(specialised.programVariantCount(), 1u);
            const auto d = proctest::difference(specialisedOutput->image(), fullOutput->image());
            EXPECT_LE(d.max, 1) << "type " << type << (withBase ? " with base" : "") << ": " << d;
        }
}

// A plain tinted layer (no base) is the frame colour laid over the photo through the mask, which
// OpenCV's alpha compositing gives independently.
TEST_F(QVImageFrameProcessorTest, PlainTintedFrameIsTheMaskCompositedOverThePhoto) {
    // Input, output and mask share this size, which meets the proportion rule for type 3 and lets
    // the mask serve directly as the per-pixel alpha in the expected image.
    const cv::Size size(180, 120);
    const cv::Mat source = frametest::photo(size, "photos/building.jpg");
    cv::Mat mask(size, CV_8UC1, cv::Scalar(255));
    cv::ellipse(mask, {90, 60}, {70, 44}, 0, 0, 360, cv::Scalar(0), cv::FILLED, cv::LINE_AA);
    // Blurring gives the mask a wide range of intermediate values, so the blend itself is tested
    // and not just the fully covered and fully open areas.
    cv::GaussianBlur(mask, mask, {9, 9}, 3);

    auto input = texture(source), output = rgba(size);
    QVImageFrameProcessor processor(input, output);
    processor.setImageFrame(std::make_shared<QVImageFrame>(nullptr, nullptr, texture(mask), 3));
    processor.setColor({0.2f, 0.4f, 0.8f});
    processor.process();

    // The fill is kept on the 0 to 255 scale to match the photo: the colour (0.2, 0.4, 0.8)
    // becomes (51, 102, 204) with alpha 255.
    cv::Mat alpha, alpha4, photo, fill(size, CV_32FC4, cv::Scalar(0.2 * 255, 0.4 * 255, 0.8 * 255, 255)), expected;
    mask.convertTo(alpha, CV_32F, 1.0 / 255);
    cv::merge(std::vector<cv::Mat>{alpha, alpha, alpha, alpha}, alpha4);
    source.convertTo(photo, CV_32F);
    // Where the mask is 255 the result is the fill, and where it is 0 the photo remains.
    // Scalar::all(1) is needed because a plain 1 would become a scalar with only its first channel
    // set, which would spoil the other three.
    expected = fill.mul(alpha4) + photo.mul(cv::Scalar::all(1) - alpha4);
    const auto d = proctest::difference(output->image(), expected);
    EXPECT_LE(d.max, 2.5) << d;
    EXPECT_LT(d.mean, 0.6) << d;
}

// A screen pass of part of the output shows that part of the whole pass; a second layer drawing in
// place composites over the first.
TEST_F(QVImageFrameProcessorTest, ScreenPassesAndLayersDrawnInPlaceAgreeWithTheWholePass) {
    const cv::Size size(160, 120);
    const cv::Mat source = frametest::photo(size, "photos/fruits.jpg");
    const cv::Mat frameMask = frametest::smoothField({64, 64}, 1, 9);
    auto input = texture(source), output = rgba(size);
    QVImageFrameProcessor first(input, output);
    first.setImageFrame(std::make_shared<QVImageFrame>(nullptr, nullptr, texture(frameMask), 0));
    first.setColor({1, 1, 1});
    first.process();
    // Read before the second layer draws into the same texture, because the first layer's result
    // serves both as the whole pass for the screen check and as the source for the reference
    // further down.
    const cv::Mat whole = output->image();

    const cv::Rect part(40, 30, 64, 48);
    // A screen framebuffer holds its rows upwards.
    cv::Mat onScreen;
    cv::flip(proctest::drawnOnScreen(first, part.size(), cv::Rect2d(part)), onScreen, 0);
    const auto screen = proctest::difference(onScreen, whole(part));
    EXPECT_LE(screen.max, 2) << screen;

    auto second = QVImageFrameProcessor::processorWithImageFrameProcessor(first);
    // Input and output are the same texture, which is what makes readsColorFromOutput() true. The
    // processor named first has separate textures and reports false.
    auto inPlace = std::make_shared<QVImageFrameProcessor>(output, output);
    EXPECT_FALSE(first.readsColorFromOutput());
    EXPECT_TRUE(inPlace->readsColorFromOutput());
    EXPECT_TRUE(pf::Value(true) == inPlace->objectForKeyedSubscript(QVImageFrameFsh::readColorFromOutput()));
    inPlace->setImageFrame(std::make_shared<QVImageFrame>(nullptr, nullptr, texture(frameMask), 2));
    inPlace->setColor({0.1f, 0.6f, 0.2f});
    inPlace->setGlobalFrameMaskAlpha(0.5);
    inPlace->process();
    LayerParameters p;
    p.frameType = 2;
    p.color = {0.1f, 0.6f, 0.2f};
    p.globalFrameMaskAlpha = 0.5;
    p.readColorFromOutput = true;
    // The in-place frame has no base or base mask, so the reference gets a 1x1 transparent base
    // and a 1x1 zero mask, the same values a default QVImageFrame holds.
    const cv::Mat expected = frametest::referenceLayer(
        frametest::unitFloats(whole), frametest::unitFloats(frameMask),
        frametest::unitFloats(cv::Mat(1, 1, CV_8UC4, cv::Scalar::all(0))),
        frametest::unitFloats(cv::Mat(1, 1, CV_8UC1, cv::Scalar(0))), p, inPlace->repetitionFactor());
    const auto d = frametest::levelDifference(output->image(), expected, 3);
    EXPECT_LT(d.shareAbove, 0.01) << d;
}

// The repetition factor follows the input's proportions, either way round.
TEST_F(QVImageFrameProcessorTest, RepetitionFactorFollowsTheInputsProportions) {
    // The expected factors fit 3r - 2 rounded to the nearest whole number, halves upwards, where r
    // is the longer side over the shorter. For 300x200, r is 1.5 and 2.5 becomes 3; for 1600x900,
    // r is about 1.78 and 3.33 becomes 3; for 100x400, r is 4 and gives 10.
    const std::pair<cv::Size, double> cases[] = {
        {{300, 300}, 1}, {{400, 300}, 2},  {{300, 400}, 2}, {{300, 200}, 3},
        {{200, 300}, 3}, {{1600, 900}, 3}, {{400, 200}, 4}, {{100, 400}, 10},
    };
    for (const auto& [size, factor] : cases) {
        QVImageFrameProcessor processor(rgba(size), rgba(size));
        EXPECT_EQ(processor.repetitionFactor(), factor) << size;
        // Unlike the repetition factor, the aspect ratio depends on orientation: 400x200 gives 2
        // and 100x400 gives 0.25. The cast to double keeps the division from truncating.
        EXPECT_DOUBLE_EQ(processor.aspectRatio(), double(size.width) / size.height) << size;
        EXPECT_TRUE(pf::Value(factor) == processor.objectForKeyedSubscript(QVImageFrameFsh::repetitionFactor()))
            << size;
    }
}

// What an image frame must be; a refused frame leaves the previous one in place.
TEST_F(QVImageFrameProcessorTest, ImageFramesAreCheckedBeforeTheyAreStored) {
    QVImageFrameProcessor processor(rgba({1200, 1600}), rgba({1200, 1600}));
    ASSERT_TRUE(processor.imageFrame());
    const auto stored = processor.imageFrame();
    struct Case {
        cv::Size base, baseMask, frameMask;
        unsigned type;
        const char* failure;  // null when accepted
    };
    // The order matters because accepted frames become the stored one. The three square-rule
    // refusals must leave the 1x1 frame in place, and the last two the 600x800 one. Against the
    // 1200x1600 output (0.75), 600x800 matches, while 600x600 (1) and 800x600 (1.33) do not, so a
    // mask turned on its side is refused too.
    const Case cases[] = {
        {{1, 1}, {1, 1}, {1, 1}, 0, nullptr},
        {{512, 256}, {4, 4}, {8, 8}, 0, "imageFrame.baseTexture.size.width == imageFrame.baseTexture.size.height"},
        {{4, 4}, {6, 5}, {8, 8}, 1, "imageFrame.baseMask.size.width == imageFrame.baseMask.size.height"},
        {{300, 300}, {7, 7}, {8, 9}, 2, "imageFrame.frameMask.size.width == imageFrame.frameMask.size.height"},
        {{4, 4}, {4, 4}, {600, 800}, 3, nullptr},
        {{4, 4}, {4, 4}, {600, 600}, 3, "outputTextureSizeRatio == frameMaskSizeRatio"},
        {{4, 4}, {4, 4}, {800, 600}, 3, "outputTextureSizeRatio == frameMaskSizeRatio"},
    };
    for (const Case& c : cases) {
        auto frame =
            std::make_shared<QVImageFrame>(rgba(c.base), redTexture(c.baseMask), redTexture(c.frameMask), c.type);
        if (!c.failure) {
            EXPECT_NO_THROW(processor.setImageFrame(frame)) << c.frameMask;
            continue;
        }
        auto before = processor.imageFrame();
        EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { processor.setImageFrame(frame); }),
                        c.failure);
        EXPECT_EQ(processor.imageFrame(), before);
        // The bound texture is checked as well as the property, since a refusal that came after
        // binding the mask would leave the processor drawing with a frame it does not report.
        EXPECT_EQ(processor.auxiliaryTextures().at("frameMaskTexture"), before->frameMask());
    }
    // Type 3 compares proportions exactly: one row more is refused.
    QVImageFrameProcessor taller(rgba({1200, 1601}), rgba({1200, 1601}));
    // 600/800 is 0.75 and 1200/1601 is about 0.7495, so even a mismatch of less than a thousandth
    // is refused.
    EXPECT_CONTAINS(
        gputest::reasonOf<MVInvalidArgumentException>([&] {
            taller.setImageFrame(std::make_shared<QVImageFrame>(nullptr, nullptr, redTexture({600, 800}), 3));
        }),
        "outputTextureSizeRatio == frameMaskSizeRatio");
}

// Bounds are inclusive; a refused value changes nothing and reaches no uniform.
TEST_F(QVImageFrameProcessorTest, ParametersAreRangeCheckedAndSentAtOnce) {
    auto defaultOutput = rgba({16, 16});
    QVImageFrameProcessor processor(MVTexture::textureWithImage(frametest::photo({16, 16})), defaultOutput);
    // The defaults cover everything in black: not a passthrough.
    EXPECT_FALSE(processor.classIsPassthroughForDefaultInputModel());
    processor.process();
    // countNonZero accepts single-channel input only, so reshape(1) lays the four channels side by
    // side, turning 16x16 pixels into 16 rows of 64 bytes. A count of 0 means that every byte
    // matches opaque black.
    EXPECT_EQ(cv::countNonZero(defaultOutput->image().reshape(1) !=
                               cv::Mat(defaultOutput->image().size(), CV_8UC4, cv::Scalar(0, 0, 0, 255)).reshape(1)),
              0);
    EXPECT_EQ(processor.widthFactor(), 1.0);
    EXPECT_EQ(processor.color().x, 0.f);
    EXPECT_EQ(processor.globalBaseMaskAlpha(), 1.0);
    EXPECT_EQ(processor.globalFrameMaskAlpha(), 1.0);
    processor.setWidthFactor(1.5);
    processor.setWidthFactor(0.85);
    // Read back with no process() call after the setter, which shows that the setter itself sent
    // the value. The uniform is compared as a float, while the property further down keeps the
    // exact double 0.85.
    EXPECT_FLOAT_EQ(processor.objectForKeyedSubscript("frameWidthFactor").doubleValue(), 0.85f);
    processor.setColor({1, 0, 0.5f});
    EXPECT_EQ(MVVector3Value(processor.objectForKeyedSubscript("frameColor")).z, 0.5f);

    struct Case {
        // The call is stored rather than made here, so that it runs inside reasonOf, where the
        // thrown reason can be compared with the expected text.
        std::function<void()> set;
        const char* failure;
    };
    // Each colour case puts a single channel out of range, and that is enough to refuse the whole
    // colour.
    const Case cases[] = {
        {[&] { processor.setWidthFactor(1.51); }, "widthFactor <= self.maxWidthFactor"},
        {[&] { processor.setWidthFactor(0.84); }, "widthFactor >= self.minWidthFactor"},
        {[&] {
             processor.setColor({0, 1.1f, 0});
         },
         "color <= self.maxColor"},
        {[&] {
             processor.setColor({0, 0, -0.1f});
         },
         "color >= self.minColor"},
        {[&] { processor.setGlobalBaseMaskAlpha(1.01); }, "globalBaseMaskAlpha <= self.maxGlobalBaseMaskAlpha"},
        {[&] { processor.setGlobalFrameMaskAlpha(-0.01); }, "globalFrameMaskAlpha >= self.minGlobalFrameMaskAlpha"},
    };
    for (const Case& c : cases) EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>(c.set), c.failure);
    // 0.85 and 0.5 are the last accepted values, so finding them here shows that none of the
    // refused calls stored anything before throwing.
    EXPECT_EQ(processor.widthFactor(), 0.85);
    EXPECT_FLOAT_EQ(processor.objectForKeyedSubscript("frameWidthFactor").doubleValue(), 0.85f);
    EXPECT_EQ(processor.color().z, 0.5f);
}

// A processor made from another takes its width, colour and alphas, draws in place as it does,
// and starts with the default image frame.
TEST_F(QVImageFrameProcessorTest, ProcessorMadeFromAnotherCarriesItsParametersOnly) {
    auto texture = rgba({32, 16});
    // Using one texture for input and output makes this processor draw in place, which the new one
    // must take over along with both textures.
    QVImageFrameProcessor other(texture, texture);
    other.setWidthFactor(1.2);
    other.setColor({0.1f, 0.2f, 0.3f});
    other.setGlobalBaseMaskAlpha(0.4);
    other.setGlobalFrameMaskAlpha(0.6);
    // A non-default frame with type 1 and an 8x8 mask, so that the type 0 and 1x1 mask expected
    // below can only come from the default frame and not from a copy.
    other.setImageFrame(std::make_shared<QVImageFrame>(nullptr, nullptr, redTexture({8, 8}), 1));
    auto made = QVImageFrameProcessor::processorWithImageFrameProcessor(other);
    EXPECT_EQ(made->inputTexture(), texture);
    EXPECT_EQ(made->outputTexture(), texture);
    EXPECT_EQ(made->widthFactor(), 1.2);
    EXPECT_EQ(made->color().y, 0.2f);
    EXPECT_EQ(made->globalBaseMaskAlpha(), 0.4);
    EXPECT_EQ(made->globalFrameMaskAlpha(), 0.6);
    EXPECT_EQ(made->imageFrame()->frameType(), 0u);
    EXPECT_EQ(made->imageFrame()->frameMask()->size(), cv::Size2d(1, 1));
    EXPECT_TRUE(pf::Value(true) == made->objectForKeyedSubscript("readColorFromOutput"));
    EXPECT_TRUE(pf::Value(false) == made->objectForKeyedSubscript("isTileable"));
}

// Frame models: never tileable; images named from the bundle, and a name the bundle lacks leaves
// the layer without it (a missing frame mask covers nothing) instead of reaching the texture
// factory with no image.
TEST_F(QVImageFrameProcessorTest, FrameModelsLoadTheirImagesByNameAndSurviveMissingOnes) {
    QVFrameModel model("PatternMarble", "PatternMarbleMask", "PatternStripesMask", 2);
    EXPECT_FALSE(model.isTileable());
    ASSERT_TRUE(model.baseTexture() && model.baseMaskTexture() && model.frameMaskTexture());
    EXPECT_EQ(model.baseTexture()->size(), cv::Size2d(256, 256));
    EXPECT_EQ(model.frameType(), 2u);
    EXPECT_EQ(model.color().x, 0.f);

    // Covers two ways of having no image: a name that is not found and no name at all. Base and
    // base mask both end up null, but the frame mask gets a texture reading 0, because the default
    // mask of 255 would cover the whole photo instead.
    QVFrameModel missing("NoSuchBase", std::nullopt, "NoSuchFrameMask", 0);
    EXPECT_FALSE(missing.baseTexture());
    EXPECT_FALSE(missing.baseMaskTexture());
    ASSERT_TRUE(missing.frameMaskTexture());
    EXPECT_EQ(missing.frameMaskTexture()->image().at<uchar>(0, 0), 0);

    // A transparent base under a full frame mask leaves just the frame colour showing, which is
    // why a processor with default settings paints its output black.
    QVImageFrame defaults;
    EXPECT_EQ(defaults.baseTexture()->image().at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(defaults.baseMask()->image().at<uchar>(0, 0), 0);
    EXPECT_EQ(defaults.frameMask()->image().at<uchar>(0, 0), 255);
    EXPECT_FALSE(defaults.mapBaseToFullImageSize());
}

}  // namespace
