#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/runtime/Model.h"

class QVBrushParameterAdjustBaseModel;

// Turns a slider fraction into a new brush model: a model of the brush model's class built from
// its values with the adjusted ones replaced; the given model never changes. The adjust model
// holds the ranges and curves the adjustment reads. A brush model the values do not fit is the
// build's error.
class QVBrushParameterAdjustment {
public:
    virtual ~QVBrushParameterAdjustment() = default;
    virtual pf::Result<std::shared_ptr<pf::Model>> applyToModel(const pf::Model& model, double fraction,
                                                               const QVBrushParameterAdjustBaseModel& adjustModel) const = 0;
};

// Turns a brush value back into the fraction of its slider.
class QVBrushParameterValueMapping {
public:
    virtual ~QVBrushParameterValueMapping() = default;
    virtual double fractionForValue(double value, const QVBrushParameterAdjustBaseModel& adjustModel) const = 0;
};

// Built on the brush model's values with `values` put in by key; the model's class checks them.
pf::Result<std::shared_ptr<pf::Model>> qv_brushModelWithValues(const pf::Model& model, const pf::Dictionary& values);
