#include "app/features/tone/QVBWProcessor.h"

#include <gtest/gtest.h>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/processors/effects/MVProceduralVignetting.h"
#include "MVKit/MVException.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/tone/QVFilmLookMappings.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/features/tone/QVToneImageAssets.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/features/tone/QVFilmLookTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVBWProcessorTest_ {

using filmtest::expectNear;

bool logged(CapturingLogTarget& log, const std::string& part) {
    for (const std::string& line : log.lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

const MVVector3 kLuma{0.299f, 0.587f, 0.114f};

MVVector3 gradientMid(const QVBWProcessor& p) {
    const auto& points = p.processor()->colorGradient()->controlPoints();
    EXPECT_EQ(points.size(), 3u);
    const MVVector4 c = points.at(1)->color();
    return {c.x, c.y, c.z};
}

class QVBWProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        QVToneFeaturesRegisterClasses();
        input = MVMMTexture::makeWithImage(cv::Mat(16, 16, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        output = MVMMTexture::makeWithPropertiesOf(*input);
        mask = MVTexture::textureWithImage(cv::Mat(16, 16, CV_8U, cv::Scalar(255)));
        processor = std::make_shared<QVBWProcessor>(input, mask, output);
    }

    std::shared_ptr<MVTexture> input, output, mask;
    std::shared_ptr<QVBWProcessor> processor;
};

TEST_F(QVBWProcessorTest, NewProcessorHoldsTheFeatureDefaultsOnTheEngine) {
    EXPECT_EQ(processor->inputModel(), processor->defaultInputModel());
    EXPECT_EQ(QVBWProcessor::inputModelPropertyKeys()->size(), 17u);
    EXPECT_EQ(processor->adjustablePresetPropertyKeys().size(), 10u);
    EXPECT_FALSE(QVBWProcessor::isPassthroughForDefaultInputModel());
    EXPECT_EQ(processor->colorFilter().value(), QVBWProcessorColorFilterGray);
    EXPECT_EQ(processor->presentableHue(), "18°");
    EXPECT_EQ(processor->valueForKey("presentableHue").value(), pf::Value("18°"));
    const auto& engine = *processor->processor();
    expectNear(engine.colorFilter(), kLuma, 1e-6, "filter");
    EXPECT_DOUBLE_EQ(engine.grainAmplitude(), 0);
    expectNear(engine.grainChannelMixer(), {1, 0, 0}, 1e-6, "mixer");
    EXPECT_DOUBLE_EQ(engine.colorGradientIntensity(), 0);
    EXPECT_DOUBLE_EQ(engine.colorGradientFade(), 0);
    EXPECT_DOUBLE_EQ(engine.vignetteSpread(), 50);
    EXPECT_DOUBLE_EQ(engine.vignetteCorner(), 2);
    EXPECT_DOUBLE_EQ(engine.vignetteIntensity(), 0);
    expectNear(gradientMid(*processor), {0.6f, 0.18f, 0}, 1e-6, "tint");
    EXPECT_EQ(processor->processor()->auxiliaryTextures().at("_mask"), mask);
    EXPECT_EQ(processor->processor()->auxiliaryTextures().at("_input"), input);
    // The grain is the bundle's tiling "TonalGrain", not the engine's neutral one.
    const auto& grain = engine.grainTexture();
    EXPECT_GT(grain->size().width, 1);
    EXPECT_TRUE(engine.isValidGrainTexture(grain));
}

// The worked numbers of the colour filter: weight 2i below 0.5, i + 0.5 above, from the luma
// weighting towards the filter colour normalised to sum 1.
TEST_F(QVBWProcessorTest, ColorFilterMappingTable) {
    const struct {
        std::uint64_t filter;
        double intensity;
        MVVector3 engine;
    } cases[] = {
        {QVBWProcessorColorFilterRed, 0, kLuma},
        {QVBWProcessorColorFilterRed, 0.25, {0.6495f, 0.2935f, 0.057f}},
        {QVBWProcessorColorFilterRed, 0.5, {1, 0, 0}},
        {QVBWProcessorColorFilterRed, 1, {1.3505f, -0.2935f, -0.057f}},
        {QVBWProcessorColorFilterOrange, 0, kLuma},
        {QVBWProcessorColorFilterOrange, 0.25, {0.4507f, 0.4923f, 0.057f}},
        {QVBWProcessorColorFilterOrange, 0.5, {0.60241f, 0.39759f, 0}},
        {QVBWProcessorColorFilterOrange, 1, {0.75412f, 0.30289f, -0.057f}},
        {QVBWProcessorColorFilterGray, 1, kLuma},
    };
    for (const auto& c : cases) {
        processor->setColorFilter(QVBWProcessorColorFilter(c.filter));
        processor->setColorFilterIntensity(c.intensity);
        const std::string what = std::to_string(c.filter) + " at " + std::to_string(c.intensity);
        expectNear(processor->processor()->colorFilter(), c.engine, 1e-4, what);
        const MVVector3 f = processor->processor()->colorFilter();
        EXPECT_NEAR(f.x + f.y + f.z, 1, 1e-5) << what;
    }
    // A new filter keeps the stored intensity.
    processor->setColorFilterIntensity(0.5);
    processor->setColorFilter(QVBWProcessorColorFilter(QVBWProcessorColorFilterBlue));
    EXPECT_DOUBLE_EQ(processor->colorFilterIntensity(), 0.5);
    expectNear(processor->processor()->colorFilter(), {0, 0, 1}, 1e-6, "blue");
}

TEST_F(QVBWProcessorTest, GrainHueAndVignetteMappingTables) {
    const struct {
        double grain;
        MVVector3 mixer;
        double amplitude;
    } grains[] = {{0, {1, 0, 0}, 0},
                  {0.2, {0.5, 0.5, 0}, 0.35777},
                  {0.4, {0, 1, 0}, 0.50596},
                  {0.7, {0, 0.5, 0.5}, 0.66933},
                  {1, {0, 0, 1}, 0.8}};
    for (const auto& g : grains) {
        processor->setGrainIntensity(g.grain);
        expectNear(processor->processor()->grainChannelMixer(), g.mixer, 1e-6, "grain " + std::to_string(g.grain));
        EXPECT_NEAR(processor->processor()->grainAmplitude(), g.amplitude, 1e-5) << g.grain;
    }

    // The tint's mid colour against Python's colorsys at saturation 1 and value 0.6.
    const std::vector<double> hues = {0, 0.05, 0.2, 0.33, 0.5, 0.75, 0.9, 1};
    std::vector<MVVector3> hsv;
    for (double h : hues) hsv.push_back({static_cast<float>(h), 1, 0.6f});
    const std::vector<MVVector3> reference = filmtest::colorsysHsvToRgb(hsv);
    if (reference.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    ASSERT_EQ(reference.size(), hues.size());
    for (std::size_t i = 0; i < hues.size(); ++i) {
        processor->setHue(hues[i]);
        expectNear(gradientMid(*processor), reference[i], 2e-6, "hue " + std::to_string(hues[i]));
    }
    processor->setHue(0.5);
    expectNear(gradientMid(*processor), {0, 0.6f, 0.6f}, 1e-6, "hue 0.5");
    EXPECT_EQ(processor->presentableHue(), "180°");
    processor->setHueIntensity(0.8);
    processor->setFade(0.6);
    EXPECT_DOUBLE_EQ(processor->processor()->colorGradientIntensity(), 0.2);
    EXPECT_DOUBLE_EQ(processor->processor()->colorGradientFade(), 0.3);

    processor->setVignetteCorner(1);
    processor->setVignetteIntensity(0.3);
    processor->setVignetteSpread(0.2);
    EXPECT_NEAR(processor->processor()->vignetteCorner(), 7.6, 1e-6);
    EXPECT_DOUBLE_EQ(processor->processor()->vignetteIntensity(), -0.3);
    EXPECT_DOUBLE_EQ(processor->processor()->vignetteSpread(), 20);
    EXPECT_DOUBLE_EQ(qv_vignetteCornerRemap(0.5, 2, 16), 9);
}

TEST_F(QVBWProcessorTest, OutOfRangeValuesRaiseAndChangeNothing) {
    processor->setHue(0.3);
    const MVVector3 tint = gradientMid(*processor);
    const pf::Dictionary before = processor->inputModel();
    const struct {
        std::function<void()> set;
        const char* condition;
    } cases[] = {
        {[&] { processor->setHue(1.0001); }, "hue <= self.maxHue"},
        {[&] { processor->setGrainIntensity(-0.1); }, "grainIntensity >= self.minGrainIntensity"},
        {[&] { processor->setFrameWidth(1.5); }, "frameWidth <= self.maxFrameWidth"},
        {[&] { processor->setBrightness(-2); }, "brightness >= self.minBrightness"},
    };
    for (const auto& c : cases) {
        EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>(c.set), c.condition);
        EXPECT_EQ(processor->inputModel(), before) << c.condition;
    }
    expectNear(gradientMid(*processor), tint, 0, "tint kept");
}

// Frame names arrive from stored models: only plain names of bundle images are taken; anything
// else is refused with the previous frame kept, both by the typed setter and by name.
TEST_F(QVBWProcessorTest, FrameNamesAreCheckedBeforeAnythingIsStored) {
    processor->setFrameTextureName("BWFramePaper.png");
    ASSERT_EQ(processor->frameTextureName(), "BWFramePaper.png");
    const auto frame = processor->processor()->frameTexture();
    EXPECT_EQ(frame->size().width, 1024);

    for (const char* bad : {"../resources/BWFramePaper.png", "en.lproj/Localizable.strings", "NoSuchFrame.png", "",
                            ".hidden.png", "..", "/etc/passwd"}) {
        CapturingLogTarget& log = CapturingLogTarget::shared();
        processor->setFrameTextureName(std::string(bad));
        EXPECT_EQ(processor->frameTextureName(), "BWFramePaper.png") << bad;
        EXPECT_EQ(processor->processor()->frameTexture(), frame) << bad;
        EXPECT_TRUE(logged(log, "refused")) << bad;
        // By name, as stored models reach it: the check refuses it before anything is set, and a
        // set that skips the check still keeps the previous frame.
        EXPECT_FALSE(processor->validateValueForKey(pf::Value(bad), "frameTextureName").ok()) << bad;
        (void)processor->setValueForKey(pf::Value(bad), "frameTextureName");
        EXPECT_EQ(processor->frameTextureName(), "BWFramePaper.png") << bad;
        EXPECT_EQ(processor->processor()->frameTexture(), frame) << bad;
    }
    // None brings back the engine's neutral 1×1 frame.
    processor->setFrameTextureName(std::nullopt);
    EXPECT_FALSE(processor->frameTextureName());
    EXPECT_EQ(processor->processor()->frameTexture()->size().width, 1);
}

TEST_F(QVBWProcessorTest, PresetRenderingLoadsThePresetVariants) {
    EXPECT_EQ(qv_presetImageFilename("Film.png"), "FilmPreset.png");
    EXPECT_EQ(qv_presetImageFilename("Film"), "FilmPreset");
    EXPECT_EQ(processor->frameFilename("Film.png"), "Film.png");
    auto thumbnail = QVBWProcessor::processorForPresetRendering(input, MVMMTexture::makeWithPropertiesOf(*input));
    EXPECT_TRUE(thumbnail->inPresetRenderingMode());
    EXPECT_EQ(thumbnail->frameFilename("Film.png"), "FilmPreset.png");
    thumbnail->setFrameTextureName("BWFrameFilm.png");
    EXPECT_EQ(thumbnail->frameTextureName(), "BWFrameFilm.png");
    EXPECT_EQ(thumbnail->processor()->frameTexture()->size().width, 128);
}

// A whole model applies in the declared key order: the filter before its intensity, so a model
// whose dictionary lists the intensity first gives what the two setters in order give. The
// filter colour starts as Gray's, so an intensity alone never divides by a zero sum.
TEST_F(QVBWProcessorTest, WholeModelsApplyFilterBeforeIntensity) {
    pf::Dictionary model;
    model.set("colorFilterIntensity", pf::Value(1.0));
    model.set("colorFilter", pf::Value::fromStruct(QVBWProcessorColorFilter(QVBWProcessorColorFilterRed)));
    for (const auto& [key, value] : processor->defaultInputModel())
        if (!model.contains(key)) model.set(key, value);
    auto fresh = std::make_shared<QVBWProcessor>(input, mask, output);
    fresh->setInputModel(model);
    expectNear(fresh->processor()->colorFilter(), {1.3505f, -0.2935f, -0.057f}, 1e-4, "red at 1");
    EXPECT_EQ(fresh->colorFilter().value(), QVBWProcessorColorFilterRed);

    auto other = std::make_shared<QVBWProcessor>(input, mask, output);
    other->setColorFilterIntensity(1);
    const MVVector3 f = other->processor()->colorFilter();
    EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
    expectNear(f, kLuma, 1e-6, "gray at 1");
    EXPECT_EQ(qv_inputModelInKeyOrder(model, *QVBWProcessor::inputModelPropertyKeys()).keys().front(),
              pf::Value("brightness"));
}

TEST_F(QVBWProcessorTest, PresetBlendsItsTenKeysAndKeepsTheRestAsTheyAre) {
    pf::Dictionary stored;
    stored.set("colorFilter", pf::Value("QVBWProcessorColorFilterOrange"));
    stored.set("colorFilterIntensity", pf::Value(0.8));
    stored.set("hue", pf::Value(0.5));
    stored.set("hueIntensity", pf::Value(0.6));
    stored.set("frameTextureName", pf::Value("BWFrameFilm.png"));
    qv_setPreset(*processor, QVFeaturePresetItem::presetWithKey("Print", stored, 1));
    qv_setPresetIntensity(*processor, 0.5);
    EXPECT_EQ(processor->colorFilter().value(), QVBWProcessorColorFilterOrange);
    EXPECT_DOUBLE_EQ(processor->colorFilterIntensity(), 0.4);
    EXPECT_DOUBLE_EQ(processor->hue(), 0.5);
    EXPECT_DOUBLE_EQ(processor->hueIntensity(), 0.3);
    EXPECT_EQ(processor->frameTextureName(), "BWFrameFilm.png");

    // A preset naming a frame the bundle lacks drops that value with a logged error.
    stored.set("frameTextureName", pf::Value("../../secret.png"));
    CapturingLogTarget& log = CapturingLogTarget::shared();
    qv_setPreset(*processor, QVFeaturePresetItem::presetWithKey("Bad", stored, 1));
    EXPECT_FALSE(processor->frameTextureName());
    EXPECT_TRUE(logged(log, "frameTextureName"));
}

// Pixels over a real photograph: at filter Red, intensity 0.5, every other control at its default,
// the grey is the red channel itself; where the mask is 0 the photograph stays.
class QVBWProcessorPixelsTest : public gputest::GPUTest {};
INSTANTIATE_GPU_TEST(QVBWProcessorPixelsTest);

TEST_P(QVBWProcessorPixelsTest, RedFilterGreyIsTheRedChannelUnderTheMask) {
    QVToneFeaturesRegisterClasses();
    const cv::Size size(192, 128);
    const cv::Mat photo = filmtest::photograph("fruits.jpg", size);
    auto input = MVMMTexture::makeWithImage(photo);
    cv::Mat maskMat = cv::Mat::zeros(size, CV_8U);
    const cv::Rect right(96, 0, 96, 128);
    maskMat(right).setTo(255);
    QVBWProcessor bw(input, MVTexture::textureWithImage(maskMat), proctest::rgbaTexture(size));
    bw.setColorFilter(QVBWProcessorColorFilter(QVBWProcessorColorFilterRed));
    bw.setColorFilterIntensity(0.5);
    bw.process();
    const cv::Mat result = bw.processor()->outputTexture()->image();
    const cv::Rect inside(right.x + 1, 0, right.width - 1, right.height), outside(0, 0, right.x - 1, 128);
    std::vector<cv::Mat> got, want;
    cv::split(result(inside), got);
    cv::split(photo(inside), want);
    for (int c = 0; c < 3; ++c) EXPECT_LE(proctest::difference(got[c], want[0]).max, 2) << c;
    EXPECT_LE(proctest::difference(result(outside), photo(outside)).max, 1);
}

// A tint drag on screen under a painted, soft mask: from its second frame the effect reads the
// grey, the layers and the mask's weight from its layer cache, and draws what the full masked
// program draws, within a level. Painting the mask mid-drag is seen at the next frame, which draws
// as a fresh processor does, and the frame after it reads a cache made again.
TEST_P(QVBWProcessorPixelsTest, ATintDragUnderAPaintedMaskDrawsAsTheFullMaskedProgram) {
    if (!context->canRenderToFloatTextures()) GTEST_SKIP() << "the context renders no floats";
    QVToneFeaturesRegisterClasses();
    const cv::Size size(192, 128);
    auto input = MVMMTexture::makeWithImage(filmtest::photograph("fruits.jpg", size));
    cv::Mat maskMat(size, CV_8U);
    for (int x = 0; x < size.width; ++x) maskMat.col(x).setTo(x * 255 / (size.width - 1));
    auto mask = MVTexture::textureWithImage(maskMat);
    const auto look = [](QVBWProcessor& p, double hue) {
        p.setGrainIntensity(0.4);
        p.setVignetteIntensity(0.5);
        p.setHueIntensity(0.9);
        p.setHue(hue);
    };
    const cv::Rect2d shownRect(20, 10, 160, 110);
    const cv::Size screen(120, 80);
    const auto fresh = [&](double hue) {
        QVBWProcessor full(input, mask, proctest::rgbaTexture(size));
        full.processor()->setSpecializesProgram(false);
        look(full, hue);
        return proctest::drawnOnScreen(full, screen, shownRect);
    };
    QVBWProcessor bw(input, mask, proctest::rgbaTexture(size));
    const double hues[] = {0.1, 0.5, 0.8, 0.3, 0.6};
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        cv::Mat beforeStroke;
        if (frame == 3) {
            beforeStroke = fresh(hues[frame]);
            // A stroke of the mask brush: a full-strength disc on the left, where the ramp is weak.
            cv::Mat painted = maskMat.clone();
            cv::circle(painted, {40, 64}, 30, cv::Scalar(255), cv::FILLED);
            mask->load(painted);
        }
        look(bw, hues[frame]);
        const cv::Mat shown = proctest::drawnOnScreen(bw, screen, shownRect);
        EXPECT_EQ(bw.processor()->drewThroughLayerCache(), frame != 0 && frame != 3);
        const cv::Mat expected = fresh(hues[frame]);
        EXPECT_LE(proctest::difference(shown, expected).max, 1);
        // The stroke shows: a frame that kept the old weights would not pass.
        if (frame == 3) {
            EXPECT_GT(proctest::difference(shown, beforeStroke).max, 20);
        }
    }
}

}  // namespace QVBWProcessorTest_
}  // namespace
