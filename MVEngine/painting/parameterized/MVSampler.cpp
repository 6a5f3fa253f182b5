/*
 * Turns a discrete set and an interval into one batched read of the object, and returns the values
 * paired with that read's results.
 */
#include "MVEngine/painting/parameterized/MVSampler.h"

std::shared_ptr<MVSamplerOutput> MVSampler::samplesFromParameterizedObject(const MVParameterizedObject& object,
                                                                           const MVFloatSet* discreteSet,
                                                                           const mv::Interval<double>& interval) {
    std::vector<double> values = discreteSet ? discreteSet->discreteValuesInInterval(interval) : std::vector<double>{};
    if (values.empty()) return std::make_shared<MVSamplerOutput>(std::vector<double>{}, std::nullopt);
    auto mapping = object.mappingForParametricValues(values);
    // The mapping has to be computed before this line, since the values are moved into the output
    // here.
    return std::make_shared<MVSamplerOutput>(std::move(values), std::move(mapping));
}
