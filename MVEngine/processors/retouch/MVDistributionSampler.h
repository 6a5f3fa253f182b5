#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class MVRandom;

// Draws indices of a discrete distribution given as non-negative frequencies. Indices travel as
// floats, as the frequencies do.
class MVDistributionSampler {
public:
    virtual ~MVDistributionSampler() = default;
    // `count` indices drawn independently, with repetition.
    virtual std::vector<float> sample(std::size_t count) = 0;
};

// Makes samplers, so that a caller can be handed another sampling scheme.
class MVDistributionSamplerFactory {
public:
    virtual ~MVDistributionSamplerFactory() = default;
    // The frequencies are copied; draws advance `random`.
    virtual std::shared_ptr<MVDistributionSampler> samplerWithFrequencies(const std::vector<float>& frequencies,
                                                                          std::shared_ptr<MVRandom> random) const = 0;
};
