#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// A menu row whose value can be bound two-way to a property of a target object (a switch, a
// slider, a label, a selection). `itemValue` is an observable key of the row: it changes whenever
// the row's own value property changes. Setting a value of another kind than the row's is an
// error and changes nothing.
class QVMenuItemWithValue {
public:
    virtual ~QVMenuItemWithValue() = default;

    virtual pf::Value itemValue() const = 0;
    virtual pf::Status setItemValue(const pf::Value& value) = 0;
    // Key path, followed from the screen's model, to the target object; none: not bound.
    virtual const std::optional<std::string>& targetObjectKeyPath() const = 0;
    // The target's property; none: the row's key.
    virtual const std::optional<std::string>& targetValueKeyPath() const = 0;
};
