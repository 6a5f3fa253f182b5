/*
 * Evaluates one fitted polynomial per property and assembles the results into new key frames.
 * Setup checks the window, copies the list and lets the concrete kind compute the coefficients;
 * the value methods then only read them, and single and bulk lookups share one evaluation routine.
 */
#include "MVEngine/painting/MVPolynomialInterpolant.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"

// Runs after the object is fully constructed, so the virtual calls for the window size and the
// coefficients reach the concrete kind.
void MVPolynomialInterpolant::initWithKeyFrames(const MVKeyFrames& keyFrames) {
    validateKeyFrames(keyFrames);
    keyFrames_ = keyFrames;
    coefficients_ = calculateCoefficientsForKeyFrames(keyFrames_);
}

void MVPolynomialInterpolant::validateKeyFrames(const MVKeyFrames& keyFrames) const {
    // The size is checked before front(), which needs a non-empty list. The first frame goes
    // through the null check in the loop before its class is read.
    MVParameterAssert(keyFrames.size() == windowSize());
    const auto& first = keyFrames.front();
    for (const auto& object : keyFrames) {
        MVParameterAssert(object != nullptr);
        MVParameterAssert(object->isKindOfClass(first->objectClass()));
    }
}

namespace {
// Products rounded before each addition, as the coefficients were fitted.
double horner(const std::vector<double>& coefficients, double key) {
    // Coefficients 2, 3, 1 at key 0.5 run through 2, 4 and 3, which is 2 * 0.25 + 3 * 0.5 + 1.
    double s = 0;
    for (double c : coefficients) {
        // Kept apart so that no compiler fuses the multiply and the add on targets with FMA.
        volatile double product = s * key;
        s = product + c;
    }
    return s;
}
}  // namespace

double MVPolynomialInterpolant::valueOfPropertyNamed(const std::string& name, double key) const {
    auto found = coefficients_.find(name);
    if (found == coefficients_.end()) return 0;
    return horner(found->second, key);
}

std::vector<double> MVPolynomialInterpolant::valuesOfPropertyNamed(const std::string& name,
                                                                   std::span<const double> keys) const {
    std::vector<double> values(keys.size(), 0.0);
    auto found = coefficients_.find(name);
    if (found == coefficients_.end()) return values;
    const std::vector<double>& coefficients = found->second;
    for (std::size_t i = 0; i < keys.size(); ++i) values[i] = horner(coefficients, keys[i]);
    return values;
}

std::shared_ptr<MVInterpolatableObject> MVPolynomialInterpolant::valueAtKey(double key) const {
    MVParameterAssert(key >= 0 && key <= 1);
    const auto& first = keyFrames_.front();
    MVInterpolatedProperties properties;
    // The first frame alone decides which properties are filled in; one it lists without
    // coefficients comes out as 0.
    for (const auto& name : first->propertiesToInterpolate()) properties[name] = valueOfPropertyNamed(name, key);
    return first->objectWithInterpolatedProperties(properties);
}

std::string MVPolynomialInterpolant::description() const {
    return MVStringWithFormat("<%s: %p, %zu key frames>", className().c_str(), static_cast<const void*>(this),
                              keyFrames_.size());
}
