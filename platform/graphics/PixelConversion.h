#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/BitmapFormat.h"

namespace pf {

// The one place where the engine's pixel layouts meet Cairo's. Cairo's ARGB32 keeps one
// native-endian 32-bit word per pixel (alpha in the top byte, colour premultiplied by alpha);
// images keep RGBA8 unpremultiplied or Gray8, and GPU textures PremultipliedRGBA8, which only
// changes byte order on the way (see BitmapFormat). Grey pixels become opaque
// grey in Cairo and come back as the Rec. 601 luma of the colour composited over black (the
// weights OpenCV uses for RGB to grey), so grey drawing is done in RGB and converted.

// Exact rounding of c·a/255, and of p·255/a (0 for a = 0, capped at 255).
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a);
std::uint8_t unpremultiply(std::uint8_t p, std::uint8_t a);

// Whether every pixel of the RGBA8 rows has alpha 255.
bool isOpaqueRGBA(const std::uint8_t* src, std::size_t srcBytesPerRow, int width, int height);

// RGBA8 unpremultiplied to premultiplied, rounded as premultiply() rounds (and as the drawing
// context premultiplies); opaque rows are copied unchanged. The source and destination may be
// the same memory.
void premultiplyRGBA(const std::uint8_t* src, std::size_t srcBytesPerRow, std::uint8_t* dst,
                     std::size_t dstBytesPerRow, int width, int height);

void convertBitmapToCairo(const std::uint8_t* src, std::size_t srcBytesPerRow, BitmapFormat format, std::uint8_t* dst,
                          std::size_t dstBytesPerRow, int width, int height);

// With keepUnchanged, a destination pixel whose own conversion to Cairo equals the source pixel
// is left as it is: pixels that nothing drew over keep their exact bytes (premultiplying loses
// colour precision at low alpha, and all colour at alpha 0).
void convertCairoToBitmap(const std::uint8_t* src, std::size_t srcBytesPerRow, std::uint8_t* dst,
                          std::size_t dstBytesPerRow, BitmapFormat format, int width, int height,
                          bool keepUnchanged = false);

}  // namespace pf
