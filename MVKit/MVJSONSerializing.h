#pragma once

#include <string>
#include <vector>

// A set of property names, kept in a fixed order (the order of declaration) so that whatever is
// done key by key happens in the same order on every run; no name occurs twice.
using MVKeySet = std::vector<std::string>;

// Classes whose values the JSON serialization adapter may read by name. A class answers with a
// static serializableKeyPaths() (property names, one level, no dotted paths); an object answers
// for its own class through classSerializableKeyPaths().
class MVJSONSerializing {
public:
    virtual ~MVJSONSerializing() = default;
    virtual const MVKeySet& classSerializableKeyPaths() const = 0;
};
