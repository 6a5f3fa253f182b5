#include "app/foundation/models/QVJSONDemuxerProcessor.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/models/QVDeviceJSONDemuxer.h"
#include "app/foundation/models/QVScreenHeightJSONDemuxer.h"
#include "app/foundation/models/QVSplitScreenModeJSONDemuxer.h"

QVJSONDemuxerProcessor::QVJSONDemuxerProcessor()
    : QVJSONDemuxerProcessor(Demuxers{{"device", std::make_shared<QVDeviceJSONDemuxer>()},
                                      {"screenHeight", std::make_shared<QVScreenHeightJSONDemuxer>()},
                                      {"splitScreenMode", std::make_shared<QVSplitScreenModeJSONDemuxer>()}}) {}

QVJSONDemuxerProcessor::QVJSONDemuxerProcessor(Demuxers demuxers) : demuxers_(std::move(demuxers)) {
    MVParameterAssert(!demuxers_.empty(), "Demuxers set must not be nil or empty");
}

bool QVJSONDemuxerProcessor::shouldProcessValue(const pf::Value& value) const {
    const std::string* type = value["type"].asString();
    return value.isDictionary() && type && *type == "muxer";
}

pf::Value QVJSONDemuxerProcessor::processValue(const pf::Value& value) const {
    pf::Value current = value;
    while (shouldProcessValue(current)) {
        const std::string* selector = current["selectBy"].asString();
        auto demuxer = selector ? demuxers_.find(*selector) : demuxers_.end();
        MVParameterAssert(demuxer != demuxers_.end(),
                          "Could not determine value demuxer to use for demuxing value %s, demuxer type is either not "
                          "specified or unrecognized",
                          current.description().c_str());
        const pf::Value& muxed = current["muxedValue"];
        MVParameterAssert(!muxed.isNil() && !muxed.isNull(), "Muxed value is not specified by value %s",
                          current.description().c_str());
        current = demuxer->second->demuxValue(muxed);
    }
    return current;
}
