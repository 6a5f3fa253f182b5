#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Value.h"

// A keyed map that can also be searched from a value back to its key. A value is held under at
// most one key. Keys and values are compared by value (strings, numbers, boxed enumerations).
// A map that is changed belongs to one thread; one that is only read may be shared.
class MVBidirectionalMap {
public:
    MVBidirectionalMap() = default;
    // When the dictionary holds one value under several keys, the reverse lookup gives the last
    // of them.
    explicit MVBidirectionalMap(const pf::Dictionary& dictionary);

    static MVBidirectionalMap map() { return MVBidirectionalMap(); }
    static MVBidirectionalMap mapWithDictionary(const pf::Dictionary& dictionary) {
        return MVBidirectionalMap(dictionary);
    }

    // The value under the key, or a nil value. The key must not be nil.
    const pf::Value& operator[](const pf::Value& key) const;
    // Sets the value under the key. Neither may be nil, and the map must not hold the value yet.
    // A value that the key held before loses its reverse entry.
    void setObject(const pf::Value& object, const pf::Value& key);
    // Removes the key and its value; an absent key changes nothing. The key must not be nil.
    void removeObjectForKey(const pf::Value& key);
    // The key that holds the value, or a nil value.
    const pf::Value& keyForObject(const pf::Value& object) const;

    // In the order of the entries.
    std::vector<pf::Value> allValues() const;
    std::size_t count() const { return keysToValues_.size(); }
    const pf::Dictionary& keysToValues() const { return keysToValues_; }

    bool operator==(const MVBidirectionalMap& other) const { return keysToValues_ == other.keysToValues_; }
    std::string description() const;

private:
    void createValuesToKeysMapping();
    void dropReverseEntry(const pf::Value& object, const pf::Value& key);

    pf::Dictionary keysToValues_;
    std::unordered_map<pf::Value, pf::Value, pf::ValueHash> valuesToKeys_;
};
