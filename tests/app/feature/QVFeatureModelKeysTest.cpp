// The keys a shipped feature model names, found among its processor's: a preset's input model
// names input-model keys, and an item or collection that sets a value on the processor names a
// property the processor has; and each key a processor lists in its input model it declares. A key renamed in a processor and not in the model (or the other way
// round) would only show when a user picks the preset or moves the slider.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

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

namespace {
namespace QVFeatureModelKeysTest_ {

struct ProcessorKeys {
    const pf::Class& cls;
    const MVKeySet& inputModelKeys;
};

template <class Processor>
std::pair<std::string, ProcessorKeys> keysOf() {
    return {Processor::staticClass().name(), {Processor::staticClass(), Processor::serializableKeyPaths()}};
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
        keysOf<QVVGFeatureProcessor>(),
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
    const pf::Value* target = entry->find(pf::Value("targetObjectValueKeyPath"));
    if (target && target->asString() && !entry->contains(pf::Value("targetObjectKeyPath")))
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
        for (const auto& [where, key] : named.valueKeys)
            EXPECT_TRUE(processor.cls.property(key))
                << where << " sets " << key << ", which " << processor.cls.name() << " does not have";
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

}  // namespace QVFeatureModelKeysTest_
}  // namespace
