#pragma once

#include <memory>

#include "platform/runtime/Object.h"

// An object of which a copy can be transformed without changing the object itself.
class QVTransformableCopying {
public:
    virtual ~QVTransformableCopying() = default;
    // A new object, independent of the receiver.
    virtual std::shared_ptr<pf::Object> transformableCopy() const = 0;
};
