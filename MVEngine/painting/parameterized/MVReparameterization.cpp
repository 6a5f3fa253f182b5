/*
 * Maps a value over increasing breakpoints to a position in which every interval takes an equal
 * share of 0 to 1. The static helpers build such breakpoints from a curve: they sample its
 * parametric range evenly, read x and y at the samples, and add up the straight distances between
 * them. The result turns a distance along the curve into a fraction of its parametric range.
 * Shifting makes a new object and leaves the current one unchanged.
 */
#include "MVEngine/painting/parameterized/MVReparameterization.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"

MVReparameterization::MVReparameterization(std::vector<double> mapping) {
    validateMapping(mapping);
    mapping_ = std::move(mapping);
}

void MVReparameterization::validateMapping(const std::vector<double>& mapping) {
    // Two values make one interval, the least that floatForParametricValue can work with; it
    // divides by the count less one.
    MVParameterAssert(mapping.size() >= 2, "Mapping must consist of at least two values.");
    // Not-less-than also catches NaN, which no ordering holds.
    const auto it = std::adjacent_find(mapping.cbegin(), mapping.cend(), [](double a, double b) { return !(a < b); });
    // Strict increase keeps each interval's width, the divisor in floatForParametricValue, above
    // zero. Repeated breakpoints are refused too.
    MVParameterAssert(it == mapping.cend(), "Mapping must be strictly monotonically increasing");
}

double MVReparameterization::floatForParametricValue(double value) const {
    const std::size_t n = mapping_.size();
    // The interval among all but the last breakpoint whose start is the last one not above value.
    const auto upper = std::upper_bound(mapping_.cbegin(), mapping_.cend() - 1, value);
    const std::size_t i = upper == mapping_.cbegin() ? 0 : static_cast<std::size_t>(upper - mapping_.cbegin()) - 1;
    // The fraction is not clamped, so values outside the breakpoints extend the first or last
    // interval. With {0, 1, 3}, -1 gives -0.5 and 5 gives 1.5.
    const double fraction = (value - mapping_[i]) / (mapping_[i + 1] - mapping_[i]);
    return (static_cast<double>(i) + fraction) / static_cast<double>(n - 1);
}

std::shared_ptr<const MVReparameterization> MVReparameterization::reparameterizationShiftedByOffset(
    double offset) const {
    if (offset == 0) return std::static_pointer_cast<const MVReparameterization>(shared_from_this());
    std::vector<double> shifted = mapping_;
    for (double& value : shifted) value += offset;
    // The shifted breakpoints are validated again, since rounding can merge them: adding 1e17 to
    // {0, 1} gives two equal doubles, which is refused.
    return withMapping(std::move(shifted));
}

bool MVReparameterization::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* reparameterization = dynamic_cast<const MVReparameterization*>(&other);
    return reparameterization && reparameterization->mapping_ == mapping_;
}

std::vector<double> MVReparameterization::parametricValuesForObject(const MVParameterizedObject& object,
                                                                    std::size_t numberOfSamples) {
    const double a = object.minParametricValue();
    const double b = object.maxParametricValue();
    if (numberOfSamples == 0) return {};
    // One sample has no spacing to divide by: it lies at the start.
    if (numberOfSamples == 1) return {a};
    const double step = 1.0 / static_cast<double>(numberOfSamples - 1);
    std::vector<double> values;
    values.reserve(numberOfSamples);
    for (std::size_t k = 0; k < numberOfSamples; ++k) {
        // Computed from k each time, so rounding errors don't pile up from sample to sample. Five
        // samples over [0, 2] lie at 0, 0.5, 1, 1.5 and 2.
        const double t = step * static_cast<double>(k);
        values.push_back(b * t + a * (1 - t));
    }
    return values;
}

std::vector<double> MVReparameterization::distancesForXCoordinates(const std::vector<double>& xCoordinates,
                                                                   const std::vector<double>& yCoordinates,
                                                                   double minParametricValue) {
    MVParameterAssert(xCoordinates.size() == yCoordinates.size(),
                      "Size (%lu) of x-coordinates doesn't equal size (%lu) of y-coordinates",
                      static_cast<unsigned long>(xCoordinates.size()), static_cast<unsigned long>(yCoordinates.size()));
    MVParameterAssert(xCoordinates.size() > 0, "No x-coordinates provided");
    std::vector<double> distances;
    distances.reserve(xCoordinates.size());
    // The running sum starts at minParametricValue and not at 0. From 1, the points (0, 0), (3, 4)
    // and (3, 6) give 1, 6 and 8.
    distances.push_back(minParametricValue);
    for (std::size_t k = 1; k < xCoordinates.size(); ++k) {
        const double dx = xCoordinates[k] - xCoordinates[k - 1];
        const double dy = yCoordinates[k] - yCoordinates[k - 1];
        distances.push_back(distances.back() + std::sqrt(dx * dx + dy * dy));
    }
    return distances;
}

std::shared_ptr<MVReparameterization> MVReparameterization::arcLengthReparameterizationForObject(
    const MVParameterizedObject& object, std::size_t numberOfSamples, double minParametricValue,
    const std::string& xKey, const std::string& yKey) {
    // Each sample becomes one breakpoint, and a mapping needs at least two.
    MVParameterAssert(numberOfSamples > 1, "The given number of samples must be greater than 1");
    const auto& keys = object.parameterizationKeys();
    MVParameterAssert(keys.count(xKey), "Key (%s) not contained in parameterization keys (%s)", xKey.c_str(),
                      MVDescriptionOfKeys(keys).c_str());
    MVParameterAssert(keys.count(yKey), "Key (%s) not contained in parameterization keys (%s)", yKey.c_str(),
                      MVDescriptionOfKeys(keys).c_str());
    const auto values = parametricValuesForObject(object, numberOfSamples);
    const auto xs = object.floatsForParametricValues(values, xKey);
    const auto ys = object.floatsForParametricValues(values, yKey);
    // The lengths are those of chords, so more samples follow a bent curve more closely. Two
    // neighbouring samples at the same point repeat a distance, and such a mapping is refused as
    // not strictly increasing. Distances {0, 5, 7} place distance 6 at 0.75 of the parametric
    // range.
    return withMapping(distancesForXCoordinates(xs, ys, minParametricValue));
}
