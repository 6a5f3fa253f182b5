/*
 * Checks a tone processor at two levels. The first group reads back the state that its setters
 * push into the inner engine processor and into a composed RGBA asset, which has the light leak in
 * its colour and the frame in its alpha. The parameterised group then renders real photographs and
 * compares pixels, usually within one level to allow for rounding. The state tests share a fixture
 * holding one processor, while the pixel tests build their own so that a second processor can
 * serve as the reference. Whole models pass through the same keys as the single setters, so both
 * routes must end in the same names and asset.
 */
#include "app/features/tone/QVAnalogProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVException.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/features/tone/QVFilmLookTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAnalogProcessorTest_ {

using filmtest::expectNear;

// Matches by substring, so callers give the stable part of a message and need not repeat the whole
// line.
bool analogLogged(CapturingLogTarget& log, const std::string& part) {
    for (const std::string& line : log.lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// The size check does not stop the test, but at() throws when a point is missing, so a short
// gradient fails instead of reading past the end. Alpha is dropped because the expectations
// concern colour alone.
std::pair<MVVector3, MVVector3> gradientStops(const QVAnalogProcessor& p) {
    const auto& points = p.processor()->colorGradient()->controlPoints();
    EXPECT_EQ(points.size(), 2u);
    const MVVector4 a = points.at(0)->color(), b = points.at(1)->color();
    return {{a.x, a.y, a.z}, {b.x, b.y, b.z}};
}

cv::Mat assetPixels(const QVAnalogProcessor& p) { return p.assetTexture()->image(); }

// A resource that cannot be found or decoded comes back as an empty Mat, not as an exception, so
// the composition test asserts on empty() before it converts or splits the result.
cv::Mat bundleImage(const std::string& name, int flags) {
    return cv::imread(pf::Bundle::main().pathForResource(name).value_or("").string(), flags);
}

// Gives each test a new processor over a flat 16 x 16 RGBA input. The fixture's mask is 255
// throughout, so it hides no part of the look.
class QVAnalogProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // Classes are registered before the first processor is built, an order the pixel tests
        // repeat by hand because they do not use this fixture.
        QVToneFeaturesRegisterClasses();
        input = MVMMTexture::makeWithImage(cv::Mat(16, 16, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        // The output copies the input's properties, so the two agree in size and format.
        output = MVMMTexture::makeWithPropertiesOf(*input);
        mask = MVTexture::textureWithImage(cv::Mat(16, 16, CV_8U, cv::Scalar(255)));
        processor = std::make_shared<QVAnalogProcessor>(input, mask, output);
    }

    std::shared_ptr<MVTexture> input, output, mask;
    std::shared_ptr<QVAnalogProcessor> processor;
};

// Pins the starting state that the other tests build on: default model, default tints, and an
// asset that adds neither leak nor frame.
TEST_F(QVAnalogProcessorTest, NewProcessorHoldsTheDefaultsAndANeutralAsset) {
    EXPECT_EQ(processor->inputModel(), processor->defaultInputModel());
    // The model carries more keys than a preset may adjust, 20 against 13, so adding a property
    // means deciding about both lists.
    EXPECT_EQ(QVAnalogProcessor::inputModelPropertyKeys()->size(), 20u);
    EXPECT_EQ(processor->adjustablePresetPropertyKeys().size(), 13u);
    EXPECT_TRUE(QVAnalogProcessor::isPassthroughForDefaultInputModel());
    // Hues are stored as fractions of a turn and shown in degrees: 0.2 x 360 gives 72° and 0.1 x
    // 360 gives 36°.
    EXPECT_EQ(processor->valueForKey("presentableDarksHue").value(), pf::Value("72°"));
    EXPECT_EQ(processor->valueForKey("presentableLightsHue").value(), pf::Value("36°"));
    const auto [darks, lights] = gradientStops(*processor);
    // Hue 0.2 at full saturation and value 0.69 lies in the second sixth of the wheel, 0.2 x 6 =
    // 1.2. Green is therefore 0.69, red is 0.69 x (1 - 0.2) = 0.552 and blue is 0.
    expectNear(darks, {0.552f, 0.69f, 0}, 1e-5, "darks");
    expectNear(lights, {0.38f, 0.228f, 0}, 1e-5, "lights");
    // The tint stops are already worked out at this point although their intensity is 0, so
    // raising the intensity later needs no other setter.
    EXPECT_DOUBLE_EQ(processor->processor()->colorGradientIntensity(), 0);
    EXPECT_EQ(processor->lightLeakRotation().value(), QVLightLeakRotation0);
    const cv::Mat asset = assetPixels(*processor);
    ASSERT_EQ(asset.size(), cv::Size(2048, 2048));
    EXPECT_EQ(processor->processor()->assetTexture(), processor->assetTexture());
    std::vector<cv::Mat> channels;
    cv::split(asset, channels);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(cv::countNonZero(channels[c]), 0);
    double lo, hi;
    cv::minMaxLoc(channels[3], &lo, &hi);
    // Neutral alpha is one half, 0.5 x 255 = 127.5, which lands on 128 give or take a level. Equal
    // minimum and maximum then show that the whole plane is uniform.
    EXPECT_NEAR(lo, 128, 1);
    EXPECT_EQ(lo, hi);
}

// The neutral asset and frame are filled in memory with the bytes a GPU clear to the same colours
// writes, so making the processor and choosing "no frame" or "no light leak" map them without a
// read-back of GPU pixels (which made opening the screen wait on the renderer).
TEST_F(QVAnalogProcessorTest, NeutralAssetAndFrameEqualAGPUClearWithoutAReadBack) {
    // Clears a small texture on the GPU and keeps one pixel. A clear is uniform, so that pixel
    // stands for any size, and clone() detaches it from the texture, which goes away when the
    // lambda returns.
    const auto cleared = [](bool rgba, MVVector4 color) {
        auto texture = rgba ? MVTexture::byteRGBATextureWithSize(cv::Size2d(64, 64))
                            : MVTexture::byteRedTextureWithSize(cv::Size2d(64, 64));
        texture->clearWithColor(color);
        return texture->image()(cv::Rect(0, 0, 1, 1)).clone();
    };
    const cv::Mat assetClear = cleared(true, {0, 0, 0, 0.5f});
    const cv::Mat frameClear = cleared(false, {0.5f, 0.5f, 0.5f, 0.5f});
    // A texture of another kind counts as 0 here, so the assertion on the asset's type below is
    // what gives its zero a meaning.
    const auto readBacks = [](const std::shared_ptr<MVTexture>& texture) {
        auto mapped = std::dynamic_pointer_cast<MVMMTexture>(texture);
        return mapped ? mapped->readbackCount() : 0u;
    };

    auto fresh = std::make_shared<QVAnalogProcessor>(input, mask, output);
    ASSERT_TRUE(std::dynamic_pointer_cast<MVMMTexture>(fresh->assetTexture()));
    // Real images are chosen and then taken back, so the neutral fill is tested on the way back as
    // well as at construction.
    fresh->setLightLeakTextureName("AnalogLightLeakWarm.png");
    fresh->setFrameTextureName("AnalogFrameRough.png");
    fresh->setLightLeakTextureName(std::nullopt);
    fresh->setFrameTextureName(std::nullopt);
    // The counts are taken before this test asks the two textures for their pixels, so they cover
    // just what the processor itself caused.
    EXPECT_EQ(readBacks(fresh->assetTexture()), 0u);
    EXPECT_EQ(readBacks(fresh->frameTexture()), 0u);

    const cv::Mat asset = assetPixels(*fresh);
    ASSERT_EQ(asset.size(), cv::Size(QVAnalogProcessor::kAssetSide, QVAnalogProcessor::kAssetSide));
    EXPECT_TRUE(gputest::sameImages(asset, cv::Mat(asset.size(), asset.type(), assetClear.at<cv::Vec4b>(0, 0))));
    const cv::Mat frame = fresh->frameTexture()->image();
    EXPECT_TRUE(gputest::sameImages(frame, cv::Mat(frame.size(), frame.type(), cv::Scalar(frameClear.at<uchar>(0, 0)))));
    // Fixes the byte itself: 0.5 x 255 = 127.5 is written as 128, and the fill made in memory has
    // to round the same way.
    EXPECT_EQ(frameClear.at<uchar>(0, 0), 128);
}

// Opening the screen resets the model and applies a preset, each setting the light leak and the
// frame again: names the asset holds already leave its pixels alone (no 16 MB write each time),
// while a changed name still writes them.
TEST_F(QVAnalogProcessorTest, NamesTheAssetHoldsAlreadyLeaveItsPixelsAlone) {
    // The two parts are watched differently. The asset is one texture rewritten in place, so its
    // generation ID tells of a write, while choosing another frame replaces the frame texture, so
    // the pointer tells.
    const auto asset = processor->assetTexture();
    const auto frame = processor->frameTexture();
    ASSERT_TRUE(frame);
    const std::string fresh = asset->generationID();
    processor->setLightLeakTextureName(std::nullopt);
    processor->setFrameTextureName(std::nullopt);
    // A whole default model sets both names again through their keys, so it has to meet the same
    // early exit as the direct setters.
    processor->setInputModel(processor->defaultInputModel());
    EXPECT_EQ(asset->generationID(), fresh);
    EXPECT_EQ(processor->frameTexture(), frame);

    processor->setLightLeakTextureName("AnalogLightLeakWarm.png");
    processor->setFrameTextureName("AnalogFrameRough.png");
    const std::string composed = asset->generationID();
    const auto roughFrame = processor->frameTexture();
    EXPECT_NE(composed, fresh);
    EXPECT_NE(roughFrame, frame);
    // Cloned because the asset is rewritten in place further down, and this copy must keep the
    // composed pixels for the comparison.
    const cv::Mat pixels = assetPixels(*processor).clone();
    processor->setLightLeakTextureName("AnalogLightLeakWarm.png");
    processor->setFrameTextureName("AnalogFrameRough.png");
    EXPECT_EQ(asset->generationID(), composed);
    EXPECT_EQ(processor->frameTexture(), roughFrame);

    // Back to the defaults: neutral again, as a new processor's asset.
    processor->setInputModel(processor->defaultInputModel());
    EXPECT_FALSE(processor->lightLeakTextureName());
    EXPECT_FALSE(processor->frameTextureName());
    EXPECT_FALSE(gputest::sameImages(assetPixels(*processor), pixels));
    // A processor that never held a leak or a frame is the reference, so traces left by the
    // earlier images would show as a difference.
    auto other = std::make_shared<QVAnalogProcessor>(input, mask, output);
    EXPECT_TRUE(gputest::sameImages(assetPixels(*processor), assetPixels(*other)));
}

// The tint stops at colour fade 0, 0.5 and 1, against the worked numbers and Python's colorsys.
TEST_F(QVAnalogProcessorTest, TintGradientStopsFollowHuesAndColourFade) {
    // Colour fade lowers the saturation. At 0.5 the darks keep green at 0.69, while red becomes
    // 0.69 x (1 - 0.5 x 0.2) = 0.621 and blue 0.69 x 0.5 = 0.345. At 1 both stops are grey at
    // their own value.
    const struct {
        double fade;
        MVVector3 darks, lights;
    } cases[] = {{0, {0.552f, 0.69f, 0}, {0.38f, 0.228f, 0}},
                 {0.5, {0.621f, 0.69f, 0.345f}, {0.38f, 0.304f, 0.19f}},
                 {1, {0.69f, 0.69f, 0.69f}, {0.38f, 0.38f, 0.38f}}};
    for (const auto& c : cases) {
        // The stops are read straight after the setter with no process() between, so the setter
        // itself has to refresh the gradient.
        processor->setColorFade(c.fade);
        const auto [darks, lights] = gradientStops(*processor);
        expectNear(darks, c.darks, 1e-5, "darks at fade " + std::to_string(c.fade));
        expectNear(lights, c.lights, 1e-5, "lights at fade " + std::to_string(c.fade));
    }
    // Beside ordinary colours the list holds the edges: saturation 0, where hue must not matter,
    // and hue 1, which has to wrap round to red like hue 0.
    std::vector<MVVector3> asked = {{0.2f, 0.5f, 0.69f}, {0.1f, 0.5f, 0.38f}, {0.65f, 0.3f, 0.69f},
                                    {0.95f, 1, 0.38f},   {0, 0, 0.5f},        {1, 1, 1}};
    const auto reference = filmtest::colorsysHsvToRgb(asked);
    if (reference.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // Stops the test on a count mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(reference.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i)
        expectNear(QVAnalogProcessor::hsvToRgb(asked[i]), reference[i], 2e-6, "hsv " + std::to_string(i));
    processor->setHueIntensity(0.7);
    processor->setFade(0.4);
    // Both values reach the engine unscaled, hue intensity as the gradient's intensity and fade as
    // the gradient's fade.
    EXPECT_DOUBLE_EQ(processor->processor()->colorGradientIntensity(), 0.7);
    EXPECT_DOUBLE_EQ(processor->processor()->colorGradientFade(), 0.4);
}

// The alpha copy against OpenCV's channel merge, over odd sizes, and its checks.
TEST_F(QVAnalogProcessorTest, AlphaCopyMatchesAChannelMerge) {
    // These sizes hold 1, 21 and 8385 pixels, none a multiple of 4, 8 or 16, so a copy that works
    // in blocks must also get its leftover pixels right.
    for (cv::Size size : {cv::Size(1, 1), cv::Size(7, 3), cv::Size(129, 65)}) {
        const cv::Mat rgba = gputest::randomImage(CV_8UC4, size, 3);
        const cv::Mat alpha = gputest::randomImage(CV_8UC1, size, 5);
        // copyAlpha writes into its second argument, so it works on a clone and the original
        // colours stay available for the merge.
        cv::Mat copied = rgba.clone();
        QVAnalogProcessor::copyAlpha(alpha, copied);
        std::vector<cv::Mat> channels;
        cv::split(rgba, channels);
        channels[3] = alpha;
        cv::Mat merged;
        cv::merge(channels, merged);
        EXPECT_TRUE(gputest::sameImages(copied, merged)) << size;
    }
    cv::Mat rgba(4, 4, CV_8UC4, cv::Scalar::all(9));
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>(
                        [&] { QVAnalogProcessor::copyAlpha(cv::Mat(4, 5, CV_8U), rgba); }),
                    "Source and target matrices must be of the same size");
    // A 4 x 4 window in an 8-column matrix passes the size check, but its rows lie 8 bytes apart.
    // That makes it non-continuous, and a single run over the memory would read the wrong pixels.
    cv::Mat wide(4, 8, CV_8U, cv::Scalar(1));
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>(
                        [&] { QVAnalogProcessor::copyAlpha(wide(cv::Rect(0, 0, 4, 4)), rgba); }),
                    "Both matrices must be continuous");
    // With a count of zero or less neither pointer may be touched; null pointers turn any access
    // into a crash.
    QVAnalogProcessor::copyAlphaChannel(nullptr, nullptr, 0);
    QVAnalogProcessor::copyAlphaChannel(nullptr, nullptr, -3);
}

// Light leak in the colour, frame in the alpha, in either order; clearing one keeps the other.
TEST_F(QVAnalogProcessorTest, AssetComposesLightLeakAndFrameInEitherOrder) {
    // The expected asset is built with OpenCV alone, apart from the processor's own composing
    // code.
    const cv::Mat leakBGR = bundleImage("AnalogLightLeakWarm.png", cv::IMREAD_COLOR);
    const cv::Mat frame = bundleImage("AnalogFrameRough.png", cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(leakBGR.empty());
    ASSERT_FALSE(frame.empty());
    cv::Mat leak;
    // imread returns blue first while the asset is RGBA, so without this swap red and blue would
    // be compared crosswise.
    cv::cvtColor(leakBGR, leak, cv::COLOR_BGR2RGB);
    std::vector<cv::Mat> expectedChannels;
    cv::split(leak, expectedChannels);
    // The grey frame becomes the fourth channel, the place where the asset carries it as alpha.
    expectedChannels.push_back(frame);
    cv::Mat expected;
    cv::merge(expectedChannels, expected);

    processor->setLightLeakTextureName("AnalogLightLeakWarm.png");
    processor->setFrameTextureName("AnalogFrameRough.png");
    const cv::Mat leakFirst = assetPixels(*processor);
    EXPECT_TRUE(gputest::sameImages(leakFirst, expected));

    // The second processor sets the frame first, so writing the colour afterwards must leave the
    // alpha alone.
    auto other = std::make_shared<QVAnalogProcessor>(input, mask, output);
    other->setFrameTextureName("AnalogFrameRough.png");
    other->setLightLeakTextureName("AnalogLightLeakWarm.png");
    EXPECT_TRUE(gputest::sameImages(assetPixels(*other), leakFirst));

    // No light leak: black colour, the frame stays in alpha.
    other->setLightLeakTextureName(std::nullopt);
    std::vector<cv::Mat> channels;
    cv::split(assetPixels(*other), channels);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(cv::countNonZero(channels[c]), 0);
    EXPECT_TRUE(gputest::sameImages(channels[3], frame));

    // No frame: neutral alpha, the light leak's colours stay.
    processor->setFrameTextureName(std::nullopt);
    // split refills the same vector, so channels now describes this processor's asset and no
    // longer the other one's.
    cv::split(assetPixels(*processor), channels);
    EXPECT_TRUE(gputest::sameImages(channels[0], expectedChannels[0]));
    double lo, hi;
    cv::minMaxLoc(channels[3], &lo, &hi);
    EXPECT_NEAR(lo, 128, 1);
    EXPECT_EQ(lo, hi);
}

// Names from stored models: wrong form, missing image, wrong size or kind are refused with a log
// line before anything is stored; the previous name and asset stay.
TEST_F(QVAnalogProcessorTest, BadNamesAndImagesAreRefusedKeepingThePreviousOnes) {
    // Valid names come first, so that a refusal has something to preserve; starting from no name
    // could not tell keeping from clearing.
    processor->setLightLeakTextureName("AnalogLightLeakEdge.png");
    processor->setFrameTextureName("AnalogFrameWhite.png");
    const cv::Mat before = assetPixels(*processor);
    // Each row pairs a name with the setter that gets it and a part of the expected reason. The
    // same file can be right for one setter and wrong for the other, as the rough frame is when
    // offered as a light leak.
    const struct {
        const char* name;
        bool lightLeak;
        const char* reason;
    } cases[] = {
        {"../resources/AnalogLightLeakWarm.png", true, "not the name"},
        {"NoSuchLeak.png", true, "\u201cNoSuchLeak.png\u201d is missing from the application's files"},
        {"AnalogFrameRough.png", true, "not a colour image"},      // grey where colour is needed
        {"AnalogLightLeakWarmPreset.png", true, "not 2048 x 2048"},  // the small variant
        {"AnalogLightLeakWarm.png", false, "not a grey image"},     // colour where grey is needed
        {"BWFramePaper.png", false, "not 2048 x 2048"},
        {"a/b.png", false, "not the name"},
    };
    for (const auto& c : cases) {
        CapturingLogTarget& log = CapturingLogTarget::shared();
        if (c.lightLeak)
            processor->setLightLeakTextureName(std::string(c.name));
        else
            processor->setFrameTextureName(std::string(c.name));
        // The single setters report a refusal through the log and return normally, so the log and
        // the unchanged state are the evidence.
        EXPECT_TRUE(analogLogged(log, c.reason)) << c.name;
        EXPECT_EQ(processor->lightLeakTextureName(), "AnalogLightLeakEdge.png") << c.name;
        EXPECT_EQ(processor->frameTextureName(), "AnalogFrameWhite.png") << c.name;
        EXPECT_TRUE(gputest::sameImages(assetPixels(*processor), before)) << c.name;
    }
    // Validation can be asked for without setting anything, and it gives the same verdicts on form
    // and on missing files.
    EXPECT_FALSE(processor->validateValueForKey(pf::Value("../x.png"), "lightLeakTextureName").ok());
    EXPECT_FALSE(processor->validateValueForKey(pf::Value("Missing.png"), "frameTextureName").ok());
    EXPECT_TRUE(processor->validateValueForKey(pf::Value("AnalogFrameRough.png"), "frameTextureName").ok());
    // A whole stored model with a bad name is refused before any of its keys is set.
    pf::Dictionary stored = processor->inputModel();
    // A valid change travels with the bad name. Brightness still being 0 afterwards shows that the
    // model is checked as a whole before its first key is set.
    stored.set(pf::Value("brightness"), pf::Value(0.5));
    stored.set(pf::Value("lightLeakTextureName"), pf::Value("../../etc/passwd"));
    // Unlike the single setters, which log and keep the old value, a whole model that fails
    // validation throws, so callers have to be ready for the exception.
    EXPECT_THROW(processor->setInputModel(stored), MVInvalidArgumentException);
    EXPECT_DOUBLE_EQ(processor->brightness(), 0);
    EXPECT_EQ(processor->lightLeakTextureName(), "AnalogLightLeakEdge.png");
}

// A processor for preset thumbnails composes a 128 x 128 asset from small variants of the images,
// found by putting "Preset" before the file extension.
TEST_F(QVAnalogProcessorTest, PresetRenderingUsesTheSmallAssetAndVariants) {
    auto thumbnail = QVAnalogProcessor::processorForPresetRendering(input, MVMMTexture::makeWithPropertiesOf(*input));
    EXPECT_EQ(thumbnail->assetTexture()->size(), cv::Size2d(128, 128));
    EXPECT_EQ(thumbnail->lightLeakFilename("Leak.png"), "LeakPreset.png");
    EXPECT_EQ(thumbnail->frameFilename("Film.png"), "FilmPreset.png");
    EXPECT_EQ(processor->lightLeakFilename("Leak.png"), "Leak.png");
    thumbnail->setLightLeakTextureName("AnalogLightLeakWarm.png");
    thumbnail->setFrameTextureName("AnalogFrameRough.png");
    // The property keeps the full-size name even though the small file was loaded, so a thumbnail
    // and the full-size processor can take the same model.
    EXPECT_EQ(thumbnail->lightLeakTextureName(), "AnalogLightLeakWarm.png");
    EXPECT_EQ(thumbnail->frameTextureName(), "AnalogFrameRough.png");
    std::vector<cv::Mat> channels;
    cv::split(assetPixels(*thumbnail), channels);
    EXPECT_TRUE(gputest::sameImages(channels[3], bundleImage("AnalogFrameRoughPreset.png", cv::IMREAD_GRAYSCALE)));
}

TEST_F(QVAnalogProcessorTest, RotationGrainVignetteAndExposure) {
    processor->setLightLeakRotation(QVLightLeakRotation(QVLightLeakRotation270));
    // The engine counts quarter turns, so 270 degrees arrives as 3.
    EXPECT_EQ(processor->processor()->lightLeakRotation(), 3u);
    // The amplitude is not the slider's value: 0.7 gives 0.66933, and the grain is mixed from the
    // second and third channels in equal parts.
    processor->setGrainIntensity(0.7);
    expectNear(processor->processor()->grainChannelMixer(), {0, 0.5f, 0.5f}, 1e-6, "grain");
    EXPECT_NEAR(processor->processor()->grainAmplitude(), 0.66933, 1e-5);
    processor->setVignetteCorner(1);
    processor->setVignetteSpread(0.2);
    processor->setVignetteIntensity(0.3);
    // The vignette values are mapped on their way to the engine: corner 1 becomes 7.6, spread 0.2
    // becomes 20, and intensity 0.3 changes sign to -0.3.
    EXPECT_NEAR(processor->processor()->vignetteCorner(), 7.6, 1e-6);
    EXPECT_DOUBLE_EQ(processor->processor()->vignetteSpread(), 20);
    EXPECT_DOUBLE_EQ(processor->processor()->vignetteIntensity(), -0.3);
    // Exposure reaches the engine but is no part of what undo and presets carry.
    const pf::Dictionary model = processor->inputModel();
    // The model is captured before this call, so an exposure that leaked into it would make the
    // two dictionaries differ.
    processor->setExposure(0.4);
    EXPECT_DOUBLE_EQ(processor->processor()->exposure(), 0.4);
    EXPECT_EQ(processor->inputModel(), model);
    EXPECT_FALSE(model.contains(pf::Value("exposure")));
}

// Whole models apply in the declared order; a stored model round-trips through a new processor.
TEST_F(QVAnalogProcessorTest, InputModelRoundTripsInAnyDictionaryOrder) {
    // Several related keys get values other than their defaults, so a key that is dropped or
    // applied at the wrong moment shows in the restored model or its asset.
    processor->setLightLeakTextureName("AnalogLightLeakEdge.png");
    processor->setLightLeakIntensity(0.6);
    processor->setLightLeakRotation(QVLightLeakRotation(QVLightLeakRotation90));
    processor->setFrameTextureName("AnalogFrameWhite.png");
    processor->setDarksHue(0.6);
    const pf::Dictionary saved = processor->inputModel();
    pf::Dictionary reversed;
    const auto keys = saved.keys();
    // Inserts the same pairs from last to first, so the result cannot depend on the order in which
    // the keys were added.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) reversed.set(*it, saved.get(*it));
    auto restored = std::make_shared<QVAnalogProcessor>(input, mask, output);
    restored->setInputModel(reversed);
    EXPECT_EQ(restored->inputModel(), saved);
    EXPECT_TRUE(gputest::sameImages(assetPixels(*restored), assetPixels(*processor)));
}

// Pixels: a strong light leak under a half mask brightens the masked half of a real photograph and
// leaves the other half as it was.
class QVAnalogProcessorPixelsTest : public gputest::GPUTest {};
INSTANTIATE_GPU_TEST(QVAnalogProcessorPixelsTest);

// The mask covers columns 0 to 95, so one picture holds both the area that must change and the
// area that must not.
TEST_P(QVAnalogProcessorPixelsTest, LightLeakShowsOnlyUnderTheMask) {
    QVToneFeaturesRegisterClasses();
    const cv::Size size(192, 128);
    const cv::Mat photo = filmtest::photograph("building.jpg", size);
    auto input = MVMMTexture::makeWithImage(photo);
    cv::Mat maskMat = cv::Mat::zeros(size, CV_8U);
    const cv::Rect left(0, 0, 96, 128);
    maskMat(left).setTo(255);
    QVAnalogProcessor analog(input, MVTexture::textureWithImage(maskMat), proctest::rgbaTexture(size));
    analog.process();
    // With default values the pass has to return the photo; one level is allowed for rounding on
    // the GPU.
    EXPECT_LE(proctest::difference(analog.processor()->outputTexture()->image(), photo).max, 1);
    analog.setLightLeakTextureName("AnalogLightLeakWarm.png");
    analog.setLightLeakIntensity(1);
    analog.process();
    const cv::Mat result = analog.processor()->outputTexture()->image();
    // The untouched area starts at column 97, one past the first unmasked column 96, so blending
    // at the mask's edge is not judged.
    const cv::Rect outside(97, 0, 95, 128), corner(0, 0, 24, 24);
    EXPECT_LE(proctest::difference(result(outside), photo(outside)).max, 1);
    // Channel 0 is red. The corner's mean has to rise by more than 10 levels, well above the
    // rounding tolerance.
    EXPECT_GT(cv::mean(result(corner))[0], cv::mean(photo(corner))[0] + 10);
}

// Without a light leak or a frame the feature's asset is neutral in that part, and the pass leaves
// the stage out: the picture stays what the pass that samples the whole asset draws, within a
// level, and a chosen light leak or frame keeps its stage, also when a stored model brings it.
TEST_P(QVAnalogProcessorPixelsTest, NeutralAssetStagesAreLeftOutWithoutChangingThePicture) {
    QVToneFeaturesRegisterClasses();
    const cv::Size size(192, 128);
    const cv::Mat photo = filmtest::photograph("building.jpg", size);
    auto input = MVMMTexture::makeWithImage(photo);
    auto mask = MVTexture::textureWithImage(cv::Mat(size, CV_8U, cv::Scalar(255)));
    const auto has = [](const std::vector<std::string>& defines, const std::string& define) {
        return std::find(defines.begin(), defines.end(), define) != defines.end();
    };
    // An empty optional stands for "none chosen". fromModel picks the route: the names arrive
    // inside a whole model instead of through the setters.
    struct Case {
        std::optional<std::string> leak, frame;
        bool fromModel;
    };
    const Case cases[] = {{std::nullopt, std::nullopt, false},
                          {"AnalogLightLeakWarm.png", std::nullopt, false},
                          {std::nullopt, "AnalogFrameRough.png", false},
                          {"AnalogLightLeakWarm.png", "AnalogFrameRough.png", false},
                          {"AnalogLightLeakWarm.png", std::nullopt, true},
                          {std::nullopt, "AnalogFrameRough.png", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leak.value_or("no leak") + " / " + c.frame.value_or("no frame") +
                     (c.fromModel ? " from a model" : ""));
        QVAnalogProcessor analog(input, mask, proctest::rgbaTexture(size));
        // These intensities are above zero, so a chosen leak or frame has something to add to the
        // picture, and so do the tint and grain around them.
        analog.setLightLeakIntensity(0.7);
        analog.setFrameWidth(0.4);
        analog.setHueIntensity(0.5);
        analog.setGrainIntensity(0.3);
        if (c.fromModel) {
            // The model comes from a processor without names, so a name that is not set here stays
            // empty in it.
            pf::Dictionary model = analog.inputModel();
            if (c.leak) model.set(pf::Value("lightLeakTextureName"), pf::Value(*c.leak));
            if (c.frame) model.set(pf::Value("frameTextureName"), pf::Value(*c.frame));
            analog.setInputModel(model);
        } else {
            // A choice made and taken back leaves the stage out again.
            analog.setLightLeakTextureName("AnalogLightLeakWarm.png");
            analog.setFrameTextureName("AnalogFrameRough.png");
            analog.setLightLeakTextureName(c.leak);
            analog.setFrameTextureName(c.frame);
        }
        // A refused name is just logged by its setter, so this confirms the case really holds its
        // names before the stages are judged.
        ASSERT_EQ(analog.lightLeakTextureName(), c.leak);
        ASSERT_EQ(analog.frameTextureName(), c.frame);
        analog.process();
        // The defines are read after process(), so they describe the program chosen for the
        // picture just drawn.
        const std::vector<std::string> defines = analog.processor()->programDefines();
        EXPECT_EQ(has(defines, "MV_NO_LIGHT_LEAK"), !c.leak);
        EXPECT_EQ(has(defines, "MV_NO_FRAME"), !c.frame);
        const cv::Mat lean = analog.processor()->outputTexture()->image();

        // The same parameters through the pass that samples the whole asset.
        analog.processor()->setAssetContents(false, false);
        // The names and values are unchanged; the engine has just been told to assume neither part
        // is neutral, so both stages have to come back.
        analog.process();
        const std::vector<std::string> full = analog.processor()->programDefines();
        EXPECT_FALSE(has(full, "MV_NO_LIGHT_LEAK"));
        EXPECT_FALSE(has(full, "MV_NO_FRAME"));
        EXPECT_LE(proctest::difference(lean, analog.processor()->outputTexture()->image()).max, 1);
    }
}

// The mask mixes the unprocessed photo with the full look in proportion: a ramp of mask values
// gives, pixel by pixel, the mix of the photo and the look under a full mask.
TEST_P(QVAnalogProcessorPixelsTest, MaskMixesThePhotoWithTheLookInProportion) {
    QVToneFeaturesRegisterClasses();
    const cv::Size size(192, 128);
    const cv::Mat photo = filmtest::photograph("building.jpg", size);
    auto input = MVMMTexture::makeWithImage(photo);
    cv::Mat ramp(size, CV_8U);
    // Integer arithmetic runs from 0 at x = 0 through 126 at x = 95 to exactly 255 at x = 191, so
    // both ends of the mask's range are covered.
    for (int x = 0; x < size.width; ++x) ramp.col(x).setTo(x * 255 / (size.width - 1));
    // A new processor is made per call, so the two renders share just the input and their mask is
    // the single difference.
    const auto render = [&](const cv::Mat& maskImage) {
        QVAnalogProcessor analog(input, MVTexture::textureWithImage(maskImage), proctest::rgbaTexture(size));
        analog.setLightLeakTextureName("AnalogLightLeakWarm.png");
        analog.setLightLeakIntensity(0.8);
        analog.setHueIntensity(0.6);
        analog.setBrightness(0.3);
        analog.process();
        return analog.processor()->outputTexture()->image();
    };
    const cv::Mat full = render(cv::Mat(size, CV_8U, cv::Scalar(255)));
    const cv::Mat masked = render(ramp);
    cv::Mat expected(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // At x = 95 the mask is 126, so m is about 0.494; a photo value of 100 and a look
            // value of 200 would give about 149.
            const double m = ramp.at<uchar>(y, x) / 255.0;
            for (int c = 0; c < 4; ++c)
                expected.at<cv::Vec4b>(y, x)[c] = cv::saturate_cast<uchar>(
                    photo.at<cv::Vec4b>(y, x)[c] * (1 - m) + full.at<cv::Vec4b>(y, x)[c] * m);
        }
    // Without a visible look the proportional check would pass for any mask, so the look must
    // first differ clearly from the photo.
    EXPECT_GT(proctest::difference(full, photo).max, 20);
    EXPECT_LE(proctest::difference(masked, expected).max, 1);
}

// A value drag draws from a kept texture of the grain, vignette, frame, mask and the input's
// details (two with a light leak): its frames are the frames of a fresh processor drawing without
// one, and every input those layers depend on, changed mid-drag, drops it (the frame changes, and
// still equals a fresh one) until the next frame keeps the new layers. Tone, structure and tint
// values reuse it; new input pixels (new details), the full-size render and the full program go
// without.
TEST_P(QVAnalogProcessorPixelsTest, DragFramesFromTheKeptLayersEqualFreshFramesWhateverChangesMidDrag) {
    QVToneFeaturesRegisterClasses();
    const cv::Size size(96, 64);
    auto input = MVMMTexture::makeWithImage(filmtest::photograph("building.jpg", size));
    cv::Mat halfMask(size, CV_8U, cv::Scalar(255));
    halfMask(cv::Rect(0, 0, 40, 64)).setTo(60);
    auto mask = MVTexture::textureWithImage(halfMask);
    using Setter = std::function<void(QVAnalogProcessor&)>;
    // Records the setters applied to the dragged processor in order, so that a new one can be
    // brought to the same state by replaying them.
    std::vector<Setter> applied;
    // The whole photo and a little around it: the frame lies along the edges.
    cv::Rect2d visible(-4.5, -3, 104, 70);
    // The rectangle above spans 104 x 70 photo pixels, so one screen pixel covers about one and a
    // half of them and the pass is tested while scaling.
    const cv::Size screenSize(70, 45);
    // Each call draws into a new texture, so frames kept for comparison are not overwritten by
    // later ones. The visible rectangle is captured by reference, so a step that changes it
    // affects the next frame here and in fresh().
    const auto onScreen = [&](QVAnalogProcessor& p) {
        auto screen = MVMMTexture::make(cv::Size2d(screenSize), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        auto fbo = MVFbo::fboWithTexture(screen);
        // The photo does not cover the whole screen.
        fbo->clearWithColor({0, 0, 0, 0});
        fbo->bindAndDrawOnScreen(
            [&] { p.processor()->processToFramebufferWithSize(cv::Size2d(screenSize), visible); });
        return screen->image();
    };
    // Replays the recorded setters on a new processor and draws one frame, which by itself keeps
    // no layers. Input and mask are shared, so new pixels loaded into them reach it without being
    // recorded.
    const auto fresh = [&] {
        QVAnalogProcessor p(input, mask, proctest::rgbaTexture(size));
        for (const auto& set : applied) set(p);
        cv::Mat frame = onScreen(p);
        EXPECT_FALSE(p.processor()->holdsPositionCache());
        return frame;
    };
    QVAnalogProcessor analog(input, mask, proctest::rgbaTexture(size));
    const auto holds = [&] { return analog.processor()->holdsPositionCache(); };
    // Changes to the dragged processor's properties go through here; a setter called on it
    // directly would be missing from fresh() and make the comparison fail.
    const auto apply = [&](const Setter& set) {
        applied.push_back(set);
        set(analog);
    };
    apply([](QVAnalogProcessor& p) {
        p.setGrainIntensity(0.4);
        p.setVignetteIntensity(0.6);
        p.setFrameTextureName("AnalogFrameRough.png");
        p.setFrameWidth(0.3);
        p.setHueIntensity(0.5);
    });

    // The first frame just draws. The second, with unchanged layers, is what builds the kept
    // texture, and it has to look the same.
    cv::Mat frame = onScreen(analog);
    EXPECT_FALSE(holds()) << "a single frame is no drag";
    EXPECT_LE(proctest::difference(onScreen(analog), frame).max, 1);
    // The kept layers need a half-float render target. Where there is none, both frames must still
    // agree and nothing may be held, and the rest of the test does not apply.
    if (!MVGLContext::currentContext()->canRenderToHalfFloatTextures()) {
        EXPECT_FALSE(holds());
        GTEST_SKIP() << "no half-float rendering: drags draw the whole pass";
    }
    ASSERT_TRUE(holds());
    // A raw pointer is enough, as it is compared for identity and not dereferenced.
    const MVTexture* kept = analog.processor()->positionCacheTexture().get();

    // keepsLayers says whether the first frame after the change may still use the kept texture.
    struct Step {
        const char* name;
        std::function<void()> change;
        bool keepsLayers;
    };
    // The setter is captured by value because the parameter ends when this lambda returns, while
    // the step runs later.
    const auto set = [&](Setter setter) { return [&, setter] { apply(setter); }; };
    // Steps add up, each running on top of the earlier ones, so their order matters: the frame's
    // width is changed while a frame is still chosen.
    const Step steps[] = {
        {"colour fade", set([](QVAnalogProcessor& p) { p.setColorFade(0.7); }), true},
        {"tint", set([](QVAnalogProcessor& p) { p.setHueIntensity(0.9); }), true},
        {"contrast", set([](QVAnalogProcessor& p) { p.setContrast(0.5); }), true},
        {"structure", set([](QVAnalogProcessor& p) { p.setStructure(0.6); }), true},
        {"saturation", set([](QVAnalogProcessor& p) { p.setSaturation(-0.5); }), true},
        {"the input's pixels",
         [&] {
             // New pixels go into the same texture object, so the processor has to notice the
             // content changing and cannot rely on the pointer. The mask step below does the same.
             cv::Mat flipped;
             cv::flip(filmtest::photograph("building.jpg", size), flipped, 1);
             input->load(flipped);
         },
         false},
        {"grain", set([](QVAnalogProcessor& p) { p.setGrainIntensity(0.9); }), false},
        {"vignette intensity", set([](QVAnalogProcessor& p) { p.setVignetteIntensity(-0.8); }), false},
        {"vignette spread", set([](QVAnalogProcessor& p) { p.setVignetteSpread(0.9); }), false},
        {"frame width", set([](QVAnalogProcessor& p) { p.setFrameWidth(0.8); }), false},
        {"no frame", set([](QVAnalogProcessor& p) { p.setFrameTextureName(std::nullopt); }), false},
        {"the mask", [&] { mask->load(cv::Mat(size, CV_8U, cv::Scalar(200))); }, false},
        {"the rectangle shown", [&] { visible = cv::Rect2d(4, 2, 48, 32); }, false},
    };
    for (const Step& step : steps) {
        step.change();
        const cv::Mat next = onScreen(analog);
        // Shows that the step has a visible effect; otherwise a stale kept texture would equal the
        // fresh frame and go unnoticed.
        EXPECT_GT(proctest::difference(next, frame).max, 2) << step.name << " changes nothing to see";
        EXPECT_LE(proctest::difference(next, fresh()).max, 1) << step.name;
        // A change to the layers drops the texture for one frame, so a value that is altered on
        // each frame does not pay for rebuilding it each time.
        EXPECT_EQ(holds(), step.keepsLayers) << step.name;
        if (step.keepsLayers) {
            // The same texture object shows that the layers were reused and not rebuilt under the
            // new value.
            EXPECT_EQ(analog.processor()->positionCacheTexture().get(), kept) << step.name;
        }
        // The drag goes on: the layers are kept again, and the frame stays the fresh one.
        EXPECT_LE(proctest::difference(onScreen(analog), next).max, 1) << step.name << ", kept";
        EXPECT_TRUE(holds()) << step.name;
        // After a drop the layers live in a newly kept texture, so the pointer is taken again for
        // the next step.
        kept = analog.processor()->positionCacheTexture().get();
        frame = next;
    }

    apply([](QVAnalogProcessor& p) {
        p.setLightLeakTextureName("AnalogLightLeakWarm.png");
        p.setLightLeakIntensity(0.8);
    });
    // Choosing a leak changes the layers, so this frame draws without them and the next one keeps
    // them, leak included.
    frame = onScreen(analog);
    EXPECT_LE(proctest::difference(frame, fresh()).max, 1) << "with a light leak";
    EXPECT_LE(proctest::difference(onScreen(analog), frame).max, 1) << "with a light leak, kept";
    EXPECT_TRUE(holds()) << "a light leak is kept with the other layers";
    // With a leak the kept layers follow its intensity and its turn, and a tone drag keeps them.
    const Step leakSteps[] = {
        {"colour fade under a leak", set([](QVAnalogProcessor& p) { p.setColorFade(0.2); }), true},
        {"structure under a leak", set([](QVAnalogProcessor& p) { p.setStructure(-0.7); }), true},
        {"leak intensity", set([](QVAnalogProcessor& p) { p.setLightLeakIntensity(0.4); }), false},
        {"leak turn", set([](QVAnalogProcessor& p) { p.setLightLeakRotation(QVLightLeakRotation(QVLightLeakRotation90)); }), false},
    };
    for (const Step& step : leakSteps) {
        // Taken before the change, so a step that should keep the layers is compared with the
        // texture held just before it.
        kept = analog.processor()->positionCacheTexture().get();
        step.change();
        const cv::Mat next = onScreen(analog);
        EXPECT_GT(proctest::difference(next, frame).max, 2) << step.name << " changes nothing to see";
        EXPECT_LE(proctest::difference(next, fresh()).max, 1) << step.name;
        EXPECT_EQ(holds(), step.keepsLayers) << step.name;
        if (step.keepsLayers) {
            EXPECT_EQ(analog.processor()->positionCacheTexture().get(), kept) << step.name;
        }
        EXPECT_LE(proctest::difference(onScreen(analog), next).max, 1) << step.name << ", kept";
        frame = next;
    }
    apply([](QVAnalogProcessor& p) { p.setLightLeakTextureName(std::nullopt); });
    // This frame's result is not needed: it drops the layers that held the leak, so that the next
    // one, compared below, builds them again.
    onScreen(analog);
    EXPECT_LE(proctest::difference(onScreen(analog), fresh()).max, 1) << "the light leak taken away";
    EXPECT_TRUE(holds());
    analog.process();
    EXPECT_FALSE(holds()) << "the full-size render ends the drag";
    analog.processor()->setSpecializesProgram(false);
    // Two equal frames in a row are what normally builds the kept texture, so drawing twice shows
    // that the full program does not build it.
    onScreen(analog);
    onScreen(analog);
    EXPECT_FALSE(holds()) << "the full program draws alone";
}

}  // namespace QVAnalogProcessorTest_
}  // namespace
