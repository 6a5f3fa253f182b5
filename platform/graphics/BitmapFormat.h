#pragma once

#include <optional>

#include "platform/graphics/ColorSpace.h"

namespace pf {

// Pixel layouts of images and bitmap contexts, as the engine keeps them in texture memory:
// RGBA8 is four bytes red, green, blue, alpha with alpha NOT premultiplied; Gray8 is one byte of
// luma without alpha.
enum class BitmapFormat { RGBA8, Gray8 };

constexpr int bytesPerPixel(BitmapFormat f) {
    return f == BitmapFormat::RGBA8 ? 4 : 1;
}
constexpr ColorSpace colorSpaceOf(BitmapFormat f) {
    return f == BitmapFormat::RGBA8 ? ColorSpace::DeviceRGB : ColorSpace::DeviceGray;
}
// The OpenCV matrix type of the layout (CV_8UC4 or CV_8UC1), and the layout of a matrix type.
int matTypeOf(BitmapFormat f);
std::optional<BitmapFormat> bitmapFormatForMatType(int type);

}  // namespace pf
