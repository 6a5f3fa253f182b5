/*
 * Bundles one primitive function per key into a single object that answers for the whole set at a
 * parametric value. The constructor checks the mapping, then keeps the key set and the common
 * range, so later queries need not derive them again. Evaluation walks the sorted map or looks up
 * one key, and hands the parametric value unchanged to the primitive. Equality and hash go over
 * the same keys and primitives, so the two have to change together.
 */
#include "MVEngine/painting/parameterized/MVCompoundParameterizedObject.h"

#include "MVKit/MVAssert.h"

std::string MVDescriptionOfKeys(const MVParameterizationKeys& keys) {
    std::string text = "{";
    for (const auto& key : keys) {
        // The opening brace is already there, so a length above 1 means a key's text precedes this
        // one. An empty set gives "{}".
        if (text.size() > 1) text += ", ";
        text += key;
    }
    return text + "}";
}

MVCompoundParameterizedObject::MVCompoundParameterizedObject(MVPrimitiveMapping mapping) {
    // Validation has to come before begin() is dereferenced below: an empty map has no first
    // primitive to take the range from.
    validateMapping(mapping);
    mapping_ = std::move(mapping);
    for (const auto& entry : mapping_) keys_.insert(entry.first);
    const auto& first = *mapping_.begin()->second;
    minParametricValue_ = first.minParametricValue();
    maxParametricValue_ = first.maxParametricValue();
}

void MVCompoundParameterizedObject::validateMapping(const MVPrimitiveMapping& mapping) {
    const bool keyOfFirstObject = !mapping.empty();
    MVParameterAssert(keyOfFirstObject, "The given mapping must have at least one key");
    const auto& [firstKey, firstObject] = *mapping.begin();
    for (const auto& [key, object] : mapping) {
        // The first entry goes through this null test in the first round, before firstObject is
        // dereferenced for the range comparison.
        MVParameterAssert(object != nullptr, "No primitive parameterized object given for key (%s)", key.c_str());
        MVParameterAssert(object->minParametricValue() == firstObject->minParametricValue() &&
                              object->maxParametricValue() == firstObject->maxParametricValue(),
                          "Intrinsic parametric ranges [%f, %f] of object with key (%s) doesn't match range [%f, "
                          "%f] of object with key (%s)",
                          object->minParametricValue(), object->maxParametricValue(), key.c_str(),
                          firstObject->minParametricValue(), firstObject->maxParametricValue(), firstKey.c_str());
    }
}

const MVPrimitiveParameterizedObject& MVCompoundParameterizedObject::primitiveParameterizedObjectForKey(
    const std::string& key) const {
    const auto found = mapping_.find(key);
    const bool result = found != mapping_.end();
    MVParameterAssert(result, "No primitive parameterized object specified for given key: \"%s\"", key.c_str());
    // The reference is into a primitive owned by mapping_, so a caller must not keep it longer
    // than something holds that primitive.
    return *found->second;
}

MVParametricMapping MVCompoundParameterizedObject::mappingForParametricValue(double value) const {
    MVParametricMapping result;
    for (const auto& [key, object] : mapping_) result[key] = object->floatForParametricValue(value);
    return result;
}

MVParametricMappings MVCompoundParameterizedObject::mappingForParametricValues(
    const std::vector<double>& values) const {
    MVParametricMappings result;
    for (const auto& entry : mapping_) {
        auto& column = result[entry.first];
        column.reserve(values.size());
        for (double value : values) column.push_back(entry.second->floatForParametricValue(value));
    }
    return result;
}

double MVCompoundParameterizedObject::floatForParametricValue(double value, const std::string& key) const {
    return primitiveParameterizedObjectForKey(key).floatForParametricValue(value);
}

std::vector<double> MVCompoundParameterizedObject::floatsForParametricValues(const std::vector<double>& values,
                                                                             const std::string& key) const {
    // The key is looked up once for the whole run, so an unknown key is refused even when no
    // values are given.
    const auto& object = primitiveParameterizedObjectForKey(key);
    std::vector<double> result;
    result.reserve(values.size());
    for (double value : values) result.push_back(object.floatForParametricValue(value));
    return result;
}

bool MVCompoundParameterizedObject::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* compound = dynamic_cast<const MVCompoundParameterizedObject*>(&other);
    // Equal sizes keep the parallel walk below from running past the other map's end. Both maps
    // are sorted by key, so equal key sets meet pair by pair.
    if (!compound || compound->mapping_.size() != mapping_.size()) return false;
    auto theirs = compound->mapping_.begin();
    for (const auto& [key, object] : mapping_) {
        if (theirs->first != key || !object->isEqual(*theirs->second)) return false;
        ++theirs;
    }
    return true;
}

std::size_t MVCompoundParameterizedObject::hash() const {
    std::size_t seed = mapping_.size();
    // Built from the key and the primitive's own hash, the two things isEqual compares, so equal
    // compounds hash alike as long as equal primitives do.
    for (const auto& [key, object] : mapping_) seed ^= std::hash<std::string>()(key) ^ object->hash();
    return seed;
}
