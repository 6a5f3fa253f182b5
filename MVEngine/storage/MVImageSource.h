#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/foundation/Result.h"
#include "platform/graphics/Image.h"

// Decodes the bytes of a JPEG, PNG or TIFF file into a platform image: the stored pixels (RGBA
// unpremultiplied, or gray for gray files without alpha) with the orientation that the file
// records (EXIF, or the TIFF orientation tag), so that drawing the image shows it upright.
//
// Colour models other than gray and RGB are converted to RGB: palettes, CMYK JPEGs (Adobe's
// inverted form included), CMYK, YCbCr and CIE Lab TIFFs. Anything else (a JPEG whose colour
// space cannot be told, TIFF sample layouts libtiff cannot turn into RGB) is refused. 16-bit
// samples are scaled to 8 bits; an embedded ICC profile (or, in a PNG without one, its gamma) is
// converted to sRGB.
//
// Decoding is bounded by `MVImageDecodingLimits`: an image whose side exceeds the largest texture
// side, or whose pixels would not fit the memory budget, is decoded downscaled (JPEG through its
// DCT scaling, then, as other formats, by averaging blocks of rows while they are read), so that
// neither the pixels nor the decoder's buffers ever hold the full-size image. Interlaced PNGs are
// the exception: their rows are complete only after the last pass, so they are read whole, and
// refused as too large when the whole image and its reduced copy together exceed the budget.
//
// PNGs that keep their size, of 8-bit gray, gray with alpha, RGB or RGBA samples without a palette,
// a transparent colour or a gamma to apply, are decoded whole by MVPNGDirectDecoder once libpng
// has read their header and the chunks before the image data; a file it refuses (damaged, or with
// inflated rows beyond the budget) is read by libpng row by row, which gives its own reason.
struct MVImageDecodingLimits {
    // Textures of GLES devices are bounded by their largest side; 8192 is what current phones give.
    std::uint32_t maximalSide = 8192;
    // Bytes for the decoded pixels.
    std::uint64_t memoryBudget = std::uint64_t(256) << 20;
};

class MVImageSource {
public:
    // Headers declaring more pixels than this are taken for damage (stored metadata is checked
    // against it too).
    static constexpr std::uint64_t MaximalPixelCount = std::uint64_t(1) << 28;

    // The pixel size (width, height) that the file's header declares, as stored (before any
    // orientation), read without decoding the pixels; none when the header cannot be read.
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> pixelSizeWithData(const std::uint8_t* bytes,
                                                                                    std::size_t size);

    // MVErrorCodeFileReadFailed with an "ErrorDescription" for data that is not an image of the
    // three formats, is damaged or cut short, too large to decode even downscaled, or of a colour
    // model that is refused.
    static pf::Result<std::shared_ptr<pf::Image>> imageWithData(const std::uint8_t* bytes, std::size_t size,
                                                                double scale = 1,
                                                                const MVImageDecodingLimits& limits = {});
};
