// The keys a shipped feature model names, found among its processor's stored keys: a preset's
// input model, a value item's key and a one-of-many collection's key each name an input-model key
// of the processor (the decal and type processor's values are the selected object's, stored with
// the object: there a named key need only be a property); and each key a processor lists in its
// input model it declares. A key renamed in a processor and not in the model (or the other way
// round) would only show when a user picks the preset or moves the slider, and a slider bound to
// a property that is not stored would lose its value on undo or when the project is reopened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "app/features/artistic/QVPaintingProcessor.h"
#include "app/features/artistic/QVSketchProcessor.h"
#include "app/features/brushes/processors/QVDirectPaintingProcessor.h"
#include "app/features/compose/QVMixerProcessor.h"
#include "app/features/compose/border/QVBorderWithTransformProcessor.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "app/features/compose/frame/QVFrameWithTransformProcessor.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropAndRefitProcessor.h"
#include "app/features/objects/meme/QVMemeProcessor.h"
#include "app/features/retouch/QVCircularPatchProcessor.h"
#include "app/features/retouch/QVReshapeProcessor.h"
#include "app/features/tone/QVAnalogProcessor.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVUrbanProcessor.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace QVFeatureModelKeysTest_ {

// Where the values a model's items set are stored.
enum class ValuesStored { inInputModel, inSelectedObject };

struct ProcessorKeys {
    const pf::Class& cls;
    const MVKeySet& inputModelKeys;
    ValuesStored values;
};

template <class Processor>
std::pair<std::string, ProcessorKeys> keysOf(ValuesStored values = ValuesStored::inInputModel) {
    return {Processor::staticClass().name(),
            {Processor::staticClass(), Processor::serializableKeyPaths(), values}};
}

// Every processor a shipped model names; a model naming another one fails below until it is added.
const std::map<std::string, ProcessorKeys>& processors() {
    static const std::map<std::string, ProcessorKeys> table = {
        keysOf<QVAdjustProcessor>(),
        keysOf<QVAnalogProcessor>(),
        keysOf<QVBWProcessor>(),
        keysOf<QVBorderWithTransformProcessor>(),
        keysOf<QVCircularPatchProcessor>(),
        keysOf<QVClarityProcessor>(),
        keysOf<QVCollageProcessor>(),
        keysOf<QVCropAndPerspectiveProcessor>(),
        keysOf<QVCropAndRefitProcessor>(),
        keysOf<QVDirectPaintingProcessor>(),
        keysOf<QVDuoProcessor>(),
        keysOf<QVFrameWithTransformProcessor>(),
        keysOf<QVMemeProcessor>(),
        keysOf<QVMixerProcessor>(),
        keysOf<QVPaintingProcessor>(),
        keysOf<QVReshapeProcessor>(),
        keysOf<QVSketchProcessor>(),
        keysOf<QVTargetProcessor>(),
        keysOf<QVTiltShiftProcessor>(),
        keysOf<QVUrbanProcessor>(),
        keysOf<QVVGFeatureProcessor>(ValuesStored::inSelectedObject),
        keysOf<QVVavezidoProcessor>(),
    };
    return table;
}

// What a model names of its processor, with where: "<item key>: <key>".
struct NamedKeys {
    std::vector<std::pair<std::string, std::string>> presetKeys;
    std::vector<std::pair<std::string, std::string>> valueKeys;
};

void collect(const pf::Value& value, NamedKeys& named) {
    if (const pf::Array* array = value.asArray()) {
        for (const pf::Value& element : *array) collect(element, named);
        return;
    }
    const pf::Dictionary* entry = value.asDictionary();
    if (!entry) return;
    const pf::Value* key = entry->find(pf::Value("key"));
    const std::string where = key && key->asString() ? *key->asString() : "(no key)";
    if (const pf::Value* model = entry->find(pf::Value("inputModel")); model && model->asDictionary())
        for (const auto& [name, stored] : *model->asDictionary())
            named.presetKeys.emplace_back(where, name.isString() ? name.string() : name.description());
    // A value set on another object (a brush's behaviour) is that object's.
    if (!entry->contains(pf::Value("targetObjectKeyPath")))
        for (const char* field : {"targetObjectValueKeyPath", "targetObjectItemKeyPath"})
            if (const pf::Value* target = entry->find(pf::Value(field)); target && target->asString())
                named.valueKeys.emplace_back(where, *target->asString());
    for (const auto& [name, child] : *entry)
        if (!(name.isString() && name.string() == "inputModel")) collect(child, named);
}

TEST(QVFeatureModelKeysTest, EveryKeyAShippedModelNamesIsOneOfItsProcessors) {
    std::vector<std::filesystem::path> models;
    for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("QV") && name.ends_with("FeatureModel.plist")) models.push_back(entry.path());
    }
    std::sort(models.begin(), models.end());
    ASSERT_GE(models.size(), 20u) << "the shipped feature models are found in " << pf::Bundle::main().path();
    std::set<std::string> processorsSeen;
    std::size_t presetKeys = 0, valueKeys = 0;
    for (const auto& path : models) {
        SCOPED_TRACE(path.filename().string());
        auto model = pf::PropertyList::readFile(path);
        ASSERT_TRUE(model.ok()) << model.error().debugDescription();
        ASSERT_TRUE(model->asDictionary());
        const pf::Value* className = model->asDictionary()->find(pf::Value("featureProcessorClass"));
        ASSERT_TRUE(className && className->asString()) << "the model names its processor";
        const auto found = processors().find(*className->asString());
        ASSERT_NE(found, processors().end()) << *className->asString() << " is not in this test's table of processors";
        processorsSeen.insert(found->first);
        const ProcessorKeys& processor = found->second;

        NamedKeys named;
        collect(*model, named);
        for (const auto& [where, key] : named.presetKeys) {
            const auto& keys = processor.inputModelKeys;
            EXPECT_TRUE(std::find(keys.begin(), keys.end(), key) != keys.end())
                << "preset " << where << " names " << key << ", which is not an input-model key of "
                << processor.cls.name();
        }
        for (const auto& [where, key] : named.valueKeys) {
            const auto& keys = processor.inputModelKeys;
            if (processor.values == ValuesStored::inSelectedObject)
                EXPECT_TRUE(processor.cls.property(key))
                    << where << " sets " << key << ", which " << processor.cls.name() << " does not have";
            else
                EXPECT_TRUE(std::find(keys.begin(), keys.end(), key) != keys.end())
                    << where << " sets " << key << ", which is not an input-model key of " << processor.cls.name();
        }
        presetKeys += named.presetKeys.size();
        valueKeys += named.valueKeys.size();
    }
    // Each processor's input-model list names properties it declares.
    for (const auto& [name, processor] : processors())
        for (const std::string& key : processor.inputModelKeys)
            EXPECT_TRUE(processor.cls.property(key)) << name << " lists " << key << " but declares no such property";
    // The walk reached what the models hold: presets and sliders of most features.
    EXPECT_GE(processorsSeen.size(), 20u);
    EXPECT_GT(presetKeys, 50u);
    EXPECT_GT(valueKeys, 100u);
}

// A number a shipped preset gives a key lies within the range its processor declares for that key,
// read by name from the processor ("min<Key>", "max<Key>"), so that a range narrowed in a
// declaration and not in the presets shows here rather than as a refused preset on the screen.
// Every feature with presets makes a processor for its thumbnails over any two textures.
class QVFeatureModelRangesTest : public gputest::GPUTest3 {};

using PresetProcessorFactory =
    std::function<std::shared_ptr<MVImageProcessor>(std::shared_ptr<MVTexture>, std::shared_ptr<MVTexture>)>;

template <class Processor>
std::pair<std::string, PresetProcessorFactory> presetProcessor() {
    return {Processor::staticClass().name(), [](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                return std::shared_ptr<MVImageProcessor>(
                    Processor::processorForPresetRendering(std::move(input), std::move(output)));
            }};
}

std::string capitalized(std::string key) {
    key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return key;
}

TEST_F(QVFeatureModelRangesTest, EveryNumberAShippedPresetGivesLiesInItsDeclaredRange) {
    const std::map<std::string, PresetProcessorFactory> factories = {
        presetProcessor<QVAdjustProcessor>(), presetProcessor<QVAnalogProcessor>(),
        presetProcessor<QVBWProcessor>(),     presetProcessor<QVClarityProcessor>(),
        presetProcessor<QVDuoProcessor>(),    presetProcessor<QVPaintingProcessor>(),
        presetProcessor<QVSketchProcessor>(), presetProcessor<QVUrbanProcessor>(),
    };
    const auto texture = [] {
        return MVTexture::textureWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
    };
    std::size_t checked = 0;
    std::set<std::string> modelsWithPresets;
    for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path())) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("QV") || !name.ends_with("FeatureModel.plist")) continue;
        SCOPED_TRACE(name);
        auto model = pf::PropertyList::readFile(entry.path());
        ASSERT_TRUE(model.ok() && model->asDictionary());
        NamedKeys named;
        collect(*model, named);
        if (named.presetKeys.empty()) continue;
        modelsWithPresets.insert(name);
        const std::string className = model->asDictionary()->get(pf::Value("featureProcessorClass")).string();
        const auto factory = factories.find(className);
        ASSERT_NE(factory, factories.end()) << className << " has presets but no processor in this test";
        const auto processor = factory->second(texture(), texture());
        ASSERT_TRUE(processor);

        std::vector<pf::Dictionary> presets;
        std::function<void(const pf::Value&)> gather = [&](const pf::Value& value) {
            if (const pf::Array* array = value.asArray())
                for (const pf::Value& element : *array) gather(element);
            if (const pf::Dictionary* dictionary = value.asDictionary())
                for (const auto& [key, child] : *dictionary) {
                    if (key.isString() && key.string() == "inputModel" && child.asDictionary())
                        presets.push_back(*child.asDictionary());
                    else
                        gather(child);
                }
        };
        gather(*model);
        for (const pf::Dictionary& preset : presets)
            for (const auto& [key, value] : preset) {
                if (!value.isNumber() || value.type() == pf::Value::Type::Bool) continue;
                const std::string bound = capitalized(key.string());
                auto minimum = processor->valueForKey("min" + bound), maximum = processor->valueForKey("max" + bound);
                if (!minimum.ok() || !maximum.ok() || !minimum->isNumber()) continue;
                EXPECT_GE(value.doubleValue(), minimum->doubleValue()) << key.string();
                EXPECT_LE(value.doubleValue(), maximum->doubleValue()) << key.string();
                ++checked;
            }
    }
    // The walk reached the presets: every feature with presets, and most of their numbers.
    EXPECT_EQ(modelsWithPresets.size(), factories.size());
    EXPECT_GT(checked, 100u);
}

}  // namespace QVFeatureModelKeysTest_
}  // namespace
