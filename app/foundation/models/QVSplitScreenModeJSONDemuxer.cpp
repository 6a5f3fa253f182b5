/*
 * Resolves a muxed value by split-screen mode: mode names become boxed modes, and the current mode
 * is looked up among them. The window is asked on each call, so the choice follows the mode of
 * that moment.
 */
#include "app/foundation/models/QVSplitScreenModeJSONDemuxer.h"

#include "app/foundation/appearance/QVSplitScreen.h"

pf::Result<pf::Dictionary> QVSplitScreenModeJSONDemuxer::processDictionaryValue(const pf::Value& muxedValue) {
    pf::Dictionary out;
    const pf::Dictionary* entries = muxedValue.asDictionary();
    // Anything but a dictionary leaves the table empty, which demuxValue turns into the "no
    // alternatives" error.
    if (!entries) return out;
    for (const auto& [key, value] : *entries) {
        if (!key.isString())
            return qv_muxerError(std::string("a split screen muxer's key is a ") + pf::Value::typeName(key.type()) +
                                 ", not the name of a split screen mode");
        auto mode = QVSplitScreenMode::enumFromJSONValue(key);
        // An unknown name fails the whole muxer, even when the current mode is listed under
        // another key.
        if (!mode)
            return qv_muxerError("the split screen muxer's key \"" + key.string() + "\" is not a split screen mode");
        out.set(qv_boxed(*mode), value);
    }
    return out;
}

pf::Result<pf::Value> QVSplitScreenModeJSONDemuxer::demuxValue(const pf::Value& muxedValue) const {
    auto table = processDictionaryValue(muxedValue);
    if (!table) return table.error();
    if (table->empty()) return qv_muxerError("the split screen muxer has no alternatives");
    auto window = qv_keyWindow();
    const QVSplitScreenMode mode =
        window ? qv_splitScreenMode(*window) : QVSplitScreenMode(QVSplitScreenModeFullScreen);
    return qv_objectForSplitScreenMode(mode, *table);
}
