#include "app/foundation/models/QVSplitScreenModeJSONDemuxer.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVSplitScreen.h"

pf::Dictionary QVSplitScreenModeJSONDemuxer::processDictionaryValue(const pf::Value& muxedValue) {
    pf::Dictionary out;
    const pf::Dictionary* entries = muxedValue.asDictionary();
    if (!entries) return out;
    for (const auto& [key, value] : *entries) {
        MVParameterAssert(key.isString(), "Muxed value dictionary keys are expected to be of kind NSString, got %s",
                          pf::Value::typeName(key.type()));
        auto mode = QVSplitScreenMode::enumFromJSONValue(key);
        MVParameterAssert(mode.has_value(),
                          "Muxed value dictionary keys are expected to be a valid QVSplitScreenMode name, got %s",
                          key.string().c_str());
        out.set(qv_boxed(*mode), value);
    }
    return out;
}

pf::Value QVSplitScreenModeJSONDemuxer::demuxValue(const pf::Value& muxedValue) const {
    const pf::Dictionary table = processDictionaryValue(muxedValue);
    auto window = qv_keyWindow();
    const QVSplitScreenMode mode =
        window ? qv_splitScreenMode(*window) : QVSplitScreenMode(QVSplitScreenModeFullScreen);
    return qv_objectForSplitScreenMode(mode, table);
}
