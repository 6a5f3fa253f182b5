/*
 * Turns a list of frequencies into lookup tables once, at construction, and then answers each draw
 * with a binary search in them. Zero frequencies get no density, so a separate mapping leads from
 * the position found back to the caller's index. The order of construction matters: the checks
 * ensure a positive sum, the densities are divided by it, and the running sums are built from the
 * densities.
 */
#include "MVEngine/processors/retouch/MVInverseTransformSampler.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVRandom.h"

MVInverseTransformSampler::MVInverseTransformSampler(const std::vector<float>& frequencies,
                                                     std::shared_ptr<MVRandom> random) {
    MVParameterAssert(random, "A sampler needs a generator");
    verifyFrequencies(frequencies);
    createProbabilityDensityFunctionFromFrequencies(frequencies);
    createCumulativeDistributionFunction();
    random_ = std::move(random);
}

void MVInverseTransformSampler::verifyFrequencies(const std::vector<float>& frequencies) {
    MVParameterAssert(frequencies.size(), "Given distribution must not be empty");
    // NaN is no frequency either: it would poison the sum.
    const auto negative = std::find_if(frequencies.begin(), frequencies.end(), [](float f) { return !(f >= 0); });
    MVParameterAssert(negative == frequencies.end(), "All given frequencies must be non-negative");
    // An infinite frequency leaves every other one no probability, and no probability of its own.
    const auto infinite = std::find_if(frequencies.begin(), frequencies.end(), [](float f) { return std::isinf(f); });
    MVParameterAssert(infinite == frequencies.end(), "All given frequencies must be finite");
    // With no positive frequency the sum would be zero and the density table empty, leaving no
    // last running sum to set.
    const auto positive = std::find_if(frequencies.begin(), frequencies.end(), [](float f) { return f > 0; });
    MVParameterAssert(positive != frequencies.end(), "At least one frequency must be positive");
}

void MVInverseTransformSampler::createProbabilityDensityFunctionFromFrequencies(const std::vector<float>& frequencies) {
    // In double: the sum of finite floats stays finite, and small ones are not lost beside large ones.
    double sum = 0;
    for (float f : frequencies) sum += f;
    // For {2, 0, 0, 6} the mapping gets 0, then 1, which 2 and then 3 overwrite: densities {0.25,
    // 0.75}, mapping {0, 3}. A trailing zero leaves the mapping one entry longer than the
    // densities.
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        // After a zero frequency the last mapping entry is unused: the next index takes it.
        if (pdf_.size() < indexMapping_.size())
            indexMapping_.back() = static_cast<float>(i);
        else
            indexMapping_.push_back(static_cast<float>(i));
        if (frequencies[i] != 0) pdf_.push_back(static_cast<float>(frequencies[i] / sum));
    }
}

void MVInverseTransformSampler::createCumulativeDistributionFunction() {
    cdf_.resize(pdf_.size());
    double running = 0;
    for (std::size_t k = 0; k < pdf_.size(); ++k) cdf_[k] = static_cast<float>(running += pdf_[k]);
    // Rounding can leave the final sum slightly off 1; pinning it gives a u up to 1 an entry to
    // land on.
    cdf_.back() = 1;
}

float MVInverseTransformSampler::indexForUniformValue(float u) const {
    // With sums {0.25, 1}, u = 0.25 selects the first entry and u = 0.3 the second.
    const auto k = static_cast<std::size_t>(std::lower_bound(cdf_.begin(), cdf_.end(), u) - cdf_.begin());
    // The bound comes from the sums, not the mapping, whose spare entry after a trailing zero has
    // no density.
    return indexMapping_[std::min(k, cdf_.size() - 1)];
}

std::vector<float> MVInverseTransformSampler::sample(std::size_t count) {
    std::vector<float> samples;
    samples.reserve(count);
    // Narrowing to float can round a draw just below 1 up to 1, which still finds the last entry.
    for (std::size_t i = 0; i < count; ++i)
        samples.push_back(indexForUniformValue(static_cast<float>(random_->randomDouble())));
    return samples;
}

std::shared_ptr<MVDistributionSampler> MVInverseTransformSamplerFactory::samplerWithFrequencies(
    const std::vector<float>& frequencies, std::shared_ptr<MVRandom> random) const {
    return std::make_shared<MVInverseTransformSampler>(frequencies, std::move(random));
}
