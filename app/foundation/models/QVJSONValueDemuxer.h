#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

#include <string>

// The error of a muxer in a shipped file that cannot be resolved, with the cause in words.
pf::Error qv_muxerError(const std::string& cause);

// Chooses one alternative of a muxer's "muxedValue" for the device the application runs on.
class QVJSONValueDemuxer {
public:
    virtual ~QVJSONValueDemuxer() = default;
    // The chosen alternative; nil when none applies. Alternatives it cannot read (keys of the
    // wrong kind, no alternative at all) are an error naming the cause.
    virtual pf::Result<pf::Value> demuxValue(const pf::Value& muxedValue) const = 0;
};
