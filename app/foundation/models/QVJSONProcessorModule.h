#pragma once

#include "platform/foundation/Value.h"

// A step of the JSON processor: it says which values it takes and replaces them. A nil result
// stands for null: the entry or element that held the value is left out.
class QVJSONProcessorModule {
public:
    virtual ~QVJSONProcessorModule() = default;
    virtual bool shouldProcessValue(const pf::Value& value) const = 0;
    virtual pf::Value processValue(const pf::Value& value) const = 0;
};
