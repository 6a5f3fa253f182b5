/*
 * Evaluates a wrapped object at remapped parametric values. Single and list reads both pass
 * through reparameterizedParametricValue(), which turns the caller's value into a normalised
 * position and scales it to the wrapped object's own range; the wrapped object then does the
 * evaluation. Nothing is cached, so each read asks the object for its range again.
 */
#include "MVEngine/painting/parameterized/MVReparameterizedObject.h"

#include "MVKit/MVAssert.h"

MVReparameterizedObject::MVReparameterizedObject(std::shared_ptr<const MVParameterizedValueObject> parameterizedObject,
                                                 std::shared_ptr<const MVReparameterization> reparameterization)
    : parameterizedObject_(std::move(parameterizedObject)), reparameterization_(std::move(reparameterization)) {
    // The checks read the members because the constructor parameters have already been moved from
    // and are null here.
    MVParameterAssert(parameterizedObject_ != nullptr);
    MVParameterAssert(reparameterization_ != nullptr);
}

double MVReparameterizedObject::reparameterizedParametricValue(double value) const {
    const double lo = parameterizedObject_->minParametricValue();
    const double hi = parameterizedObject_->maxParametricValue();
    // With breakpoints {0, 10, 40} and an object running from 2 to 4, the value 25 lies at 0.75
    // and becomes 3.5. Nothing is clamped: 55 lies at 1.25 and becomes 4.5, beyond the object's
    // maximum.
    return lo + reparameterization_->floatForParametricValue(value) * (hi - lo);
}

std::vector<double> MVReparameterizedObject::reparameterizedParametricValues(const std::vector<double>& values) const {
    // The results keep the order and count of the input, duplicates included, so callers can match
    // them to their values by index.
    std::vector<double> result;
    result.reserve(values.size());
    for (double value : values) result.push_back(reparameterizedParametricValue(value));
    return result;
}

MVParametricMapping MVReparameterizedObject::mappingForParametricValue(double value) const {
    return parameterizedObject_->mappingForParametricValue(reparameterizedParametricValue(value));
}

MVParametricMappings MVReparameterizedObject::mappingForParametricValues(const std::vector<double>& values) const {
    return parameterizedObject_->mappingForParametricValues(reparameterizedParametricValues(values));
}

double MVReparameterizedObject::floatForParametricValue(double value, const std::string& key) const {
    return parameterizedObject_->floatForParametricValue(reparameterizedParametricValue(value), key);
}

std::vector<double> MVReparameterizedObject::floatsForParametricValues(const std::vector<double>& values,
                                                                       const std::string& key) const {
    return parameterizedObject_->floatsForParametricValues(reparameterizedParametricValues(values), key);
}

bool MVReparameterizedObject::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* object = dynamic_cast<const MVReparameterizedObject*>(&other);
    // Both parts are compared by content, not by pointer; another type gives a null cast and is
    // unequal.
    return object && object->parameterizedObject_->isEqual(*parameterizedObject_) &&
           object->reparameterization_->isEqual(*reparameterization_);
}
