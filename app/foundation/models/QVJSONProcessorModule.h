#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// A step of the JSON processor: it says which values it takes and replaces them. A nil result
// stands for null: the entry or element that held the value is left out. A value the step takes
// but cannot resolve (shipped files are data) is an error naming the cause.
class QVJSONProcessorModule {
public:
    virtual ~QVJSONProcessorModule() = default;
    virtual bool shouldProcessValue(const pf::Value& value) const = 0;
    virtual pf::Result<pf::Value> processValue(const pf::Value& value) const = 0;
};
