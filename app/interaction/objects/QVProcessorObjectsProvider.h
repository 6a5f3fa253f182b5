#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Object.h"

// Gives the objects a behaviour works on: the selection answers with the selected objects, in the
// order they were selected.
class QVProcessorObjectsProvider {
public:
    virtual ~QVProcessorObjectsProvider() = default;
    virtual std::vector<std::shared_ptr<pf::Object>> objects() const = 0;
};
