#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include <opencv2/core.hpp>

#include "platform/foundation/Result.h"
#include "platform/graphics/ColorProfile.h"
#include "platform/graphics/Image.h"

namespace pf {

// Reads the photo files of a library: their size and orientation from the header alone, and their
// pixels at a reduced size, through the one decoder of photos (ImageDecoder), so that a library
// photo and its thumbnails have the colours of the same file opened by name: converted to sRGB from
// the profile they embed. JPEG files are reduced inside the decoder (its DCT scaling by n/8), so
// a small request never decodes the full-size picture; PNG and TIFF files are decoded whole.
class PhotoImageDecoder {
public:
    struct Probe {
        std::uint32_t storedWidth = 0, storedHeight = 0;
        ImageOrientation orientation = ImageOrientation::Up;
    };
    struct Decoded {
        cv::Mat pixels;          // CV_8UC4 (RGBA) or CV_8UC1, as stored
        int scaleNumerator = 8;  // the JPEG reduction used, in eighths (8 for other formats)
        ImageOrientation orientation = ImageOrientation::Up;
        // What became of the file's colour profile (decode() logs one that cannot be used).
        ColorProfile::Outcome colour;
    };
    // Called with the fraction decoded so far; returning false stops the decoding.
    using Progress = std::function<bool(double fraction)>;

    // None for files that are not JPEG, PNG or TIFF, or whose header is damaged.
    static std::optional<Probe> probe(const std::filesystem::path& path);
    static std::optional<Probe> probeData(const std::uint8_t* bytes, std::size_t size);

    // The stored pixels reduced as far as possible while both sides stay at least the minimal
    // stored size (0 for "as small as the decoder goes"), in sRGB. Fails (PhotoLibraryError) for
    // unreadable or damaged files (PhotoLibraryErrorFileReadFailed), well-formed ones of a kind that
    // is not decoded (PhotoLibraryErrorUnsupportedImage), and when `progress` stopped it.
    static Result<Decoded> decode(const std::filesystem::path& path, std::uint32_t minimalWidth,
                                  std::uint32_t minimalHeight, const Progress& progress = {});
    static Result<Decoded> decodeData(const std::uint8_t* bytes, std::size_t size, std::uint32_t minimalWidth,
                                      std::uint32_t minimalHeight, const Progress& progress = {});

    // The orientation an EXIF block (TIFF structure after JPEG's "Exif\0\0") records; none when
    // it records none or is damaged. Never reads outside the block.
    static std::optional<ImageOrientation> orientationOfExifBlock(const std::uint8_t* bytes, std::size_t size);
};

}  // namespace pf
