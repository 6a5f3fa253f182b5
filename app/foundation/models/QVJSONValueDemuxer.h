#pragma once

#include "platform/foundation/Value.h"

// Chooses one alternative of a muxer's "muxedValue" for the device the application runs on.
class QVJSONValueDemuxer {
public:
    virtual ~QVJSONValueDemuxer() = default;
    // The chosen alternative; nil when none applies.
    virtual pf::Value demuxValue(const pf::Value& muxedValue) const = 0;
};
