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
// space cannot be told, TIFF sample layouts libtiff cannot turn into RGB) is refused.
class MVImageSource {
public:
    // Images above this many pixels are refused before anything is allocated for them.
    static constexpr std::uint64_t MaximalPixelCount = std::uint64_t(1) << 28;

    // The pixel size (width, height) that the file's header declares, as stored (before any
    // orientation), read without decoding the pixels; none when the header cannot be read.
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> pixelSizeWithData(const std::uint8_t* bytes,
                                                                                    std::size_t size);

    // MVErrorCodeFileReadFailed with an "ErrorDescription" for data that is not an image of the
    // three formats, is damaged or cut short, too large, or of a colour model that is refused.
    static pf::Result<std::shared_ptr<pf::Image>> imageWithData(const std::uint8_t* bytes, std::size_t size,
                                                                double scale = 1);
};
