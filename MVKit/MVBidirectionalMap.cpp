/*
 * Keeps a dictionary from key to value and a hash map from value to key in step. The dictionary
 * decides equality, count and order; the hash map only answers reverse lookups. Each change
 * therefore touches both, and the old reverse entry goes before the dictionary entry it is found
 * through.
 */
#include "MVKit/MVBidirectionalMap.h"

#include "MVKit/MVAssert.h"

namespace {
const pf::Value& nilValue() {
    // Static, so that the reference handed out for a missing value stays valid after the call.
    static const pf::Value nil;
    return nil;
}
}  // namespace

MVBidirectionalMap::MVBidirectionalMap(const pf::Dictionary& dictionary) : keysToValues_(dictionary) {
    createValuesToKeysMapping();
}

void MVBidirectionalMap::createValuesToKeysMapping() {
    for (const auto& [key, value] : keysToValues_) valuesToKeys_[value] = key;
}

const pf::Value& MVBidirectionalMap::operator[](const pf::Value& key) const {
    MVParameterAssert(!key.isNil());
    return keysToValues_.get(key);
}

void MVBidirectionalMap::setObject(const pf::Value& object, const pf::Value& key) {
    MVParameterAssert(!key.isNil() && !object.isNil());
    // This also rejects setting a value again under the key that already holds it.
    MVParameterAssert(keyForObject(object).isNil(), "Object must not exist in the map prior to insertion");
    if (const pf::Value* previous = keysToValues_.find(key)) dropReverseEntry(*previous, key);
    keysToValues_.set(key, object);
    valuesToKeys_[object] = key;
}

void MVBidirectionalMap::removeObjectForKey(const pf::Value& key) {
    MVParameterAssert(!key.isNil());
    const pf::Value* object = keysToValues_.find(key);
    if (!object) return;
    dropReverseEntry(*object, key);
    keysToValues_.remove(key);
}

// A value held under several keys (possible through the dictionary constructor) keeps its reverse
// entry when one of the other keys goes.
void MVBidirectionalMap::dropReverseEntry(const pf::Value& object, const pf::Value& key) {
    // Built from a = 1 then b = 1, the reverse entry is 1 to b; removing a finds b there and
    // leaves it.
    auto it = valuesToKeys_.find(object);
    if (it != valuesToKeys_.end() && it->second == key) valuesToKeys_.erase(it);
}

const pf::Value& MVBidirectionalMap::keyForObject(const pf::Value& object) const {
    auto it = valuesToKeys_.find(object);
    return it == valuesToKeys_.end() ? nilValue() : it->second;
}

std::vector<pf::Value> MVBidirectionalMap::allValues() const {
    std::vector<pf::Value> values;
    values.reserve(keysToValues_.size());
    for (const auto& [key, value] : keysToValues_) values.push_back(value);
    return values;
}

std::string MVBidirectionalMap::description() const {
    return pf::Value(keysToValues_).description();
}
