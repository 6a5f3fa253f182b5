#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include <opencv2/core.hpp>

#include "platform/foundation/Result.h"
#include "platform/graphics/ColorProfile.h"
#include "platform/graphics/Image.h"

namespace pf {

// Decodes the bytes of a JPEG, PNG or TIFF file: the stored pixels (RGBA unpremultiplied, or gray
// for gray files without alpha) with the orientation that the file records (EXIF, or the TIFF
// orientation tag), so that drawing them turned that way shows the photo upright. It is the one
// decoder of photos, whichever way they come: a file opened by name, the photo library's images
// and thumbnails at any size, a project's stored photo, bundled images.
//
// Colour models other than gray and RGB are converted to RGB: palettes, CMYK JPEGs (Adobe's
// inverted form included), CMYK, YCbCr and CIE Lab TIFFs. Anything else (a JPEG whose colour
// space cannot be told, TIFF sample layouts libtiff cannot turn into RGB) is refused as a kind
// that is not read. 16-bit samples are scaled to 8 bits.
//
// Colour: the pixels are converted to sRGB from the ICC profile the file embeds (JPEG's APP2
// markers, joined when the profile is split over several; PNG's iCCP chunk; TIFF's profile tag),
// or, without one, from Adobe RGB when its EXIF names that space, or (PNG) with its gamma. A
// profile that cannot be used leaves the pixels as they are, taken to be sRGB, and says why in
// the result. CMYK JPEGs are converted to RGB by their inks alone.
//
// Decoding is bounded by the limits: an image whose side exceeds the largest texture side, or
// whose pixels would not fit the memory budget, is decoded downscaled (JPEG through its DCT
// scaling, then, as other formats, by averaging blocks of rows while they are read), so that
// neither the pixels nor the decoder's buffers ever hold the full-size image. Interlaced PNGs are
// the exception: their rows are complete only after the last pass, so they are read whole, and
// refused as too large when the whole image and its reduced copy together exceed the budget.
//
// PNGs that keep their size, of 8-bit gray, gray with alpha, RGB or RGBA samples without a palette,
// a transparent colour or a gamma to apply, are decoded whole by PNGDirectDecoder once libpng
// has read their header and the chunks before the image data; a file it refuses (damaged, or with
// inflated rows beyond the budget) is read by libpng row by row, which gives its own reason.
struct ImageDecodingLimits {
    // Textures of GLES devices are bounded by their largest side; 8192 is what current phones give.
    std::uint32_t maximalSide = 8192;
    // Bytes for the decoded pixels.
    std::uint64_t memoryBudget = std::uint64_t(256) << 20;
};

struct ImageDecodingOptions {
    ImageDecodingLimits limits;
    // For a smaller image than the limits allow: JPEG files are reduced inside the decoder (its
    // DCT scaling by n/8) as far as they can while both sides stay at least this (0 for "as small
    // as the decoder goes"); other formats keep their size. None keeps JPEG files at their size
    // within the limits.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> minimalJPEGSize;
    // Called from time to time with the fraction decoded; returning false stops the decoding
    // (GraphicsErrorDecodingStopped).
    std::function<bool(double fraction)> progress;
};

struct DecodedImage {
    cv::Mat pixels;  // CV_8UC4 (RGBA, straight) or CV_8UC1
    ImageOrientation orientation = ImageOrientation::Up;
    int jpegScaleNumerator = 8;  // the JPEG reduction used, in eighths (8 for other formats)
    // What became of the file's colour profile.
    ColorProfile::Outcome colour;
};

class ImageDecoder {
public:
    // Headers declaring more pixels than this are taken for damage (stored metadata is checked
    // against it too).
    static constexpr std::uint64_t MaximalPixelCount = std::uint64_t(1) << 28;

    // The pixel size (width, height) that the file's header declares, as stored (before any
    // orientation), read without decoding the pixels; none when the header cannot be read.
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> pixelSizeWithData(const std::uint8_t* bytes,
                                                                                    std::size_t size);

    // An error of GraphicsErrorDomain for data that cannot be decoded, its description the reason
    // in words: GraphicsErrorDamagedImage for data that is not an image of the three formats, or
    // is damaged or cut short; GraphicsErrorUnsupportedImage for a well-formed image of a kind
    // that is not read (its samples or colour model); GraphicsErrorImageTooLarge for one too large
    // to decode even downscaled; GraphicsErrorDecodingStopped when the progress stopped it.
    static Result<DecodedImage> decode(const std::uint8_t* bytes, std::size_t size,
                                       const ImageDecodingOptions& options = {});
};

}  // namespace pf
