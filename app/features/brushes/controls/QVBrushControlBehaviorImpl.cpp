/*
 * Translates between slider positions and the values of a target's brush, in both directions.
 * Reading turns the brush value into a fraction, through the brush's adjust model or the target's
 * own range, and spreads it over the slider range; setting takes the same path backwards and hands
 * the target a new model or value. A change of the target's currentBrushModel is announced twice:
 * the notification before it stores the old control values, which the getters then prefer to live
 * ones, and the notification after it clears them.
 */
#include "app/features/brushes/controls/QVBrushControlBehaviorImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/features/brushes/controls/QVBrushControlTarget.h"
#include "app/features/brushes/models/QVBrushParameterAdjustBaseModel.h"

namespace {

// The bounds are those of the slider, not of the brush, whose own range comes from the target or
// the adjust model.
struct BrushControlKey {
    std::string_view key;
    std::string_view brushModelKeyPath;
    double min;
    double max;
};

// The direct controls, with the brush-model key path each one edits.
constexpr BrushControlKey kBrushControlKeys[] = {
    {"brushSize", "scale", 0.01, 1},   {"brushSpacing", "spacing", 0.01, 1}, {"brushFlow", "flow", 0.01, 1},
    {"brushHardness", "hardness", 0, 1}, {"brushSigma", "sigma", 0, 1},
};

// Null for a key outside the table, which includes the mirrored brushFeather and
// brushEdgeAvoidance: callers handle those two before they look here.
const BrushControlKey* brushControlKey(std::string_view key) {
    for (const auto& entry : kBrushControlKeys)
        if (entry.key == key) return &entry;
    return nullptr;
}

// The linear place of the value in [min, max], within 0 and 1; 0 for an empty range.
double brushControlFraction(double value, double min, double max) {
    // Equal bounds would divide by zero below.
    if (min == max) return 0;
    return std::clamp((value - min) / (max - min), 0.0, 1.0);
}

// The inverse of brushControlFraction. The bounds are sorted for the clamp because std::clamp
// needs its low bound first, so a descending range works too: 0.25 of the way from 1 to 0 is 0.75.
double brushControlValueAtFraction(double fraction, double min, double max) {
    return std::clamp(min + (max - min) * fraction, std::min(min, max), std::max(min, max));
}

double brushTargetDouble(const pf::Object& target, const std::string& key) {
    auto value = target.valueForKeyPath(key);
    MVAssert(value.ok() && value->isNumber(), "The brush control target has no number under %s", key.c_str());
    return value->doubleValue();
}

}  // namespace

std::shared_ptr<QVBrushControlBehaviorImpl> QVBrushControlBehaviorImpl::behaviorWithAdjustmentModels(
    const pf::Value& models) {
    // Checked before anything is built, so the list takes no null element and lookups can call
    // each adjust model without a test. Nil or null leaves the list empty, and every control then
    // maps linearly.
    validateAdjustmentModels(models);
    auto behavior = std::make_shared<QVBrushControlBehaviorImpl>();
    if (models.isArray())
        for (const pf::Value& model : models.array())
            behavior->adjustmentModels_.push_back(model.objectAs<QVBrushParameterAdjustBaseModel>());
    return behavior;
}

void QVBrushControlBehaviorImpl::validateAdjustmentModels(const pf::Value& models) {
    if (models.isNil() || models.isNull()) return;
    MVParameterAssert(models.isArray(), "The adjust models are an array");
    for (const pf::Value& model : models.array())
        MVParameterAssert(model.objectAs<QVBrushParameterAdjustBaseModel>(),
                          "Every element must adopt QVBrushParameterAdjustModel");
}

void QVBrushControlBehaviorImpl::setTargetObject(const std::shared_ptr<pf::Object>& target) {
    MVParameterAssert(!target || dynamic_cast<QVBrushControlTarget*>(target.get()),
                      "The brush control target must be a QVBrushControlTarget");
    // The old observation goes first, so that a brush change of the former target is no longer
    // announced as one of the new target.
    targetBrushModelObservation_ = pf::Observation();
    changeValue("targetObject", [&] { target_ = target; });
    // Every control reads the target's brush: a new brush model of the target (a reset, a model
    // the target takes by itself) is a new value of each. The controls' observers compare with
    // the values before the target changed, which the notification before the change keeps.
    if (target_)
        targetBrushModelObservation_ = target_->observe(
            "currentBrushModel", pf::ObservingOptions::New | pf::ObservingOptions::Prior,
            [this](const pf::KeyValueChange& change) {
                if (change.isPrior) {
                    // The getters behind currentControlValues answer from the stored values when
                    // there are any, so these must be cleared for the live ones to be read.
                    valuesBeforeTargetChange_.reset();
                    valuesBeforeTargetChange_ = currentControlValues();
                    return;
                }
                // The target already has its new model here. Clearing inside the change lets
                // observers told before it still read the old values, and those told after it the
                // new ones.
                changeValue("targetBrushModel", [&] { valuesBeforeTargetChange_.reset(); });
            });
}

// Holds two entries for each direct control, such as "brushSize" and "defaultBrushSize". Feather
// and edge avoidance need none: they are 1 minus a stored control.
std::map<std::string, double, std::less<>> QVBrushControlBehaviorImpl::currentControlValues() const {
    std::map<std::string, double, std::less<>> values;
    // Without a brush model there is no brush to read yet.
    if (!target() || !target()->currentBrushModel()) return values;
    for (const auto& entry : kBrushControlKeys) {
        const std::string key(entry.key);
        values[key] = convertedGetterValueForKeyPath(key);
        values["default" + qv_capitalizedFirstLetterOfString(key)] = convertedDefaultValueForKeyPath(key);
    }
    return values;
}

// Nothing when no change is under way, and also when the target had no brush model before the
// change, as the stored map is then empty; the getters go on to read the target.
std::optional<double> QVBrushControlBehaviorImpl::valueBeforeTargetChange(std::string_view key) const {
    if (!valuesBeforeTargetChange_) return std::nullopt;
    auto found = valuesBeforeTargetChange_->find(key);
    if (found == valuesBeforeTargetChange_->end()) return std::nullopt;
    return found->second;
}

QVBrushControlTarget* QVBrushControlBehaviorImpl::target() const {
    return dynamic_cast<QVBrushControlTarget*>(target_.get());
}

double QVBrushControlBehaviorImpl::minValueForControl(std::string_view key) {
    // Mirroring swaps the ends: the least feather belongs to the greatest hardness, 1 - 1 = 0, and
    // the greatest feather to the least hardness, 1 - 0 = 1.
    if (key == "brushFeather") return 1 - maxValueForControl("brushHardness");
    if (key == "brushEdgeAvoidance") return 1 - maxValueForControl("brushSigma");
    const auto* entry = brushControlKey(key);
    MVParameterAssert(entry, "No brush control %.*s", int(key.size()), key.data());
    return entry->min;
}

double QVBrushControlBehaviorImpl::maxValueForControl(std::string_view key) {
    if (key == "brushFeather") return 1 - minValueForControl("brushHardness");
    if (key == "brushEdgeAvoidance") return 1 - minValueForControl("brushSigma");
    const auto* entry = brushControlKey(key);
    MVParameterAssert(entry, "No brush control %.*s", int(key.size()), key.data());
    return entry->max;
}

std::string QVBrushControlBehaviorImpl::presentableValue(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::trunc(value * 100)));
    return text;
}

std::string_view QVBrushControlBehaviorImpl::brushModelKeyPath(std::string_view key) {
    const auto* entry = brushControlKey(key);
    return entry ? entry->brushModelKeyPath : std::string_view();
}

// The brush's identifier alone decides which adjust model is found, the first in the list if
// several share it; the key matters only to the cache. Callers must still ask whether the model
// adjusts their key path.
std::shared_ptr<QVBrushParameterAdjustBaseModel> QVBrushControlBehaviorImpl::adjustmentModelForKeyPath(
    std::string_view key) const {
    auto* provider = target();
    auto model = provider ? provider->currentBrushModel() : nullptr;
    if (!model) return nullptr;
    auto identifierValue = model->valueForKeyPath("identifier");
    if (!identifierValue.ok() || !identifierValue->isString()) return nullptr;
    const std::string identifier = identifierValue->string();
    // The identifier is compared even on a cache hit, because the target may have changed its
    // brush since the last lookup.
    if (cachedModel_ && cachedKeyPath_ == key && cachedModel_->identifier() == identifier) return cachedModel_;
    for (const auto& adjustment : adjustmentModels_)
        if (adjustment->identifier() == identifier) {
            cachedKeyPath_ = std::string(key);
            cachedModel_ = adjustment;
            return adjustment;
        }
    return nullptr;
}

double QVBrushControlBehaviorImpl::convertedFractionForValue(double value, std::string_view key) const {
    const std::string_view keyPath = brushModelKeyPath(key);
    // The two branches name the value differently: an adjust model knows it by the brush model's
    // key path ("scale"), the target by the control's key ("brushSize").
    if (auto adjustment = adjustmentModelForKeyPath(key); adjustment && adjustment->adjustsValuesForKeyPath(keyPath))
        return adjustment->fractionForValue(value, keyPath);
    MVAssert(target_, "A brush value is converted only with a target");
    return qv_fractionForValueInRange(*target_, value, key);
}

double QVBrushControlBehaviorImpl::convertedValue(double value, std::string_view key) const {
    return brushControlValueAtFraction(convertedFractionForValue(value, key), minValueForControl(key),
                                       maxValueForControl(key));
}

double QVBrushControlBehaviorImpl::convertedGetterValueForKeyPath(std::string_view key) const {
    // Must come before the live read: during a change the target may already hold the new brush
    // while observers still ask for the old value.
    if (auto before = valueBeforeTargetChange(key)) return *before;
    if (!target()) return minValueForControl(key);
    return convertedValue(brushTargetDouble(*target_, std::string(key)), key);
}

// The default passes through the current brush's adjust model just as the value does, so both lie
// on the same slider scale and can be compared.
double QVBrushControlBehaviorImpl::convertedDefaultValueForKeyPath(std::string_view key) const {
    if (valuesBeforeTargetChange_)
        if (auto before = valueBeforeTargetChange("default" + qv_capitalizedFirstLetterOfString(std::string(key))))
            return *before;
    auto* provider = target();
    if (!provider) return minValueForControl(key);
    // A partial initial model may leave the value out: the target's own default stands in.
    if (auto initial = provider->initialBrushModel()) {
        auto value = initial->valueForKeyPath(std::string(brushModelKeyPath(key)));
        if (value.ok() && value->isNumber()) return convertedValue(value->doubleValue(), key);
    }
    return convertedValue(qv_defaultValueForKeyPath(*target_, key).doubleValue(), key);
}

// Announces nothing itself: observers hear of the new value when the target announces its
// currentBrushModel.
void QVBrushControlBehaviorImpl::setBrushValue(double value, std::string_view key) {
    auto* provider = target();
    if (!provider) return;
    // A value beyond the slider's ends is clamped here, so a size of 0 acts as 0.01 and gives the
    // fraction 0.
    const double fraction = brushControlFraction(value, minValueForControl(key), maxValueForControl(key));
    const auto model = provider->currentBrushModel();
    MVAssert(model, "A brush control is set while its target has no current brush model");
    const std::string_view keyPath = brushModelKeyPath(key);
    if (auto adjustment = adjustmentModelForKeyPath(key); adjustment && adjustment->adjustsValuesForKeyPath(keyPath)) {
        // The adjust model is given the fraction, not a brush value, and does the conversion to
        // brush units itself.
        auto adjusted = adjustment->modelForModel(model, pf::Dictionary{{std::string(keyPath), pf::Value(fraction)}});
        if (!adjusted.ok()) {
            MVLogError("The brush keeps its %.*s: %s", int(keyPath.size()), keyPath.data(),
                       adjusted.error().description().c_str());
            return;
        }
        provider->applyModel(*adjusted);
        return;
    }
    const std::string targetKey(key);
    double min = 0, max = 0;
    qv_minValueMaxValueForKeyPath(*target_, min, max, targetKey);
    // With a target range of 0 to 4, a size slider at 0.505 gives the fraction (0.505 - 0.01) /
    // 0.99 = 0.5 and sets 2.
    auto status = target_->setValueForKeyPath(pf::Value(brushControlValueAtFraction(fraction, min, max)), targetKey);
    if (!status.ok())
        MVLogError("The brush keeps its %s: %s", targetKey.c_str(), status.error().description().c_str());
}

void QVBrushControlBehaviorImpl::describe(pf::ClassDescription<QVBrushControlBehaviorImpl>& d) {
    using Self = QVBrushControlBehaviorImpl;
    d.property("targetObject", &QVBrushControlBehaviorImpl::targetObject);
    // Computed from the target, and declared so that the controls have a key of this object to
    // depend on; the observation in setTargetObject announces it under the same name.
    d.property("targetBrushModel", [](const Self& s) {
        auto* provider = s.target();
        return provider ? provider->currentBrushModel() : nullptr;
    });
    struct Control {
        const char* key;
        double (Self::*get)() const;
        void (Self::*set)(double);
        double (Self::*defaultValue)() const;
        const char* dependsOn;
    };
    static const Control controls[] = {
        {"brushSize", &Self::brushSize, &Self::setBrushSize, &Self::defaultBrushSize, nullptr},
        {"brushSpacing", &Self::brushSpacing, &Self::setBrushSpacing, &Self::defaultBrushSpacing, nullptr},
        {"brushFlow", &Self::brushFlow, &Self::setBrushFlow, &Self::defaultBrushFlow, nullptr},
        {"brushHardness", &Self::brushHardness, &Self::setBrushHardness, &Self::defaultBrushHardness, nullptr},
        {"brushSigma", &Self::brushSigma, &Self::setBrushSigma, &Self::defaultBrushSigma, nullptr},
        {"brushFeather", &Self::brushFeather, &Self::setBrushFeather, &Self::defaultBrushFeather, "brushHardness"},
        {"brushEdgeAvoidance", &Self::brushEdgeAvoidance, &Self::setBrushEdgeAvoidance,
         &Self::defaultBrushEdgeAvoidance, "brushSigma"},
    };
    // The lambdas copy the key and the member pointers they need, so none refers to the loop's
    // variables after describe returns.
    for (const Control& control : controls) {
        const std::string key = control.key;
        const std::string capitalized = qv_capitalizedFirstLetterOfString(key);
        d.property(key, [get = control.get](const Self& s) { return (s.*get)(); },
                   [set = control.set](Self& s, double value) { (s.*set)(value); });
        d.property("min" + capitalized, [key](const Self&) { return minValueForControl(key); });
        d.property("max" + capitalized, [key](const Self&) { return maxValueForControl(key); });
        d.property("default" + capitalized, [get = control.defaultValue](const Self& s) { return (s.*get)(); });
        d.property("presentable" + capitalized,
                   [get = control.get](const Self& s) { return presentableValue((s.*get)()); });
        // The slider items find their texts by name (qv_presentableValueForKeyPath).
        d.handler("presentable" + capitalized,
                  [get = control.get](Self& s) { return presentableValue((s.*get)()); });
        // The runtime derives keys from keys of the same object only: the target's brush model
        // reaches the controls as "targetBrushModel", which the behaviour announces itself.
        if (control.dependsOn)
            d.dependentKey(key, {std::string(control.dependsOn)});
        else
            d.dependentKey(key, {"targetObject", "targetBrushModel"});
        // Defaults name both target keys directly, even for the mirrored controls, whose values
        // depend on hardness or sigma instead.
        d.dependentKey("default" + capitalized, {"targetObject", "targetBrushModel"});
        // Completes the chain for a mirrored control: targetBrushModel, brushHardness,
        // brushFeather, presentableBrushFeather.
        d.dependentKey("presentable" + capitalized, {key});
    }
}
