#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Result.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"

// The decoding bounds of pf::ImageDecoder: the largest texture side and a memory budget.
// The user info key of a decoding error that holds the decoder's own code (a pf::GraphicsErrorCode:
// damaged, a kind that is not read, too large).
inline constexpr const char* MVImageDecodingFailureKey = "ImageDecodingFailure";
using MVImageDecodingLimits = pf::ImageDecodingLimits;

// Decodes the bytes of a JPEG, PNG or TIFF file into a platform image, through the one decoder of
// photos (pf::ImageDecoder, which says what is read and how): the stored pixels (RGBA
// unpremultiplied, or gray for gray files without alpha) in sRGB, with the orientation that the
// file records, so that drawing the image shows it upright.
class MVImageSource {
public:
    // Headers declaring more pixels than this are taken for damage (stored metadata is checked
    // against it too).
    static constexpr std::uint64_t MaximalPixelCount = pf::ImageDecoder::MaximalPixelCount;

    // The pixel size (width, height) that the file's header declares, as stored (before any
    // orientation), read without decoding the pixels; none when the header cannot be read.
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> pixelSizeWithData(const std::uint8_t* bytes,
                                                                                    std::size_t size);

    // MVErrorCodeFileReadFailed with an "ErrorDescription" for data that is not an image of the
    // three formats, is damaged or cut short, too large to decode even downscaled, or of a kind
    // that is not read; the decoder's own code (which tells these apart) is under
    // MVImageDecodingFailureKey. A photo whose colour profile cannot be used is logged once under
    // `photoName` when one is given.
    static pf::Result<std::shared_ptr<pf::Image>> imageWithData(const std::uint8_t* bytes, std::size_t size,
                                                                double scale = 1,
                                                                const MVImageDecodingLimits& limits = {},
                                                                const std::string& photoName = {});
};
