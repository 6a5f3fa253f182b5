#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <opencv2/core/mat.hpp>

#include "platform/foundation/Result.h"

namespace pf {

// Decodes the pixels of the PNG files that photos are most often stored as, in one go: the
// concatenated image data inflated by libdeflate into one buffer, then each row unfiltered in
// place and laid out as the image's pixels. It takes non-interlaced files of 8-bit samples, gray,
// gray with alpha, RGB or RGBA, and gives the layout the general PNG decoder gives them: gray
// stays one channel, everything else becomes RGBA (unpremultiplied, RGB filled with opaque alpha).
//
// It reads only what it decodes: the signature, the header, the chunk walk up to the end of the
// image data, and the image data itself. Colour metadata (palettes, transparency, gamma, profiles)
// is its caller's to read and to judge; a file whose pixels depend on it is not for this decoder.
//
// Every chunk walked is checked: its length within the data and at most 2^31 - 1, its CRC, the
// header's fields, the image data's zlib stream (header, Adler-32 checksum) and its inflated size
// against the rows the header declares, and each row's filter type. A file it does not take, or
// one that fails a check, gives an error saying why; no pixel of such a file is made up.
class PNGDirectDecoder {
public:
    // What the header of a file this decoder takes declares.
    struct Header {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        int colorType = 0;  // 0 gray, 2 RGB, 4 gray with alpha, 6 RGBA
        int outputChannels() const { return colorType == 0 ? 1 : 4; }
        int storedChannels() const;
        // The inflated image data: each row's filter type byte and its samples.
        std::uint64_t inflatedSize() const;
    };

    // The header of `bytes` when this decoder takes the file's layout; an error saying why not (a
    // damaged or unreadable header, or a layout of the general decoder) otherwise.
    static pf::Result<Header> headerOfData(const std::uint8_t* bytes, std::size_t size);

    // The pixels of the whole image (gray or RGBA, 8 bits), from the large pixel allocator. The
    // rows are inflated into the pixels' own buffer and laid out there (image data cut into
    // several chunks is joined there too, ahead of the inflated rows): `memoryBudget` bounds the
    // larger of the inflated rows and the pixels, and a file that needs more is refused before
    // anything is allocated.
    static pf::Result<cv::Mat> decode(const std::uint8_t* bytes, std::size_t size, std::uint64_t memoryBudget);
};

}  // namespace pf
