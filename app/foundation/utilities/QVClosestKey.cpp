/*
 * Linear scans that remember the smallest distance so far together with its value. The two lookups
 * differ in how they check a key and measure its distance.
 */
#include "app/foundation/utilities/QVClosestKey.h"

#include <cmath>
#include <limits>

#include "MVKit/MVAssert.h"

pf::Value qv_objectForKeyClosestToFloat(const pf::Dictionary& dictionary, double value) {
    pf::Value result;
    double best = std::numeric_limits<double>::max();
    for (const auto& [key, object] : dictionary) {
        MVParameterAssert(key.isNumber() && key.type() != pf::Value::Type::Bool,
                          "Dictionary keys must be NSNumber instances.");
        const double distance = std::fabs(key.doubleValue() - value);
        // A NaN distance compares false, so a NaN key is never picked and a NaN value gives nil.
        if (distance < best) {
            best = distance;
            result = object;
        }
    }
    return result;
}

pf::Value qv_objectForKeyClosestToSize(const pf::Dictionary& dictionary, pf::Size size) {
    pf::Value result;
    double best = std::numeric_limits<double>::max();
    for (const auto& [key, object] : dictionary) {
        auto keySize = key.structValue<pf::Size>();
        MVAssert(keySize.has_value(),
                 "This method should only invoked on a dictionary which its keys are NSValue instances.");
        const float dw = static_cast<float>(keySize->width) - static_cast<float>(size.width);
        const float dh = static_cast<float>(keySize->height) - static_cast<float>(size.height);
        // For 360x640, key 320x480 lies sqrt(40² + 160²), about 165, away and key 375x667 sqrt(15²
        // + 27²), about 31, so the second one's value is returned.
        const double distance = std::sqrt(dw * dw + dh * dh);
        if (distance < best) {
            best = distance;
            result = object;
        }
    }
    return result;
}
