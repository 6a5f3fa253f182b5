#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

// The image property dictionaries that travel with photos from loading to export, with the
// platform's key names: a top-level dictionary holding "{TIFF}", "{Exif}" and "{GPS}"
// sub-dictionaries (entries named as the EXIF tags, without the "GPS" prefix in "{GPS}"), the
// top-level "Orientation", and the encoder's own options (the lossy compression quality; the TIFF
// compression inside "{TIFF}").

inline constexpr const char* MVImagePropertyOrientation = "Orientation";
inline constexpr const char* MVImagePropertyTIFFDictionary = "{TIFF}";
inline constexpr const char* MVImagePropertyExifDictionary = "{Exif}";
inline constexpr const char* MVImagePropertyGPSDictionary = "{GPS}";
inline constexpr const char* MVImagePropertyTIFFCompression = "Compression";
inline constexpr const char* MVImagePropertyTIFFOrientation = "Orientation";
inline constexpr const char* MVImageDestinationLossyCompressionQuality = "kCGImageDestinationLossyCompressionQuality";

// Uniform type identifiers of the encoded formats.
inline constexpr const char* MVUTTypeJPEG = "public.jpeg";
inline constexpr const char* MVUTTypePNG = "public.png";
inline constexpr const char* MVUTTypeTIFF = "public.tiff";

// TIFF compression values.
inline constexpr int MVTIFFCompressionNone = 1;
inline constexpr int MVTIFFCompressionLZW = 5;

class MVImageProperties {
public:
    // EXIF orientation (1 ... 8) of an image orientation and back; values outside 1 ... 8 read as up.
    static int exifOrientation(pf::ImageOrientation orientation);
    static pf::ImageOrientation imageOrientation(int exifOrientation);

    // The EXIF orientation stored in an EXIF block (a TIFF structure, with or without the
    // "Exif\0\0" prefix of JPEG's APP1 segment); none when the block is damaged or has none.
    static std::optional<int> orientationFromExifBlock(const std::uint8_t* bytes, std::size_t size);

    // Where a file keeps its EXIF block: JPEG's APP1 segment (after "Exif\0\0"), PNG's eXIf
    // chunk, or the whole of a TIFF file. Empty when there is none; never reads past `size`.
    static std::string_view exifBlockOfImageData(const std::uint8_t* bytes, std::size_t size);

    // The EXIF block (TIFF structure, little-endian, without prefix) of the "{TIFF}", "{Exif}" and
    // "{GPS}" entries of a property dictionary, with the given orientation in place of any the
    // dictionary holds: the pixels are written as they are stored, so the orientation that the
    // file carries must be theirs. Entries that are not EXIF tags, or whose values do not fit
    // their tag, are left out, and so are the TIFF compression and the encoder's options. None
    // when nothing but an upright orientation would be written.
    static std::optional<pf::Data> exifBlockFromProperties(const pf::Value& properties, int orientation);

    // Reads the EXIF, GPS and TIFF tags of an encoded image (JPEG, PNG or TIFF) into the property
    // dictionary form: the inverse of what the encoders write. An empty dictionary when the data
    // hold none or cannot be read.
    static pf::Value propertiesFromImageData(const pf::Data& bytes);

    // The JPEG file with the entries of `properties` merged over the EXIF, GPS and TIFF tags it
    // already holds (an entry given here wins), without decoding the pixels: only the EXIF segment
    // is rewritten, and the orientation the file records is kept. An error for bytes that are not
    // a JPEG file or whose merged metadata does not fit one segment.
    static pf::Result<pf::Data> jpegDataByMergingProperties(const pf::Data& jpeg, const pf::Value& properties);
};
