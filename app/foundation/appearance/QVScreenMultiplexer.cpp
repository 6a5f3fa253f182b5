/*
 * Reduces a screen's bounds to one height and looks up the table entry whose key lies nearest to
 * it. The typed readers all go through that one lookup and differ only in how they unwrap the
 * value found; the size and color readers fall back to a default size or a clear color when the
 * value holds some other type.
 */
#include "app/foundation/appearance/QVScreenMultiplexer.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVClosestKey.h"

double qv_screenHeight(const pf::Screen& screen) {
    const pf::Size size = screen.boundsSize();
    // The longer side counts, so bounds of 1024 by 768 and of 768 by 1024 both give 1024.
    return std::max(size.width, size.height);
}

pf::Dictionary qv_heightTable(std::initializer_list<std::pair<int, pf::Value>> entries) {
    pf::Dictionary table;
    for (const auto& [height, value] : entries) table.set(pf::Value(height), value);
    return table;
}

pf::Value qv_valueForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue) {
    MVParameterAssert(heightToValue.size());
    return qv_objectForKeyClosestToFloat(heightToValue, qv_screenHeight(screen));
}

double qv_floatForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue) {
    return qv_valueForHeight(screen, heightToValue).doubleValue();
}

pf::Size qv_sizeForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue) {
    return qv_valueForHeight(screen, heightToValue).structValue<pf::Size>().value_or(pf::Size{});
}

pf::Color qv_colorForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue) {
    return qv_valueForHeight(screen, heightToValue).structValue<pf::Color>().value_or(pf::Color::clear());
}

bool qv_boolForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue) {
    return qv_valueForHeight(screen, heightToValue).boolValue();
}

pf::Value qv_objectForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue) {
    return qv_valueForHeight(screen, heightToValue);
}
