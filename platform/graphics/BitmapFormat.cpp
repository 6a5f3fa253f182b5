/*
 * Maps pixel layouts to OpenCV matrix types and back; PremultipliedRGBA8 shares CV_8UC4 with
 * RGBA8, so it returns as RGBA8.
 */
#include "platform/graphics/BitmapFormat.h"

#include <opencv2/core.hpp>

namespace pf {

int matTypeOf(BitmapFormat f) {
    return f == BitmapFormat::Gray8 ? CV_8UC1 : CV_8UC4;
}

std::optional<BitmapFormat> bitmapFormatForMatType(int type) {
    if (type == CV_8UC4) return BitmapFormat::RGBA8;
    if (type == CV_8UC1) return BitmapFormat::Gray8;
    return std::nullopt;
}

}  // namespace pf
