#pragma once

#include <memory>

#include "app/foundation/models/QVJSONValueDemuxer.h"
#include "platform/graphics/Screen.h"

// Chooses by screen height: the keys are heights in points written as decimal text, and the
// alternative whose height is closest to the screen's (portrait) height wins.
class QVScreenHeightJSONDemuxer : public QVJSONValueDemuxer {
public:
    // The screen the default injector gives (the main screen when it gives none).
    QVScreenHeightJSONDemuxer();
    explicit QVScreenHeightJSONDemuxer(std::shared_ptr<pf::Screen> screen) : screen_(std::move(screen)) {}

    const std::shared_ptr<pf::Screen>& screen() const { return screen_; }
    pf::Result<pf::Value> demuxValue(const pf::Value& muxedValue) const override;
    // The same entries under number keys; a key that is not text, or not a decimal number, is an
    // error.
    static pf::Result<pf::Dictionary> dictionaryWithNSNumberKeys(const pf::Value& muxedValue);

private:
    std::shared_ptr<pf::Screen> screen_;
};
