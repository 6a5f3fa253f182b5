#pragma once

#include <memory>

#include "MVEngine/painting/parameterized/MVParameterizedObject.h"
#include "MVEngine/painting/parameterized/MVSamplerOutput.h"
#include "MVKit/Interval.h"
#include "MVKit/MVFloatSet.h"

// Reads a parameterized object at the members of a discrete set that fall inside an interval,
// such as every fixed step of arc length along an arc-length reparameterized curve.
class MVSampler final {
public:
    // Without a set, or without a member inside the interval, the output holds no value and no
    // mapping.
    static std::shared_ptr<MVSamplerOutput> samplesFromParameterizedObject(const MVParameterizedObject& object,
                                                                           const MVFloatSet* discreteSet,
                                                                           const mv::Interval<double>& interval);
};
