#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pf {

// Reads the few EXIF entries that decoding a photo needs straight from its EXIF block (a TIFF
// structure): this runs on every photo that is opened, on data from anywhere, so every offset is
// checked against the block and nothing outside it is read.
class ExifBlock {
public:
    // Where a file keeps its EXIF block: JPEG's APP1 segment (after "Exif\0\0"), PNG's eXIf
    // chunk, or the whole of a TIFF file. Empty when there is none; never reads past `size`.
    static std::string_view ofImageData(const std::uint8_t* bytes, std::size_t size);

    // The EXIF orientation (1 ... 8) the block records (with or without the "Exif\0\0" prefix of
    // JPEG's APP1 segment); none when the block is damaged or has none.
    static std::optional<int> orientation(const std::uint8_t* bytes, std::size_t size);

    // Whether the block says the pixels are Adobe RGB (1998) without a profile: the colour space
    // Adobe RGB (2, as some cameras write it), or "uncalibrated" with the interoperability index
    // "R03" of the camera file system's Adobe RGB option.
    static bool namesAdobeRGB(const std::uint8_t* bytes, std::size_t size);
};

}  // namespace pf
