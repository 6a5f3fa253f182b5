#include <gtest/gtest.h>

#include <mutex>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "app/feature/QVFeaturePresetItem.h"
#include "app/feature/QVPresetAdjusting.h"
#include "app/feature/QVProcessorPresets.h"
#include "app/feature/QVValueInterpolator.h"
#include "platform/foundation/Json.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

// The adjust processor with brightness, contrast and exposure blending, exposure from a base of
// -0.5 rather than its default.
class QVTestPresetAdjustProcessor : public MVAdjustProcessor, public QVPresetAdjusting {
    PF_CLASS(QVTestPresetAdjustProcessor, MVAdjustProcessor)
public:
    using MVAdjustProcessor::MVAdjustProcessor;
    const MVKeySet& adjustablePresetPropertyKeys() const override {
        static const MVKeySet keys{"brightness", "contrast", "exposure"};
        return keys;
    }
    std::optional<pf::Value> baseInterpolationValueForKey(std::string_view key) const override {
        if (key == "exposure") return pf::Value(-0.5);
        return std::nullopt;
    }
};

namespace {
namespace QVProcessorPresetsTest {

class Log : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    bool contains(std::string_view text) {
        std::lock_guard lock(mutex);
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

Log& log() {
    static const auto target = [] {
        auto made = std::make_shared<Log>();
        MVLogger::sharedLogger().registerTarget(made);
        return made;
    }();
    return *target;
}

class QVProcessorPresetsTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        log();
        input = MVMMTexture::makeWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        output = MVMMTexture::makeWithPropertiesOf(*input);
    }
    template <class P>
    std::shared_ptr<P> make() {
        return std::make_shared<P>(input, output);
    }
    static QVFeaturePresetItemPtr preset(const char* json, std::optional<double> intensity) {
        pf::Dictionary model;
        auto parsed = pf::Json::parse(json);
        if (parsed && parsed->isDictionary()) model = *parsed->asDictionary();
        auto made = QVFeaturePresetItem::presetWithKey("P", model, 1);
        made->setIntensity(intensity);
        return made;
    }

    std::shared_ptr<MVTexture> input, output;
};

// The worked example, and more points of the line, against (1 − t)·a + t·b computed here.
TEST_F(QVProcessorPresetsTest, AdjustablePropertiesBlendFromBaseToPreset) {
    auto processor = make<QVTestPresetAdjustProcessor>();
    qv_setPreset(*processor, preset(R"({"brightness": 0.8})", 0.5));
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.4);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 0.5);
    // Exposure: not in the preset, with a base: between -0.5 and its default 0.
    EXPECT_DOUBLE_EQ(processor->exposure(), -0.25);
    for (double t : {0.0, 0.1, 0.25, 0.7, 1.0}) {
        qv_setPresetIntensity(*processor, t);
        EXPECT_DOUBLE_EQ(processor->brightness(), (1 - t) * 0.0 + t * 0.8) << t;
        EXPECT_DOUBLE_EQ(processor->exposure(), (1 - t) * -0.5 + t * 0.0) << t;
    }
    // Contrast: neither in the preset nor with a base: left alone, so the user's value stays.
    processor->setContrast(0.3);
    qv_setPresetIntensity(*processor, 0.6);
    EXPECT_DOUBLE_EQ(processor->contrast(), 0.3);
    EXPECT_EQ(qv_preset(*processor)->key(), "P");
}

TEST_F(QVProcessorPresetsTest, ApplyingSetsTheWholeInputModel) {
    auto processor = make<MVAdjustProcessor>();  // blends nothing
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 1.0);
    processor->setSaturation(0.9);
    qv_setPreset(*processor, preset(R"({"brightness": 0.8, "contrast": 0.3})", 0.5));
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.8);
    EXPECT_DOUBLE_EQ(processor->contrast(), 0.3);
    EXPECT_DOUBLE_EQ(processor->saturation(), 0.0);  // back to its default
    qv_setPresetIntensity(*processor, 0.2);
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.8);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 0.2);

    // Clearing the preset keeps the values.
    qv_setPreset(*processor, nullptr);
    EXPECT_FALSE(qv_presetInputModel(*processor));
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.8);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 0.2);
}

TEST_F(QVProcessorPresetsTest, ZeroOrMissingIntensityAppliesAtFullStrength) {
    for (std::optional<double> intensity : {std::optional<double>(0.0), std::optional<double>()}) {
        auto processor = make<QVTestPresetAdjustProcessor>();
        qv_setPreset(*processor, preset(R"({"brightness": 0.8})", intensity));
        EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 1.0);
        EXPECT_DOUBLE_EQ(processor->brightness(), 0.8);
    }
}

TEST_F(QVProcessorPresetsTest, IntensityOutOfRangeChangesNothing) {
    auto processor = make<QVTestPresetAdjustProcessor>();
    qv_setPreset(*processor, preset(R"({"brightness": 0.8})", 0.5));
    EXPECT_THROW(qv_setPresetIntensity(*processor, 1.5), MVInvalidArgumentException);
    EXPECT_THROW(qv_setPresetIntensity(*processor, -0.1), MVInvalidArgumentException);
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.4);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 0.5);
    EXPECT_FALSE(qv_presetIsBeingModified(*processor));
}

// A stored preset is outside data: bad entries are dropped before any setter sees them.
TEST_F(QVProcessorPresetsTest, BadPresetEntriesAreDroppedAndLogged) {
    auto processor = make<QVTestPresetAdjustProcessor>();
    qv_setPreset(*processor,
                 preset(R"({"brightness": 3.0, "contrast": "loud", "nonsense": 1, "saturation": 0.5})", 1.0));
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.0);
    EXPECT_DOUBLE_EQ(processor->contrast(), 0.0);
    EXPECT_DOUBLE_EQ(processor->saturation(), 0.5);
    const auto converted = *qv_presetInputModel(*processor);
    EXPECT_EQ(converted.size(), 1u);
    EXPECT_TRUE(log().contains("Preset P: value of brightness dropped"));
    EXPECT_TRUE(log().contains("Preset P: value of contrast dropped"));
}

TEST_F(QVProcessorPresetsTest, ChangesAreMarkedWhileTheyRunAndObserved) {
    auto processor = make<QVTestPresetAdjustProcessor>();
    std::vector<bool> duringBrightness;
    int presetChanges = 0, intensityChanges = 0;
    auto o1 = processor->observe("brightness", pf::ObservingOptions::None, [&](const pf::KeyValueChange&) {
        duringBrightness.push_back(qv_presetIsBeingModified(*processor));
    });
    auto o2 = processor->observe("qv_preset", pf::ObservingOptions::None,
                                 [&](const pf::KeyValueChange&) { ++presetChanges; });
    auto o3 = processor->observe("qv_presetIntensity", pf::ObservingOptions::None,
                                 [&](const pf::KeyValueChange&) { ++intensityChanges; });
    qv_setPreset(*processor, preset(R"({"brightness": 0.8})", 0.5));
    EXPECT_FALSE(qv_presetIsBeingModified(*processor));
    ASSERT_FALSE(duringBrightness.empty());
    for (bool marked : duringBrightness) EXPECT_TRUE(marked);
    EXPECT_EQ(presetChanges, 1);
    EXPECT_EQ(intensityChanges, 1);
    processor->setBrightness(0.1);  // a change of the user's own
    EXPECT_FALSE(duringBrightness.back());
}

TEST_F(QVProcessorPresetsTest, EachProcessorHasItsOwnPreset) {
    auto a = make<QVTestPresetAdjustProcessor>();
    qv_setPreset(*a, preset(R"({"brightness": 0.8})", 0.5));
    a.reset();
    auto b = make<QVTestPresetAdjustProcessor>();  // perhaps at the same address
    EXPECT_EQ(qv_preset(*b), nullptr);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*b), 1.0);
}

TEST(QVValueInterpolatorTest, FloatInterpolatorAndChecks) {
    const auto& lerp = QVValueInterpolator::floatValueInterpolator();
    EXPECT_EQ(lerp, QVValueInterpolator::floatValueInterpolator());
    EXPECT_DOUBLE_EQ(lerp->interpolatedValue(pf::Value(0.0), pf::Value(0.8), 0.5).doubleValue(), 0.4);
    EXPECT_DOUBLE_EQ(lerp->interpolatedValue(pf::Value(-1.0), pf::Value(1.0), 0.25).doubleValue(), -0.5);
    EXPECT_THROW(QVValueInterpolator(nullptr), MVInvalidArgumentException);
}

}  // namespace QVProcessorPresetsTest
}  // namespace
