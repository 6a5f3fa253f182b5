#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/feature/screen/brushes/QVBrushControlBehavior.h"
#include "platform/runtime/ClassDescription.h"

class QVBrushParameterAdjustBaseModel;
class QVBrushControlTarget;

// The brushes subsystem's brush control behaviour: the brush sliders' values (0.01 to 1 for size,
// spacing and flow, 0 to 1 for hardness, sigma, feather and edge avoidance) over the brush of a
// QVBrushControlTarget.
//
// Where the target's current brush model has an adjust model (matched by "identifier") that
// adjusts a parameter, a slider move becomes a new brush model built by the adjust model and
// applied to the target, and the slider shows the adjust model's fraction of the brush value;
// otherwise the slider maps linearly onto the target's own range of the value. Feather and edge
// avoidance mirror hardness and sigma (1 minus their slider value).
//
// Each control K is a keyed property with "min<K>", "max<K>", "default<K>" and "presentable<K>"
// (the slider value times 100, truncated: "37" for 0.375). Observers hear of a new target and of
// every new brush model of the target (its "currentBrushModel": a change made through the
// behaviour, a reset, a model the target takes by itself); feather and edge avoidance follow
// hardness and sigma. Without a target the controls read their slider minimum and setting them
// does nothing; setting one while the target has no current brush model fails an assertion and
// changes nothing. An adjust model that cannot build the new model leaves the brush as it was and
// the error is logged.
//
// Main thread only.
class QVBrushControlBehaviorImpl : public QVBrushControlBehavior {
    PF_CLASS(QVBrushControlBehaviorImpl, pf::Object)
public:
    // An array whose every element is an adjust model (parameter assertion otherwise), or nil.
    static std::shared_ptr<QVBrushControlBehaviorImpl> behaviorWithAdjustmentModels(const pf::Value& models);
    static void validateAdjustmentModels(const pf::Value& models);

    std::shared_ptr<pf::Object> targetObject() const override { return target_; }
    // A target that is not a QVBrushControlTarget is treated as none (parameter assertion).
    void setTargetObject(const std::shared_ptr<pf::Object>& target) override;
    const std::vector<std::shared_ptr<QVBrushParameterAdjustBaseModel>>& adjustmentModels() const {
        return adjustmentModels_;
    }

#define QV_BRUSH_CONTROL(name, Name)                                                  \
    double name() const override { return convertedGetterValueForKeyPath(#name); }     \
    void set##Name(double value) override { setBrushValue(value, #name); }            \
    double default##Name() const override { return convertedDefaultValueForKeyPath(#name); }
    QV_BRUSH_CONTROL(brushSize, BrushSize)
    QV_BRUSH_CONTROL(brushSpacing, BrushSpacing)
    QV_BRUSH_CONTROL(brushFlow, BrushFlow)
    QV_BRUSH_CONTROL(brushHardness, BrushHardness)
#undef QV_BRUSH_CONTROL
    double brushSigma() const { return convertedGetterValueForKeyPath("brushSigma"); }
    void setBrushSigma(double value) { setBrushValue(value, "brushSigma"); }
    double defaultBrushSigma() const { return convertedDefaultValueForKeyPath("brushSigma"); }

    double brushFeather() const override { return 1 - brushHardness(); }
    void setBrushFeather(double value) override { setBrushHardness(1 - value); }
    double defaultBrushFeather() const override { return 1 - defaultBrushHardness(); }
    double brushEdgeAvoidance() const override { return 1 - brushSigma(); }
    void setBrushEdgeAvoidance(double value) override { setBrushSigma(1 - value); }
    double defaultBrushEdgeAvoidance() const override { return 1 - defaultBrushSigma(); }

    // The slider range of a control key.
    static double minValueForControl(std::string_view key);
    static double maxValueForControl(std::string_view key);
    // "%ld" of the value times 100, truncated toward zero.
    static std::string presentableValue(double value);

    // The brush-model key path of a direct control key ("brushSize" gives "scale"), or empty.
    static std::string_view brushModelKeyPath(std::string_view key);
    // The adjust model of the target's current brush, when it adjusts anything at all.
    std::shared_ptr<QVBrushParameterAdjustBaseModel> adjustmentModelForKeyPath(std::string_view key) const;
    double convertedFractionForValue(double value, std::string_view key) const;
    double convertedValue(double value, std::string_view key) const;
    double convertedGetterValueForKeyPath(std::string_view key) const;
    double convertedDefaultValueForKeyPath(std::string_view key) const;
    void setBrushValue(double value, std::string_view key);

    static void describe(pf::ClassDescription<QVBrushControlBehaviorImpl>& d);

private:
    QVBrushControlTarget* target() const;

    std::shared_ptr<pf::Object> target_;
    // The five controls and their defaults as they read now.
    std::map<std::string, double, std::less<>> currentControlValues() const;
    std::optional<double> valueBeforeTargetChange(std::string_view key) const;

    // The target's "currentBrushModel", announced as this behaviour's "targetBrushModel".
    pf::Observation targetBrushModelObservation_;
    // Between the notifications before and after a change of the target's brush: the controls as
    // they read before it, which the controls answer until the change is announced.
    std::optional<std::map<std::string, double, std::less<>>> valuesBeforeTargetChange_;
    std::vector<std::shared_ptr<QVBrushParameterAdjustBaseModel>> adjustmentModels_;
    // The last lookup: it only spares the walk over the models.
    mutable std::string cachedKeyPath_;
    mutable std::shared_ptr<QVBrushParameterAdjustBaseModel> cachedModel_;
};
