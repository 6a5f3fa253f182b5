/*
 * Works out why a photo could not be read and puts it into one sentence for the user. The bytes
 * are matched against known file signatures, then the size declared in the header is held against
 * the limits, and only then is the decoder's own error consulted, so the most specific reason
 * wins. The variant for a path reads the file, passes its bytes through the same steps and adds
 * the path to the error.
 */
#include "app/export/QVImageReadingError.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "MVEngine/storage/MVImageSource.h"
#include "MVKit/MVError.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/FileIO.h"
#include "platform/graphics/GraphicsError.h"
#include "platform/photos/PhotoLibraryError.h"

const char* const QVOpenedImageFormatsText = "JPEG, PNG and TIFF";

namespace {

// The length is compared first, so bytes past the end are never read and a file shorter than the
// signature simply does not match.
bool startsWith(const std::uint8_t* bytes, std::size_t size, std::string_view signature, std::size_t at = 0) {
    return size >= at + signature.size() && std::memcmp(bytes + at, signature.data(), signature.size()) == 0;
}

// The brand of an ISO media file ("ftyp" box first), which tells HEIF, AVIF and the others apart.
std::optional<std::string> isoMediaImageFormat(const std::uint8_t* bytes, std::size_t size) {
    // The box type stands at offset 4, after the box's length, and the brand takes bytes 8 to 11,
    // hence the minimum of 12.
    if (!startsWith(bytes, size, "ftyp", 4) || size < 12) return std::nullopt;
    const std::string brand(reinterpret_cast<const char*>(bytes + 8), 4);
    if (brand == "avif" || brand == "avis") return "AVIF";
    if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
        brand == "hevx" || brand == "mif1" || brand == "msf1")
        return "HEIC";
    if (brand == "crx ") return "Canon raw (CR3)";
    return std::nullopt;
}

bool isOpenedFormat(const std::uint8_t* bytes, std::size_t size) {
    // Signatures containing a zero byte are given their length explicitly. Built from the bare
    // literal, the view would end at the zero, and "II*" alone would pass for TIFF.
    return startsWith(bytes, size, "\xFF\xD8") || startsWith(bytes, size, "\x89PNG\r\n\x1a\n") ||
           startsWith(bytes, size, std::string_view("II*\0", 4)) || startsWith(bytes, size, std::string_view("MM\0*", 4)) ||
           startsWith(bytes, size, std::string_view("II+\0", 4)) || startsWith(bytes, size, std::string_view("MM\0+", 4));
}

pf::Error readingError(std::string message) {
    return pf::Error(QVErrorDomain, QVErrorCodeImageDecodingFailed,
                     pf::Value(pf::Dictionary{{pf::Value(pf::Error::DescriptionKey), pf::Value(std::move(message))}}));
}

// The decoder's own words, without the "<format> decoding failed: " (or, for a kind of image it
// does not read, "Unsupported <format> image: ") it puts before them.
std::string decoderReason(const pf::Error& error) {
    std::string text = qv_errorCauseDescription(error);
    // A lead is removed only at the very start of the text, and only one of them: "PNG decoding
    // failed: bad header" becomes "bad header". Text with no known lead is returned whole.
    for (std::string_view lead : {"JPEG decoding failed: ", "PNG decoding failed: ", "TIFF decoding failed: ",
                                  "Unsupported TIFF image: ", "Unsupported JPEG image: "})
        if (text.rfind(lead, 0) == 0) return text.substr(lead.size());
    return text;
}

// Whether the decoder, or an error below it, refused the photo as a kind (its samples, its colour
// model) that is not read, rather than as damaged.
bool isUnsupportedKind(const pf::Error& error, int depth = 0) {
    if ((error.domain() == pf::GraphicsErrorDomain && error.code() == pf::GraphicsErrorUnsupportedImage) ||
        (error.domain() == pf::PhotoLibraryErrorDomain && error.code() == pf::PhotoLibraryErrorUnsupportedImage) ||
        error.userInfo()[MVImageDecodingFailureKey].intValue() == pf::GraphicsErrorUnsupportedImage)
        return true;
    // Ends the walk through the underlying errors, so that a very long chain cannot recurse
    // without limit.
    if (depth > 16) return false;
    // Follows the first key that holds an error and returns that branch's answer; the second key
    // is tried only when the first holds none.
    for (const char* key : {MVUnderlyingErrorKey, QVUnderlyingErrorKey})
        if (auto below = MVErrorFromValue(error.userInfo()[key])) return isUnsupportedKind(*below, depth + 1);
    return false;
}

// "a" or "an" before a format's name, as it is read out: "an ICO image", "a GIF image".
std::string withArticle(const std::string& name) {
    // Goes by the first letter, in either case. The cast to unsigned char is needed because
    // toupper() is undefined for negative values other than EOF.
    const char first = name.empty() ? 'x' : static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return (std::string_view("AEIOU").find(first) != std::string_view::npos ? "an " : "a ") + name;
}

// Avoids a doubled full stop when the decoder's text already ends in one.
std::string withPeriod(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// The longest side any decoder here accepts.
constexpr std::uint64_t kLongestSide = 65535;

std::string millionsOfPixels(std::uint64_t pixels) {
    // Adding half a million before the division rounds to the nearest million: 2,600,000 gives 3,
    // where plain division would give 2.
    return std::to_string((pixels + 500000) / 1000000) + " million pixels";
}

}  // namespace

std::optional<std::string> qv_imageFormatNameOfData(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes || size == 0) return std::nullopt;
    if (startsWith(bytes, size, "\xFF\xD8\xFF")) return "JPEG";
    if (startsWith(bytes, size, "\x89PNG\r\n\x1a\n")) return "PNG";
    if (startsWith(bytes, size, std::string_view("II*\0", 4)) || startsWith(bytes, size, std::string_view("MM\0*", 4)) ||
        startsWith(bytes, size, std::string_view("II+\0", 4)) || startsWith(bytes, size, std::string_view("MM\0+", 4)))
        return "TIFF";
    if (startsWith(bytes, size, "GIF87a") || startsWith(bytes, size, "GIF89a")) return "GIF";
    if (startsWith(bytes, size, "RIFF") && startsWith(bytes, size, "WEBP", 8)) return "WebP";
    // Two letters alone would also match ordinary text beginning with "BM", so the header size in
    // bytes 14 to 17, lowest byte first, must be a known one as well; reading it takes 18 bytes.
    if (startsWith(bytes, size, "BM") && size >= 18) {
        // The size of the header after the file's own, one of the few the format has known.
        const std::uint32_t header = bytes[14] | bytes[15] << 8 | bytes[16] << 16 | std::uint32_t(bytes[17]) << 24;
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 || header == 124)
            return "BMP";
    }
    if (startsWith(bytes, size, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) ||
        startsWith(bytes, size, "\xFF\x4F\xFF\x51"))
        return "JPEG 2000";
    if (startsWith(bytes, size, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12)) || startsWith(bytes, size, "\xFF\x0A"))
        return "JPEG XL";
    if (startsWith(bytes, size, "II\xBC")) return "JPEG XR";
    // The signature is mostly zeros, so the explicit length matters here above all: without it the
    // view would be empty and match every file.
    if (startsWith(bytes, size, std::string_view("\0\0\1\0", 4)) && size >= 6) return "ICO";
    if (startsWith(bytes, size, std::string_view("\0\0\2\0", 4)) && size >= 6) return "cursor (CUR)";
    if (auto iso = isoMediaImageFormat(bytes, size)) return iso;
    if (startsWith(bytes, size, "8BPS")) return "Photoshop (PSD)";
    if (startsWith(bytes, size, "%PDF")) return "PDF";
    if (startsWith(bytes, size, "qoif")) return "QOI";
    if (startsWith(bytes, size, "\x76\x2F\x31\x01")) return "OpenEXR";
    if (startsWith(bytes, size, "#?RADIANCE") || startsWith(bytes, size, "#?RGBE")) return "Radiance HDR";
    return std::nullopt;
}

// The order of the checks decides the message: empty, not a format opened here, no pixels, too
// large, unsupported kind, and damaged as the last resort. The decoder's error is optional;
// without it the answer rests on the bytes alone.
pf::Error qv_imageReadingError(const std::uint8_t* bytes, std::size_t size, const std::optional<pf::Error>& decoderError) {
    const std::string opened = std::string("Quarvel opens ") + QVOpenedImageFormatsText + " photos.";
    if (!bytes || size == 0) return readingError("The file is empty.");
    if (!isOpenedFormat(bytes, size)) {
        if (auto format = qv_imageFormatNameOfData(bytes, size))
            return readingError("It is " + withArticle(*format) + " image, a format Quarvel does not open; " + opened);
        return readingError("It is not an image file. " + opened);
    }
    const auto declared = MVImageSource::pixelSizeWithData(bytes, size);
    if (declared) {
        const std::uint64_t width = declared->first, height = declared->second;
        const std::string dimensions = std::to_string(width) + " × " + std::to_string(height) + " pixels";
        if (width == 0 || height == 0) return readingError("The photo is damaged: its header gives it no pixels.");
        // This check also bounds the product below: two sides of at most 65535 multiply to less
        // than 2^32, far from overflowing 64 bits.
        if (width > kLongestSide || height > kLongestSide)
            return readingError("The photo is too large: it is " + dimensions + ", and Quarvel opens photos of at most " +
                                std::to_string(kLongestSide) + " pixels a side.");
        // JPEG decodes downscaled from its header on; the others must inflate every pixel.
        if (!startsWith(bytes, size, "\xFF\xD8") && width * height > MVImageSource::MaximalPixelCount)
            return readingError("The photo is too large: it is " + dimensions +
                                ", and Quarvel opens PNG and TIFF photos of at most " +
                                millionsOfPixels(MVImageSource::MaximalPixelCount) + "; JPEG photos larger than that open reduced.");
    }
    // Asked before damage is assumed, so that an intact photo of an unsupported kind is not
    // reported as broken.
    if (decoderError && isUnsupportedKind(*decoderError))
        return readingError("It is " + withArticle(qv_imageFormatNameOfData(bytes, size).value_or("image")) +
                            " image of a kind Quarvel does not open: " + withPeriod(decoderReason(*decoderError)));
    if (decoderError) return readingError("The photo is damaged: " + withPeriod(decoderReason(*decoderError)));
    return readingError(declared ? "The photo is damaged." : "The photo is damaged: its header cannot be read.");
}

// A file that cannot be read gets the reading failure's own reason instead of a verdict on its
// contents.
pf::Error qv_imageReadingErrorForFile(const std::filesystem::path& path, const std::optional<pf::Error>& decoderError) {
    auto bytes = pf::FileIO::read(path);
    pf::Error error = bytes ? qv_imageReadingError(bytes->data(), bytes->size(), decoderError)
                            : qv_userFacingError(bytes.error(), QVErrorCodeImageDecodingFailed);
    // The user info is copied, extended with the path and put into a new error with the same
    // domain and code, so callers that test those see no difference.
    pf::Dictionary info = error.userInfo().dictionary();
    info.set(pf::Value(QVFailingItemKey), pf::Value(path.string()));
    return pf::Error(error.domain(), error.code(), pf::Value(std::move(info)));
}
