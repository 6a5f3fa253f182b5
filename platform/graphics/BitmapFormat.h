#pragma once

#include <optional>

#include "platform/graphics/ColorSpace.h"

namespace pf {

// Pixel layouts of images and bitmap contexts: RGBA8 is four bytes red, green, blue, alpha with
// alpha NOT premultiplied; Gray8 is one byte of luma without alpha; PremultipliedRGBA8 is RGBA8
// with the colour multiplied by alpha, as GPU textures keep it (bitmap contexts only: images are
// never premultiplied).
enum class BitmapFormat { RGBA8, Gray8, PremultipliedRGBA8 };

constexpr int bytesPerPixel(BitmapFormat f) {
    return f == BitmapFormat::Gray8 ? 1 : 4;
}
constexpr ColorSpace colorSpaceOf(BitmapFormat f) {
    return f == BitmapFormat::Gray8 ? ColorSpace::DeviceGray : ColorSpace::DeviceRGB;
}
// The OpenCV matrix type of the layout (CV_8UC4 or CV_8UC1), and the layout of a matrix type
// (never the premultiplied one, which a matrix type cannot tell).
int matTypeOf(BitmapFormat f);
std::optional<BitmapFormat> bitmapFormatForMatType(int type);

}  // namespace pf
