#pragma once

#include <memory>
#include <vector>

#include "MVEngine/processors/retouch/MVDistributionSampler.h"

class MVRandom;

// Inverse-transform sampling over the cumulative distribution of the frequencies: one uniform
// draw of the generator per index, then the first cumulative entry not below it. A zero frequency
// is never drawn; index i comes with probability frequency i / sum, up to single-precision
// rounding. Immutable once made, except for the generator, which every draw advances.
class MVInverseTransformSampler : public MVDistributionSampler {
public:
    // The frequencies must be non-empty, non-negative, finite and not all zero (parameter
    // assertions, in that order; nothing is built when one fails). They are summed in double, so
    // any finite frequencies keep their proportions.
    MVInverseTransformSampler(const std::vector<float>& frequencies, std::shared_ptr<MVRandom> random);

    std::vector<float> sample(std::size_t count) override;

    const std::shared_ptr<MVRandom>& random() const { return random_; }
    void setRandom(std::shared_ptr<MVRandom> random) { random_ = std::move(random); }

    // The normalised non-zero frequencies in input order, the input index of each, and their
    // running sums (the last exactly 1).
    const std::vector<float>& pdf() const { return pdf_; }
    const std::vector<float>& indexMapping() const { return indexMapping_; }
    const std::vector<float>& cdf() const { return cdf_; }

    static void verifyFrequencies(const std::vector<float>& frequencies);
    // The index that a uniform value u in [0, 1) selects.
    float indexForUniformValue(float u) const;

private:
    void createProbabilityDensityFunctionFromFrequencies(const std::vector<float>& frequencies);
    void createCumulativeDistributionFunction();

    std::vector<float> pdf_;
    std::vector<float> indexMapping_;
    std::vector<float> cdf_;
    std::shared_ptr<MVRandom> random_;
};

// Makes MVInverseTransformSamplers.
class MVInverseTransformSamplerFactory : public MVDistributionSamplerFactory {
public:
    std::shared_ptr<MVDistributionSampler> samplerWithFrequencies(const std::vector<float>& frequencies,
                                                                  std::shared_ptr<MVRandom> random) const override;
};
