#pragma once

#include "app/foundation/models/QVJSONValueDemuxer.h"

// Chooses by the key window's split-screen mode: the keys are field names of QVSplitScreenMode,
// and a mode the muxer does not list takes the alternative of the nearest width ratio. Without a
// key window the application is taken to fill the screen.
class QVSplitScreenModeJSONDemuxer : public QVJSONValueDemuxer {
public:
    pf::Result<pf::Value> demuxValue(const pf::Value& muxedValue) const override;
    // The same entries under boxed QVSplitScreenMode keys; a key that is not a mode's name is an
    // error.
    static pf::Result<pf::Dictionary> processDictionaryValue(const pf::Value& muxedValue);
};
