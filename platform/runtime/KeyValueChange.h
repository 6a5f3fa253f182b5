#pragma once

#include <functional>

#include "platform/foundation/IndexSet.h"
#include "platform/foundation/Value.h"

namespace pf {

// What an observer asks to be told.
enum class ObservingOptions : unsigned {
    None = 0,
    New = 1 << 0,      // the change carries the new value
    Old = 1 << 1,      // the change carries the old value
    Initial = 1 << 2,  // one notification with the current value as soon as the observation starts
    Prior = 1 << 3,    // one more notification before each change (isPrior), with the old value
};

constexpr ObservingOptions operator|(ObservingOptions a, ObservingOptions b) {
    return static_cast<ObservingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr ObservingOptions operator&(ObservingOptions a, ObservingOptions b) {
    return static_cast<ObservingOptions>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr bool has(ObservingOptions set, ObservingOptions option) { return (set & option) != ObservingOptions::None; }

// One change of an observed key (or key path) as an observer receives it.
struct KeyValueChange {
    enum class Kind {
        Setting,      // the whole value was set
        Insertion,    // elements were inserted into an array property at `indexes`
        Removal,      // elements at `indexes` were removed
        Replacement,  // elements at `indexes` were replaced
    };

    Kind kind = Kind::Setting;
    // For a setting, the whole old and new values; for indexed changes, arrays of the elements at
    // `indexes` (removed or replaced ones as old, inserted or replacing ones as new). Each is nil
    // unless the observer asked for it.
    Value oldValue;
    Value newValue;
    IndexSet indexes;
    bool isPrior = false;
};

using ChangeHandler = std::function<void(const KeyValueChange&)>;

} // namespace pf
