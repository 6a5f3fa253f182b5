#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "MVEngine/painting/parameterized/MVParameterizedObject.h"

// The values a sampler read an object at, and the object's values there (none when nothing was
// sampled).
class MVSamplerOutput final : public pf::Object {
public:
    MVSamplerOutput(std::vector<double> sampledParametricValues, std::optional<MVParametricMappings> mapping)
        : sampledParametricValues_(std::move(sampledParametricValues)), mappingOfSampledValues_(std::move(mapping)) {}

    const std::vector<double>& sampledParametricValues() const { return sampledParametricValues_; }
    const std::optional<MVParametricMappings>& mappingOfSampledValues() const { return mappingOfSampledValues_; }

private:
    std::vector<double> sampledParametricValues_;
    std::optional<MVParametricMappings> mappingOfSampledValues_;
};
