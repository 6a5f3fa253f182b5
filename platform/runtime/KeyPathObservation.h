#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/runtime/KeyValueChange.h"
#include "platform/runtime/Observation.h"

namespace pf {

// The observation of a dotted key path "a.b.c": it watches "a" on the root object (through the
// root's own registration, which owns this object), "b" on the current value of "a" and "c" on the
// current value of "a.b", and moves its links whenever an object along the path is replaced.
// Observers see changes of the whole path's value.
class KeyPathObservation : public std::enable_shared_from_this<KeyPathObservation> {
public:
    KeyPathObservation(std::vector<std::string> keys, ObservingOptions options, ChangeHandler handler);

    // What the root's registration of the first key must ask for.
    ObservingOptions linkOptions(std::size_t level) const;
    // Links the path from `level` on, where `value` is the value of key level - 1.
    void attach(std::size_t level, const Value& value);
    // Key `level` changed on the object that holds it.
    void linkChanged(std::size_t level, const KeyValueChange& change);

private:
    // The rest of the path from `level` on, read from `value`.
    Value valueFrom(std::size_t level, Value value) const;

    std::vector<std::string> keys_;
    ObservingOptions options_;
    ChangeHandler handler_;
    std::vector<Observation> links_;  // links_[i] watches keys_[i + 1]
};

} // namespace pf
