#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Object.h"

// Gives the objects a behaviour works on, back to front: an objects handler answers with its
// list, the selection with the selected objects in the order they were selected. A provider that
// is a runtime object announces changes of its list under the key "objects" as indexed changes
// (setting, insertion, removal, replacement); the selection follows those.
class QVProcessorObjectsProvider {
public:
    virtual ~QVProcessorObjectsProvider() = default;
    virtual std::vector<std::shared_ptr<pf::Object>> objects() const = 0;
};
