/*
 * Checks the black-and-white effect against pictures computed by OpenCV or by hand: the grey, the
 * tone and toning tables, the grain, the frame, the input model and the masked form. Most tests
 * build a processor over a small picture through the fixture, set a few properties, run a pass and
 * read the fixture's output texture back. Setters only prepare state, so a rendered result is read
 * after process() or processInRect(), while model values and sampled gradients are read straight
 * after a setter. Tolerances of a level or two leave room for rounding between the shader and the
 * reference.
 */
#include "MVEngine/processors/effects/MVBWProcessor.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVBWProcessorTest : public GPUTest {
protected:
    // Stores both textures in the fixture, so a test can read `output` after a pass and hand
    // `input` to a second processor. A later call replaces both members; from then on `output` is
    // the newest processor's texture.
    std::shared_ptr<MVBWProcessor> processorOver(const cv::Mat& image) {
        input = MVMMTexture::makeWithImage(image);
        output = rgbaTexture(image.size());
        return std::make_shared<MVBWProcessor>(input, output);
    }

    // Filled by processorOver(), or directly by a test that constructs its processor itself; both
    // are null until then.
    std::shared_ptr<MVTexture> input, output;
};
INSTANTIATE_GPU_TEST(MVBWProcessorTest);

MVVector3 vector3(const pf::Value& value) {
    return MVVector3Value(value);
}

// Puts the three colours at positions 0, 0.5 and 1, so both ends of the ramp are pinned and
// entries 0 and 255 of a 256-point sampling have a control point of their own.
std::shared_ptr<MVColorGradient> gradient(MVVector3 black, MVVector3 middle, MVVector3 white) {
    return std::make_shared<MVColorGradient>(
        MVColorGradient::ControlPoints{MVColorGradientControlPoint::controlPointWithPosition(0, black),
                                       MVColorGradientControlPoint::controlPointWithPosition(0.5, middle),
                                       MVColorGradientControlPoint::controlPointWithPosition(1, white)});
}

cv::Mat alphaOf(const cv::Mat& rgba) {
    cv::Mat alpha;
    cv::extractChannel(rgba, alpha, 3);
    return alpha;
}

// The grey of the published NTSC luma weights (0.299, 0.587, 0.114), as OpenCV computes it.
cv::Mat ntscGrey(const cv::Mat& rgba) {
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    return grey;
}

// Grey levels through a 256-entry RGB table, with the alpha of `alphaFrom`.
cv::Mat throughTable(const cv::Mat& grey, const cv::Mat& table, const cv::Mat& alphaFrom) {
    // The table is one row of 256 entries and the grey level is the column: a pixel of grey 200
    // takes the colour of column 200. The table's own alpha is ignored, because the effect has to
    // pass the photo's alpha through.
    cv::Mat rgba(grey.size(), CV_8UC4);
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x) {
            const cv::Vec4b entry = table.at<cv::Vec4b>(0, grey.at<uchar>(y, x));
            rgba.at<cv::Vec4b>(y, x) = {entry[0], entry[1], entry[2], alphaFrom.at<cv::Vec4b>(y, x)[3]};
        }
    return rgba;
}

TEST_P(MVBWProcessorTest, StartsAtItsDefaultsAndIsNoPassthrough) {
    auto processor = processorOver(photoLikeImage({64, 48}));
    EXPECT_EQ(processor->colorFilter(), (MVVector3{0.299f, 0.587f, 0.114f}));
    EXPECT_EQ(vector3(processor->objectForKeyedSubscript("colorFilter")), (MVVector3{0.299f, 0.587f, 0.114f}));
    EXPECT_EQ(processor->colorGradientIntensity(), 1);
    EXPECT_FALSE(processor->classIsPassthroughForDefaultInputModel());
    // The round-trip test expects the same 18 entries in the model itself, so a new model property
    // changes both numbers.
    EXPECT_EQ(MVBWProcessor::inputModelPropertyKeys()->size(), 18u);
    // The default gradient is the black-to-white ramp, also as its sampled matrix.
    EXPECT_TRUE(sameImages(processor->colorGradientMat(), processor->identityColorGradientMat()));
    EXPECT_EQ(processor->identityColorGradientMat().at<cv::Vec4b>(0, 200), cv::Vec4b(200, 200, 200, 255));
    for (const char* name : {"vignettingTexture", "grainTexture", "frameTexture"})
        EXPECT_TRUE(processor->auxiliaryTextures().contains(name)) << name;
    // A square default frame: the photo's own aspect ratio, no flip.
    EXPECT_FLOAT_EQ(processor->objectForKeyedSubscript("combinedAspectRatio").floatValue(), 64.0f / 48);
    EXPECT_EQ(processor->objectForKeyedSubscript("flipFrameCoordinates").doubleValue(), 0);
}

TEST_P(MVBWProcessorTest, TheDefaultModelGivesTheNTSCLumaOfThePhoto) {
    const cv::Mat image = photoLikeImage({96, 64});
    auto processor = processorOver(image);
    processor->process();
    const cv::Mat result = output->image();
    const cv::Mat grey = ntscGrey(image);
    cv::Mat expected;
    cv::Mat channels[] = {grey, grey, grey, alphaOf(image)};
    cv::merge(channels, 4, expected);
    // The two bounds work together. A shift of one level in all three colour channels would pass
    // the maximum, but averaged with an exact alpha it gives 0.75 and fails the mean.
    Difference d = difference(result, expected);
    EXPECT_LE(d.max, 1) << d;
    EXPECT_LE(d.mean, 0.5) << d;
}

TEST_P(MVBWProcessorTest, TheColorFilterWeighsTheChannelsAndRefusesBlack) {
    const cv::Mat image = photoLikeImage({48, 32});
    auto processor = processorOver(image);

    // Each weight here is within its range, but 1 - 1 + 0 is 0, so it is the sum that gets the
    // filter refused. The second call checks that the reason also names the failed condition.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        processor->setColorFilter({1, -1, 0});
                    }),
                    "Black is not a valid color filter");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        processor->setColorFilter({1, -1, 0});
                    }),
                    "colorFilter.sum()");
    // The sum is 2.5, not zero, so this reaches the upper range check; the next filter sums to
    // -1.1 and falls below the lower bound with its green weight alone.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        processor->setColorFilter({2.5f, 0, 0});
                    }),
                    "colorFilter <= self.maxColorFilter");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        processor->setColorFilter({0, -2.1f, 1});
                    }),
                    "colorFilter >= self.minColorFilter");
    // Four refused filters leave the default in the model: the setter throws before it stores
    // anything there.
    EXPECT_EQ(vector3(processor->objectForKeyedSubscript("colorFilter")), (MVVector3{0.299f, 0.587f, 0.114f}));

    // Sent as given, not normalised; the grey saturates.
    processor->setColorFilter({0, 0, 2});
    EXPECT_EQ(vector3(processor->objectForKeyedSubscript("colorFilter")), (MVVector3{0, 0, 2}));
    processor->process();
    cv::Mat blue;
    cv::extractChannel(image, blue, 2);
    cv::Mat doubled;
    // convertTo() saturates as the effect must: blue 100 becomes 200, and blue 200 becomes 255
    // rather than 400.
    blue.convertTo(doubled, CV_8U, 2.0);
    cv::Mat resultRed;
    cv::extractChannel(output->image(), resultRed, 0);
    // One channel is enough, since the default black-to-white ramp gives red, green and blue the
    // same level.
    EXPECT_LE(difference(resultRed, doubled).max, 1);

    // A red filter shows the red channel.
    processor->setColorFilter({1, 0, 0});
    processor->process();
    cv::Mat red;
    cv::extractChannel(image, red, 0);
    cv::extractChannel(output->image(), resultRed, 0);
    EXPECT_LE(difference(resultRed, red).max, 1);
}

TEST_P(MVBWProcessorTest, TheToningRampIsBlendedWithTheBlackToWhiteRampByItsIntensity) {
    auto processor = processorOver(photoLikeImage({32, 32}));
    auto sepia = gradient({0.1f, 0.05f, 0}, {0.6f, 0.45f, 0.3f}, {1, 0.95f, 0.85f});
    processor->setColorGradient(sepia);
    const cv::Mat sepiaMat = sepia->matWithSamplingPoints(256);
    EXPECT_TRUE(sameImages(processor->colorGradientMat(), sepiaMat));

    // Looks the texture up at each call, so the test does not depend on the processor keeping one
    // texture object between passes.
    auto gradientTexture = [&] { return processor->auxiliaryTextures().at("colorGradient")->image(); };
    // Full intensity is the default, so in the first turn the gradient set above is what leaves an
    // update pending; the later turns change the intensity itself.
    for (double intensity : {1.0, 0.0, 0.4}) {
        SCOPED_TRACE(intensity);
        processor->setColorGradientIntensity(intensity);
        // Only the next pass brings it to the texture.
        EXPECT_TRUE(processor->shouldUpdateToneLUT());
        processor->process();
        const cv::Mat texture = gradientTexture();
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) {
                // By hand: ramp level i x (1 - intensity) + toning x intensity, rounded.
                const double exact = i * (1 - intensity) + sepiaMat.at<cv::Vec4b>(0, i)[c] * intensity;
                // For a toning level of 150 at entry 100, intensity 0.4 gives 100 x 0.6 + 150 x
                // 0.4 = 120. Rounding moves a value by at most half a level, and the 1e-9 absorbs
                // the error of the double arithmetic at exact halves.
                ASSERT_NEAR(texture.at<cv::Vec4b>(0, i)[c], exact, 0.5 + 1e-9) << "entry " << i << ", channel " << c;
            }
        // The tone table stays in alpha.
        EXPECT_TRUE(sameImages(alphaOf(texture), processor->toneTable()));
        // Only the plain black-to-white ramp lets the pass leave out its second table read.
        const std::vector<std::string>& defines = processor->programDefines();
        // Counting, rather than searching, also fails if the define is listed twice. At intensity
        // 0 the sepia gradient is still set, but its share of the blend is zero, so the ramp is
        // plain.
        EXPECT_EQ(std::count(defines.begin(), defines.end(), "MV_GREY_RAMP"), intensity == 0 ? 1 : 0);
    }
}

TEST_P(MVBWProcessorTest, RendersGreyThroughToneAndToningRamp) {
    const cv::Mat image = photoLikeImage({64, 40});
    auto processor = processorOver(image);
    auto cyanotype = gradient({0, 0.1f, 0.3f}, {0.3f, 0.5f, 0.7f}, {0.95f, 1, 1});
    processor->setColorGradient(cyanotype);
    processor->process();
    Difference d =
        difference(output->image(), throughTable(ntscGrey(image), cyanotype->matWithSamplingPoints(256), image));
    // A grey off by one level reads the neighbouring table entry, and the table can be steeper
    // than the ramp: red climbs from 0.3 to 0.95 over the upper half, about 1.3 levels an entry.
    // Hence a bound of 2 here.
    EXPECT_LE(d.max, 2) << d;
    EXPECT_LE(d.mean, 0.6) << d;

    // Exposure +1 doubles every level before the ramp (the ramp is the identity again).
    processor->setColorGradient(nullptr);
    EXPECT_TRUE(sameImages(processor->colorGradientMat(), processor->identityColorGradientMat()));
    processor->setExposure(1);
    processor->process();
    cv::Mat doubled;
    ntscGrey(image).convertTo(doubled, CV_8U, 2.0);
    cv::Mat resultGreen;
    cv::extractChannel(output->image(), resultGreen, 1);
    d = difference(resultGreen, doubled);
    // Doubling also doubles a rounding difference in the grey, so one level there may show as two
    // here.
    EXPECT_LE(d.max, 2) << d;

    // Fading the toning goes back to the plain tone.
    processor->setExposure(0);
    processor->setColorGradient(cyanotype);
    // The gradient's intensity is still 1, so the fade alone has to bring the grey back.
    processor->setColorGradientFade(1);
    processor->process();
    cv::Mat grey = ntscGrey(image), expected;
    cv::Mat channels[] = {grey, grey, grey, alphaOf(image)};
    cv::merge(channels, 4, expected);
    EXPECT_LE(difference(output->image(), expected).max, 1);
}

TEST_P(MVBWProcessorTest, GrainTilesOneTexelPerPixelAroundMidGrey) {
    // On a flat picture every departure from 128 comes from the grain.
    cv::Mat flat(16, 16, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    auto processor = processorOver(flat);
    cv::Mat pattern(4, 4, CV_8UC4);
    // Red rises by 16 a texel while green falls from 255, so each texel is told apart and the
    // mixer's choice of channel shows. Texel 1, for example, has red 16 and green 239.
    for (int i = 0; i < 16; ++i) pattern.at<cv::Vec4b>(i / 4, i % 4) = {uchar(i * 16), uchar(255 - i * 16), 128, 255};
    auto grain = MVMMTexture::makeWithImage(pattern);
    // Nearest sampling keeps neighbouring texels from blending, and the repeat wrap carries the 4
    // x 4 pattern over all 16 x 16 pixels.
    setNearest(grain);
    grain->setWrap(MVFilmProcessor::kRepeatWrap);
    processor->setGrainTexture(grain);
    processor->setGrainAmplitude(0.5);
    processor->setGrainChannelMixer({1, 0, 0});
    processor->process();
    const cv::Mat result = output->image();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double noise = pattern.at<cv::Vec4b>(y % 4, x % 4)[0] - 128.0;
            // Pixel (1, 0) reads red 16: the noise is -112 and the result 128 - 56 = 72. Over the
            // pattern the results run from 64 to 184, so no clamping hides an error.
            ASSERT_NEAR(result.at<cv::Vec4b>(y, x)[0], 128 + 0.5 * noise, 1.5) << x << ", " << y;
        }

    // The green channel weighs the inverted ramp; a zero mixer adds no grain at all.
    processor->setGrainChannelMixer({0, 1, 0});
    processor->process();
    EXPECT_NEAR(output->image().at<cv::Vec4b>(0, 1)[0], 128 + 0.5 * (239 - 128), 1.5);
    processor->setGrainChannelMixer({0, 0, 0});
    processor->process();
    double low, high;
    // reshape(1) puts the alpha of 255 among the levels, so only the lower bound tells something
    // about the colours here; the red channel is then measured alone for the upper one.
    cv::minMaxLoc(output->image().reshape(1), &low, &high);
    EXPECT_GE(low, 127);
    EXPECT_LE(high, 255);
    cv::Mat red;
    cv::extractChannel(output->image(), red, 0);
    cv::minMaxLoc(red, &low, &high);
    EXPECT_GE(low, 127);
    EXPECT_LE(high, 129);
}

TEST_P(MVBWProcessorTest, TheFrameTextureIsPlacedByOrientationAndTheFrameWidth) {
    // The combined ratio is the photo's aspect ratio over the frame's, with the frame turned first
    // if its orientation differs from the photo's. For the 2:1 photo, a 100 x 400 frame is turned
    // to 4:1 and gives 2 / 4 = 0.5; a square frame is not turned and gives 2.
    const struct {
        cv::Size frame;
        double combined, flip;
    } cases[] = {{{300, 600}, 1, 1}, {{600, 300}, 1, 0}, {{500, 500}, 2, 0}, {{100, 400}, 0.5, 1}};
    MVBWProcessor processor(rgbaTexture({2000, 1000}), rgbaTexture({2000, 1000}));
    for (const auto& c : cases) {
        auto frame = MVTexture::byteRedTextureWithSize(cv::Size2d(c.frame));
        processor.setFrameTexture(frame);
        EXPECT_EQ(processor.frameTexture(), frame);
        EXPECT_EQ(processor.auxiliaryTextures().at("frameTexture"), frame);
        EXPECT_FLOAT_EQ(processor.objectForKeyedSubscript("combinedAspectRatio").floatValue(), c.combined) << c.frame;
        EXPECT_EQ(processor.objectForKeyedSubscript("flipFrameCoordinates").doubleValue(), c.flip) << c.frame;
        // Only the square frame counts as valid, yet the setter accepts the others and places them
        // too.
        EXPECT_EQ(processor.isValidFrameTexture(frame), c.frame.width == c.frame.height);
    }
    // A portrait photo under a landscape frame turns it too.
    MVBWProcessor portrait(rgbaTexture({1000, 2000}), rgbaTexture({1000, 2000}));
    portrait.setFrameTexture(MVTexture::byteRedTextureWithSize({600, 300}));
    // The photo is 0.5 wide for its height and the turned 300 x 600 frame is as well, so the ratio
    // is 1.
    EXPECT_FLOAT_EQ(portrait.objectForKeyedSubscript("combinedAspectRatio").floatValue(), 1);
    EXPECT_EQ(portrait.objectForKeyedSubscript("flipFrameCoordinates").doubleValue(), 1);

    // None installs a new grey 1 x 1 frame.
    processor.setFrameTexture(nullptr);
    ASSERT_TRUE(processor.frameTexture());
    EXPECT_EQ(processor.frameTexture()->size(), cv::Size2d(1, 1));
    EXPECT_NEAR(processor.frameTexture()->pixelValue({0, 0}).x, 0.5, 0.01);
    EXPECT_FLOAT_EQ(processor.objectForKeyedSubscript("combinedAspectRatio").floatValue(), 2);

    // Rendered: width 1 over a 200 x 100 photo covers 0.07 x 100 = 7 pixels on every side.
    auto small = processorOver(cv::Mat(100, 200, CV_8UC4, cv::Scalar(60, 60, 60, 255)));
    auto white = MVTexture::byteRedTextureWithSize({8, 8});
    white->clearWithColor({1, 1, 1, 1});
    small->setFrameTexture(white);
    small->setFrameWidth(1);
    small->process();
    cv::Mat red;
    cv::extractChannel(output->image(), red, 0);
    // Leaves out the inner 186 x 86 rectangle: 20000 - 15996 = 4004 white pixels. The single
    // pixels below then fix where the edges lie, column 6 being the last covered on the left and
    // row 93 the first covered at the bottom.
    EXPECT_EQ(cv::countNonZero(red == 255), 200 * 100 - (200 - 14) * (100 - 14));
    EXPECT_EQ(red.at<uchar>(50, 6), 255);
    EXPECT_EQ(red.at<uchar>(50, 7), 60);
    EXPECT_EQ(red.at<uchar>(6, 100), 255);
    EXPECT_EQ(red.at<uchar>(93, 100), 255);
    EXPECT_EQ(red.at<uchar>(92, 100), 60);
    // A negative width shows it inverted.
    small->setFrameWidth(-1);
    small->process();
    cv::extractChannel(output->image(), red, 0);
    EXPECT_EQ(cv::countNonZero(red == 0), 200 * 100 - (200 - 14) * (100 - 14));
}

TEST_P(MVBWProcessorTest, TheInputModelRoundTripsAndResets) {
    auto processor = processorOver(photoLikeImage({32, 24}));
    auto toning = gradient({0.2f, 0, 0}, {0.5f, 0.5f, 0.4f}, {1, 1, 1});
    processor->setColorGradient(toning);
    processor->setContrast(0.3);
    processor->setColorFilter({0.5f, 0.5f, 0});
    processor->setFrameWidth(0.25);
    const pf::Dictionary model = processor->inputModel();
    EXPECT_EQ(model.size(), 18u);

    auto other = std::make_shared<MVBWProcessor>(input, rgbaTexture({32, 24}));
    other->setInputModel(model);
    // Compares pointers: the model carries the gradient object itself, not an equal one.
    EXPECT_EQ(other->colorGradient(), toning);
    EXPECT_EQ(other->contrast(), 0.3);
    EXPECT_EQ(vector3(other->objectForKeyedSubscript("colorFilter")), (MVVector3{0.5f, 0.5f, 0}));
    processor->process();
    other->process();
    // Each processor draws into its own texture, and the fixture's `output` belongs to the first
    // alone.
    EXPECT_TRUE(sameImages(processor->outputTexture()->image(), other->outputTexture()->image()));

    processor->resetInputModel();
    EXPECT_EQ(processor->contrast(), 0);
    EXPECT_EQ(processor->colorFilter(), (MVVector3{0.299f, 0.587f, 0.114f}));
    EXPECT_TRUE(sameImages(processor->colorGradientMat(), processor->identityColorGradientMat()));

    // A ramp whose points cannot form a gradient is refused by the gradient; what the processor
    // sampled stays.
    const cv::Mat before = processor->colorGradientMat().clone();
    EXPECT_FALSE(processor->colorGradient()->setControlPoints(
        {MVColorGradientControlPoint::controlPointWithPosition(0.5, MVVector3{1, 0, 0})}));
    // Setting the same gradient again makes the processor take its colours afresh, so a point kept
    // from the refused list would show in the matrix.
    processor->setColorGradient(processor->colorGradient());
    EXPECT_TRUE(sameImages(processor->colorGradientMat(), before));
}

// The application's masked form: its own program factory, and the mask and the input added after
// initialisation.
TEST_P(MVBWProcessorTest, AMaskedSubclassMixesTheInputBackWhereTheMaskIsOff) {
    const cv::Mat image = photoLikeImage({40, 30});
    input = MVMMTexture::makeWithImage(image);
    output = rgbaTexture({40, 30});
    MVMaskableProgramFactory factory;
    MVBWProcessor processor(input, output, factory);
    cv::Mat mask(30, 40, CV_8UC1, cv::Scalar(0));
    // The mask is off over the left 20 columns, where the photo must come back, and on over the
    // right 20, where the grey must show.
    mask(cv::Rect(20, 0, 20, 30)).setTo(255);
    processor.setAuxiliaryTexture(MVMMTexture::makeWithImage(mask), kMVMaskableProgramMaskUniformName);
    processor.setAuxiliaryTexture(input, kMVMaskableProgramInputUniformName);
    processor.process();
    const cv::Mat result = output->image();
    EXPECT_LE(difference(result(cv::Rect(0, 0, 20, 30)), image(cv::Rect(0, 0, 20, 30))).max, 1);
    const cv::Mat grey = ntscGrey(image);
    cv::Mat resultRed;
    cv::extractChannel(result(cv::Rect(20, 0, 20, 30)), resultRed, 0);
    EXPECT_LE(difference(resultRed, grey(cv::Rect(20, 0, 20, 30))).max, 1);

    // Repeated partial draws read the grey from the grey cache, made without the mask, or the grey
    // and the mask's weight from the layer cache, and mask the effect as the whole pass does.
    const cv::Rect part(5, 4, 30, 22);
    for (const bool layers : {true, false}) {
        SCOPED_TRACE(layers ? "layer cache" : "grey cache");
        processor.setCachesLayers(layers);
        for (int frame = 0; frame < 3; ++frame) {
            // Wipes the pixels of the earlier pass, which are the expected ones, so a draw that
            // wrote nothing could not pass.
            output->clearWithColor({0, 0, 0, 0});
            processor.processInRect(cv::Rect2d(part));
            EXPECT_LE(difference(output->image()(part), result(part)).max, 1) << "frame " << frame;
        }
        // Without float rendering the layer cache is not used even when allowed, and the repeated
        // draws fall back to the grey cache. The checks follow the third frame, when the cache is
        // in use.
        const bool readsLayers = layers && context->canRenderToFloatTextures();
        const std::vector<std::string>& defines = processor.programDefines();
        EXPECT_EQ(processor.drewThroughLayerCache(), readsLayers);
        EXPECT_EQ(std::find(defines.begin(), defines.end(), "MV_READ_GREY_CACHE") != defines.end(), !readsLayers);
    }
}

}  // namespace
