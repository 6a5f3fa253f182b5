/*
 * Tells JPEG, PNG and TIFF apart by their first bytes, then either reads size and orientation from
 * the header or produces the pixels. The path versions load a file and hand its bytes to probeData
 * and decodeData, which work on memory alone. Decoding itself is left to ImageDecoder, whose
 * errors are translated into the photo library's domain. No state is kept between calls; probing
 * and decoding share the same pixel limit.
 */
#include "platform/photos/PhotoImageDecoder.h"

#include <cstring>
#include <fstream>
#include <string_view>

#include "platform/foundation/FileIO.h"
#include "platform/graphics/ColorProfile.h"
#include "platform/graphics/ExifBlock.h"
#include "platform/graphics/GraphicsError.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/photos/PhotoLibraryError.h"

namespace pf {

namespace {

// 268,435,456 pixels. The checks reject only larger products, so 16384 x 16384 still passes.
constexpr std::uint64_t MaximalPixelCount = std::uint64_t(1) << 28;

Error decodeError(const std::string& message) {
    return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorFileReadFailed, message);
}

bool isJPEG(const std::uint8_t* b, std::size_t n) {
    return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool isTIFF(const std::uint8_t* b, std::size_t n) {
    // The marks contain zero bytes, so they are compared by length; a string comparison would end
    // early. The '+' forms are BigTIFF.
    return n >= 4 && (std::memcmp(b, "II*\0", 4) == 0 || std::memcmp(b, "MM\0*", 4) == 0 ||
                      std::memcmp(b, "II+\0", 4) == 0 || std::memcmp(b, "MM\0+", 4) == 0);
}

bool isPNG(const std::uint8_t* b, std::size_t n) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return n >= 8 && std::memcmp(b, signature, 8) == 0;
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    // Widened before shifting: a byte of 0x80 or more moved up by 24 would not fit a signed int.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// What a JPEG or TIFF file's header says, read without decoding its pixels; none when it cannot
// be read.
std::optional<PhotoImageDecoder::Probe> probeJPEGOrTIFF(const std::uint8_t* bytes, std::size_t size) {
    const auto stored = ImageDecoder::pixelSizeWithData(bytes, size);
    // The product is taken in 64 bits; in 32 bits 65536 x 65536 would wrap to 0 and pass.
    if (!stored || stored->first == 0 || stored->second == 0 ||
        std::uint64_t(stored->first) * stored->second > MaximalPixelCount)
        return std::nullopt;
    PhotoImageDecoder::Probe probe;
    probe.storedWidth = stored->first;
    probe.storedHeight = stored->second;
    const std::string_view exif = ExifBlock::ofImageData(bytes, size);
    const auto* block = reinterpret_cast<const std::uint8_t*>(exif.data());
    // A missing or damaged orientation does not fail the probe; the picture counts as upright.
    probe.orientation = PhotoImageDecoder::orientationOfExifBlock(block, exif.size()).value_or(ImageOrientation::Up);
    return probe;
}

}  // namespace

std::optional<ImageOrientation> PhotoImageDecoder::orientationOfExifBlock(const std::uint8_t* b, std::size_t n) {
    // Eight bytes cover the byte order mark, the number 42 and the directory offset, all read
    // before the next bounds check.
    if (!b || n < 8) return std::nullopt;
    bool little;
    if (b[0] == 'I' && b[1] == 'I')
        little = true;
    else if (b[0] == 'M' && b[1] == 'M')
        little = false;
    else
        return std::nullopt;
    // Neither this reader nor u32 checks bounds, so every use must follow a check that covers its
    // bytes.
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? (b[at] | (std::uint32_t(b[at + 1]) << 8)) : ((std::uint32_t(b[at]) << 8) | b[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? (u16(at) | (u16(at + 2) << 16)) : ((u16(at) << 16) | u16(at + 2));
    };
    if (u16(2) != 42) return std::nullopt;
    // Kept in 64 bits so that adding to an offset near the 32-bit maximum cannot wrap round and
    // slip under the size test.
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > n) return std::nullopt;
    const std::uint32_t count = u16(static_cast<std::size_t>(ifd));
    for (std::uint32_t i = 0; i < count; ++i) {
        // Entries of 12 bytes follow the 2-byte count: with the directory at 8, entry 1 starts at
        // 22 and needs a block of at least 34 bytes.
        const std::uint64_t entry = ifd + 2 + std::uint64_t(i) * 12;
        if (entry + 12 > n) return std::nullopt;
        const std::size_t e = static_cast<std::size_t>(entry);
        if (u16(e) != 0x0112) continue;
        if (u16(e + 2) != 3 || u32(e + 4) != 1) return std::nullopt;  // one SHORT
        // A SHORT fills only the first two bytes of the four-byte value field. Read with u32, a
        // big-endian 6 would come out as 393216.
        const std::uint32_t value = u16(e + 8);
        // Indexed by the EXIF value less one, so the order of the rows matters: 6 picks table[5],
        // Right.
        static const ImageOrientation table[] = {ImageOrientation::Up,
                                                 ImageOrientation::UpMirrored,
                                                 ImageOrientation::Down,
                                                 ImageOrientation::DownMirrored,
                                                 ImageOrientation::LeftMirrored,
                                                 ImageOrientation::Right,
                                                 ImageOrientation::RightMirrored,
                                                 ImageOrientation::Left};
        if (value < 1 || value > 8) return std::nullopt;
        return table[value - 1];
    }
    return std::nullopt;
}

std::optional<PhotoImageDecoder::Probe> PhotoImageDecoder::probeData(const std::uint8_t* bytes, std::size_t size) {
    if (isPNG(bytes, size)) {
        // Signature 8, chunk length 4, chunk type 4, width 4 and height 4 make the 24 bytes
        // needed; IHDR must be the first chunk.
        if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return std::nullopt;
        Probe p;
        p.storedWidth = bigEndian32(bytes + 16);
        p.storedHeight = bigEndian32(bytes + 20);
        if (p.storedWidth == 0 || p.storedHeight == 0 ||
            std::uint64_t(p.storedWidth) * p.storedHeight > MaximalPixelCount)
            return std::nullopt;
        return p;
    }
    if (!isJPEG(bytes, size) && !isTIFF(bytes, size)) return std::nullopt;
    return probeJPEGOrTIFF(bytes, size);
}

std::optional<PhotoImageDecoder::Probe> PhotoImageDecoder::probe(const std::filesystem::path& path) {
    // The header and the EXIF segment come first: read a little, all of it only when that was not
    // enough.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Data head(256 * 1024);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer ends the read early, and only the bytes that arrived may be
    // probed.
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (auto p = probeData(head.data(), head.size())) return p;
    // A buffer that was not filled already held the whole file, so reading again would change
    // nothing.
    if (head.size() < 256 * 1024) return std::nullopt;
    auto all = FileIO::read(path);
    if (!all) return std::nullopt;
    return probeData(all->data(), all->size());
}

Result<PhotoImageDecoder::Decoded> PhotoImageDecoder::decodeData(const std::uint8_t* bytes, std::size_t size,
                                                                 std::uint32_t minimalWidth,
                                                                 std::uint32_t minimalHeight,
                                                                 const Progress& progress) {
    if (isPNG(bytes, size) && !probeData(bytes, size)) return decodeError("PNG header damaged or too large");
    if (!isJPEG(bytes, size) && !isPNG(bytes, size) && !isTIFF(bytes, size))
        return decodeError("Not a JPEG, PNG or TIFF file");
    // The one decoder of photos, at the photo's own size at most: within the pixels a header may
    // declare here, nothing is reduced but what is asked for.
    ImageDecodingOptions options;
    options.limits.maximalSide = 65535;
    // Four bytes for each pixel of the limit, the size of an RGBA picture: 1 GiB.
    options.limits.memoryBudget = MaximalPixelCount * 4;
    options.minimalJPEGSize = std::make_pair(minimalWidth, minimalHeight);
    options.progress = progress;
    auto decoded = ImageDecoder::decode(bytes, size, options);
    if (!decoded) {
        // Stopping and unsupported kinds keep codes of their own, so callers can tell them from a
        // damaged file; other failures become a failed read.
        const Error& error = decoded.error();
        if (error.code() == GraphicsErrorDecodingStopped)
            return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorCancelled, "Decoding stopped");
        if (error.code() == GraphicsErrorUnsupportedImage)
            return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorUnsupportedImage, error.localizedDescription());
        return decodeError(error.localizedDescription());
    }
    Decoded d;
    d.pixels = std::move(decoded->pixels);
    d.scaleNumerator = decoded->jpegScaleNumerator;
    d.orientation = decoded->orientation;
    d.colour = std::move(decoded->colour);
    return d;
}

Result<PhotoImageDecoder::Decoded> PhotoImageDecoder::decode(const std::filesystem::path& path,
                                                             std::uint32_t minimalWidth, std::uint32_t minimalHeight,
                                                             const Progress& progress) {
    auto bytes = FileIO::read(path);
    if (!bytes) return decodeError("Cannot read " + path.string() + ": " + bytes.error().localizedDescription());
    auto decoded = decodeData(bytes->data(), bytes->size(), minimalWidth, minimalHeight, progress);
    // Logged here rather than in decodeData, which has no file name to report.
    if (decoded) ColorProfile::logOutcomeOfPhoto(decoded->colour, path.filename().string());
    return decoded;
}

}  // namespace pf
