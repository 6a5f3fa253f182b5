/*
 * Boxes a rectangle as its raw bytes and reads it back; a box shorter than a rectangle overwrites
 * only the leading bytes.
 */
#include "MVKit/MVRect.h"

#include <algorithm>
#include <cstring>
#include <limits>

pf::Value valueWithMVRect(MVRect rect) {
    return pf::Value::fromStruct(rect);
}

MVRect MVRectValue(const pf::Value& box) {
    const double inf = std::numeric_limits<double>::infinity();
    MVRect rect{inf, inf, 0, 0};
    std::string_view bytes = box.structBytes();
    if (!bytes.empty()) std::memcpy(&rect, bytes.data(), std::min(bytes.size(), sizeof rect));
    return rect;
}
