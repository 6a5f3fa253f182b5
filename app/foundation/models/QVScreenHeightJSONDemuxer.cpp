/*
 * Resolves a muxed value by screen height in two steps: the text keys are first converted to
 * numbers, then the alternative for the screen's height is looked up in the converted table. One
 * bad key fails the whole muxer, even if another alternative would have been chosen.
 */
#include "app/foundation/models/QVScreenHeightJSONDemuxer.h"

#include <cmath>
#include <cstdlib>
#include <string>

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
    // At least one digit is needed: "-.5" and "5." pass, while "", "+" and "." end here. A second
    // point, as in "1.2.3", is already refused in the loop.
    if (!digits) return std::nullopt;
    const double value = std::strtod(text.c_str(), nullptr);
    // A long enough run of digits overflows to infinity in strtod, although its characters are all
    // allowed.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

QVScreenHeightJSONDemuxer::QVScreenHeightJSONDemuxer() {
    if (auto injector = pf::Injector::defaultInjector()) screen_ = injector->get<pf::Screen>();
    if (!screen_) screen_ = pf::Screen::mainScreen();
}

pf::Result<pf::Dictionary> QVScreenHeightJSONDemuxer::dictionaryWithNSNumberKeys(const pf::Value& muxedValue) {
    pf::Dictionary out;
    const pf::Dictionary* entries = muxedValue.asDictionary();
    // A muxed value that is no dictionary gives an empty table rather than an error of its own;
    // demuxValue then reports it as having no alternatives.
    if (!entries) return out;
    for (const auto& [key, value] : *entries) {
        if (!key.isString())
            return qv_muxerError(std::string("a screen height muxer's key is a ") + pf::Value::typeName(key.type()) +
                                 ", not a height written as text");
        auto number = decimalNumber(key.string());
        if (!number) return qv_muxerError("the screen height muxer's key \"" + key.string() + "\" is not a number");
        out.set(pf::Value(*number), value);
    }
    return out;
}

pf::Result<pf::Value> QVScreenHeightJSONDemuxer::demuxValue(const pf::Value& muxedValue) const {
    auto table = dictionaryWithNSNumberKeys(muxedValue);
    if (!table) return table.error();
    if (table->empty()) return qv_muxerError("the screen height muxer has no alternatives");
    return qv_objectForHeight(*screen_, *table);
}
