/*
 * Gives image processors a current preset and an intensity, kept beside the processor in an
 * associated table instead of in its class. Setting a preset converts its stored values, loads
 * them over the processor's defaults and then sets the intensity. Setting the intensity blends the
 * adjustable properties again, from the held preset values and not from the processor's current
 * ones, so repeated changes do not accumulate. Processors that do not implement QVPresetAdjusting
 * take the preset values in full, and their intensity is only remembered.
 */
#include "app/feature/model/QVProcessorPresets.h"

#include <algorithm>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVJSONSerializationAdapter.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVAssociatedTable.h"
#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/model/QVValueInterpolator.h"

namespace {

struct QVProcessorPresetState {
    QVFeaturePresetItemPtr preset;
    std::optional<pf::Dictionary> presetInputModel;
    double intensity = 0;
    // Tells an intensity of 0 that was set from one that was never set, which qv_presetIntensity
    // replaces with the default.
    bool intensitySet = false;
    bool isBeingModified = false;
};

QVProcessorPresetState& qvPresetState(const MVImageProcessor& processor) {
    static QVAssociatedTable<QVProcessorPresetState> states;
    // The state lives in the table while the processor does; the reference is used only during
    // one call on the processor.
    return *states.stateFor(processor);
}

// Raises the flag read by qv_presetIsBeingModified while the block runs. The flag is not a
// counter: a nested call lowers it on return, so nested calls belong at the end of the outer
// block.
void qvModifyPreset(MVImageProcessor& processor, const std::function<void()>& block) {
    auto& state = qvPresetState(processor);
    state.isBeingModified = true;
    if (block) block();
    state.isBeingModified = false;
}

// The preset's stored values as the processor's own, each checked as its setter would check it.
pf::Dictionary qvPresetInputModelFor(const MVImageProcessor& processor, const QVFeaturePresetItem& preset) {
    pf::Dictionary converted;
    const MVKeySet& keys = processor.classSerializableKeyPaths();
    for (const auto& [key, value] : preset.inputModel()) {
        const std::string* name = key.asString();
        // Keys that are not strings, or that the processor does not serialize, are skipped without
        // a log line.
        if (!name || std::find(keys.begin(), keys.end(), *name) == keys.end()) continue;
        auto typed = MVJSONSerializationAdapter::objectFromJSONObject(value, *name, processor.objectClass());
        if (!typed) {
            MVLogError("Preset %s: value of %s dropped: %s", preset.keyPath().c_str(), name->c_str(),
                       typed.error().localizedDescription().c_str());
            continue;
        }
        // Validation needs the converted value, so it follows the conversion; a value failing
        // either step is dropped alone and the rest of the preset still loads.
        if (auto valid = processor.validateValueForKey(*typed, *name); !valid) {
            MVLogError("Preset %s: value of %s dropped: %s", preset.keyPath().c_str(), name->c_str(),
                       valid.error().localizedDescription().c_str());
            continue;
        }
        converted.set(pf::Value(*name), std::move(typed).value());
    }
    return converted;
}

// Blends each adjustable property between its base (intensity 0) and the preset's value (intensity
// 1). With a base of 0.2, a preset value of 0.8 and intensity 0.5, a linearly blended double
// becomes 0.5. Without a preset nothing is written.
void qvUpdateValuesForPreset(MVImageProcessor& processor) {
    auto& state = qvPresetState(processor);
    auto adjusting = dynamic_cast<const QVPresetAdjusting*>(&processor);
    if (!adjusting || !state.preset) return;
    const double t = state.intensity;
    for (const auto& key : adjusting->adjustablePresetPropertyKeys()) {
        pf::Value base = adjusting->baseInterpolationValueForKey(key).value_or(pf::Value());
        pf::Value target;
        if (state.presetInputModel)
            if (const pf::Value* held = state.presetInputModel->find(pf::Value(key))) target = *held;
        // Neither side names a value, so the property keeps what it has. When just one side is
        // missing, the processor's default stands in for it below.
        if (base.isNil() && target.isNil()) continue;
        if (base.isNil()) base = processor.defaultValueForKey(key);
        if (target.isNil()) target = processor.defaultValueForKey(key);
        auto interpolator = adjusting->valueInterpolatorForKey(key);
        if (!interpolator) {
            const pf::Property* property = processor.objectClass().property(key);
            MVAssert(property, "Given key %s cannot be found on object of class %s", key.c_str(),
                     processor.className().c_str());
            // "d" is the type encoding of double, the one type that may go without an interpolator
            // of its own.
            MVAssert(property->type.encoding == "d",
                     "No value interpolator found for key path %s and property is not CGFloat", key.c_str());
            interpolator = QVValueInterpolator::floatValueInterpolator();
        }
        const pf::Value blended = interpolator->interpolatedValue(base, target, t);
        auto status = processor.setValueForKey(blended, key);
        MVParameterAssert(status.ok(), "Blended value of %s does not fit: %s", key.c_str(),
                          status.ok() ? "" : status.error().localizedDescription().c_str());
    }
}

}  // namespace

// The processor's own default wins; the overload without arguments supplies the shared one.
double qv_defaultPresetIntensity(const MVImageProcessor& processor) {
    auto adjusting = dynamic_cast<const QVPresetAdjusting*>(&processor);
    const std::optional<double> own = adjusting ? adjusting->defaultPresetIntensity() : std::nullopt;
    return own.value_or(qv_defaultPresetIntensity());
}

QVFeaturePresetItemPtr qv_preset(const MVImageProcessor& processor) {
    return qvPresetState(processor).preset;
}

std::optional<pf::Dictionary> qv_presetInputModel(const MVImageProcessor& processor) {
    return qvPresetState(processor).presetInputModel;
}

bool qv_presetIsBeingModified(const MVImageProcessor& processor) {
    return qvPresetState(processor).isBeingModified;
}

void qv_setPreset(MVImageProcessor& processor, const QVFeaturePresetItemPtr& preset) {
    qvModifyPreset(processor, [&] {
        auto& state = qvPresetState(processor);
        processor.changeValue("qv_preset", [&] { state.preset = preset; });
        // Clearing the preset drops the held values but leaves the processor's properties and
        // intensity as they are.
        if (!preset) {
            state.presetInputModel.reset();
            return;
        }
        state.presetInputModel = qvPresetInputModelFor(processor, *preset);
        // Starting from the defaults keeps values of the previous preset from surviving where the
        // new one names none.
        pf::Dictionary model = processor.defaultInputModel();
        for (const auto& [key, value] : *state.presetInputModel) model.set(key, value);
        processor.setInputModel(model);
        double initial = preset->intensity().value_or(0);
        // An intensity of 0 counts as none, so such a preset opens at the default and not at its
        // base values.
        if (initial == 0) initial = qv_defaultPresetIntensity(processor);
        // Has to follow the two model steps: the blending reads presetInputModel and overwrites
        // the full-strength values that setInputModel has just put in.
        qv_setPresetIntensity(processor, initial);
    });
}

// The first read may write: with no intensity set yet it stores the default through the setter,
// blending included, which is why the processor is not const here.
double qv_presetIntensity(MVImageProcessor& processor) {
    if (!qvPresetState(processor).intensitySet) qv_setPresetIntensity(processor, qv_defaultPresetIntensity(processor));
    return qvPresetState(processor).intensity;
}

void qv_setPresetIntensity(MVImageProcessor& processor, double intensity) {
    MVParameterAssert(intensity >= qv_minPresetIntensity());
    MVParameterAssert(intensity <= qv_maxPresetIntensity());
    qvModifyPreset(processor, [&] {
        auto& state = qvPresetState(processor);
        state.intensitySet = true;
        processor.changeValue("qv_presetIntensity", [&] { state.intensity = intensity; });
        // Runs after the new intensity is stored, since the blending takes it from the state.
        qvUpdateValuesForPreset(processor);
    });
}
