#include "app/features/tone/QVClarityProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "MVKit/MVException.h"
#include "MVKit/MVJSONSerializationAdapter.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVClarityProcessorTest_ {

using proctest::difference;

// A real photograph, small enough for the software renderer, as premultiplied RGBA (opaque).
cv::Mat photograph(const char* name, cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath(std::string("photos/") + name).string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << name;
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

std::shared_ptr<MVTexture> maskTexture(cv::Size size, const cv::Rect& fullStrength) {
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    mask(fullStrength).setTo(255);
    return MVTexture::textureWithImage(mask);
}

struct Setting {
    double sharpen, fineContrast, clarity, saturation, blackPointShift;
};

void apply(QVClarityProcessor& processor, const Setting& s) {
    processor.setSharpen(s.sharpen);
    processor.setFineContrast(s.fineContrast);
    processor.setClarity(s.clarity);
    processor.setSaturation(s.saturation);
    processor.setBlackPointShift(s.blackPointShift);
}

// The engine processor set by hand as the feature's mapping says, for comparison.
void applyToEngine(MVClarityProcessor& engine, const Setting& s) {
    engine.setSharpen(s.sharpen);
    engine.setFineContrast(s.fineContrast);
    engine.setSaturation(s.saturation);
    engine.setBlackPointShift(s.blackPointShift);
    engine.setFlatten(0.85 * s.clarity);
    engine.setGain(0.85 * s.clarity);
    engine.setMediumContrast(s.clarity < 0.75 ? -0.35 * s.clarity / 0.75 : -(0.55 - 0.8 * (1 - s.clarity)));
}

struct EngineValues {
    double flatten, gain, mediumContrast;
};

EngineValues engineValues(const QVClarityProcessor& processor) {
    const auto& engine = *processor.processor();
    return {engine.flatten(), engine.gain(), engine.mediumContrast()};
}

class QVClarityProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        input = MVMMTexture::makeWithImage(cv::Mat(16, 16, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        output = MVMMTexture::makeWithPropertiesOf(*input);
        mask = maskTexture(cv::Size(16, 16), cv::Rect(0, 0, 16, 16));
        processor = std::make_shared<QVClarityProcessor>(input, mask, output);
    }

    std::shared_ptr<MVTexture> input, output, mask;
    std::shared_ptr<QVClarityProcessor> processor;
};

TEST_F(QVClarityProcessorTest, NewProcessorHoldsTheDefaultsOnItselfAndTheEngine) {
    EXPECT_EQ(processor->inputModel(), processor->defaultInputModel());
    EXPECT_EQ(*QVClarityProcessor::inputModelPropertyKeys(),
              (MVKeySet{"sharpen", "fineContrast", "clarity", "saturation", "blackPointShift"}));
    EXPECT_EQ(processor->adjustablePresetPropertyKeys(), *QVClarityProcessor::inputModelPropertyKeys());
    EXPECT_DOUBLE_EQ(processor->clarity(), 0);
    const EngineValues engine = engineValues(*processor);
    EXPECT_DOUBLE_EQ(engine.flatten, 0);
    EXPECT_DOUBLE_EQ(engine.gain, 0);
    EXPECT_DOUBLE_EQ(engine.mediumContrast, 0);
    // The feature's output is the engine's output texture: no copy in between.
    EXPECT_EQ(processor->processor()->outputTexture(), output);
    EXPECT_EQ(processor->processor()->auxiliaryTextures().at("_mask"), mask);
    // The mask mixes with the input colour the clarity program read itself: no second read of the
    // input under "_input".
    EXPECT_EQ(QVClarityInternalProcessor::programFactory()->inputColorVariableName(),
              std::optional<std::string>("source"));
    EXPECT_EQ(processor->processor()->auxiliaryTextures().count("_input"), 0u);
    EXPECT_TRUE(QVClarityProcessor::isPassthroughForDefaultInputModel());
}

// Clarity drives flatten, gain and medium contrast; the two pieces of medium contrast meet at
// 0.75. The engine's own values are read back, so a wrong order or a missed write shows.
TEST_F(QVClarityProcessorTest, ClarityDrivesThreeEngineValues) {
    const struct {
        double clarity;
        EngineValues expected;
    } cases[] = {
        {0.0, {0, 0, 0}},
        {0.3, {0.255, 0.255, -0.14}},
        {0.5, {0.425, 0.425, -0.35 * 0.5 / 0.75}},
        {0.75, {0.6375, 0.6375, -0.35}},
        {0.9, {0.765, 0.765, -0.47}},
        {1.0, {0.85, 0.85, -0.55}},
    };
    for (const auto& c : cases) {
        processor->setClarity(c.clarity);
        const EngineValues engine = engineValues(*processor);
        EXPECT_NEAR(engine.flatten, c.expected.flatten, 1e-12) << c.clarity;
        EXPECT_NEAR(engine.gain, c.expected.gain, 1e-12) << c.clarity;
        EXPECT_NEAR(engine.mediumContrast, c.expected.mediumContrast, 1e-12) << c.clarity;
        EXPECT_NEAR(processor->mediumContrastForClarity(c.clarity), c.expected.mediumContrast, 1e-12);
        EXPECT_DOUBLE_EQ(processor->clarity(), c.clarity);
    }
    // Just below and at the knee agree to first order: the curve is continuous.
    EXPECT_NEAR(processor->mediumContrastForClarity(0.75 - 1e-9), processor->mediumContrastForClarity(0.75), 1e-8);
}

TEST_F(QVClarityProcessorTest, OutOfRangeValuesRaiseAndChangeNothing) {
    apply(*processor, {0.2, -0.1, 0.4, 0.3, 0.1});
    const pf::Dictionary before = processor->inputModel();
    const EngineValues engineBefore = engineValues(*processor);
    const struct {
        const char* what;
        std::function<void()> set;
        const char* condition;
    } cases[] = {
        {"clarity above", [&] { processor->setClarity(1.01); }, "clarity <= self.maxClarity"},
        {"clarity below", [&] { processor->setClarity(-0.01); }, "clarity >= self.minClarity"},
        {"sharpen above", [&] { processor->setSharpen(1.01); }, "sharpen <= self.maxSharpen"},
        {"saturation below", [&] { processor->setSaturation(-1.5); }, "saturation >= self.minSaturation"},
    };
    for (const auto& c : cases) {
        const std::string reason = gputest::reasonOf<MVInvalidArgumentException>(c.set);
        EXPECT_CONTAINS(reason, c.condition);
        EXPECT_EQ(processor->inputModel(), before) << c.what;
        const EngineValues engine = engineValues(*processor);
        EXPECT_DOUBLE_EQ(engine.flatten, engineBefore.flatten) << c.what;
        EXPECT_DOUBLE_EQ(engine.mediumContrast, engineBefore.mediumContrast) << c.what;
    }
}

// The four forwarded keys live on the engine: the values, bounds and defaults are its own.
TEST_F(QVClarityProcessorTest, ForwardedKeysAreTheEnginesOwn) {
    processor->setSharpen(0.3);
    processor->setFineContrast(-0.4);
    processor->setSaturation(0.6);
    processor->setBlackPointShift(-0.2);
    const auto& engine = *processor->processor();
    EXPECT_DOUBLE_EQ(engine.sharpen(), 0.3);
    EXPECT_DOUBLE_EQ(engine.fineContrast(), -0.4);
    EXPECT_DOUBLE_EQ(engine.saturation(), 0.6);
    EXPECT_DOUBLE_EQ(engine.blackPointShift(), -0.2);
    EXPECT_DOUBLE_EQ(processor->sharpen(), 0.3);
    EXPECT_EQ(processor->minSharpen(), engine.minSharpen());
    EXPECT_EQ(processor->maxBlackPointShift(), engine.maxBlackPointShift());
    // By name too, as items and undo steps reach them.
    EXPECT_EQ(processor->valueForKey("minFineContrast").value(), pf::Value(engine.minFineContrast()));
    EXPECT_EQ(processor->valueForKey("saturation").value(), pf::Value(0.6));
    ASSERT_TRUE(processor->setValueForKey(pf::Value(0.1), "blackPointShift").ok());
    EXPECT_DOUBLE_EQ(engine.blackPointShift(), 0.1);
}

// What undo steps, projects and presets carry: the input model, through a dictionary and
// through JSON. Stored data out of range is refused whole, the processor unchanged.
TEST_F(QVClarityProcessorTest, InputModelRoundTripsAndBadStoredDataChangesNothing) {
    apply(*processor, {0.25, -0.5, 0.8, 0.35, -0.15});
    const pf::Dictionary saved = processor->inputModel();
    const pf::Dictionary json = MVJSONSerializationAdapter::JSONDictionaryFromDictionary(saved);

    auto restored = std::make_shared<QVClarityProcessor>(input, mask, output);
    restored->setInputModel(saved);
    EXPECT_EQ(restored->inputModel(), saved);
    const EngineValues a = engineValues(*processor), b = engineValues(*restored);
    EXPECT_DOUBLE_EQ(a.flatten, b.flatten);
    EXPECT_DOUBLE_EQ(a.mediumContrast, b.mediumContrast);

    auto fromJSON = std::make_shared<QVClarityProcessor>(input, mask, output);
    ASSERT_TRUE(MVJSONSerializationAdapter::mergeJSONDictionary(json, *fromJSON).ok());
    EXPECT_EQ(fromJSON->inputModel(), saved);
    EXPECT_DOUBLE_EQ(engineValues(*fromJSON).gain, a.gain);

    double mark = 0;
    for (const char* bad : {"clarity", "sharpen"}) {
        pf::Dictionary damaged = json;
        damaged.set(bad, pf::Value(3.0));
        mark -= 0.1;
        fromJSON->setSaturation(mark);  // the damaged data holds 0.35: a partial merge would show
        const pf::Dictionary current = fromJSON->inputModel();
        EXPECT_FALSE(MVJSONSerializationAdapter::mergeJSONDictionary(damaged, *fromJSON).ok()) << bad;
        EXPECT_EQ(fromJSON->inputModel(), current) << bad;
        EXPECT_DOUBLE_EQ(fromJSON->processor()->saturation(), mark) << bad;
    }
}

// A preset at half intensity blends all five keys linearly from their defaults, clarity
// included, and the engine follows the mapping at the blended clarity.
TEST_F(QVClarityProcessorTest, PresetIntensityBlendsAllFiveKeys) {
    pf::Dictionary model;
    model.set("clarity", pf::Value(0.9));
    model.set("sharpen", pf::Value(0.4));
    model.set("fineContrast", pf::Value(-0.6));
    model.set("saturation", pf::Value(0.2));
    model.set("blackPointShift", pf::Value(0.3));
    qv_setPreset(*processor, QVFeaturePresetItem::presetWithKey("Deep", model, 1));
    EXPECT_DOUBLE_EQ(processor->clarity(), 0.9);
    qv_setPresetIntensity(*processor, 0.5);
    EXPECT_DOUBLE_EQ(processor->clarity(), 0.45);
    EXPECT_DOUBLE_EQ(processor->sharpen(), 0.2);
    EXPECT_DOUBLE_EQ(processor->fineContrast(), -0.3);
    EXPECT_DOUBLE_EQ(processor->saturation(), 0.1);
    EXPECT_DOUBLE_EQ(processor->blackPointShift(), 0.15);
    const EngineValues engine = engineValues(*processor);
    EXPECT_NEAR(engine.flatten, 0.85 * 0.45, 1e-12);
    EXPECT_NEAR(engine.mediumContrast, -0.35 * 0.45 / 0.75, 1e-12);
}

// The bundle's feature model: its processor class is this one, every value item of the processor
// edits one of its keys and each key has an item, and every built-in preset applies cleanly.
TEST_F(QVClarityProcessorTest, FeatureModelBindsTheProcessorsKeys) {
    QVFeatureRegisterClasses();
    QVToneFeaturesRegisterClasses();
    auto loaded = QVFeature::loadFeatureNamed("QVClarityFeatureModel");
    ASSERT_TRUE(loaded.ok()) << loaded.error().debugDescription();
    const auto& feature = *loaded;
    EXPECT_EQ(feature->featureProcessorClass(), &QVClarityProcessor::staticClass());
    ASSERT_TRUE(feature->featureCategory());
    EXPECT_EQ(feature->featureCategory()->value(), QVCategoryImage);

    std::set<std::string> bound;
    std::vector<QVFeaturePresetItemPtr> presets;
    feature->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
        // The mask category's brush sliders edit the brush controls and the mask, not the processor.
        if (std::dynamic_pointer_cast<QVFeatureValueItem>(item) && !item->targetObjectKeyPath()) {
            ASSERT_TRUE(item->targetObjectValueKeyPath()) << item->key();
            bound.insert(*item->targetObjectValueKeyPath());
        }
        if (auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item)) presets.push_back(preset);
    });
    const MVKeySet& keys = *QVClarityProcessor::inputModelPropertyKeys();
    EXPECT_EQ(bound, std::set<std::string>(keys.begin(), keys.end()));
    ASSERT_FALSE(presets.empty());
    for (const auto& preset : presets) {
        processor->resetInputModel();
        qv_setPreset(*processor, preset);
        qv_setPresetIntensity(*processor, 1);
        for (const auto& [key, value] : preset->inputModel())
            EXPECT_EQ(processor->valueForKey(key.string()).value(), value) << preset->key() << " " << key.string();
    }
}

// Pixels: over a real photograph the feature renders what the engine processor renders by itself
// at the mapped values where the mask is 1, and the photograph where it is 0.
class QVClarityProcessorPixelsTest : public gputest::GPUTest {};
INSTANTIATE_GPU_TEST(QVClarityProcessorPixelsTest);

TEST_P(QVClarityProcessorPixelsTest, MaskedFeatureMatchesTheEngineOverAPhotograph) {
    const cv::Size size(192, 128);
    for (const char* name : {"building.jpg", "fruits.jpg"}) {
        const cv::Mat photo = photograph(name, size);
        auto input = MVMMTexture::makeWithImage(photo);
        const cv::Rect right(96, 0, 96, 128);
        auto feature =
            std::make_shared<QVClarityProcessor>(input, maskTexture(size, right), proctest::rgbaTexture(size));
        MVClarityProcessor engine(input, proctest::rgbaTexture(size));
        for (const Setting& s : {Setting{0.5, 0.4, 0.8, 0.3, 0.1}, Setting{-0.3, 0.2, 0.3, -0.4, -0.2}}) {
            apply(*feature, s);
            applyToEngine(engine, s);
            feature->process();
            engine.process();
            const cv::Mat result = feature->processor()->outputTexture()->image();
            const cv::Mat reference = engine.outputTexture()->image();
            // One column each side of the mask's edge is left out: there the mask is interpolated.
            const cv::Rect inside(right.x + 1, 0, right.width - 1, right.height), outside(0, 0, right.x - 1, 128);
            EXPECT_LE(difference(result(inside), reference(inside)).max, 1) << name;
            EXPECT_LE(difference(result(outside), photo(outside)).max, 1) << name;
            // The effect is visible, so equality above is not two copies of the photograph.
            EXPECT_GT(difference(reference(inside), photo(inside)).mean, 2) << name;
        }
    }
}

// A mask of 0 everywhere leaves any setting without effect; the preset-rendering processor (a
// 1×1 full-strength mask) draws what a processor over a full-size mask of 1 draws.
TEST_P(QVClarityProcessorPixelsTest, EmptyMaskAndPresetRenderingMask) {
    const cv::Size size(160, 120);
    const cv::Mat photo = photograph("leuvenA.jpg", size);
    auto input = MVMMTexture::makeWithImage(photo);
    const Setting strong{1, 1, 1, 1, 0.5};

    QVClarityProcessor none(input, maskTexture(size, cv::Rect()), proctest::rgbaTexture(size));
    apply(none, strong);
    none.process();
    EXPECT_LE(difference(none.processor()->outputTexture()->image(), photo).max, 1);

    auto thumbnail = QVClarityProcessor::processorForPresetRendering(input, proctest::rgbaTexture(size));
    QVClarityProcessor full(input, maskTexture(size, cv::Rect(cv::Point(), size)), proctest::rgbaTexture(size));
    apply(*thumbnail, strong);
    apply(full, strong);
    thumbnail->process();
    full.process();
    const cv::Mat a = thumbnail->processor()->outputTexture()->image();
    const cv::Mat b = full.processor()->outputTexture()->image();
    EXPECT_LE(difference(a, b).max, 1);
    EXPECT_GT(difference(a, photo).mean, 2);
    EXPECT_EQ(thumbnail->presetRenderingClass().processorClass, &QVClarityProcessor::staticClass());
}

// The partial and on-screen calls reach the engine: a rectangle redrawn alone and the same
// rectangle drawn into a framebuffer show what the whole output shows there, and so does every
// frame of a clarity drag drawn into it (from the engine's kept layers where the context draws
// into full floats).
TEST_P(QVClarityProcessorPixelsTest, PartialAndScreenProcessingForward) {
    const cv::Size size(160, 120);
    auto input = MVMMTexture::makeWithImage(photograph("fruits.jpg", size));
    auto output = proctest::rgbaTexture(size);
    QVClarityProcessor feature(input, maskTexture(size, cv::Rect(0, 0, 120, 120)), output);
    apply(feature, {0.4, 0.3, 0.7, 0.2, 0});
    feature.process();
    const cv::Mat whole = output->image();

    output->clearWithColor({0, 0, 0, 1});
    const cv::Rect rect(100, 30, 50, 60);  // across the mask's edge
    feature.processInRect(rect);
    const cv::Mat part = output->image();
    EXPECT_LE(difference(part(rect), whole(rect)).max, 1);
    EXPECT_LE(difference(part(cv::Rect(0, 0, 90, 120)), cv::Mat(120, 90, CV_8UC4, cv::Scalar(0, 0, 0, 255))).max, 0);

    const auto shownOnScreen = [&] {
        auto screen = proctest::rgbaTexture(rect.size());
        MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(
            [&] { feature.processToFramebufferWithSize(cv::Size2d(rect.size()), rect); });
        cv::Mat shown;
        cv::flip(screen->image(), shown, 0);  // the screen's first row is the framebuffer's last
        return shown;
    };
    EXPECT_LE(difference(shownOnScreen(), whole(rect)).max, 1);

    const bool floats = MVGLContext::currentContext()->canRenderToFloatTextures();
    for (double clarity : {0.2, 0.9, 0.5}) {
        SCOPED_TRACE(clarity);
        feature.setClarity(clarity);
        const cv::Mat shown = shownOnScreen();
        EXPECT_EQ(feature.processor()->holdsDragLayers(), floats);
        QVClarityProcessor fresh(input, maskTexture(size, cv::Rect(0, 0, 120, 120)), proctest::rgbaTexture(size));
        apply(fresh, {0.4, 0.3, clarity, 0.2, 0});
        fresh.process();
        EXPECT_LE(difference(shown, fresh.processor()->outputTexture()->image()(rect)).max, 1);
    }
}

}  // namespace QVClarityProcessorTest_
}  // namespace
