#include "app/foundation/models/QVScreenHeightJSONDemuxer.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "platform/runtime/Injector.h"

namespace {

// A decimal number written as a whole: optional sign, digits with an optional fraction. Nothing
// else (no spaces, exponents, hexadecimal or infinities).
std::optional<double> decimalNumber(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digits) return std::nullopt;
    const double value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

QVScreenHeightJSONDemuxer::QVScreenHeightJSONDemuxer() {
    if (auto injector = pf::Injector::defaultInjector()) screen_ = injector->get<pf::Screen>();
    if (!screen_) screen_ = pf::Screen::mainScreen();
}

pf::Dictionary QVScreenHeightJSONDemuxer::dictionaryWithNSNumberKeys(const pf::Value& muxedValue) {
    pf::Dictionary out;
    const pf::Dictionary* entries = muxedValue.asDictionary();
    if (!entries) return out;
    for (const auto& [key, value] : *entries) {
        MVParameterAssert(key.isString(), "Muxed value keys are expected to be strings, got %s in value %s",
                          pf::Value::typeName(key.type()), muxedValue.description().c_str());
        auto number = decimalNumber(key.string());
        MVParameterAssert(number.has_value(), "Muxed value key '%s' could not be formatted as a nuber",
                          key.string().c_str());
        out.set(pf::Value(*number), value);
    }
    return out;
}

pf::Value QVScreenHeightJSONDemuxer::demuxValue(const pf::Value& muxedValue) const {
    return qv_objectForHeight(*screen_, dictionaryWithNSNumberKeys(muxedValue));
}
