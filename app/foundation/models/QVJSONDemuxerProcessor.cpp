/*
 * Replaces a muxer by the alternative that its named demuxer chooses, repeating until the result
 * is no longer a muxer. Demuxers are found by name in a map filled at construction, and trouble
 * comes back as an error of the application's domain.
 */
#include "app/foundation/models/QVJSONDemuxerProcessor.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVDeviceJSONDemuxer.h"
#include "app/foundation/models/QVScreenHeightJSONDemuxer.h"
#include "app/foundation/models/QVSplitScreenModeJSONDemuxer.h"

pf::Error qv_muxerError(const std::string& cause) {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A value that depends on the device cannot be chosen: " + cause);
}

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

pf::Result<pf::Value> QVJSONDemuxerProcessor::processValue(const pf::Value& value) const {
    pf::Value current = value;
    // A "device" muxer whose chosen entry is a "screenHeight" muxer takes two rounds; a value that
    // is no muxer takes none and returns unchanged.
    while (shouldProcessValue(current)) {
        const std::string* selector = current["selectBy"].asString();
        // A missing selector and an unknown one both end at end(); the message below tells them
        // apart.
        auto demuxer = selector ? demuxers_.find(*selector) : demuxers_.end();
        if (demuxer == demuxers_.end())
            return qv_muxerError(selector ? "the muxer chooses by \"" + *selector + "\", which is not a known way to choose"
                                          : "the muxer does not say what it chooses by (\"selectBy\")");
        const pf::Value& muxed = current["muxedValue"];
        if (muxed.isNil() || muxed.isNull()) return qv_muxerError("the muxer has no alternatives (\"muxedValue\")");
        // The choice is held separately because muxed refers into current, which is overwritten
        // next.
        auto chosen = demuxer->second->demuxValue(muxed);
        if (!chosen) return chosen.error();
        current = std::move(chosen).value();
    }
    return current;
}
