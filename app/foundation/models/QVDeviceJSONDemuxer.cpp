/*
 * Picks one alternative of a muxed value by the idiom of a device settled at construction.
 */
#include "app/foundation/models/QVDeviceJSONDemuxer.h"

#include "MVKit/MVDeviceHardware.h"
#include "platform/runtime/Injector.h"

QVDeviceJSONDemuxer::QVDeviceJSONDemuxer() {
    if (auto injector = pf::Injector::defaultInjector()) device_ = injector->get<pf::Device>();
    if (!device_) device_ = pf::Device::currentDevice();
}

pf::Result<pf::Value> QVDeviceJSONDemuxer::demuxValue(const pf::Value& muxedValue) const {
    if (mv_isPhoneIdiom(*device_) && !muxedValue["iphone"].isNil()) return muxedValue["iphone"];
    if (mv_isPadIdiom(*device_) && !muxedValue["ipad"].isNil()) return muxedValue["ipad"];
    // Also reached when the matching idiom has no entry of its own.
    return muxedValue["default"];
}
